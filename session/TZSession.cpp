/*
 * Resets what a login leaves in the session and binds the session to a server.
 */
#include "session/TZSession.h"
#include "session/TZSessionServer.h"

void TZSession::ClearLogin()
{
    IsLoggedIn = false;
    WorkUserCD = 0;
    IsUserArea = false;
    IsDataEncryption = false;
    IsAdminLogin = false;
    ServerVer.Clear();
    DBVer.Clear();
    DBLevel_ZRef = DBLevel_ZVmRn = DBLevel_ZIgx = DBLevel_ZDoc = DBLevel_ZAdd1 = 0;
    IsPopRatesAvailable = false;
    Cipher.Clear();
    RsaKeys.SetPublicKey_Ansi(QByteArray());
    RsaKeys.SetPrivatKey_Ansi(QByteArray());
    SysInfo = nullptr;
    UserInfo = nullptr;
}

void TZSession::Clear()
{
    ClearLogin();
    ActiveConnection = nullptr;
    AppServer = nullptr;
}

void TZSession::UseServer(IAppServer &AServer)
{
    // FServer keeps the wrapper alive while AppServer points into it; the lambda reads WorkUserCD
    // at call time, so the wrapper sees the current login's user.
    FServer = std::make_shared<TZSessionServer>(AServer, [this] { return WorkUserCD; });
    AppServer = FServer.get();
}
