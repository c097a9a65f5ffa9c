#pragma once
// A server wrapper that records the calls made through it and can answer
// some of them itself.
#include "platform/remote/IAppServer.h"
#include <QList>
#include <functional>

class TInterceptServer : public IAppServer
{
public:
    // Answers a call itself when it returns true; the call count of the
    // method (from 1, this call included) tells which call it is.
    using TIntercept = std::function<bool(qint32 dispId, int count, QVariantList &args)>;

    explicit TInterceptServer(IAppServer *target) : FTarget(target) {}

    QVariant Call(qint32 dispId, QVariantList &args) override
    {
        Calls.append(dispId);
        if (Intercept && Intercept(dispId, int(Calls.count(dispId)), args))
            return QVariant();
        return FTarget->Call(dispId, args);
    }
    QByteArray GetRecords(const QString &providerName, qint32 maxRecords, bool encrypted) override
    {
        return FTarget->GetRecords(providerName, maxRecords, encrypted);
    }

    QList<qint32> Calls;
    TIntercept Intercept;

private:
    IAppServer *FTarget;
};
