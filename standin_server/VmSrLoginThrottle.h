#pragma once
// Failed logins counted per login and per peer address: from a number of
// failures on, further attempts are refused for a time that doubles with
// every failure. The same rule holds for logins that exist and for those
// that do not, so a refusal tells nothing about the accounts.
#include "standin_server/VmSrLimits.h"
#include <QDateTime>
#include <QHash>
#include <QString>

class TVmSrLoginThrottle
{
public:
    explicit TVmSrLoginThrottle(const TVmSrLimits &limits) : FLimits(limits) {}

    // Seconds the attempt must still wait; 0 when it may go ahead.
    qint64 WaitSeconds(const QString &login, const QString &peer, const QDateTime &now);
    void Failed(const QString &login, const QString &peer, const QDateTime &now);
    // A right password clears the login's failures (not the peer's).
    void Succeeded(const QString &login);

private:
    static constexpr qsizetype MaxEntries = 100000;

    struct TFailures
    {
        int Count = 0;
        QDateTime Last;
        QDateTime LockedUntil;
    };

    qint64 WaitOf(QHash<QString, TFailures> &table, const QString &key, const QDateTime &now);
    void Count(QHash<QString, TFailures> &table, const QString &key, int threshold, const QDateTime &now);
    void Forget(QHash<QString, TFailures> &table, const QDateTime &now);

    TVmSrLimits FLimits;
    QHash<QString, TFailures> FByLogin;
    QHash<QString, TFailures> FByPeer;
};
