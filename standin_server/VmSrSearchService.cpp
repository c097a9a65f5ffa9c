#include "standin_server/VmSrSearchService.h"
#include "codec/ZStringProc.h"
#include "platform/core/AnsiText.h"
#include "platform/dataset/DataPacket.h"
#include "standin_server/VmSrDispatcher.h"
#include "standin_server/VmSrFoldedNames.h"
#include "standin_server/VmSrPatientService.h"
#include "standin_server/VmSrProvider.h"
#include "standin_server/VmSrReadOnlySql.h"
#include "standin_server/VmSrRights.h"
#include <QHash>
#include <QRegularExpression>
#include <QSet>

namespace {

// The longest condition accepted, in bytes.
constexpr int MaxConditionBytes = 8192;
// Columns of a duplicate-list row: a search row without the last.
constexpr int IdCheckColumnCount = 17;

const QString CannotTakeText = QStringLiteral("Пациент зарегистрирован в районе, который не входит в список Вам "
                                              "доступных");

class TVmSrSearchState : public TVmSrSessionState
{
public:
    QString FindCondition;
    QString IdCheckFilter;
    std::optional<TVmSrDuplicateShape> DuplicateShape; // none: the condition is not of the check's shape
    QHash<int, TVmSrPacketLayout> Layouts;             // by column count, read on first use
    // Patients of other districts the last duplicate list showed: 321 tells
    // of these that they lie elsewhere, and of no other code.
    QSet<QPair<int, int>> ShownElsewhere;
};

// The condition as the client sent it: 8-bit text, enciphered when the
// session's data are; refused unless it rewrites cleanly.
QString ClientConditionOf(TVmSrCall &call, TZDispInArg condition)
{
    QByteArray bytes = call.Bytes(condition);
    if (bytes.size() > MaxConditionBytes)
        throw EVmSrClientSql(QStringLiteral("Текст условия длиннее %1 байт").arg(MaxConditionBytes));
    if (call.Session.DataEncryption() && call.Session.Cipher())
        call.Session.Cipher()->Decipher(bytes);
    return UnicodeFromAnsi(bytes);
}

// The text of a quoted literal, its doubled quotes single.
QString Unquoted(const QString &literal)
{
    return literal.mid(1, literal.size() - 2).replace(QStringLiteral("''"), QStringLiteral("'"));
}

// The prefix of a LIKE pattern "X%" (or "%"), folded; none for a pattern
// with other wildcards.
std::optional<QString> InitialOf(const QString &pattern)
{
    if (!pattern.endsWith(QLatin1Char('%')) || pattern.size() > 2 || pattern.count(QLatin1Char('%')) != 1
        || pattern.contains(QLatin1Char('_')))
        return std::nullopt;
    return ZFoldText(pattern.chopped(1));
}

// The packet layout of the first columns of a working-list row, typed as
// the patient table declares them; the identification columns read null in
// rows whose visibility column (the one after them) holds 0. Read once per
// session.
const TVmSrPacketLayout &LayoutOf(TVmSrSession &session, TVmSrDatabase &db, int columnCount)
{
    QHash<int, TVmSrPacketLayout> &known = session.State<TVmSrSearchState>().Layouts;
    const auto found = known.constFind(columnCount);
    if (found != known.constEnd())
        return *found;
    const QStringList columns = ZVmSrWorkingListColumns().mid(0, columnCount);
    TVmSrQuery meta(db.Handle(), QStringLiteral("SELECT %1 FROM Id WHERE 0").arg(columns.join(QStringLiteral(", "))));
    TVmSrPacketLayout layout;
    for (int i = 0; i < meta.ColumnCount(); ++i) {
        TPacketField field = ZVmSrFieldOfDeclType(meta.ColumnName(i), meta.ColumnDeclType(i));
        if (i < 2)
            field.Attrs |= pfaKey; // DBCD, CD
        layout.Fields << field;
        layout.HiddenUnlessVisible << ZVmSrIdentificationColumns().contains(columns.at(i));
    }
    layout.VisibleColumn = int(columns.size());
    return *known.insert(columnCount, layout);
}

// The patients of other districts whose family and initials are those of
// the shape, on the server's own connection: their identification is not
// shown (the visibility column is 0).
std::unique_ptr<TVmSrQuery> OtherDistricts(TVmSrProviderRead &read, const TVmSrDuplicateShape &shape, int columnCount,
                                           int limit)
{
    const TVmSrRights &rights = read.Session.Rights();
    QStringList areas;
    for (qint16 area : rights.Areas())
        areas << QString::number(area);
    QStringList columns;
    for (const QString &column : ZVmSrWorkingListColumns().mid(0, columnCount))
        columns << QStringLiteral("A.") + column;
    auto query = std::make_unique<TVmSrQuery>(
        read.Db.Handle(),
        QStringLiteral("SELECT %1, 0 AS ZVisible FROM Id AS A JOIN Patient AS P ON P.DBCD = A.DBCD AND P.CD = A.CD "
                       "WHERE A.FamilyFold = ?1 AND substr(A.NameFold, 1, length(?2)) = ?2 "
                       "AND substr(A.PatronymicFold, 1, length(?3)) = ?3 AND A.CD <> ?4 "
                       "AND COALESCE(A.GAccess, 0) <= ?5 AND COALESCE(P.AreaCD NOT IN (%2), 1) LIMIT ?6")
            .arg(columns.join(QStringLiteral(", ")), areas.join(QLatin1Char(','))));
    query->Bind(1, ZFoldText(shape.Family)).Bind(2, shape.NameInitial).Bind(3, shape.PatronymicInitial);
    query->Bind(4, shape.ExceptCd).Bind(5, rights.UType()).Bind(6, limit);
    return query;
}

// The condition over the patients the user may see; for a duplicate list
// of a user restricted to districts who may see identification data, the
// patients of the others who match the check's fixed shape follow. A user
// without that right learns nothing of patients by their names.
QByteArray ReadMatches(TVmSrProviderRead &read, const QString &condition, int columnCount, bool duplicates)
{
    const TVmSrPacketLayout &layout = LayoutOf(read.Session, read.Db, columnCount);
    const int limit = read.MaxRecords < 0 ? VmSr_MaxSearchRows : qMin(read.MaxRecords, VmSr_MaxSearchRows);
    TVmSrReadOnlySql &readOnly = ZVmSrReadOnlyOf(read);
    const std::unique_ptr<TVmSrQuery> own =
        readOnly.Prepare(ZVmSrMatchesSql(condition, columnCount, limit), ZVmSrSearchRules());
    QList<TVmSrQuery *> queries{own.get()};
    const std::optional<TVmSrDuplicateShape> &shape = read.Session.State<TVmSrSearchState>().DuplicateShape;
    std::unique_ptr<TVmSrQuery> others;
    const TVmSrRights &rights = read.Session.Rights();
    QSet<QPair<int, int>> &shown = read.Session.State<TVmSrSearchState>().ShownElsewhere;
    if (duplicates)
        shown.clear();
    if (duplicates && shape && rights.IsUserArea() && rights.SeesIdentification()) {
        const std::unique_ptr<TVmSrQuery> codes = OtherDistricts(read, *shape, 2, limit);
        while (codes->Step())
            shown.insert({codes->Value(0).toInt(), codes->Value(1).toInt()});
        others = OtherDistricts(read, *shape, columnCount, limit);
        queries << others.get();
    }
    return readOnly.Read([&] { return ZVmSrLayoutPacket(queries, limit, read.Limits, layout); });
}

// A refused condition leaves none in force: the read sent behind the call
// finds nobody rather than the patients of the previous condition.
QVariant FindPatient_Prepare(TVmSrCall &call)
{
    QString &stored = call.Session.State<TVmSrSearchState>().FindCondition;
    stored.clear();
    stored = ZVmSrSearchCondition(ClientConditionOf(call, ZArg::FindPatient_Prepare::Condition));
    return QVariant();
}

QVariant IdCheck_Prepare(TVmSrCall &call)
{
    TVmSrSearchState &state = call.Session.State<TVmSrSearchState>();
    state.IdCheckFilter.clear();
    state.DuplicateShape.reset();
    const QString condition = ClientConditionOf(call, ZArg::IdCheck_Prepare::Filter);
    state.IdCheckFilter = ZVmSrSearchCondition(condition);
    state.DuplicateShape = ZVmSrDuplicateShape(condition);
    return QVariant();
}

// A patient outside the user's districts answers as one that does not
// exist, unless the user's last duplicate list showed him: codes cannot be
// probed for patients and their districts.
QVariant Patient_CanTake(TVmSrCall &call)
{
    const int dbcd = call.Int(ZArg::Patient_CanTake::DBCD);
    const int cd = call.Int(ZArg::Patient_CanTake::PatientCD);
    TVmSrQuery patient(call.Db.Handle(), QStringLiteral("SELECT AreaCD FROM Patient WHERE DBCD = ? AND CD = ?"));
    patient.Bind(1, dbcd).Bind(2, cd);
    const bool exists = patient.Step();
    const bool elsewhere = exists && call.Session.Rights().IsOtherArea(patient.Value(0).toInt());
    if (!exists || (elsewhere && !call.Session.State<TVmSrSearchState>().ShownElsewhere.contains({dbcd, cd}))) {
        call.SetCode(ZVmSr_Error, QStringLiteral("Пациент не найден"));
        return false;
    }
    if (elsewhere) {
        call.SetCode(ZVmSr_Message, CannotTakeText);
        return false;
    }
    call.SetCode(ZVmSr_Ok);
    return true;
}

} // namespace

