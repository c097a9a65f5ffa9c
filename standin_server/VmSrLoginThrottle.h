#pragma once
// Failed logins counted per login at a peer address and per peer address:
// from a number of failures on, further attempts are refused for a time
// that doubles with every failure. A login's failures from one address do
// not lock it at another, so nobody locks a user out from elsewhere. The same rule holds for logins that exist and for
// those that do not, so a refusal tells nothing about the accounts.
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
    // A right password clears the login's failures at the peer (not the
    // peer's own).
    void Succeeded(const QString &login, const QString &peer);

private:
    static constexpr qsizetype MaxEntries = 100000;

    struct TFailures
    {
        int Count = 0;
        QDateTime Last;
        QDateTime LockedUntil;
    };

    static QString LoginAt(const QString &login, const QString &peer) { return login + QLatin1Char('@') + peer; }
    qint64 WaitOf(QHash<QString, TFailures> &table, const QString &key, const QDateTime &now);
    void Count(QHash<QString, TFailures> &table, const QString &key, int threshold, const QDateTime &now);
    void Forget(QHash<QString, TFailures> &table, const QDateTime &now);

    TVmSrLimits FLimits;
    QHash<QString, TFailures> FByLogin; // by login at a peer
    QHash<QString, TFailures> FByPeer;
};
