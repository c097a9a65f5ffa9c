#pragma once
// The application server as the client sees it: custom methods called by
// dispatch number, and provider datasets fetched as data packets.
#include <QByteArray>
#include <QString>
#include <QVariant>
#include <QVariantList>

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
};
