/*
 * Implements the data-entry report in two steps. Rep_OW_Calc checks a day range and a list of user
 * codes and keeps them in the session's TVmSrDataEntryState. The "DSP_OW" provider later reads
 * that state and builds one query with a counting subquery per card table. Until a calculation has
 * succeeded, the provider asks for zero rows and an empty user list, so it answers with the field
 * layout only.
 */
#include "standin_server/VmSrDataEntryService.h"
#include "platform/remote/DispCatalogue.h"
#include "standin_server/VmSrDatabase.h"
#include "standin_server/VmSrDispatcher.h"
#include "standin_server/VmSrProvider.h"
#include <QStringList>

namespace {

// The card tables in the order of the report's counts.
const char *const CountedTables[] = {"Id",   "Patient", "Ds",  "Oper",  "Ray", "Chem",
                                     "Horm", "Prep",    "Obs", "ObsDs", "Hosp"};
// A user list longer than this is refused as a whole; each code becomes one bound parameter of the
// report query.
constexpr int MaxUsers = 1000;

// Beg, End and Users keep the last accepted calculation, but they are used only while Prepared is
// true.
struct TVmSrDataEntryState : TVmSrSessionState
{
    bool Prepared = false;
    qint32 Beg = 0;
    qint32 End = 0;
    QList<qint32> Users;
};

// A variant array of user codes (integers); false for anything else.
bool ReadUsers(const QVariant &value, QList<qint32> &users)
{
    // Only a real variant list is accepted: a single integer or a string is refused even when it
    // would convert. An empty list is refused too, so an accepted calculation always names at
    // least one user.
    if (value.metaType() != QMetaType::fromType<QVariantList>())
        return false;
    const QVariantList list = value.toList();
    if (list.isEmpty() || list.size() > MaxUsers)
        return false;
    for (const QVariant &v : list) {
        bool ok = false;
        const qint32 code = v.toInt(&ok);
        // One element that is not an integer fails the whole list. The partly filled users list is
        // then dropped, because the caller keeps it only on success.
        if (!ok)
            return false;
        users << code;
    }
    return true;
}

QVariant Rep_OW_Calc(TVmSrCall &call)
{
    TVmSrDataEntryState &state = call.Session.State<TVmSrDataEntryState>();
    // Cleared before any check, so a refused call leaves the provider with no rows rather than the
    // previous period's rows.
    state.Prepared = false;
    const qint32 beg = call.Small(ZArg::Rep_OW_Calc::BegSDate);
    const qint32 end = call.Small(ZArg::Rep_OW_Calc::EndSDate);
    QList<qint32> users;
    // Equal dates pass and give a one-day period, because the query uses the inclusive BETWEEN.
    if (beg > end) {
        call.SetCode(1, QStringLiteral("Дата начала промежутка больше даты конца промежутка!"));
        return {};
    }
    if (!ReadUsers(call.Arg(ZArg::Rep_OW_Calc::Users), users)) {
        call.SetCode(1, QStringLiteral("Неверный список пользователей!"));
        return {};
    }
    state.Prepared = true;
    state.Beg = beg;
    state.End = end;
    state.Users = users;
    call.SetCode(0);
    return {};
}

QByteArray ReadDataEntry(TVmSrProviderRead &read)
{
    const TVmSrDataEntryState &state = read.Session.State<TVmSrDataEntryState>();
    // Before a calculation the provider answers with its fields and no row.
    return ZVmSrDataEntryRows(read.Db, state.Beg, state.End, state.Prepared ? state.Users : QList<qint32>(),
                              state.Prepared ? read.MaxRecords : 0, read.Limits);
}

} // namespace

QByteArray ZVmSrDataEntryRows(TVmSrDatabase &db, qint32 beg, qint32 end, const QList<qint32> &users, qint32 maxRecords,
                              const TVmSrLimits &limits)
{
    QStringList counts;
    QStringList names;
    for (int i = 0; i < int(std::size(CountedTables)); ++i) {
        // The table at index i is counted as Count_ followed by the letter 'A'+i. For example, i=3
        // (Oper) gives Count_D and i=10 (Hosp) gives Count_K.
        const QString name = QStringLiteral("Count_") + QChar(u'A' + i);
        counts << QStringLiteral(
                      "(SELECT COUNT(*) FROM %1 t WHERE t.AddUserCD IN (u.CD, -u.CD) AND t.AddSDate BETWEEN ?1 AND ?2) "
                      "AS %2")
                      .arg(QString::fromLatin1(CountedTables[i]), name);
        names << name;
    }
    // The user codes take parameters from ?3 on, after the two dates bound as ?1 and ?2. Three
    // users give ?3, ?4 and ?5.
    QStringList placeholders;
    for (int i = 0; i < users.size(); ++i)
        placeholders << QStringLiteral("?%1").arg(i + 3);
    // The inner select computes each user's counts, and the outer select adds ZInall as
    // Count_A+…+Count_K. With no users, the list becomes IN (NULL), which matches no user but
    // still yields every column.
    const QString sql =
        QStringLiteral("SELECT AddUserCd, UFIO, UName, %1, %2 AS ZInall FROM (SELECT u.CD AS AddUserCd, u.UFIO, "
                       "u.UName, %3 FROM USERINFO u WHERE u.CD IN (%4)) ORDER BY UFIO, AddUserCd")
            .arg(names.join(QStringLiteral(", ")), names.join(QLatin1Char('+')), counts.join(QStringLiteral(", ")),
                 placeholders.isEmpty() ? QStringLiteral("NULL") : placeholders.join(QStringLiteral(", ")));
    TVmSrQuery query(db.Handle(), sql);
    query.Bind(1, beg);
    query.Bind(2, end);
    for (int i = 0; i < users.size(); ++i)
        query.Bind(i + 3, users[i]);
    return ZVmSrQueryPacket(query, maxRecords, limits, {QStringLiteral("AddUserCd")});
}

void ZVmSrRegisterDataEntryService(TVmSrDispatcher &dispatcher)
{
    dispatcher.RegisterMethod(ZDisp::Rep_OW_Calc, TVmSrAccess::LoggedIn, Rep_OW_Calc, TVmSrShares::OwnSession,
                              TVmSrLane::Report);
    dispatcher.RegisterProvider(QStringLiteral("DSP_OW"), TVmSrAccess::LoggedIn, ReadDataEntry, TVmSrLane::Report);
}
