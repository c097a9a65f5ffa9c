/*
 * Serves the two preparation reports from one shared session state. Either prepare method checks
 * the client's two join-and-where texts against a 32000-character bound, rewrites each for SQLite,
 * and keeps both behind a Prepared flag. Each of the five providers then builds its statement with
 * ZVmSrPrepSql from what is kept, runs it on the session's read-only runner and returns a data
 * packet. A read before any successful prepare, or after a failed one, reads the empty selection
 * with the same columns.
 */
#include "standin_server/VmSrPrepService.h"
#include "platform/remote/DispCatalogue.h"
#include "standin_server/VmSrDispatcher.h"
#include "standin_server/VmSrProvider.h"
#include "standin_server/VmSrReadOnlySql.h"
#include <QStringList>

namespace {

constexpr int MaxTextLength = 32000;

// Shared by both prepare methods, so Rep_Prep2_Prepare replaces whatever Rep_Prep1_Prepare kept,
// and the reverse; the providers read this same state.
struct TVmSrPrepState : TVmSrSessionState
{
    // True only after both texts passed the rewrite; while it is false, readers ignore the kept
    // texts.
    bool Prepared = false;
    QString JoinWhere1;
    QString JoinWhere2;
};

// Prepares either report: both reports read the same selection.
QVariant Rep_Prep_Prepare(TVmSrCall &call)
{
    TVmSrPrepState &state = call.Session.State<TVmSrPrepState>();
    // Cleared first so that a refused text leaves the session on the empty selection, not on the
    // previous preparation. If the first rewrite succeeds and the second throws, JoinWhere1 holds
    // new text but stays unread.
    state.Prepared = false;
    const QString text1 = call.Text(ZArgAny::JoinWhere1);
    const QString text2 = call.Text(ZArgAny::JoinWhere2);
    // Counted in UTF-16 units of the QString; either text over the bound fails the whole call with
    // code 1 before any rewrite.
    if (text1.size() > MaxTextLength || text2.size() > MaxTextLength) {
        call.SetCode(1, QStringLiteral("Текст запроса длиннее %1 символов").arg(MaxTextLength));
        return {};
    }
    try {
        TVmSrDialectRules rules;
        rules.AllowSubqueries = true;
        rules.MaxLength = MaxTextLength;
        // The rewrite allows sub-selects and throws EVmSrClientSql on a text it refuses; its
        // message goes to the client as the code-1 text.
        state.JoinWhere1 = ZVmSrRewriteDialect(text1, rules);
        state.JoinWhere2 = ZVmSrRewriteDialect(text2, rules);
    } catch (const EVmSrClientSql &error) {
        call.SetCode(1, error.Message());
        return {};
    }
    state.Prepared = true;
    call.SetCode(0);
    return {};
}

QByteArray ReadPrep(TVmSrProviderRead &read, const QString &provider)
{
    TVmSrPrepState &state = read.Session.State<TVmSrPrepState>();
    // Before a preparation the selection is empty, in the same shape.
    const QString sql = ZVmSrPrepSql(provider, state.Prepared ? state.JoinWhere1 : QString(),
                                     state.Prepared ? state.JoinWhere2 : QString());
    // The patient list reads the names itself: in a text they read as nulls.
    TVmSrReadOnlySql::TRules rules{{},
                                   {QStringLiteral("coalesce"), QStringLiteral("sum"), QStringLiteral("count")},
                                   read.Limits.QuerySeconds * 1000};
    // The braced rules give an empty first list, the functions the statement may call (coalesce,
    // sum, count) and the time limit in milliseconds, e.g. QuerySeconds 30 gives 30000; the
    // temp-data bound is set on its own.
    rules.MaxTempBytes = read.Limits.MaxTempBytes;
    TVmSrReadOnlySql &runner = ZVmSrReadOnlyOf(read);
    // The statement is prepared and written to a packet inside the runner's Read, so the query
    // object is destroyed before Read returns.
    return runner.Read([&] {
        const std::unique_ptr<TVmSrQuery> query = runner.Prepare(sql, rules);
        return ZVmSrQueryPacket(*query, read.MaxRecords, read.Limits);
    });
}

} // namespace

