#include "standin_server/VmSrRefService.h"
#include "standin_server/VmSrDeleteMode.h"
#include "standin_server/VmSrDeltaApply.h"
#include "standin_server/VmSrDispatcher.h"
#include "standin_server/VmSrEditBrackets.h"
#include "standin_server/VmSrPopService.h"
#include "standin_server/VmSrProvider.h"
#include "standin_server/VmSrSession.h"
#include "standin_server/VmSrStoredShare.h"
#include <QHash>
#include <QSet>
#include <algorithm>
#include <memory>

namespace {

const QString AuditColumns = QStringLiteral("SDate, AddSDate, UserCd, AddUserCd");
const QString PlainColumns = QStringLiteral("DBCD, CD, Name, ID, ") + AuditColumns;

// The treating doctors exist as reference 1 of the local database.
constexpr qint32 ZRefDoctors = 1;
// The districts reference.
constexpr qint32 RefDistricts = 2;
// Codes are 16-bit.
constexpr qint32 MaxRefCode = 32767;
// A patient's code carries his district in its top byte, and the code is
// a signed 32-bit number: 128 and above would turn it negative.
constexpr qint32 MaxDistrictCode = 127;
// The refusals of the delete mode (39).
constexpr qint32 CodeOthersEditPatients = 6;
constexpr qint32 CodeDeleteModeHeld = 7;

struct TRefTable
{
    QString Table;
    QString Columns;      // what its provider returns
    bool NeedsDeleteMode; // rows may go only while the session holds the delete mode
    // The supplementary drugs follow the drug vocabulary's own codes: the
    // client's drug tree takes them from its user-part code on.
    qint32 FirstCode = 1;
    qint32 LastCode = MaxRefCode;
};

// The table of a reference number; null for a number the server does not
// keep. Templates of different kinds share a table and are told apart by Tp.
const TRefTable *RefTable(qint32 refNo)
{
    static const QHash<qint32, TRefTable> tables = {
        {1, {"POLCOMP", PlainColumns, true}},
        {2, {"AREA", PlainColumns + ", LocDBCD", true, 1, MaxDistrictCode}},
        {3, {"SUBAREA", PlainColumns, true}},
        {4, {"OBSORG", PlainColumns, true}},
        {5, {"MEDORG", PlainColumns, true}},
        {6, {"SURGDOC", PlainColumns, true}},
        {7, {"SENDORG", PlainColumns, true}},
        {8, {"ZSECTION", PlainColumns, true}},
        {9, {"USERPREP", "DBCD, CD, Name, ID, TP, IdNumber, " + AuditColumns, true, 16384}},
        {11, {"QUERIES", "CD, Name, ID, Tp, IdNumber, DataVL", false}},
        {12, {"ZLOCDB", PlainColumns, true}},
        {13, {"QUERIES_TEST", "CD, Name, ID, Tp, IdNumber, DataVL", false}},
        {15, {"QUERIES", "CD, Name, ID, Tp, IdNumber, DataVL", false}},
        {18, {"ZTMPS", "CD, Name, ID, Tp, IdNumber, SuppInfo, DataVL", false}},
        {19, {"ZTMPS", "CD, Name, ID, Tp, IdNumber, SuppInfo, DataVL", false}},
        {20, {"ZLAB", PlainColumns, true}},
    };
    const auto it = tables.constFind(refNo);
    return it == tables.constEnd() ? nullptr : &*it;
}

const QString ZRefColumns = QStringLiteral("DBCD, RefCD, LocDBCD, CD, Name, ID, ParentCD, SuppData, ") + AuditColumns;

// The treating doctors' reference the session opened (348), 0 for none.
struct TVmSrRefState : TVmSrSessionState
{
    qint32 ZRefOpen = 0;
};

// Editing a reference needs the right to edit references. Answers ZVmSr_Error
// with the reason and true when the call must stop.
bool RefusedEdit(TVmSrCall &call)
{
    if (call.Session.Rights().MayEditRefs())
        return false;
    call.SetCode(ZVmSr_Error, ZVmSrNoEditText());
    return true;
}

QString UnknownRefText(qint32 refNo)
{
    return QStringLiteral("Справочник с номером %1 не найден").arg(refNo);
}

// A read notes nothing as the session's: the windows that read a reference
// for a copy of their own leave the program's copy as it was, and that one
// is rebuilt only when a card open (1) or 41 tells the change.
QByteArray ReadTable(TVmSrProviderRead &read, const TRefTable &table)
{
    TVmSrQuery query(read.Db.Handle(), QStringLiteral("SELECT %1 FROM %2 ORDER BY CD").arg(table.Columns, table.Table));
    return ZVmSrQueryPacket(query, read.MaxRecords, read.Limits, {QStringLiteral("CD")});
}

// "ZDSP_Work": the rows of the reference the session opened; none before.
QByteArray ReadZRef(TVmSrProviderRead &read)
{
    TVmSrQuery query(read.Db.Handle(),
                     QStringLiteral("SELECT %1 FROM ZREF WHERE RefCD = ? ORDER BY CD").arg(ZRefColumns));
    const qint32 refNo = read.Session.State<TVmSrRefState>().ZRefOpen;
    query.Bind(1, refNo ? refNo : -1);
    return ZVmSrQueryPacket(query, read.MaxRecords, read.Limits, {QStringLiteral("CD")});
}

// A column that holds a reference's codes, on the rows its condition
// keeps, and whose it is, for the refusal's text. Rows that Empty keeps
// hold nothing: they keep no row and go with it, and Fill gives a new row
// of the reference its own (by its code, stamped with the user).
struct TRefHolder
{
    QString Table;
    QString Column; // an expression of the row
    QString Where;
    QString Holders;
    QString Empty = QString();
    void (*Fill)(TVmSrDatabase &, qint32, qint16) = nullptr;
};

// The rows a reference's codes name and every column that refers to them;
// no holders: nothing does.
struct TRefUse
{
    QString Name;  // as the reference's window is captioned
    QString Table; // of the rows
    QString Rows;  // the condition that keeps to them
    QList<TRefHolder> Holders;
};

const QString CardsText = QStringLiteral("карты пациентов");

TRefHolder CardColumn(const QString &table, const QString &column)
{
    return {table, column, QString(), CardsText};
}

// Every column of the registry that holds a reference's codes: the cards',
// the accounts' districts, the population by district (rows of zeros, as a
// new year makes them, come and go with their district), the districts and treating
// doctors of a district registry and the registry's own one (the system
// data, 1 where unset), and the cross-table templates' field lists (both
// template numbers, as they share a table and its codes). A row that one of
// them refers to may not go, and a save leaves none of them naming a row
// that is not stored.
const QHash<qint32, TRefUse> &RefUses()
{
    static const TRefUse fieldLists = {
        QStringLiteral("ШАБЛОНЫ СПИСКА ПОЛЕЙ"),
        QStringLiteral("ZTMPS"),
        QStringLiteral(" AND Tp = 3"),
        {{"ZTMPS", "SuppInfo", " AND Tp = 4", QStringLiteral("шаблоны аналитических кросс-таблиц")}}};
    const auto plain = [](qint32 refNo, const char *name, const QList<TRefHolder> &holders) {
        return std::pair<qint32, TRefUse>(refNo, {QString::fromUtf8(name), RefTable(refNo)->Table, QString(), holders});
    };
    static const QHash<qint32, TRefUse> uses = {
        plain(1, "СТРАХОВЫЕ КОМПАНИИ", {CardColumn("Id", "PolicyCompanyCD")}),
        plain(2, "РАЙОНЫ",
              {CardColumn("Patient", "AreaCD"),
               {"USERAREA", "AreaCd", QString(), QStringLiteral("доступные районы пользователей")},
               {"POPDATA", "AreaCd", " AND AreaCd <> 0", QStringLiteral("данные о численности населения"),
                ZVmSrPopRowEmptySql(), ZVmSrAddDistrictPopRows}}),
        plain(3, "НАСЕЛЕННЫЕ ПУНКТЫ", {CardColumn("Patient", "SubAreaCD")}),
        plain(4, "НАБЛЮДАЮЩИЕ МЕДИЦИНСКИЕ УЧРЕЖДЕНИЯ", {CardColumn("Patient", "ObserverCD")}),
        plain(5, "ЛЕЧЕБНЫЕ УЧРЕЖДЕНИЯ",
              {CardColumn("Oper", "OperWhere"), CardColumn("Ray", "RayWhere"), CardColumn("Chem", "ChemWhere"),
               CardColumn("Horm", "HormWhere")}),
        plain(6, "ХИРУРГИ", {CardColumn("Oper", "OperWho")}),
        plain(7, "НАПРАВЛЯЮЩИЕ НА ГОСПИТАЛИЗАЦИЮ ОРГАНИЗАЦИИ", {CardColumn("Hosp", "SendOrg")}),
        plain(8, "ОТДЕЛЕНИЯ СТАЦИОНАРА", {CardColumn("Hosp", "Section")}),
        // The cards' drugs name the drug vocabulary's codes below the supplement's.
        plain(9, "ПРЕПАРАТЫ (дополнение)",
              {{"Prep", "PrepCD", QStringLiteral(" AND PrepCD >= %1").arg(RefTable(9)->FirstCode), CardsText}}),
        plain(12, "РАЙОННЫЕ ВЕЛМОРЫ",
              {{"AREA", "LocDBCD", QString(), QStringLiteral("районы")},
               {"ZREF", "LocDBCD", QString(), QStringLiteral("лечащие врачи")},
               {"SYSINFO", "COALESCE(LocDBCD, 1)", QString(), QStringLiteral("системные данные")}}),
        {18, fieldLists},
        {19, fieldLists},
        plain(20, "ЛАБОРАТОРИИ", {CardColumn("ZIGX", "TestLab"), CardColumn("ZIGXRES", "ResLab")}),
    };
    return uses;
}

TRefUse RefUse(qint32 refNo)
{
    return RefUses().value(refNo);
}

// The treating doctors are named in the cards' supplementary values.
const TRefUse &DoctorsUse()
{
    static const TRefUse use = {QStringLiteral("ЛЕЧАЩИЕ ВРАЧИ"),
                                QStringLiteral("ZREF"),
                                QStringLiteral(" AND RefCD = %1").arg(ZRefDoctors),
                                {{QStringLiteral("ZData"), QStringLiteral("ZValue"),
                                  QStringLiteral(" AND RefCD = %1").arg(ZRefDoctors), CardsText}}};
    return use;
}

// The cards' columns that hold references' codes are indexed, so that
// asking whether a row is in use costs a lookup, not a pass over every
// card: a delete of many rows holds the registry's write lock that long. A
// column kept to some of its table's rows is indexed on those rows.
void EnsureReferrerIndexes(TVmSrDatabase &db)
{
    QList<const TRefUse *> uses{&DoctorsUse()};
    for (const TRefUse &use : RefUses())
        uses.append(&use);
    QSet<QString> indexes;
    for (const TRefUse *use : std::as_const(uses))
        for (const TRefHolder &holder : use->Holders)
            if (holder.Holders == CardsText)
                indexes.insert(
                    QStringLiteral("CREATE INDEX IF NOT EXISTS %1_%2 ON %1 (%2)%3;")
                        .arg(holder.Table, holder.Column,
                             holder.Where.isEmpty() ? QString() : QStringLiteral(" WHERE") + holder.Where.mid(4)));
    db.ExecScript(QStringList(indexes.cbegin(), indexes.cend()).join(QString()));
}

// Whether the reference stores a row under the code.
bool Stands(TVmSrDatabase &db, const TRefUse &use, qint32 code)
{
    TVmSrQuery query(db.Handle(), QStringLiteral("SELECT 1 FROM %1 WHERE CD = ?%2").arg(use.Table, use.Rows));
    query.Bind(1, code);
    return query.Step();
}

// Whose rows refer to the code, each named once; empty when none does.
QStringList Referrers(TVmSrDatabase &db, const TRefUse &use, qint32 code)
{
    QStringList holders;
    for (const TRefHolder &holder : use.Holders) {
        if (holders.contains(holder.Holders))
            continue;
        const QString kept = holder.Empty.isEmpty() ? QString() : QStringLiteral(" AND NOT (%1)").arg(holder.Empty);
        TVmSrQuery query(db.Handle(), QStringLiteral("SELECT 1 FROM %1 WHERE %2 = ?%3%4 LIMIT 1")
                                          .arg(holder.Table, holder.Column, holder.Where, kept));
        query.Bind(1, code);
        if (query.Step())
            holders.append(holder.Holders);
    }
    return holders;
}

// The part of a reference's use that the cards make.
TRefUse CardsOnly(TRefUse use)
{
    use.Holders.removeIf([](const TRefHolder &holder) { return holder.Holders != CardsText; });
    return use;
}

// The rows that refer to a code but hold nothing go with its row.
void DropEmptyReferrers(TVmSrDatabase &db, const TRefUse &use, qint32 code)
{
    for (const TRefHolder &holder : use.Holders) {
        if (holder.Empty.isEmpty())
            continue;
        TVmSrQuery drop(db.Handle(), QStringLiteral("DELETE FROM %1 WHERE %2 = ?%3 AND (%4)")
                                         .arg(holder.Table, holder.Column, holder.Where, holder.Empty));
        drop.Bind(1, code);
        drop.Exec();
    }
}

// Whose rows may refer to the reference's codes, each named once.
QString Holders(const TRefUse &use)
{
    QStringList holders;
    for (const TRefHolder &holder : use.Holders)
        holders.append(holder.Holders);
    holders.removeDuplicates();
    return holders.join(QStringLiteral(", "));
}

// Rows that something refers to keep their codes: a change of a key
// refuses the whole packet.
void CheckKeysKept(const TRefUse &use, const QStringList &keys, const TDeltaPacket &packet, const TDeltaChange &change)
{
    if (use.Holders.isEmpty() || change.Kind != dkModify)
        return;
    for (const QString &key : keys) {
        const int i = PacketFieldIndex(packet.Fields, key);
        if (i >= 0 && change.Changed.value(i) && change.Cur.value(i) != change.Orig.value(i))
            throw EDatabaseError(
                QStringLiteral("Код строки справочника изменить нельзя (%1 на %2): по кодам "
                               "на строки справочника ссылаются %3")
                    .arg(change.Orig.value(i).toString(), change.Cur.value(i).toString(), Holders(use)));
    }
}

// What a packet touched, gathered while its changes are checked: the codes
// of the reference's rows it deleted or changed, those it added, and the
// keys of the rows it wrote.
struct TPacketRows
{
    QSet<qint32> Left;
    QSet<qint32> Added;
    QList<QVariantList> Written;
};

void NoteRows(TVmSrDatabase &db, const TRefUse &use, TPacketRows &rows, const QStringList &keys,
              const TDeltaPacket &packet, const TDeltaChange &change)
{
    const qint32 code = ZVmSrDeltaValue(packet, change.Orig, QStringLiteral("CD")).toInt();
    if (change.Kind != dkInsert && !use.Holders.isEmpty() && Stands(db, use, code))
        rows.Left.insert(code);
    if (change.Kind == dkDelete)
        return;
    if (change.Kind == dkInsert)
        rows.Added.insert(ZVmSrDeltaValue(packet, change.Cur, QStringLiteral("CD")).toInt());
    QVariantList key;
    for (const QString &field : keys)
        key.append(ZVmSrWrittenValue(packet, change, field));
    rows.Written.append(key);
}

// The packet as it leaves the registry: a code it took away that something
// still refers to, or a row it wrote that names a row not stored, refuses
// it whole. Rows that hold nothing go with the code they refer to, and come
// with a code it added.
void JudgePacket(TVmSrDatabase &db, const TRefUse &use, const QString &table, const QStringList &keys,
                 const TPacketRows &rows, qint16 userCd)
{
    for (const qint32 code : rows.Left) {
        if (Stands(db, use, code))
            continue;
        DropEmptyReferrers(db, use, code);
        const QStringList referrers = Referrers(db, use, code);
        if (!referrers.isEmpty())
            throw EDatabaseError(QStringLiteral("Строку справочника с кодом %1 удалить невозможно: на нее ссылаются %2")
                                     .arg(code)
                                     .arg(referrers.join(QStringLiteral(", "))));
    }
    const QString written = keys.join(QStringLiteral(" = ? AND ")) + QStringLiteral(" = ?");
    for (const QVariantList &key : rows.Written)
        ZVmSrCheckReferredRowsStand(db, table, written, key);
    for (const qint32 code : rows.Added)
        for (const TRefHolder &holder : use.Holders)
            if (holder.Fill)
                holder.Fill(db, code, userCd);
}

// Deleting needs the delete mode where the reference asks for it, rows in
// use keep their codes, and the packet is judged whole by the rows it
// leaves. A user who may only add to references sends nothing but new rows.
TVmSrDeltaTarget RefTarget(TVmSrCall &call, const QString &table, const QStringList &keys, const TRefUse &use,
                           bool needsDeleteMode, bool holdsDeleteMode)
{
    TVmSrDeltaTarget target;
    target.Table = table;
    target.KeyFields = keys;
    const bool onlyAdds = call.Session.Rights().OnlyAddsToRefs();
    TVmSrDatabase &db = call.Db;
    auto rows = std::make_shared<TPacketRows>();
    target.Check = [&db, use, keys, needsDeleteMode, holdsDeleteMode, onlyAdds, rows](const TDeltaPacket &packet,
                                                                                      const TDeltaChange &change) {
        if (onlyAdds && change.Kind != dkInsert)
            throw EDatabaseError(QStringLiteral("Разрешено только добавлять записи в справочники"));
        if (change.Kind == dkDelete && needsDeleteMode && !holdsDeleteMode)
            throw EDatabaseError(QStringLiteral("Удалять записи справочника можно только в режиме удаления"));
        CheckKeysKept(use, keys, packet, change);
        NoteRows(db, use, *rows, keys, packet, change);
    };
    target.Applied = [&db, use, table, keys, rows, userCd = call.Session.UserCd()]() {
        JudgePacket(db, use, table, keys, *rows, userCd);
    };
    return target;
}

// A district that a change writes takes only a code that a patient's code
// can carry; a change that keeps its code leaves it as stored.
void CheckDistrictCode(const TDeltaPacket &packet, const TDeltaChange &change)
{
    const QVariant code = ZVmSrWrittenValue(packet, change, QStringLiteral("CD"));
    if (change.Kind == dkDelete
        || (change.Kind == dkModify && code == ZVmSrDeltaValue(packet, change.Orig, QStringLiteral("CD"))))
        return;
    if (code.toInt() < 1 || code.toInt() > MaxDistrictCode)
        throw EDatabaseError(QStringLiteral("Район «%1» не сохранен: код района должен быть от 1 до %2 (указан %3)")
                                 .arg(ZVmSrWrittenValue(packet, change, QStringLiteral("Name")).toString())
                                 .arg(MaxDistrictCode)
                                 .arg(code.toString()));
}

// Applies one change packet in one transaction; any failure rolls back and
// answers ZVmSr_Error with the reason.
void ApplyInTransaction(TVmSrCall &call, const TVmSrDeltaTarget &target)
{
    ZVmSrApplyCallDelta(call, target, QStringLiteral("Ошибка при сохранении справочника: "));
}

// The next code of a counter: above both what it gave out and every code
// in use, so that two new rows before an apply never meet.
qint32 NextCode(TVmSrDatabase &db, const QString &counter, const QString &maxSql, const QVariant &maxBind,
                qint64 firstCode = 1, qint64 lastCode = MaxRefCode)
{
    TVmSrTransaction transaction(db);
    TVmSrQuery last(db.Handle(), QStringLiteral("SELECT LastCD FROM REFGEN WHERE Name = ?"));
    last.Bind(1, counter);
    qint64 code = last.Step() ? last.Value(0).toLongLong() : 0;
    TVmSrQuery max(db.Handle(), maxSql);
    if (maxBind.isValid())
        max.Bind(1, maxBind);
    if (max.Step())
        code = qMax(code, max.Value(0).toLongLong());
    code = qMax(code + 1, firstCode);
    if (code > lastCode)
        throw EDatabaseError(QStringLiteral("Свободные коды справочника закончились"));
    TVmSrQuery save(db.Handle(), QStringLiteral("INSERT OR REPLACE INTO REFGEN (Name, LastCD) VALUES (?, ?)"));
    save.Bind(1, counter).Bind(2, code);
    save.Exec();
    transaction.Commit();
    return qint32(code);
}

// The counter made to give none of the codes up to ACode again.
void KeepCounterAbove(TVmSrDatabase &db, const QString &counter, qint64 code)
{
    TVmSrQuery keep(db.Handle(), QStringLiteral("INSERT INTO REFGEN (Name, LastCD) VALUES (?, ?) ON CONFLICT (Name) "
                                                "DO UPDATE SET LastCD = MAX(LastCD, excluded.LastCD)"));
    keep.Bind(1, counter).Bind(2, code);
    keep.Exec();
}

void SetNewCode(TVmSrCall &call, const std::function<qint32()> &next)
{
    try {
        call.Set(ZArgAny::NewCode, next());
        call.SetCode(ZVmSr_Ok);
    } catch (const Exception &e) {
        call.Set(ZArgAny::NewCode, 0);
        call.SetCode(ZVmSr_Error, e.Message());
    }
}

// 361: system-data packets: 2 the query-test templates, 4 the TNM editions.
QVariant SysData_Get(TVmSrCall &call)
{
    static const QHash<qint32, QString> packets = {
        {2, QStringLiteral("SELECT %1 FROM QUERIES_TEST ORDER BY CD").arg(RefTable(13)->Columns)},
        {4, QStringLiteral("SELECT Edition, BegSDate, EndSDate FROM TNMINFO ORDER BY Edition")},
    };
    const qint32 packetNo = call.Int(ZArg::SysData_Get::PacketNo);
    const auto sql = packets.constFind(packetNo);
    if (sql == packets.constEnd()) {
        call.Set(ZArg::SysData_Get::DataPacket, QByteArray());
        call.SetCode(ZVmSr_Error, QStringLiteral("Системные данные %1 не найдены").arg(packetNo));
        return QVariant();
    }
    TVmSrQuery query(call.Db.Handle(), *sql);
    const QString key = packetNo == 2 ? QStringLiteral("CD") : QStringLiteral("Edition");
    call.Set(ZArg::SysData_Get::DataPacket, ZVmSrQueryPacket(query, -1, call.Limits(), {key}));
    call.SetCode(ZVmSr_Ok);
    return QVariant();
}

// A code of 0 or -1, or none, names no row.
bool NamesNoRow(const QVariant &code)
{
    return code.isNull() || code.toInt() == 0 || code.toInt() == -1;
}

// The references the program reads again when the server reports them.
constexpr qint32 ReportedRefs[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 11, 20};

// The change number of each reported reference that a session last saw.
struct TVmSrRefSeen : TVmSrSessionState
{
    QHash<qint32, qint64> Numbers;
};

// A column that holds a reference's codes, with its reference.
struct TCodeColumn
{
    const TRefUse *Use;
    const TRefHolder *Holder;
};

// The columns of the table that hold references' codes, each once (the
// field lists' two template numbers share one).
QList<TCodeColumn> CodeColumns(const QString &table)
{
    QList<const TRefUse *> uses = {&DoctorsUse()};
    for (const TRefUse &use : RefUses())
        if (std::none_of(uses.cbegin(), uses.cend(), [&use](const TRefUse *u) { return u->Name == use.Name; }))
            uses.append(&use);
    QList<TCodeColumn> columns;
    for (const TRefUse *use : std::as_const(uses))
        for (const TRefHolder &holder : use->Holders)
            if (holder.Table.compare(table, Qt::CaseInsensitive) == 0)
                columns.append({use, &holder});
    return columns;
}

// Refuses a code that names a row its reference does not store.
void RefuseMissing(TVmSrDatabase &db, const TCodeColumn &column, const QVariant &code)
{
    if (!NamesNoRow(code) && !Stands(db, *column.Use, code.toInt()))
        throw EDatabaseError(QStringLiteral("В справочнике «%1» нет строки с кодом %2, а на нее ссылаются %3")
                                 .arg(column.Use->Name)
                                 .arg(code.toInt())
                                 .arg(column.Holder->Holders));
}

// Every write to a reported reference's table, whoever makes it, raises the
// reference's change number in REFCHANGE by the registry's own triggers, in
// the write's transaction: a refused save raises nothing. A registry made
// before the numbers gets them at the server's start.
void EnsureChangeNumbers(TVmSrDatabase &db)
{
    QString sql = QStringLiteral("CREATE TABLE IF NOT EXISTS REFCHANGE (RefNo SMALLINT PRIMARY KEY, "
                                 "Num INTEGER NOT NULL);");
    for (const qint32 refNo : ReportedRefs)
        for (const char *event : {"INSERT", "UPDATE", "DELETE"})
            sql += QStringLiteral("CREATE TRIGGER IF NOT EXISTS %1_Changed%2 AFTER %2 ON %1 BEGIN "
                                  "INSERT INTO REFCHANGE (RefNo, Num) VALUES (%3, 1) "
                                  "ON CONFLICT (RefNo) DO UPDATE SET Num = Num + 1; END;")
                       .arg(RefTable(refNo)->Table, QLatin1String(event))
                       .arg(refNo);
    TVmSrTransaction transaction(db);
    db.ExecScript(sql);
    transaction.Commit();
}

// The reported references' change numbers; a reference never written since
// the numbers were kept has none.
QHash<qint32, qint64> ChangeNumbers(TVmSrDatabase &db)
{
    QHash<qint32, qint64> numbers;
    TVmSrQuery query(db.Handle(), QStringLiteral("SELECT RefNo, Num FROM REFCHANGE"));
    while (query.Step())
        numbers.insert(query.Value(0).toInt(), query.Value(1).toLongLong());
    return numbers;
}

} // namespace

