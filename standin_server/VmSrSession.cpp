/*
 * Tracks one connection's login and whether the server has ended it. FEndLock makes End,
 * RunUnlessEnded, BeginSaveUnlessEnded and EndedWith take turns, so an end either comes before a
 * guarded step or waits for it to finish.
 */
#include "standin_server/VmSrSession.h"

TVmSrSession::TVmSrSession(qint16 userIndex, const QString &peer)
    : FUserIndex(userIndex), FPeer(peer), FStartTime(QDateTime::currentDateTime()), FTimerTime(FStartTime)
{}

// Clears any earlier end and the cancel flag, so a session that was ended and then logged in to
// again runs as a new one.
void TVmSrSession::LogIn(qint16 userCd, const TVmSrRights &rights)
{
    FLoggedIn = true;
    FUserCd = userCd;
    FRights = rights;
    FEndReason = TEndReason::None;
    FEndTold = false;
    FCancelled = false;
    FEndText.clear();
}

void TVmSrSession::LogOut()
{
    FLoggedIn = false;
    FUserCd = 0;
    FRights = TVmSrRights();
    FEndReason = TEndReason::None;
    FEndTold = false;
    FEndText.clear();
    FDataEncryption = false;
    FCipher.reset();
    const std::lock_guard<std::mutex> guard(FStatesLock);
    FStates.clear();
}

void TVmSrSession::End(TEndReason reason, const QString &text)
{
    {
        const std::lock_guard<std::mutex> guard(FEndLock);
        if (FEndReason != TEndReason::None)
            return;
        FEndReason = reason;
        FEndText = text;
    }
    // This is set outside the lock, so running statements see the cancel even while FOnEnd runs. A
    // second End returns above and does not call FOnEnd again.
    FCancelled = true;
    if (FOnEnd)
        FOnEnd();
}

bool TVmSrSession::RunUnlessEnded(const std::function<void()> &step)
{
    const std::lock_guard<std::mutex> guard(FEndLock);
    if (FEndReason != TEndReason::None)
        return false;
    step();
    return true;
}

bool TVmSrSession::BeginSaveUnlessEnded()
{
    const std::lock_guard<std::mutex> guard(FEndLock);
    if (FEndReason != TEndReason::None)
        return false;
    ++FSaves;
    return true;
}

std::optional<QString> TVmSrSession::EndedWith() const
{
    const std::lock_guard<std::mutex> guard(FEndLock);
    if (FEndReason == TEndReason::None)
        return std::nullopt;
    return FEndText;
}
