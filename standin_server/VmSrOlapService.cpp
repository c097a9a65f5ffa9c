#include "standin_server/VmSrOlapService.h"
#include "codec/ZSliceFormat.h"
#include "platform/dataset/DataPacket.h"
#include "standin_server/VmSrDispatcher.h"
#include "standin_server/VmSrPatientService.h"
#include "standin_server/VmSrProvider.h"
#include "standin_server/VmSrReadOnlySql.h"
#include "standin_server/VmSrRights.h"
#include "standin_server/VmSrStoredShare.h"
#include <QtEndian>

namespace {

constexpr qint32 TextFieldSize = 255;
class TVmSrOlapState : public TVmSrSessionState
{
public:
    QString Sql; // rewritten
};

TVmSrReadOnlySql::TRules Rules(const TVmSrLimits &limits)
{
    TVmSrReadOnlySql::TRules rules;
    // The population and its views by age group (POPGROUPS reads the year's layout in POPINFO).
    rules.Tables = QStringList{QStringLiteral("POPDATA"), QStringLiteral("POPINFO"), QStringLiteral("POPGROUPS"),
                               QStringLiteral("MZ_POP_DATA")};
    rules.Functions = QStringList{"count",    "sum",    "total",  "avg", "min",   "max",    "iif",
                                  "coalesce", "ifnull", "nullif", "abs", "round", "length", "substr"};
    rules.TimeLimitMs = limits.QuerySeconds * 1000;
    rules.MaxSqlBytes = 1 << 21;
    rules.MaxRowBytes = limits.MaxResultBytes;
    rules.MaxTempBytes = limits.MaxTempBytes;
    return rules;
}

// A column's field: by its declared type, else by its first value that is
// not null (integers as 64-bit integers, as an expression's later rows may
// need all of them; the composite keys as text).
TPacketField FieldOf(const QString &name, const QString &declType, const QVariant &sample)
{
    TPacketField field = ZVmSrFieldOfDeclType(name, declType);
    if (field.DataType != ftUnknown)
        return field;
    switch (sample.typeId()) {
    case QMetaType::LongLong:
        field.DataType = ftLargeint;
        break;
    case QMetaType::Double:
        field.DataType = ftFloat;
        break;
    case QMetaType::QByteArray:
        field.DataType = ftBlob;
        break;
    default:
        field.DataType = ftString;
        field.Size = TextFieldSize;
        break;
    }
    return field;
}

std::unique_ptr<TVmSrQuery> Run(TVmSrProviderRead &read)
{
    const QString &sql = read.Session.State<TVmSrOlapState>().Sql;
    if (sql.isEmpty())
        throw Exception(QStringLiteral("Запрос аналитической таблицы не подготовлен"));
    return ZVmSrReadOnlyOf(read).Prepare(sql, Rules(read.Limits));
}

// A value's share of a result's bytes while its rows wait for the fields.
qint64 BytesOf(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::QString:
        return 2 * value.toString().size();
    case QMetaType::QByteArray:
        return value.toByteArray().size();
    default:
        return 8;
    }
}

// Reads the current row into values column by column, on top of the bytes
// the result holds already, so that a row wider than the result may be is
// refused before the rest of it is read. Its bytes.
qint64 ReadRow(TVmSrQuery &query, QVariantList &values, qint64 rows, qint64 held, const TVmSrLimits &limits)
{
    qint64 bytes = 0;
    for (qsizetype i = 0; i < values.size(); ++i) {
        values[i] = query.Value(int(i));
        bytes += BytesOf(values.at(i));
        ZVmSrCheckResultSize(rows, held + bytes, limits);
    }
    return bytes;
}