void ZVmSrCheckReferredRowsStand(TVmSrDatabase &db, const QString &table, const QString &rows,
                                 const QVariantList &binds)
{
    for (const TCodeColumn &column : CodeColumns(table)) {
        TVmSrQuery query(db.Handle(),
                         QStringLiteral("SELECT DISTINCT %1 FROM %2 WHERE (%3)%4")
                             .arg(column.Holder->Column, column.Holder->Table, rows, column.Holder->Where));
        for (qsizetype i = 0; i < binds.size(); ++i)
            query.Bind(int(i + 1), binds.at(i));
        while (query.Step())
            RefuseMissing(db, column, query.Value(0));
    }
}

QVariantList ZVmSrNamedCodes(TVmSrDatabase &db, const QString &table, const QString &row, const QVariantList &binds)
{
    const QList<TCodeColumn> columns = CodeColumns(table);
    if (columns.isEmpty())
        return {};
    QStringList named;
    for (const TCodeColumn &column : columns)
        named << QStringLiteral("CASE WHEN (1%1) THEN %2 END").arg(column.Holder->Where, column.Holder->Column);
    TVmSrQuery query(db.Handle(),
                     QStringLiteral("SELECT %1 FROM %2 WHERE %3").arg(named.join(QStringLiteral(", ")), table, row));
    for (qsizetype i = 0; i < binds.size(); ++i)
        query.Bind(int(i + 1), binds.at(i));
    QVariantList codes;
    if (query.Step())
        for (qsizetype i = 0; i < columns.size(); ++i)
            codes << query.Value(int(i));
    return codes;
}

