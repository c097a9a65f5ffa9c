#include "standin_server/VmSrSearchService.h"
#include "platform/core/AnsiText.h"
#include "platform/dataset/DataPacket.h"
#include "standin_server/VmSrDispatcher.h"
#include "standin_server/VmSrPatientService.h"
#include "standin_server/VmSrProvider.h"
#include "standin_server/VmSrReadOnlySql.h"
#include "standin_server/VmSrRights.h"
#include <QHash>

namespace {

// The longest condition accepted, in bytes.
constexpr int MaxConditionBytes = 8192;
// Columns of a duplicate-list row: a search row without the last.
constexpr int IdCheckColumnCount = 17;

const QString CannotTakeText = QStringLiteral("Пациент зарегистрирован в районе, который не входит в список Вам "
                                              "доступных");

// The columns that identify a patient; the search rows' others (keys,
// birth date, sex, access group, registration mark) do not.
const QStringList &IdentificationColumns()
{
    static const QStringList columns = {"ID",         "MapNumber",  "Family",     "Name",
                                        "Patronymic", "OldPasSer1", "OldPasSer2", "OldPasNum",
                                        "NewPasSer1", "NewPasSer2", "NewPasNum",  "InsuranceNum"};
    return columns;
}

// The patient table as a condition sees it when it may not identify anyone.
QString StrippedIdTable()
{
    QString sql = QStringLiteral("(SELECT DBCD, CD, BirthSDate, Sex, GAccess, RegInfo");
    for (const QString &column : IdentificationColumns() + QStringList{QStringLiteral("SuppInfo")})
        sql += QStringLiteral(", NULL AS ") + column;
    return sql + QStringLiteral(" FROM Id)");
}

class TVmSrSearchState : public TVmSrSessionState
{
public:
    QString FindCondition;
    QString IdCheckFilter;
    std::unique_ptr<TVmSrReadOnlySql> ReadOnly; // opened on first use
    QHash<int, TVmSrPacketLayout> Layouts;      // by column count, read on first use
};

// The rights read at the login, as every other call of the session holds
// them.
TVmSrSearchScope ScopeOf(const TVmSrSession &session)
{
    const TVmSrRights &rights = session.Rights();
    TVmSrSearchScope scope;
    scope.Identification = rights.SeesIdentification();
    for (qint16 area : rights.Areas())
        scope.Areas << area;
    return scope;
}

TVmSrReadOnlySql &ReadOnlyOf(TVmSrSession &session, TVmSrDatabase &db)
{
    std::unique_ptr<TVmSrReadOnlySql> &readOnly = session.State<TVmSrSearchState>().ReadOnly;
    if (!readOnly)
        readOnly = TVmSrReadOnlySql::ForDatabase(db);
    return *readOnly;
}

// The condition as the client sent it: 8-bit text, enciphered when the
// session's data are; refused unless it rewrites cleanly.
QString ConditionOf(TVmSrCall &call)
{
    QByteArray bytes = call.Bytes(0);
    if (bytes.size() > MaxConditionBytes)
        throw EVmSrClientSql(QStringLiteral("Текст условия длиннее %1 байт").arg(MaxConditionBytes));
    if (call.Session.DataEncryption() && call.Session.Cipher())
        call.Session.Cipher()->Decipher(bytes);
    return ZVmSrRewriteDialect(UnicodeFromAnsi(bytes));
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
        layout.HiddenUnlessVisible << IdentificationColumns().contains(columns.at(i));
    }
    layout.VisibleColumn = int(columns.size());
    return *known.insert(columnCount, layout);
}

QByteArray ReadMatches(TVmSrProviderRead &read, const QString &condition, int columnCount, bool keepOtherDistricts)
{
    const TVmSrSearchScope scope = ScopeOf(read.Session);
    const TVmSrPacketLayout &layout = LayoutOf(read.Session, read.Db, columnCount);
    const int limit = read.MaxRecords < 0 ? VmSr_MaxSearchRows : qMin(read.MaxRecords, VmSr_MaxSearchRows);
    TVmSrReadOnlySql &readOnly = ReadOnlyOf(read.Session, read.Db);
    const std::unique_ptr<TVmSrQuery> query =
        readOnly.Prepare(ZVmSrMatchesSql(condition, columnCount, scope, keepOtherDistricts, limit), ZVmSrSearchRules());
    for (int i = 0; i < scope.Areas.size(); ++i)
        query->Bind(i + 1, scope.Areas.at(i));
    try {
        return ZVmSrLayoutPacket(*query, read.MaxRecords, layout);
    } catch (const EDatabaseError &) {
        if (readOnly.TimedOut())
            throw Exception(QStringLiteral("Поиск прерван: превышено время выполнения запроса"));
        throw;
    }
}

