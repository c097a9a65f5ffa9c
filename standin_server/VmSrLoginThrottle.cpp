/*
 * Keeps failed logins in two tables, one keyed by login at peer and one by peer alone, and turns
 * their counts into lock times. WaitSeconds first drops stale entries, then answers the longer of
 * the two waits; Failed counts in both tables; Succeeded clears only the login's entry at that
 * peer.
 */
#include "standin_server/VmSrLoginThrottle.h"

qint64 TVmSrLoginThrottle::WaitSeconds(const QString &login, const QString &peer, const QDateTime &now)
{
    Forget(FByLogin, now);
    Forget(FByPeer, now);
    return qMax(WaitOf(FByLogin, LoginAt(login, peer), now), WaitOf(FByPeer, peer, now));
}

void TVmSrLoginThrottle::Failed(const QString &login, const QString &peer, const QDateTime &now)
{
    Count(FByLogin, LoginAt(login, peer), FLimits.FailuresPerLogin, now);
    Count(FByPeer, peer, FLimits.FailuresPerPeer, now);
}

void TVmSrLoginThrottle::Succeeded(const QString &login, const QString &peer)
{
    FByLogin.remove(LoginAt(login, peer));
}

qint64 TVmSrLoginThrottle::WaitOf(QHash<QString, TFailures> &table, const QString &key, const QDateTime &now)
{
    const auto it = table.constFind(key);
    if (it == table.constEnd() || !it->LockedUntil.isValid() || it->LockedUntil <= now)
        return 0;
    // Rounds up to whole seconds, never below one: 1500 ms left gives 2.
    return qMax<qint64>(1, (now.msecsTo(it->LockedUntil) + 999) / 1000);
}

void TVmSrLoginThrottle::Count(QHash<QString, TFailures> &table, const QString &key, int threshold,
                               const QDateTime &now)
{
    // Guessed logins must not grow the table without bound: when it is
    // full, the entries not locked go.
    if (table.size() >= MaxEntries && !table.contains(key))
        for (auto it = table.begin(); it != table.end();)
            it = it->LockedUntil.isValid() && it->LockedUntil > now ? std::next(it) : table.erase(it);
    TFailures &failures = table[key];
    ++failures.Count;
    failures.Last = now;
    if (failures.Count < threshold)
        return;
    // Each failure past the threshold doubles the lock, capped at 20 doublings so the shift stays
    // in range: LockSeconds 30, threshold 5 and count 7 give 30 << 2 = 120 s, then capped at
    // MaxLockSeconds.
    const int doublings = qMin(failures.Count - threshold, 20);
    const qint64 seconds = qMin<qint64>(qint64(FLimits.LockSeconds) << doublings, FLimits.MaxLockSeconds);
    failures.LockedUntil = now.addSecs(seconds);
}

void TVmSrLoginThrottle::Forget(QHash<QString, TFailures> &table, const QDateTime &now)
{
    for (auto it = table.begin(); it != table.end();) {
        const bool locked = it->LockedUntil.isValid() && it->LockedUntil > now;
        // A locked entry stays however old it is; an unlocked one goes once its last failure is
        // more than ForgetSeconds back.
        if (!locked && it->Last.secsTo(now) > FLimits.ForgetSeconds)
            it = table.erase(it);
        else
            ++it;
    }
}
