/*
 * Serves the session user's own rows. UserData_Begin fixes in the per-session TVmSrUserState which
 * user the single-user providers read, and UserData_End clears it, so Provider_User,
 * Provider_UserArea and Provider_UserOpt return rows only between the two calls. The user list is
 * narrowed by the caller's rights. The recent-patients history gets a row created on demand when
 * read, and is saved through a delta whose every change is checked against the session's user and
 * the account's deletion flag.
 */
#include "standin_server/VmSrUserService.h"
#include "standin_server/VmSrDeltaApply.h"
#include "standin_server/VmSrDispatcher.h"
#include "standin_server/VmSrProvider.h"

namespace {

// No user has this code: a read before UserData_Begin returns no rows.
constexpr qint16 NoUser = -32768;

// Before UserData_Begin or after UserData_End this gives NoUser, so a read binds a code no row has
// and returns nothing rather than another user's rows.
qint16 PreparedUser(TVmSrSession &session)
{
    const TVmSrUserState &state = session.State<TVmSrUserState>();
    return state.Prepared ? state.UserCd : NoUser;
}

// Binds userCd to the query's first parameter and packs the rows, bounded by the read's record cap
// and limits, with keyFields as the packet's key.
QByteArray ReadForUser(TVmSrProviderRead &read, const QString &sql, qint16 userCd, const QStringList &keyFields)
{
    TVmSrQuery query(read.Db.Handle(), sql);
    query.Bind(1, userCd);
    return ZVmSrQueryPacket(query, read.MaxRecords, read.Limits, keyFields);
}

// 15: the next reads return the session user's rows.
QVariant UserData_Begin(TVmSrCall &call)
{
    TVmSrUserState &state = call.Session.State<TVmSrUserState>();
    state.Prepared = true;
    state.UserCd = call.Session.UserCd();
    return QVariant();
}

// 16
QVariant UserData_End(TVmSrCall &call)
{
    call.Session.State<TVmSrUserState>().Prepared = false;
    return QVariant();
}

// Every account for an administrator; the user's own for anyone else.
QByteArray ReadUsers(TVmSrProviderRead &read)
{
    TVmSrQuery query(read.Db.Handle(), QStringLiteral("SELECT CD, UType, USysOpt, UFIO, UName FROM USERINFO "
                                                      "WHERE ? OR CD = ? ORDER BY CD"));
    // The first parameter is the admin flag: true makes the WHERE hold for every row, false leaves
    // only the row whose CD is the caller's.
    query.Bind(1, read.Session.Rights().IsAdmin()).Bind(2, read.Session.UserCd());
    return ZVmSrQueryPacket(query, read.MaxRecords, read.Limits, {QStringLiteral("CD")});
}

QByteArray ReadUser(TVmSrProviderRead &read)
{
    return ReadForUser(read, QStringLiteral("SELECT CD, UType, USysOpt, UFIO, UName FROM USERINFO WHERE CD = ?"),
                       PreparedUser(read.Session), {QStringLiteral("CD")});
}

QByteArray ReadUserArea(TVmSrProviderRead &read)
{
    const TVmSrUserState &state = read.Session.State<TVmSrUserState>();
    // An area user set by UserArea_Begin wins over the prepared user; with neither set, NoUser
    // gives no rows.
    const qint16 userCd = state.AreaPrepared ? state.AreaUserCd : PreparedUser(read.Session);
    return ReadForUser(read, QStringLiteral("SELECT UserCd, AreaCd FROM USERAREA WHERE UserCd = ? ORDER BY AreaCd"),
                       userCd, {QStringLiteral("UserCd"), QStringLiteral("AreaCd")});
}

QByteArray ReadUserOpt(TVmSrProviderRead &read)
{
    return ReadForUser(read, QStringLiteral("SELECT CD, URegion, UDefaultMode, UUserOpt FROM USEROPT WHERE CD = ?"),
                       PreparedUser(read.Session), {QStringLiteral("CD")});
}

QString UserHistColumns()
{
    QStringList columns{QStringLiteral("UserCd"), QStringLiteral("CodeCount")};
    // Appends C001 to C100, three digits padded with zeros (7 gives C007), after UserCd and
    // CodeCount: 102 columns in all.
    for (int i = 1; i <= VmSrUserHistCodes; ++i)
        columns.append(QStringLiteral("C%1").arg(i, 3, 10, QLatin1Char('0')));
    return columns.join(QStringLiteral(", "));
}

// The session user's history; a user without one gets an empty row to edit.
QByteArray ReadUserHist(TVmSrProviderRead &read)
{
    const qint16 userCd = read.Session.UserCd();
    // Makes sure the row exists before the read; where the insert conflicts with a row already
    // there it is ignored, so an existing history is left as it is.
    TVmSrQuery ensure(read.Db.Handle(),
                      QStringLiteral("INSERT OR IGNORE INTO USERHIST (UserCd, CodeCount) VALUES (?, 0)"));
    ensure.Bind(1, userCd);
    ensure.Exec();
    return ReadForUser(read, QStringLiteral("SELECT %1 FROM USERHIST WHERE UserCd = ?").arg(UserHistColumns()), userCd,
                       {QStringLiteral("UserCd")});
}

// 302: saves the history row; a session may write only its own user's row
// and never delete it, and nothing once its account is deleted (checked in
// the saving transaction, which the deletion's waits for).
QVariant UserHist_Save(TVmSrCall &call)
{
    const qint16 userCd = call.Session.UserCd();
    const TVmSrUserState &state = call.Session.State<TVmSrUserState>();
    TVmSrDeltaTarget target;
    target.Table = QStringLiteral("USERHIST");
    target.KeyFields = {QStringLiteral("UserCd")};
    target.Check = [userCd, &state](const TDeltaPacket &packet, const TDeltaChange &change) {
        if (state.AccountDeleted)
            throw EDatabaseError(QStringLiteral("Учетная запись пользователя удалена"));
        // An insert is checked on its new values, an update on its original ones, so only a row
        // that was the user's own can be changed.
        const QVariantList &row = change.Kind == dkInsert ? change.Cur : change.Orig;
        if (change.Kind == dkDelete || ZVmSrDeltaValue(packet, row, QStringLiteral("UserCd")).toInt() != userCd)
            throw EDatabaseError(QStringLiteral("Можно изменить только свой список последних пациентов"));
        // CodeCount is taken from the new values and must lie in 0..100; a null count is refused
        // too.
        const QVariant count = ZVmSrDeltaValue(packet, change.Cur, QStringLiteral("CodeCount"));
        if (count.isNull() || count.toInt() < 0 || count.toInt() > VmSrUserHistCodes)
            throw EDatabaseError(QStringLiteral("Неверное число пациентов в списке: %1").arg(count.toString()));
    };
    ZVmSrApplyCallDelta(call, target, QStringLiteral("Ошибка при сохранении данных: "));
    return QVariant();
}

} // namespace

