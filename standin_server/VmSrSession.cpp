#include "standin_server/VmSrSession.h"

TVmSrSession::TVmSrSession(qint16 userIndex, const QString &peer)
    : FUserIndex(userIndex), FPeer(peer), FStartTime(QDateTime::currentDateTime()), FTimerTime(FStartTime)
{
}

void TVmSrSession::LogIn(qint16 userCd)
{
    FLoggedIn = true;
    FUserCd = userCd;
    FEndReason = TEndReason::None;
    FEndText.clear();
}

void TVmSrSession::End(TEndReason reason, const QString &text)
{
    FEndReason = reason;
    FEndText = text;
}
