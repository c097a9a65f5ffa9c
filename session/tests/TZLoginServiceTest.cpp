// The login without a dialog, and the session it leaves behind.
#include "session/TZLoginService.h"
#include "FakeLoginServer.h"
#include "codec/ZSystem.h"
#include "foundation/ZDialogs.h"
#include "session/T_dmCON.h"
#include "session/ZLoad_Path.h"
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Fixture that runs the login service against a fake server. The fake queues answers and records
// every login call, and the sink records every message request.
class LoginService : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // APPDATA points into a QTemporaryDir, so anything the login reads or writes there stays
        // in a folder that is deleted with the fixture.
        qputenv("APPDATA", appData.path().toUtf8());
        VelmoraVerInfo().Load(6, TZVerTp::vtJD);
    }
    // APPDATA is unset rather than restored to any earlier value.
    void TearDown() override { qunsetenv("APPDATA"); }

    // Each call builds a new service over the same fake server and session. Session state from one
    // login in a test is therefore still there for the next one.
    TZLoginResult LogIn(const TZLoginService::TAskRestart &ask = {})
    {
        return TZLoginService(server, session).Login("IVANOV", "secret", ask);
    }

    QTemporaryDir appData;
    TZSession session;
    TFakeLoginServer server;
    TZRecordingMessageSink sink;
};

TLoginAnswer FullAnswer()
{
    TLoginAnswer answer;
    // The success test traces this reply: 11, 12, 13, 14 and 15 land in DBLevel_ZRef, ZVmRn, ZIgx,
    // ZDoc and ZAdd1, the two version strings become ServerVer, and unYes_Offer becomes
    // UpdateNeed.
    answer.Reply = QVariantList{false, "6.4.1.1", "6.4.1.1", 11, 12, int(1u << 24), 13, 14, int(unYes_Offer), 0, 15};
    answer.Admin = answer.UserArea = answer.DataEncryption = true;
    // 9 is the user code the session must end up with as WorkUserCD.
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
    EXPECT_TRUE(session.IsLoggedIn);
    EXPECT_EQ(session.WorkUserCD, 9);
    EXPECT_TRUE(session.IsUserArea && session.IsDataEncryption && session.IsAdminLogin && session.IsPopRatesAvailable);
    EXPECT_EQ(QList<qint32>({session.DBLevel_ZRef, session.DBLevel_ZVmRn, session.DBLevel_ZIgx, session.DBLevel_ZDoc,
                             session.DBLevel_ZAdd1}),
              (QList<qint32>{11, 12, 13, 14, 15}));
    EXPECT_EQ(session.ServerVer.FileVersion(), "6.4.1.1");
    // The session key the server received is the one the session enciphers with.
    const QString prefix = server.Prefixes.at(0);
    // The third argument of the first login call, once deciphered, must be the server's prefix
    // followed by the session's own key.
    EXPECT_EQ(DecryptWireSecret(server.LoginCalls.at(0).at(2)), prefix + session.Cipher.KeyAsStr());
    EXPECT_TRUE(sink.Shown().isEmpty());
}

TEST_F(LoginService, RestartOnlyWhenTheCallerAgrees)
{
    // lcAlreadyRunning is queued before an empty answer, which stands for a later login that
    // succeeds.
    TLoginAnswer running;
    running.Code = lcAlreadyRunning;
    // No answer given: nothing is asked or shown, and nobody is restarted.
    server.Answers = {running, TLoginAnswer{}};
    // With no ask callback, lcAlreadyRunning is returned as it came and the second queued answer
    // is never used.
    EXPECT_EQ(LogIn().Code, lcAlreadyRunning);
    EXPECT_EQ(server.LoginCalls.size(), 1);
    EXPECT_FALSE(session.IsLoggedIn);

    QStringList asked;
    // Recorded calls are cleared and the answers queued again, so the counts below cover only the
    // second attempt.
    server.LoginCalls.clear();
    server.Answers = {running, TLoginAnswer{}};
    const TZLoginResult result = LogIn([&asked](const QString &question) {
        asked << question;
        return true;
    });
    EXPECT_EQ(result.Code, lcOk);
    EXPECT_EQ(asked, QStringList{TZLoginService::RestartQuestion("IVANOV")});
    ASSERT_EQ(server.LoginCalls.size(), 2);
    // The retry sends 1 in its fifth argument after the caller's callback returned true.
    EXPECT_EQ(server.LoginCalls.at(1).at(4).toInt(), 1);
    EXPECT_TRUE(sink.Shown().isEmpty());
}

TEST_F(LoginService, MalformedServerKeyRaisesAndLeavesNoUser)
{
    // A server that answers the key request with bytes that are not valid base64, so the login
    // must fail before it sends any credentials.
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
    EXPECT_THROW(TZLoginService(bad, session).Login("IVANOV", "secret"), EZRuntimeError);
    // No login call was recorded, which means the exception came before the credentials were sent.
    EXPECT_TRUE(bad.LoginCalls.isEmpty());
    EXPECT_FALSE(session.IsLoggedIn);
}

// A new login, a refused one included, and a disconnection keep nothing
// of the previous user.
TEST_F(LoginService, NothingOfThePreviousUserIsKept)
{
    server.Answers = {FullAnswer()};
    ASSERT_EQ(LogIn().Code, lcOk);
    // Non-null pointers are planted so the check can see whether the refused login resets them to
    // null.
    int marker = 0;
    session.UserInfo = reinterpret_cast<TZUserInfo *>(&marker);
    session.SysInfo = reinterpret_cast<TZSysInfo *>(&marker);

    TLoginAnswer refused;
    refused.Code = lcWrongUser;
    refused.UserCode = 0;
    server.Answers = {refused};
    ASSERT_EQ(LogIn().Code, lcWrongUser);
    // Lists every field a previous user could leave behind: flags, user code, two DB levels, the
    // server version and both info pointers.
    const auto isClean = [this] {
        return !session.IsLoggedIn && session.WorkUserCD == 0 && !session.IsUserArea && !session.IsDataEncryption
               && !session.IsAdminLogin && session.DBLevel_ZRef == 0 && session.DBLevel_ZAdd1 == 0
               && !session.IsPopRatesAvailable && !session.ServerVer.Loaded() && !session.UserInfo && !session.SysInfo;
    };
    EXPECT_TRUE(isClean());
    // The new session key is made only for a login round.
    EXPECT_TRUE(session.Cipher.IsInitialized());

    server.Answers = {FullAnswer()};
    ASSERT_EQ(LogIn().Code, lcOk);
    // AppServer is set to the fake server so that the disconnect has a server to drop.
    session.AppServer = &server;
    ZDisconnectServer(session);
    EXPECT_TRUE(isClean());
    EXPECT_EQ(session.AppServer, nullptr);
    // Unlike a refused login, a disconnect also clears the session key and the RSA keys.
    EXPECT_FALSE(session.Cipher.IsInitialized());
    EXPECT_TRUE(session.Cipher.KeyAsStr().isEmpty());
    EXPECT_TRUE(session.RsaKeys.PublicKey_Ansi().isEmpty());
}

} // namespace