// The running statement's fields: its rows are read until every
// expression column has shown a value or the rows end (done); those kept,
// up to the rows the read asks for, wait in waiting.
QList<TPacketField> FieldsOf(TVmSrProviderRead &read, TVmSrQuery &query, QList<QVariantList> &waiting, bool &done)
{
    const int columns = query.ColumnCount();
    QVariantList samples(columns);
    int open = 0;
    for (int i = 0; i < columns; ++i)
        open += query.ColumnDeclType(i).isEmpty() ? 1 : 0;
    qint64 bytes = 0;
    QVariantList values(columns);
    while (open > 0) {
        if (!query.Step()) {
            done = true;
            break;
        }
        const bool kept = read.MaxRecords < 0 || waiting.size() < read.MaxRecords;
        const qint64 rowBytes = ReadRow(query, values, waiting.size() + 1, kept ? bytes : 0, read.Limits);
        for (int i = 0; i < columns; ++i) {
            if (samples.at(i).isNull() && !values.at(i).isNull() && query.ColumnDeclType(i).isEmpty()) {
                samples[i] = values.at(i);
                --open;
            }
        }
        if (kept) {
            bytes += rowBytes;
            waiting << values;
        }
    }
    QList<TPacketField> fields;
    for (int i = 0; i < columns; ++i)
        fields << FieldOf(query.ColumnName(i), query.ColumnDeclType(i), samples.at(i));
    return fields;
}

// The text runs once: the rows read for the fields are written first, and
// the statement is stepped no further once its rows ended (a further step
// would run it again from the start).
QByteArray ReadOlap(TVmSrProviderRead &read)
{
    // The statement lives within the read, so that a refused read gives
    // back its memory too.
    return ZVmSrReadOnlyOf(read).Read([&] {
        const std::unique_ptr<TVmSrQuery> query = Run(read);
        QList<QVariantList> waiting;
        bool done = false;
        const QList<TPacketField> fields = FieldsOf(read, *query, waiting, done);
        TPacketWriter writer;
        writer.WriteHeader(DataPacketMagic, read.MaxRecords == 0 ? DataPacketMetadataOnly : 0);
        writer.WriteFields(fields);
        const qsizetype countAt = writer.Bytes().size();
        writer.WriteInt32(0);
        qint32 rows = 0;
        const auto write = [&](const QVariantList &values) {
            writer.WriteRow(fields, values);
            ZVmSrCheckResultSize(++rows, writer.Bytes().size(), read.Limits);
        };
        if (read.MaxRecords != 0) {
            for (const QVariantList &values : std::as_const(waiting))
                write(values);
            waiting.clear();
            QVariantList values(fields.size());
            while (!done && (read.MaxRecords < 0 || rows < read.MaxRecords) && query->Step()) {
                ReadRow(*query, values, rows + 1, writer.Bytes().size(), read.Limits);
                write(values);
            }
        }
        qToLittleEndian<qint32>(rows, writer.Bytes().data() + countAt);
        return writer.Bytes();
    });
}

QVariant OLAP_Prepare(TVmSrCall &call)
{
    TVmSrOlapState &state = call.Session.State<TVmSrOlapState>();
    state.Sql.clear();
    const TVmSrRights &rights = call.Session.Rights();
    if (!rights.SeesPatients()) {
        call.SetCode(ZVmSr_Error, ZVmSrNoAccessText());
        return QVariant();
    }
    const QString text = call.Text(ZArg::OLAP_Prepare::SqlText);
    try {
        TVmSrDialectRules dialect;
        dialect.AllowSubqueries = true;
        dialect.AllowComments = true;
        dialect.MaxLength = VmSr_MaxOlapSqlLength;
        const QString sql = ZVmSrRewriteDialect(text, dialect);
        // Prepared once here so that a text SQLite refuses fails the call.
        ZVmSrReadOnlyOf(call).Prepare(sql, Rules(call.Limits()));
        state.Sql = sql;
    } catch (const Exception &e) {
        call.SetCode(ZVmSr_Error, e.Message());
        return QVariant();
    }
    call.SetCode(ZVmSr_Ok);
    return QVariant();
}

// The kind of the templates whose rows carry a table layout.
constexpr qint32 CrossTableTp = 4;

QString NoTemplateText(qint32 cd)
{
    return QStringLiteral("Шаблон аналитической кросс-таблицы с кодом %1 не найден").arg(cd);
}

