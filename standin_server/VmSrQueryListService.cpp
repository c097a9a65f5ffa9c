/*
 * Runs a client's query-list text in two ways. RunQueryList checks the text's length, rewrites it
 * for SQLite and prepares it on the session's read-only runner with the dispatcher lock released,
 * then hands each row to a callback. WL_PrepareSQL keeps the first two columns of every row as the
 * session's working list. QL_Count counts the rows and reports any failure as an error code with a
 * count of 0.
 */
#include "standin_server/VmSrQueryListService.h"
#include "standin_server/VmSrDispatcher.h"
#include "standin_server/VmSrPatientService.h"
#include "standin_server/VmSrProvider.h"
#include <functional>

namespace {

// The longest query text the client sends.
constexpr int MaxQueryListLength = 32000;

// Runs the text on the session's read-only connection with the
// dispatcher's lock released, handing every row to the reader; a stopped
// statement says why.
void RunQueryList(TVmSrCall &call, const QString &clientSql, const std::function<void(TVmSrQuery &)> &read)
{
    // Throws before anything runs if the text is too long or the rewrite refuses it.
    const QString sql = ZVmSrQueryListSql(clientSql);
    TVmSrReadOnlySql::TRules rules = ZVmSrQueryListRules(call.Limits().QuerySeconds * 1000);
    rules.MaxTempBytes = call.Limits().MaxTempBytes;
    TVmSrReadOnlySql &runner = ZVmSrReadOnlyOf(call);
    call.Unlocked([&] {
        runner.Read([&] {
            const std::unique_ptr<TVmSrQuery> query = runner.Prepare(sql, rules);
            while (query->Step())
                read(*query);
        });
    });
}

QVariant WL_PrepareSQL(TVmSrCall &call)
{
    QList<TVmSrPatientKey> keys;
    const TVmSrLimits &limits = call.Limits();
    RunQueryList(call, call.Text(ZArg::WL_PrepareSQL::SqlText), [&keys, &limits](TVmSrQuery &row) {
        // Columns 0 and 1 are read as integers, whatever else the text selects.
        keys.append({row.Value(0).toInt(), row.Value(1).toInt()});
        // Only rows are bounded here, with bytes given as 0; a throw leaves the previous working
        // list in place, since the list is replaced only at the end.
        ZVmSrCheckResultSize(keys.size(), 0, limits);
    });
    call.Session.State<TVmSrPatientState>().WorkingList = std::move(keys);
    return QVariant();
}

QVariant QL_Count(TVmSrCall &call)
{
    qint32 count = 0;
    try {
        RunQueryList(call, call.Text(ZArg::QL_Count::SqlText), [&count](TVmSrQuery &) { ++count; });
    } catch (const Exception &e) {
        call.Set(ZArg::QL_Count::Count, 0);
        call.SetCode(ZVmSr_Error, e.Message());
        return QVariant();
    }
    call.Set(ZArg::QL_Count::Count, count);
    call.SetCode(ZVmSr_Ok);
    return QVariant();
}

} // namespace

TVmSrReadOnlySql::TRules ZVmSrQueryListRules(int timeLimitMs)
{
    return {{}, {"iif", "coalesce", "sum", "count", "min", "max", "abs"}, timeLimitMs, 1 << 16, true};
}

QString ZVmSrQueryListSql(const QString &clientSql)
{
    if (clientSql.size() > MaxQueryListLength)
        throw EVmSrClientSql(QStringLiteral("Текст запроса длиннее %1 символов").arg(MaxQueryListLength));
    TVmSrDialectRules rules;
    rules.AllowSubqueries = true;
    rules.MaxLength = MaxQueryListLength;
    return ZVmSrRewriteDialect(clientSql, rules);
}

void ZVmSrRegisterQueryListService(TVmSrDispatcher &dispatcher)
{
    dispatcher.RegisterMethod(ZDisp::WL_PrepareSQL, TVmSrAccess::LoggedIn, WL_PrepareSQL, TVmSrShares::OwnSession,
                              TVmSrLane::Report);
    dispatcher.RegisterMethod(ZDisp::QL_Count, TVmSrAccess::LoggedIn, QL_Count, TVmSrShares::OwnSession,
                              TVmSrLane::Report);
}