void ZVmSrRegisterUserService(TVmSrDispatcher &dispatcher)
{
    dispatcher.RegisterMethod(ZDisp::UserData_Begin, TVmSrAccess::LoggedIn, UserData_Begin);
    dispatcher.RegisterMethod(ZDisp::UserData_End, TVmSrAccess::LoggedIn, UserData_End);
    // A program the server ended still keeps its user's recent patients as
    // it closes.
    dispatcher.RegisterMethod(ZDisp::UserHist_Save, TVmSrAccess::LoggedInEvenIfEnded, UserHist_Save);
    // Every provider needs only a login; which rows come back is decided inside each read by the
    // session's rights or its prepared user.
    dispatcher.RegisterProvider(QStringLiteral("Provider_Users"), TVmSrAccess::LoggedIn, ReadUsers);
    dispatcher.RegisterProvider(QStringLiteral("Provider_User"), TVmSrAccess::LoggedIn, ReadUser);
    dispatcher.RegisterProvider(QStringLiteral("Provider_UserArea"), TVmSrAccess::LoggedIn, ReadUserArea);
    dispatcher.RegisterProvider(QStringLiteral("Provider_UserOpt"), TVmSrAccess::LoggedIn, ReadUserOpt);
    dispatcher.RegisterProvider(QStringLiteral("Provider_UserHist"), TVmSrAccess::LoggedIn, ReadUserHist);
}
