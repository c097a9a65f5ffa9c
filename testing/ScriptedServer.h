#pragma once
// A server without a process: provider reads answer from packets set by
// the test, calls go to the test's handler, and both are recorded. Every
// call's arguments must fit the method's signature.
#include "platform/remote/DispSignatures.h"
#include "platform/remote/IAppServer.h"
#include <QHash>
#include <QList>
#include <QStringList>
#include <functional>
#include <gtest/gtest.h>

class TScriptedServer : public IAppServer
{
public:
    QVariant Call(qint32 dispId, QVariantList &args) override
    {
        const TZDispSignature *signature = ZFindDispSignature(dispId);
        EXPECT_NE(signature, nullptr) << dispId;
        if (signature) {
            QVariantList checked = args;
            EXPECT_TRUE(ZPrepareDispArgs(*signature, checked).isEmpty()) << dispId;
            if (PadArguments)
                args = checked;
        }
        Calls.append(dispId);
        if (OnCall)
            OnCall(dispId, args);
        return QVariant();
    }
    QByteArray GetRecords(const QString &providerName, qint32, bool) override
    {
        Reads.append(providerName);
        return Packets.value(providerName);
    }

    // The handler sees the arguments completed to the signature, as they
    // travel; off, as the client passed them.
    bool PadArguments = true;
    QHash<QString, QByteArray> Packets;
    std::function<void(qint32, QVariantList &)> OnCall;
    QList<qint32> Calls;
    QStringList Reads;
};