// A refused condition leaves none in force: the read sent behind the call
// finds nobody rather than the patients of the previous condition.
void StoreCondition(TVmSrCall &call, QString &stored)
{
    stored.clear();
    stored = ConditionOf(call);
}

QVariant FindPatient_Prepare(TVmSrCall &call)
{
    StoreCondition(call, call.Session.State<TVmSrSearchState>().FindCondition);
    return QVariant();
}

QVariant IdCheck_Prepare(TVmSrCall &call)
{
    StoreCondition(call, call.Session.State<TVmSrSearchState>().IdCheckFilter);
    return QVariant();
}

QVariant Patient_CanTake(TVmSrCall &call)
{
    const TVmSrSearchScope scope = ScopeOf(call.Session);
    TVmSrQuery patient(call.Db.Handle(), QStringLiteral("SELECT AreaCD FROM Patient WHERE DBCD = ? AND CD = ?"));
    patient.Bind(1, call.Int(0)).Bind(2, call.Int(1));
    if (!patient.Step()) {
        call.SetCode(VmSr_Error, QStringLiteral("Пациент не найден"));
        return false;
    }
    if (!scope.Areas.isEmpty() && !scope.Areas.contains(patient.Value(0).toInt())) {
        call.SetCode(VmSr_Message, CannotTakeText);
        return false;
    }
    call.SetCode(VmSr_Ok);
    return true;
}

} // namespace

QString ZVmSrMatchesSql(const QString &condition, int columnCount, const TVmSrSearchScope &scope,
                        bool keepOtherDistricts, int limit)
{
    QStringList inner;
    QStringList outer;
    for (const QString &column : ZVmSrWorkingListColumns().mid(0, columnCount)) {
        inner << QStringLiteral("A.") + column;
        outer << QStringLiteral("M.") + column;
    }
    QString inDistricts = QStringLiteral("1");
    if (!scope.Areas.isEmpty()) {
        QStringList marks;
        for (int i = 0; i < scope.Areas.size(); ++i)
            marks << QStringLiteral("?");
        inDistricts = QStringLiteral("COALESCE(P.AreaCD IN (") + marks.join(QLatin1Char(',')) + QStringLiteral("), 0)");
    }
    // The condition is evaluated over the patient table alone (its names
    // unqualified or under the alias A); the districts come from outside.
    QString sql = QStringLiteral("SELECT ") + outer.join(QStringLiteral(", ")) + QStringLiteral(", ")
        + (keepOtherDistricts ? inDistricts : QStringLiteral("1")) + QStringLiteral(" AS ZVisible FROM (SELECT ")
        + inner.join(QStringLiteral(", ")) + QStringLiteral(" FROM ")
        + (scope.Identification ? QStringLiteral("Id") : StrippedIdTable()) + QStringLiteral(" AS A WHERE (")
        + (condition.isEmpty() ? QStringLiteral("0") : condition) + QStringLiteral(")) AS M");
    if (!scope.Areas.isEmpty())
        sql += QStringLiteral(" LEFT JOIN Patient AS P ON P.DBCD = M.DBCD AND P.CD = M.CD");
    if (!keepOtherDistricts)
        sql += QStringLiteral(" WHERE ") + inDistricts;
    return sql + QStringLiteral(" LIMIT ") + QString::number(limit);
}

const TVmSrReadOnlySql::TRules &ZVmSrSearchRules()
{
    static const TVmSrReadOnlySql::TRules rules{
        {QStringLiteral("Id"), QStringLiteral("Patient")}, {QStringLiteral("coalesce")}, 10000};
    return rules;
}

void ZVmSrEnsureSearchIndexes(TVmSrDatabase &db)
{
    db.ExecScript(QStringLiteral(
        "CREATE INDEX IF NOT EXISTS Id_FamilyLower ON Id (ZLOWER(Family));"
        // The duplicate check: the family as typed, the initials upper-cased.
        "CREATE INDEX IF NOT EXISTS Id_FamilyInitials ON Id (Family, ZUPPER(Name), ZUPPER(Patronymic));"
        "CREATE INDEX IF NOT EXISTS Id_BirthSDate ON Id (BirthSDate);"
        "CREATE INDEX IF NOT EXISTS Id_Number ON Id (BIN_AND(CD, 16777215));"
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
    dispatcher.RegisterProvider(QStringLiteral("Provider_FP"), TVmSrAccess::LoggedIn, [](TVmSrProviderRead &read) {
        return ReadMatches(read, read.Session.State<TVmSrSearchState>().FindCondition,
                           int(ZVmSrWorkingListColumns().size()), false);
    });
    dispatcher.RegisterProvider(QStringLiteral("Provider_ID_Check"), TVmSrAccess::LoggedIn, [](TVmSrProviderRead &read) {
        return ReadMatches(read, read.Session.State<TVmSrSearchState>().IdCheckFilter, IdCheckColumnCount, true);
    });
}