QString ZVmSrSearchCondition(const QString &condition)
{
    TVmSrDialectRules rules;
    rules.FoldedColumns = ZVmSrFoldedNameColumns();
    return ZVmSrRewriteDialect(condition, rules);
}

QString ZVmSrMatchesSql(const QString &condition, int columnCount, int limit)
{
    QStringList columns;
    for (const QString &column : ZVmSrWorkingListColumns().mid(0, columnCount))
        columns << QStringLiteral("A.") + column;
    return QStringLiteral("SELECT %1, 1 AS ZVisible FROM Id AS A WHERE (%2) LIMIT %3")
        .arg(columns.join(QStringLiteral(", ")), condition.isEmpty() ? QStringLiteral("0") : condition)
        .arg(limit);
}

std::optional<TVmSrDuplicateShape> ZVmSrDuplicateShape(const QString &condition)
{
    static const QString literal = QStringLiteral("('(?:[^']|'')*')");
    static const QString fold = QStringLiteral("REPLACE\\(UPPER\\(%1\\),'Ё','Е'\\)");
    static const QRegularExpression head(QStringLiteral("^\\(\\(%1=%4\\)AND\\(%2 LIKE %4\\)AND\\(%3 LIKE %4\\)")
                                             .arg(fold.arg(QStringLiteral("Family")), fold.arg(QStringLiteral("Name")),
                                                  fold.arg(QStringLiteral("Patronymic")), literal));
    static const QRegularExpression tail(QStringLiteral("\\) AND NOT \\(CD=(-?\\d+)\\)$"));
    const QRegularExpressionMatch start = head.match(condition);
    const QRegularExpressionMatch end = tail.match(condition);
    if (!start.hasMatch() || !end.hasMatch())
        return std::nullopt;
    const std::optional<QString> name = InitialOf(Unquoted(start.captured(2)));
    const std::optional<QString> patronymic = InitialOf(Unquoted(start.captured(3)));
    if (!name || !patronymic)
        return std::nullopt;
    return TVmSrDuplicateShape{Unquoted(start.captured(1)), *name, *patronymic, end.captured(1).toInt()};
}