QString ZVmSrPrepSql(const QString &AProvider, const QString &AJoinWhere1, const QString &AJoinWhere2)
{
    // The drug rows the texts select, each once, with the topography of the
    // course's diagnosis; no text selects none.
    QStringList selects;
    // Each non-empty text becomes one SELECT over Id aliased A, the text supplying the joins (H,
    // C) and the conditions; an empty text adds nothing.
    for (const QString &text : {AJoinWhere1, AJoinWhere2})
        if (!text.isEmpty())
            selects << QStringLiteral(
                           "SELECT DISTINCT H.DBCD AS DBCD, H.PatientCD AS PatientCD, H.CD AS CD, C.Top AS Top "
                           "FROM Id AS A\r\n%1\r\n")
                           .arg(text);
    // With both texts empty, this select has the same four columns and its WHERE 0 yields no rows,
    // so the WITH clause stays valid and every body reads nothing.
    if (selects.isEmpty())
        selects << QStringLiteral("SELECT DBCD, PatientCD, CD, 0 AS Top FROM Prep WHERE 0");
    // UNION, unlike UNION ALL, drops rows both texts select: a drug row with the same DBCD,
    // PatientCD, CD and Top found by both is summed once. The drug CTE joins back to Prep on all
    // three keys to take unit, dose and course.
    const QString selection =
        QStringLiteral(
            "WITH sel AS (%1), "
            "drug AS (SELECT sel.PatientCD, sel.Top, p.PrepCD, p.PrepUnit, p.PrepDose, p.CourseTP, p.CourseCD "
            "FROM sel JOIN Prep p ON p.DBCD = sel.DBCD AND p.PatientCD = sel.PatientCD AND p.CD = sel.CD) ")
            .arg(selects.join(QStringLiteral("UNION\r\n")));
    // Upper-cased so that the registered mixed-case names such as "DSP_Prep_PL" match the
    // constants below.
    const QString name = AProvider.toUpper();
    QString body;
    if (name == QLatin1String("DSP_PREP_PL"))
        body = QStringLiteral("SELECT DISTINCT PrepCD AS Prep_PrepCd, '' AS Prep_PrepId, '' AS Prep_PrepName FROM drug "
                              "ORDER BY PrepCD");
    else if (name == QLatin1String("DSP_PREP_PI"))
        body =
            QStringLiteral("SELECT PrepCD AS Prep_PrepCd, PrepUnit AS Prep_PrepUnit, SUM(PrepDose) AS ZINALL FROM drug "
                           "GROUP BY PrepCD, PrepUnit ORDER BY PrepCD, PrepUnit");
    else if (name == QLatin1String("DSP_PREP_WL"))
        body =
            QStringLiteral("SELECT i.CD, i.Family, i.Name, i.Patronymic, i.BirthSDate, i.Sex, i.MapNumber FROM Id i "
                           "WHERE i.CD IN (SELECT PatientCD FROM drug) ORDER BY i.Family, i.Name, i.Patronymic, i.CD");
    else if (name == QLatin1String("DSP_PREP_DP"))
        body = QStringLiteral(
            "SELECT PatientCD AS Id_CD, Top AS Ds_Top, PrepCD AS Prep_PrepCd, PrepUnit AS Prep_PrepUnit, "
            "SUM(PrepDose) AS ZSUM_DOSE FROM drug GROUP BY PatientCD, Top, PrepCD, PrepUnit "
            "ORDER BY PatientCD, Top, PrepCD, PrepUnit");
    else if (name == QLatin1String("DSP_PREP_CC"))
        body = QStringLiteral(
            "SELECT PatientCD AS Id_CD, Top AS Ds_Top, PrepCD AS Prep_PrepCd, CourseTP AS Prep_CourseTp, "
            "COUNT(DISTINCT CourseCD) AS ZCourseCount FROM drug GROUP BY PatientCD, Top, PrepCD, CourseTP "
            "ORDER BY PatientCD, Top, PrepCD, CourseTP");
    else
        return QString();
    // The WITH prefix ends in a space, so the body's SELECT follows it as one statement.
    return selection + body;
}

void ZVmSrRegisterPrepService(TVmSrDispatcher &dispatcher)
{
    // Both method ids map to one handler, and both run in the report lane on the caller's own
    // session.
    dispatcher.RegisterMethod(ZDisp::Rep_Prep1_Prepare, TVmSrAccess::LoggedIn, Rep_Prep_Prepare,
                              TVmSrShares::OwnSession, TVmSrLane::Report);
    dispatcher.RegisterMethod(ZDisp::Rep_Prep2_Prepare, TVmSrAccess::LoggedIn, Rep_Prep_Prepare,
                              TVmSrShares::OwnSession, TVmSrLane::Report);
    for (const char *provider : {"DSP_Prep_PL", "DSP_Prep_PI", "DSP_Prep_WL", "DSP_Prep_DP", "DSP_Prep_CC"}) {
        const QString name = QString::fromLatin1(provider);
        // Each lambda holds its own copy of the name, which ReadPrep upper-cases to choose the
        // body.
        dispatcher.RegisterProvider(
            name, TVmSrAccess::LoggedIn, [name](TVmSrProviderRead &read) { return ReadPrep(read, name); },
            TVmSrLane::Report);
    }
}