// 371: the layout of a cross-table template. The templates are one list of
// the registry, so every user of the analytic tables reads them.
QVariant RefUserData_Load(TVmSrCall &call)
{
    call.Set(ZArg::RefUserData_Load::Data, QByteArray());
    if (!call.Session.Rights().SeesPatients()) {
        call.SetCode(ZVmSr_Error, ZVmSrNoAccessText());
        return QVariant();
    }
    TVmSrQuery query(call.Db.Handle(), QStringLiteral("SELECT SuppDataVL FROM ZTMPS WHERE CD = ? AND Tp = ?"));
    query.Bind(1, call.Int(ZArg::RefUserData_Load::RowCode)).Bind(2, CrossTableTp);
    if (!query.Step()) {
        call.SetCode(ZVmSr_Error, NoTemplateText(call.Int(ZArg::RefUserData_Load::RowCode)));
        return QVariant();
    }
    call.Set(ZArg::RefUserData_Load::Data, query.Value(0).toByteArray());
    call.SetCode(ZVmSr_Ok);
    return QVariant();
}

// Why a user may not replace the layout of a template; empty when he may:
// he needs the right to edit references and, unless he is an
// administrator, to be the user who added the template.
QString SaveRefusal(TVmSrCall &call, const QVariant &owner)
{
    const TVmSrRights &rights = call.Session.Rights();
    if (!rights.MayEditRefs())
        return ZVmSrNoEditText();
    if (rights.IsAdmin() || (!owner.isNull() && qAbs(owner.toInt()) == call.Session.UserCd()))
        return QString();
    return QStringLiteral("Шаблон аналитической кросс-таблицы добавлен другим пользователем: "
                          "изменить его настройку нельзя");
}

// 372: the layout is checked for size and form before anything is read.
QVariant RefUserData_Save(TVmSrCall &call)
{
    const QByteArray layout = call.Bytes(ZArg::RefUserData_Save::Data);
    if (layout.size() > call.Limits().MaxStoredBlob) {
        call.SetCode(ZVmSr_Error, QStringLiteral("Данные шаблона превышают допустимый размер"));
        return QVariant();
    }
    if (!ZIsSliceText(layout)) {
        call.SetCode(ZVmSr_Error, QStringLiteral("Данные шаблона не являются настройкой аналитической таблицы"));
        return QVariant();
    }
    TVmSrQuery row(call.Db.Handle(), QStringLiteral("SELECT AddUserCd FROM ZTMPS WHERE CD = ? AND Tp = ?"));
    row.Bind(1, call.Int(ZArg::RefUserData_Save::RowCode)).Bind(2, CrossTableTp);
    if (!row.Step()) {
        call.SetCode(ZVmSr_Error, NoTemplateText(call.Int(ZArg::RefUserData_Save::RowCode)));
        return QVariant();
    }
    const QString refusal = SaveRefusal(call, row.Value(0));
    if (!refusal.isEmpty()) {
        call.SetCode(ZVmSr_Error, refusal);
        return QVariant();
    }
    try {
        TVmSrTransaction transaction(call.Db);
        TVmSrQuery update(call.Db.Handle(), QStringLiteral("UPDATE ZTMPS SET SuppDataVL = ? WHERE CD = ?"));
        update.Bind(1, layout).Bind(2, call.Int(ZArg::RefUserData_Save::RowCode));
        update.Exec();
        ZVmSrNoteStored(call.Db, QStringLiteral("ZTMPS"), call.Int(ZArg::RefUserData_Save::RowCode), 0,
                        call.Session.UserCd());
        ZVmSrCheckStoredShare(call.Db, call.Session.UserCd(), call.Limits());
        transaction.Commit();
        call.SetCode(ZVmSr_Ok);
    } catch (const EDatabaseError &e) {
        call.SetCode(ZVmSr_Error, e.Message());
    }
    return QVariant();
}

} // namespace

void ZVmSrRegisterOlapService(TVmSrDispatcher &dispatcher)
{
    dispatcher.RegisterMethod(ZDisp::OLAP_Prepare, TVmSrAccess::LoggedIn, OLAP_Prepare, TVmSrShares::OwnSession,
                              TVmSrLane::Report);
    dispatcher.RegisterProvider(QStringLiteral("DSP_OLAP"), TVmSrAccess::LoggedIn, ReadOlap, TVmSrLane::Report);
    dispatcher.RegisterMethod(ZDisp::RefUserData_Load, TVmSrAccess::LoggedIn, RefUserData_Load);
    dispatcher.RegisterMethod(ZDisp::RefUserData_Save, TVmSrAccess::LoggedIn, RefUserData_Save);
    ZVmSrEnsureStoredShareTable(dispatcher.Db());
}
