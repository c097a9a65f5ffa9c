#pragma once
// The secrets of an account call made in process, behind the prefix the
// server gives the calling session for it, as the client sends them.
#include "StandinLoginClient.h"
#include "testing/StandinServiceFixture.h"

inline QVariantList ZAccountSecrets(TVmSrTestRegistry &registry, TVmSrSession &session, const QStringList &texts)
{
    const QVariantList keys = registry.Call(session, ZDisp::GetLoginKeys, {}).Args;
    TZRsaApi rsa;
    rsa.SetPublicKey(FromWire(ZDispOut(keys, ZArg::GetLoginKeys::KeyText)));
    const QString prefix = FromWire(ZDispOut(keys, ZArg::GetLoginKeys::Prefix));
    QVariantList secrets;
    for (const QString &text : texts)
        secrets << Secret(rsa, prefix + text);
    return secrets;
}