void ZVmSrCheckNamedCodesStand(TVmSrDatabase &db, const QString &table, const QVariantList &before,
                               const QVariantList &now)
{
    const QList<TCodeColumn> columns = CodeColumns(table);
    for (qsizetype i = 0; i < columns.size() && i < now.size(); ++i)
        if (before.isEmpty() || before.at(i) != now.at(i))
            RefuseMissing(db, columns.at(i), now.at(i));
}

QString ZVmSrRefTableName(qint32 refNo)
{
    const TRefTable *table = RefTable(refNo);
    return table ? table->Table : QString();
}

void ZVmSrNoteRefsAtLogin(TVmSrSession &session, TVmSrDatabase &db)
{
    const QHash<qint32, qint64> now = ChangeNumbers(db);
    auto &seen = session.State<TVmSrRefSeen>().Numbers;
    for (const qint32 refNo : ReportedRefs)
        seen.insert(refNo, now.value(refNo));
}

qint32 ZVmSrTakeChangedRefs(TVmSrSession &session, TVmSrDatabase &db)
{
    const QHash<qint32, qint64> now = ChangeNumbers(db);
    auto &seen = session.State<TVmSrRefSeen>().Numbers;
    qint32 mask = 0;
    for (const qint32 refNo : ReportedRefs) {
        const auto it = seen.constFind(refNo);
        if (it == seen.constEnd() || *it != now.value(refNo))
            mask |= 1 << refNo;
        seen.insert(refNo, now.value(refNo));
    }
    return mask;
}