const TVmSrReadOnlySql::TRules &ZVmSrSearchRules()
{
    static const TVmSrReadOnlySql::TRules rules{{}, {QStringLiteral("coalesce")}, 10000};
    return rules;
}

void ZVmSrEnsureSearchIndexes(TVmSrDatabase &db)
{
    ZVmSrUpgradeFoldedNames(db.Handle());
    db.ExecScript(
        // Names folded: the search by a family's prefix and the duplicate
        // check by the family and the initials. The earlier indexes of the
        // names in lower case, as stored, and over the server's functions
        // (which no other SQLite tool has) serve no search any more.
        QStringLiteral("DROP INDEX IF EXISTS Id_FamilyLower;"
                       "DROP INDEX IF EXISTS Id_FamilyInitials;"
                       "DROP INDEX IF EXISTS Id_FamilyFold;"
                       "DROP INDEX IF EXISTS Id_Number;"
                       "CREATE INDEX IF NOT EXISTS Id_NamesFolded ON Id (FamilyFold, NameFold, PatronymicFold);"
                       "CREATE INDEX IF NOT EXISTS Id_BirthSDate ON Id (BirthSDate);"
                       "CREATE INDEX IF NOT EXISTS Id_LocalNumber ON Id ((CD & 16777215));"
                       // Patients by code alone: working lists of codes, print portions.
                       "CREATE INDEX IF NOT EXISTS Id_CD ON Id (CD);"
                       "CREATE INDEX IF NOT EXISTS Id_InsuranceNum ON Id (InsuranceNum);"
                       "CREATE INDEX IF NOT EXISTS Id_NewPasNum ON Id (NewPasNum);"
                       "CREATE INDEX IF NOT EXISTS Id_OldPasNum ON Id (OldPasNum);"
                       "CREATE INDEX IF NOT EXISTS Id_ID ON Id (ID);"));
}

void ZVmSrRegisterSearchService(TVmSrDispatcher &dispatcher)
{
    ZVmSrEnsureSearchIndexes(dispatcher.Db());
    dispatcher.RegisterMethod(ZDisp::FindPatient_Prepare, TVmSrAccess::LoggedIn, FindPatient_Prepare);
    dispatcher.RegisterMethod(ZDisp::IdCheck_Prepare, TVmSrAccess::LoggedIn, IdCheck_Prepare);
    dispatcher.RegisterMethod(ZDisp::Patient_CanTake, TVmSrAccess::LoggedIn, Patient_CanTake);
    dispatcher.RegisterProvider(
        QStringLiteral("Provider_FP"), TVmSrAccess::LoggedIn,
        [](TVmSrProviderRead &read) {
            return ReadMatches(read, read.Session.State<TVmSrSearchState>().FindCondition,
                               int(ZVmSrWorkingListColumns().size()), false);
        },
        TVmSrLane::Report);
    dispatcher.RegisterProvider(
        QStringLiteral("Provider_ID_Check"), TVmSrAccess::LoggedIn,
        [](TVmSrProviderRead &read) {
            return ReadMatches(read, read.Session.State<TVmSrSearchState>().IdCheckFilter, IdCheckColumnCount, true);
        },
        TVmSrLane::Report);
}
