#pragma once
// The secrets of an account call made in process, behind the prefix the
// server gives the calling session for it, as the client sends them.
#include "StandinLoginClient.h"
#include "testing/StandinServiceFixture.h"

inline QVariantList ZAccountSecrets(TVmSrTestRegistry &registry, TVmSrSession &session, const QStringList &texts)
{
    return AccountSecrets(registry.Call(session, ZDisp::GetLoginKeys, {}).Args, texts);
}