void ZVmSrRegisterRefService(TVmSrDispatcher &dispatcher, const std::shared_ptr<TVmSrDeleteMode> &deleteMode,
                             const std::shared_ptr<TVmSrEditBrackets> &brackets)
{
    ZVmSrEnsureStoredShareTable(dispatcher.Db());
    EnsureChangeNumbers(dispatcher.Db());
    EnsureReferrerIndexes(dispatcher.Db());

    for (qint32 refNo : {1, 2, 3, 4, 5, 6, 7, 8, 9, 11, 12, 13, 18, 20}) {
        static const QHash<qint32, QString> providers = {
            {1, "Provider_PolicyCompany"}, {2, "Provider_Area"},    {3, "Provider_SubArea"}, {4, "Provider_ObsOrg"},
            {5, "Provider_MedOrg"},        {6, "Provider_SurgDoc"}, {7, "Provider_SendOrg"}, {8, "Provider_Section"},
            {9, "Provider_UserPrep"},      {11, "Provider_QLT"},    {12, "Provider_RU"},     {13, "Provider_QLT_Test"},
            {18, "Provider_ZTMPS_EXT"},    {20, "DSP_ZLab"},
        };
        const TRefTable *table = RefTable(refNo);
        dispatcher.RegisterProvider(providers.value(refNo), TVmSrAccess::LoggedIn,
                                    [table](TVmSrProviderRead &read) { return ReadTable(read, *table); });
    }
    dispatcher.RegisterProvider(QStringLiteral("ZDSP_Work"), TVmSrAccess::LoggedIn, ReadZRef);

    // 10
    dispatcher.RegisterMethod(ZDisp::RefUser_Apply, TVmSrAccess::LoggedIn, [deleteMode](TVmSrCall &call) {
        const TRefTable *table = RefTable(call.Int(ZArg::RefUser_Apply::RefNo));
        if (!table) {
            call.SetCode(ZVmSr_Error, UnknownRefText(call.Int(ZArg::RefUser_Apply::RefNo)));
            return QVariant();
        }
        if (RefusedEdit(call))
            return QVariant();
        // A user held to his districts sees the districts but does not change them.
        if (call.Int(ZArg::RefUser_Apply::RefNo) == RefDistricts && call.Session.Rights().IsUserArea()) {
            call.SetCode(ZVmSr_Error, ZVmSrNoEditText());
            return QVariant();
        }
        TVmSrDeltaTarget target =
            RefTarget(call, table->Table, {QStringLiteral("CD")}, RefUse(call.Int(ZArg::RefUser_Apply::RefNo)),
                      table->NeedsDeleteMode, deleteMode->HeldBy(call.Session));
        if (call.Int(ZArg::RefUser_Apply::RefNo) == RefDistricts)
            target.Check = [check = target.Check](const TDeltaPacket &packet, const TDeltaChange &change) {
                CheckDistrictCode(packet, change);
                check(packet, change);
            };
        ApplyInTransaction(call, target);
        return QVariant();
    });
    // 350: the rows of the treating doctors' reference the session opened.
    dispatcher.RegisterMethod(ZDisp::RefUserZRef_Apply, TVmSrAccess::LoggedIn, [deleteMode](TVmSrCall &call) {
        const qint32 refNo = call.Int(ZArg::RefUserZRef_Apply::RefNo);
        if (refNo != ZRefDoctors) {
            call.SetCode(ZVmSr_Error, UnknownRefText(refNo));
            return QVariant();
        }
        if (RefusedEdit(call))
            return QVariant();
        TVmSrDeltaTarget target =
            RefTarget(call, QStringLiteral("ZREF"), {QStringLiteral("RefCD"), QStringLiteral("CD")}, DoctorsUse(), true,
                      deleteMode->HeldBy(call.Session));
        // A doctor's code is never given again, not even one of a doctor
        // deleted: the cards do not follow the doctors' renames, so the code
        // a card holds must go on naming the doctor it showed.
        auto deleted = std::make_shared<qint64>(0);
        const auto check = target.Check;
        target.Check = [check, refNo, deleted](const TDeltaPacket &packet, const TDeltaChange &change) {
            for (const QVariantList *row : {&change.Orig, &change.Cur})
                if (!row->isEmpty() && ZVmSrDeltaValue(packet, *row, QStringLiteral("RefCD")).toInt() != refNo)
                    throw EDatabaseError(QStringLiteral("Запись другого справочника в пакете изменений"));
            check(packet, change);
            if (change.Kind == dkDelete)
                *deleted = qMax(*deleted, ZVmSrDeltaValue(packet, change.Orig, QStringLiteral("CD")).toLongLong());
        };
        target.Applied = [applied = target.Applied, deleted, &db = call.Db, refNo] {
            applied();
            if (*deleted > 0)
                KeepCounterAbove(db, QStringLiteral("ZREF_%1").arg(refNo), *deleted);
        };
        ApplyInTransaction(call, target);
        return QVariant();
    });
    // 323
    dispatcher.RegisterMethod(ZDisp::RefUser_NewCounterKey, TVmSrAccess::LoggedIn, [](TVmSrCall &call) {
        const TRefTable *table = RefTable(call.Int(ZArg::RefUser_NewCounterKey::RefNo));
        if (RefusedEdit(call)) {
            call.Set(ZArg::RefUser_NewCounterKey::NewCode, 0);
            return QVariant();
        }
        SetNewCode(call, [&call, table]() -> qint32 {
            if (!table)
                throw EDatabaseError(UnknownRefText(call.Int(ZArg::RefUser_NewCounterKey::RefNo)));
            return NextCode(call.Db, table->Table, QStringLiteral("SELECT MAX(CD) FROM %1").arg(table->Table),
                            QVariant(), table->FirstCode, table->LastCode);
        });
        return QVariant();
    });
    // 347
    dispatcher.RegisterMethod(ZDisp::RefUserZRef_NewCounterKey, TVmSrAccess::LoggedIn, [](TVmSrCall &call) {
        const qint32 refNo = call.Int(ZArg::RefUserZRef_NewCounterKey::RefNo);
        if (RefusedEdit(call)) {
            call.Set(ZArg::RefUserZRef_NewCounterKey::NewCode, 0);
            return QVariant();
        }
        SetNewCode(call, [&call, refNo]() -> qint32 {
            if (refNo != ZRefDoctors)
                throw EDatabaseError(UnknownRefText(refNo));
            return NextCode(call.Db, QStringLiteral("ZREF_%1").arg(refNo),
                            QStringLiteral("SELECT MAX(CD) FROM ZREF WHERE RefCD = ?"), refNo);
        });
        return QVariant();
    });
    // 348
    dispatcher.RegisterMethod(ZDisp::RefUserZRef_Open, TVmSrAccess::LoggedIn, [](TVmSrCall &call) {
        if (call.Int(ZArg::RefUserZRef_Open::RefNo) != ZRefDoctors) {
            call.SetCode(ZVmSr_Error, UnknownRefText(call.Int(ZArg::RefUserZRef_Open::RefNo)));
            return QVariant();
        }
        call.Session.State<TVmSrRefState>().ZRefOpen = call.Int(ZArg::RefUserZRef_Open::RefNo);
        call.SetCode(ZVmSr_Ok);
        return QVariant();
    });
    // 349: also when nothing is open (an editor closes once more after its reload).
    dispatcher.RegisterMethod(ZDisp::RefUserZRef_Close, TVmSrAccess::LoggedIn, [](TVmSrCall &call) {
        call.Session.State<TVmSrRefState>().ZRefOpen = 0;
        call.SetCode(ZVmSr_Ok);
        return QVariant();
    });
    // 11: whether no card refers to the row, which is what the reference
    // window's refusal tells; the apply refuses for what else refers to it,
    // naming it.
    dispatcher.RegisterMethod(ZDisp::RefUser_CanDelete, TVmSrAccess::LoggedIn, [](TVmSrCall &call) {
        namespace A = ZArg::RefUser_CanDelete;
        return QVariant(Referrers(call.Db, CardsOnly(RefUse(call.Int(A::RefNo))), call.Int(A::CD)).isEmpty());
    });
    // 351: whether a treating doctor may go; the row itself goes with the
    // apply (350), so that a cancelled editor leaves it in place.
    dispatcher.RegisterMethod(ZDisp::RefUserZRef_Delete, TVmSrAccess::LoggedIn, [](TVmSrCall &call) {
        if (call.Int(ZArg::RefUserZRef_Delete::RefNo) != ZRefDoctors) {
            call.SetCode(ZVmSr_Error, UnknownRefText(call.Int(ZArg::RefUserZRef_Delete::RefNo)));
            return QVariant();
        }
        if (!Referrers(call.Db, DoctorsUse(), call.Int(ZArg::RefUserZRef_Delete::CD)).isEmpty())
            call.SetCode(ZVmSr_Error, QStringLiteral("Лечащий врач указан в картах пациентов. Удаление невозможно!"));
        else
            call.SetCode(ZVmSr_Ok);
        return QVariant();
    });
    dispatcher.RegisterMethod(ZDisp::SysData_Get, TVmSrAccess::LoggedIn, SysData_Get);

    // 39: one session at a time (7 while another holds it), and only while
    // no other session edits patient data (6); under the edit bracket the
    // session began last, whose end ends it.
    dispatcher.RegisterMethod(ZDisp::DeleteMode_On, TVmSrAccess::LoggedIn, [deleteMode, brackets](TVmSrCall &call) {
        if (RefusedEdit(call))
            return QVariant();
        if (call.Session.Rights().OnlyAddsToRefs()) {
            call.SetCode(ZVmSr_Error, ZVmSrNoEditText());
            return QVariant();
        }
        switch (deleteMode->Take(call.Session, brackets->Latest(call.Session))) {
        case TVmSrDeleteMode::TTake::Taken:
            call.SetCode(ZVmSr_Ok);
            break;
        case TVmSrDeleteMode::TTake::HeldByAnother:
            call.SetCode(CodeDeleteModeHeld);
            break;
        case TVmSrDeleteMode::TTake::OthersEdit:
            call.SetCode(CodeOthersEditPatients);
            break;
        }
        return QVariant();
    });
    // 40
    dispatcher.RegisterMethod(ZDisp::DeleteMode_Off, TVmSrAccess::LoggedIn, [deleteMode](TVmSrCall &call) {
        deleteMode->Release(call.Session);
        call.SetCode(ZVmSr_Ok);
        return QVariant();
    });
}
