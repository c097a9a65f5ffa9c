#pragma once
// The application server as the client sees it: custom methods called by
// dispatch number, and provider datasets fetched as data packets.
#include <QByteArray>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <functional>

class IAppServer
{
public:
    virtual ~IAppServer() = default;

    // Calls a custom method; var arguments come back updated in args.
    virtual QVariant Call(qint32 dispId, QVariantList &args) = 0;

    // The data packet of a provider: maxRecords -1 for all records, 0 for
    // the field descriptions only. encrypted: the packet is to come
    // enciphered with the session key (the dataset deciphers it).
    virtual QByteArray GetRecords(const QString &providerName, qint32 maxRecords, bool encrypted) = 0;

    // A custom method that prepares what a provider reads, then the
    // provider's packet: a remote server sends both requests before it
    // waits, so that they cost one round trip, and takes the replies in
    // order. A refused call raises its own error (its packet is read and
    // dropped); out-arguments come back in args as with Call. This one
    // calls, then reads.
    virtual QByteArray CallThenGetRecords(qint32 dispId, QVariantList &args, const QString &providerName,
                                          qint32 maxRecords, bool encrypted)
    {
        Call(dispId, args);
        return GetRecords(providerName, maxRecords, encrypted);
    }

    // Calls a custom method again and again with the same arguments, each
    // reply's arguments handed to onReply in order until it returns false.
    // A remote server keeps up to depth calls on the way so that their
    // round trips overlap; the calls already sent when onReply says stop
    // are answered and their replies dropped. This one calls one at a time.
    virtual void CallRepeatedly(qint32 dispId, const QVariantList &args, int depth,
                                const std::function<bool(QVariantList &)> &onReply)
    {
        Q_UNUSED(depth);
        for (bool goOn = true; goOn;) {
            QVariantList replyArgs = args;
            Call(dispId, replyArgs);
            goOn = onReply(replyArgs);
        }
    }
};
