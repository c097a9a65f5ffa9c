// The login without a dialog, and the session it leaves behind.
#include "session/TZLoginService.h"
#include "FakeLoginServer.h"
#include "codec/ZSystem.h"
#include "foundation/ZDialogs.h"
#include "session/T_dmCON.h"
#include "session/ZLoad_Path.h"
#include "session/ZSessionData.h"
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

class LoginService : public ::testing::Test
{
protected:
    void SetUp() override
    {
        qputenv("APPDATA", appData.path().toUtf8());
        VelmoraVerInfo().Load(6, TZVerTp::vtJD);
    }
    void TearDown() override
    {
        T_dmCON::Session().Clear();
        qunsetenv("APPDATA");
    }

    TZLoginResult LogIn(const TZLoginService::TAskRestart &ask = {})
    {
        return TZLoginService(server, T_dmCON::Session()).Login("IVANOV", "secret", ask);
    }

    QTemporaryDir appData;
    TFakeLoginServer server;
    TZRecordingMessageSink sink;
};

TLoginAnswer FullAnswer()
{
    TLoginAnswer answer;
    answer.Reply = QVariantList{false, "6.4.1.1", "6.4.1.1", 11, 12, int(1u << 24), 13, 14, int(unYes_Offer), 0, 15};
    answer.Admin = answer.UserArea = answer.DataEncryption = true;
    answer.UserCode = 9;
    return answer;
}

TEST_F(LoginService, SuccessFillsTheSessionBehindItsNames)
{
    server.Answers = {FullAnswer()};
    const TZLoginResult result = LogIn();
    EXPECT_EQ(result.Code, lcOk);
    EXPECT_EQ(result.Reply.UpdateNeed, unYes_Offer);
    EXPECT_TRUE(result.Reply.UserOpt_AvtoUpdate);
    EXPECT_TRUE(ZIsLoggedIn);
    EXPECT_EQ(ZWorkUserCD, 9);
    EXPECT_TRUE(ZIsUserArea && ZIsDataEncryption && ZIsAdminLogin && IsPopRatesAvailable);
    EXPECT_EQ(QList<qint32>({ZDBLevel_ZRef, ZDBLevel_ZVmRn, ZDBLevel_ZIgx, ZDBLevel_ZDoc, ZDBLevel_ZAdd1}),
              (QList<qint32>{11, 12, 13, 14, 15}));
    EXPECT_EQ(ZServerVer().FileVersion(), "6.4.1.1");
    // The session key the server received is the one the session enciphers with.
    const QString prefix = server.Prefixes.at(0);
    EXPECT_EQ(DecryptWireSecret(server.LoginCalls.at(0).at(2)), prefix + ZRc6RApi.KeyAsStr());
    EXPECT_EQ(&ZRc6RApi, &T_dmCON::Session().Cipher);
    EXPECT_TRUE(sink.Shown().isEmpty());
}

TEST_F(LoginService, RestartOnlyWhenTheCallerAgrees)
{
    TLoginAnswer running;
    running.Code = lcAlreadyRunning;
    // No answer given: nothing is asked or shown, and nobody is restarted.
    server.Answers = {running, TLoginAnswer{}};
    EXPECT_EQ(LogIn().Code, lcAlreadyRunning);
    EXPECT_EQ(server.LoginCalls.size(), 1);
    EXPECT_FALSE(ZIsLoggedIn);

    QStringList asked;
    server.LoginCalls.clear();
    server.Answers = {running, TLoginAnswer{}};
    const TZLoginResult result = LogIn([&asked](const QString &question) {
        asked << question;
        return true;
    });
    EXPECT_EQ(result.Code, lcOk);
    EXPECT_EQ(asked, QStringList{TZLoginService::RestartQuestion("IVANOV")});
    ASSERT_EQ(server.LoginCalls.size(), 2);
    EXPECT_EQ(server.LoginCalls.at(1).at(4).toInt(), 1);
    EXPECT_TRUE(sink.Shown().isEmpty());
}

TEST_F(LoginService, MalformedServerKeyRaisesAndLeavesNoUser)
{
    class TBadKeyServer : public TFakeLoginServer
    {
    public:
        QVariant Call(qint32 dispId, QVariantList &args) override
        {
            TFakeLoginServer::Call(dispId, args);
            if (dispId == ZDisp::GetLoginKeys)
                args = {QByteArray("not*base64"), QByteArray()};
            return {};
        }
    } bad;
    EXPECT_THROW(TZLoginService(bad, T_dmCON::Session()).Login("IVANOV", "secret"), EZRuntimeError);
    EXPECT_TRUE(bad.LoginCalls.isEmpty());
    EXPECT_FALSE(ZIsLoggedIn);
}

// A new login, a refused one included, and a disconnection keep nothing
// of the previous user.
TEST_F(LoginService, NothingOfThePreviousUserIsKept)
{
    server.Answers = {FullAnswer()};
    ASSERT_EQ(LogIn().Code, lcOk);
    int marker = 0;
    ZUserInfo = reinterpret_cast<TZUserInfo *>(&marker);
    ZSysInfo = reinterpret_cast<TZSysInfo *>(&marker);

    TLoginAnswer refused;
    refused.Code = lcWrongUser;
    refused.UserCode = 0;
    server.Answers = {refused};
    ASSERT_EQ(LogIn().Code, lcWrongUser);
    const auto isClean = [] {
        return !ZIsLoggedIn && ZWorkUserCD == 0 && !ZIsUserArea && !ZIsDataEncryption && !ZIsAdminLogin
               && ZDBLevel_ZRef == 0 && ZDBLevel_ZAdd1 == 0 && !IsPopRatesAvailable && !ZServerVer().Loaded()
               && !ZUserInfo && !ZSysInfo;
    };
    EXPECT_TRUE(isClean());
    // The new session key is made only for a login round.
    EXPECT_TRUE(ZRc6RApi.IsInitialized());

    server.Answers = {FullAnswer()};
    ASSERT_EQ(LogIn().Code, lcOk);
    ZAppServer = &server;
    ZDisconnectServer();
    EXPECT_TRUE(isClean());
    EXPECT_EQ(ZAppServer, nullptr);
    EXPECT_FALSE(ZRc6RApi.IsInitialized());
    EXPECT_TRUE(ZRc6RApi.KeyAsStr().isEmpty());
    EXPECT_TRUE(ZRsaApi.PublicKey_Ansi().isEmpty());
}

} // namespace
