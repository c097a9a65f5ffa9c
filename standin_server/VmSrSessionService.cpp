/*
 * Registers the session service's methods: the server's clock, the client's timer check, a session
 * check and the client error log. The two checks run even for an ended session, so that they can
 * report its end. The error log writes and trims CLIENT_ERRORS in one transaction.
 */
#include "standin_server/VmSrSessionService.h"
#include "standin_server/VmSrDispatcher.h"

namespace {

constexpr int MaxErrorTextLength = 4000;

enum : qint32 {
    StateClosedByAdmin = 1,
};

// 313: the server's date and time.
QVariant GetServerNow(TVmSrCall &call)
{
    call.Set(ZArg::GetServerNow::DateTime, ZVmSrNow());
    return QVariant();
}

// 330: the client's timer asks whether the session may go on.
QVariant CheckClientState(TVmSrCall &call)
{
    // Touching the timer records that the client is still there. Any reply for an ended session
    // marks the end as told.
    call.Session.TouchTimer();
    if (call.Session.EndReason() != TVmSrSession::TEndReason::None)
        call.Session.SetEndTold();
    switch (call.Session.EndReason()) {
    case TVmSrSession::TEndReason::None:
        call.SetCode(ZVmSr_Ok);
        break;
    case TVmSrSession::TEndReason::Restarted:
        call.SetCode(ZVmSr_Terminate);
        break;
    case TVmSrSession::TEndReason::ClosedByAdmin:
        call.SetCode(StateClosedByAdmin);
        break;
    }
    return QVariant();
}

// 312: whether the session of this user is still valid.
QVariant CheckSession(TVmSrCall &call)
{
    if (call.AnswerEnd())
        return false;
    if (call.Int(ZArg::CheckSession::UserCode) != call.Session.UserCd()) {
        call.SetCode(ZVmSr_Error, QStringLiteral("Код пользователя не совпадает с кодом сеанса"));
        return false;
    }
    call.SetCode(ZVmSr_Ok);
    return true;
}

// 23: writes a client's error into the log table, which keeps each
// user's latest errors only.
QVariant LogClientError(TVmSrCall &call)
{
    try {
        TVmSrTransaction transaction(call.Db);
        TVmSrQuery insert(call.Db.Handle(),
                          QStringLiteral("INSERT INTO CLIENT_ERRORS (At, UserCd, SessionIndex, Text, ErrorCode, "
                                         "DBCD, PatientCD) VALUES (?, ?, ?, ?, ?, ?, ?)"));
        insert.Bind(1, call.Double(ZArg::LogClientError::Date) + call.Double(ZArg::LogClientError::Time))
            .Bind(2, call.Session.UserCd())
            .Bind(3, call.Session.UserIndex())
            .Bind(4, call.Text(ZArg::LogClientError::Text).left(MaxErrorTextLength))
            .Bind(5, call.Int(ZArg::LogClientError::ErrorCode))
            .Bind(6, call.Int(ZArg::LogClientError::DBCD))
            .Bind(7, call.Int(ZArg::LogClientError::PatientCD));
        insert.Exec();
        // Keeps only this user's newest MaxClientErrorsPerUser rows by rowid: with a limit of 50
        // and 51 rows, the oldest is deleted. Both statements share the transaction.
        TVmSrQuery trim(
            call.Db.Handle(),
            QStringLiteral("DELETE FROM CLIENT_ERRORS WHERE UserCd = ?1 AND rowid NOT IN (SELECT rowid FROM "
                           "CLIENT_ERRORS WHERE UserCd = ?1 ORDER BY rowid DESC LIMIT ?2)"));
        trim.Bind(1, call.Session.UserCd()).Bind(2, call.Limits().MaxClientErrorsPerUser);
        trim.Exec();
        transaction.Commit();
        call.SetCode(ZVmSr_Ok);
    } catch (const EDatabaseError &) {
        call.SetCode(ZVmSr_Error);
    }
    return QVariant();
}

} // namespace

double ZVmSrNow()
{
    const QDateTime now = QDateTime::currentDateTime();
    // Whole days since 30.12.1899 plus the elapsed fraction of today: noon on 31.12.1899 gives 1 +
    // 0.5 = 1.5.
    return double(QDate(1899, 12, 30).daysTo(now.date())) + now.time().msecsSinceStartOfDay() / 86400000.0;
}

void ZVmSrRegisterSessionService(TVmSrDispatcher &dispatcher)
{
    dispatcher.RegisterMethod(ZDisp::GetServerNow, TVmSrAccess::Anyone, GetServerNow);
    // LoggedInEvenIfEnded lets both checks run after the server has ended the session, which is
    // how the client learns of the end.
    dispatcher.RegisterMethod(ZDisp::CheckClientState, TVmSrAccess::LoggedInEvenIfEnded, CheckClientState,
                              TVmSrShares::Sessions);
    dispatcher.RegisterMethod(ZDisp::CheckSession, TVmSrAccess::LoggedInEvenIfEnded, CheckSession,
                              TVmSrShares::Sessions);
    dispatcher.RegisterMethod(ZDisp::LogClientError, TVmSrAccess::LoggedIn, LogClientError);
}
