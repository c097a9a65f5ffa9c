/*
 * Tests the server's login and secret-exchange path end to end over real sockets: a TStandinThread
 * serves on a local port, and TLoginClient fetches the keys and prefix, enciphers each secret with
 * that prefix and reads back the result code, text and reply. The cases cover acceptance, refusal
 * codes for bad or replayed secrets, throttling of failed logins, second logins of one user, the
 * per-user connection limit, and packet enciphering by the session key. They also cover a later
 * secret-bearing call that must take a fresh prefix each time, and the salted password hash.
 */
#include "standin_server/VmSrLoginService.h"
#include "StandinLoginClient.h"
#include "StandinTestSupport.h"
#include "codec/TZRc6RApi.h"
#include "codec/TZRsaApi.h"
#include "codec/ZSystem.h"
#include "platform/remote/DispSignatures.h"
#include "platform/remote/FrameCodec.h"
#include "platform/remote/TSocketConnection.h"
#include <QElapsedTimer>
#include <algorithm>
#include <cstdio>
#include <gtest/gtest.h>

namespace {

using TClient = TLoginClient;

// Each test gets its own server thread, so throttle counts, used prefixes and sessions never carry
// over from another test.
class LoginService : public ::testing::Test
{
protected:
    TStandinThread standin;
};

TEST_F(LoginService, AcceptsTheRightPasswordWithItsReply)
{
    TClient client(standin.Port());
    const TLoginResult admin = client.Login("admin", "velmora-admin");
    ASSERT_EQ(admin.Code, 0) << admin.Text.toStdString();
    EXPECT_EQ(admin.UserCode, 1);
    EXPECT_TRUE(admin.Admin);
    // The reply has exactly 11 values; index 1 must be the version string and bit 24 of index 5
    // must be set for the administrator.
    ASSERT_EQ(admin.Reply.size(), 11);
    EXPECT_FALSE(admin.Reply.at(0).toBool());
    EXPECT_EQ(admin.Reply.at(1).toString(), "6.4.1.1");
    EXPECT_EQ(admin.Reply.at(5).toInt() & (1 << 24), 1 << 24);
    // Logged in: the prefix service answers, and each prefix is new.
    QVariantList none;
    // The prefix call takes no arguments; two calls in a row must give different 16-character
    // prefixes.
    const QString p1 = FromWire(client.Server().Call(ZDisp::GetKeyPrefix, none));
    const QString p2 = FromWire(client.Server().Call(ZDisp::GetKeyPrefix, none));
    EXPECT_EQ(p1.size(), 16);
    EXPECT_NE(p1, p2);

    // A second connection logs in to an ordinary account at the same time, and its result has no
    // administrator flag.
    TClient user(standin.Port());
    const TLoginResult ivanov = user.Login("IVANOV", "ivanov-2026");
    EXPECT_EQ(ivanov.Code, 0);
    EXPECT_FALSE(ivanov.Admin);
}

TEST_F(LoginService, RefusesWithoutCrashing)
{
    TClient client(standin.Port());
    // Each case pairs an attempt with its expected code; the loop also checks that no reply text
    // echoes the right password back.
    const struct
    {
        const char *name;
        std::function<TLoginResult()> attempt;
        qint32 code;
    } cases[] = {
        {"wrong password", [&] { return client.Login("IVANOV", "wrong"); }, 1},
        {"unknown user", [&] { return client.Login("NOBODY", "x"); }, 1},
        {"disabled user", [&] { return client.Login("BLOCKED", "blocked-2026"); }, 16387},
        {"wrong prefix", [&] { return client.Login("IVANOV", "ivanov-2026", "m", 0, "ABCDEFGHIJKLMNOP"); }, 16385},
        {"no prefix at all", [&] { return client.Login("IVANOV", "ivanov-2026", "m", 0, ""); }, 16385},
        {"garbled secrets",
         [&] {
             // Keys are fetched first so the refusal comes from the undecipherable values: text
             // that is not base64, a wrong size, an empty value and an oversized one.
             client.GetKeys();
             return client.Send(
                 {QByteArray("%%%not base64"), QByteArray(7, 'A'), QByteArray(), QByteArray(4000, 'z'), 0, QVariant()});
         },
         16385},
        {"secret for another key",
         [&] {
             // The prefix is this connection's own, but the secrets are enciphered with a freshly
             // started key the server never issued, so deciphering fails with 16385.
             const QString prefix = client.GetKeys();
             TZRsaApi other;
             other.SetProtectionClass(16);
             other.Start();
             return client.Send({Secret(other, prefix + "IVANOV"), Secret(other, prefix + "ivanov-2026"),
                                 Secret(other, prefix + "k"), Secret(other, prefix + "m"), 0, QVariant()});
         },
         16385},
    };
    for (const auto &c : cases) {
        const TLoginResult r = c.attempt();
        EXPECT_EQ(r.Code, c.code) << c.name;
        EXPECT_FALSE(r.Text.contains("ivanov-2026")) << c.name;
        // Only the disabled account's case checks the exact text of its refusal.
        if (c.code == 16387) {
            EXPECT_EQ(r.Text, QStringLiteral("Доступ к регистру закрыт"));
        }
    }
    // The server still serves, and the session is still not logged in.
    EXPECT_EQ(client.Login("IVANOV", "ivanov-2026").Code, 0);
}

TEST_F(LoginService, FailedLoginsAreThrottledAndUnknownLoginsCostTheSame)
{
    TClient client(standin.Port());
    // Measures the wall time of one refused login in nanoseconds, and asserts it is refused with
    // code 1.
    auto timed = [&](const QString &login) {
        QElapsedTimer timer;
        timer.start();
        EXPECT_EQ(client.Login(login, "wrong").Code, 1) << login.toStdString();
        return timer.nsecsElapsed();
    };
    // Two rounds over three existing logins give six samples of each kind; every unknown login
    // embeds the round and the paired login, so none repeats.
    QList<qint64> known, unknown;
    for (int round = 0; round < 2; ++round)
        for (const char *login : {"ADMIN", "SIDOROV", "BLOCKED"}) {
            known.append(timed(login));
            unknown.append(timed(QStringLiteral("NOBODY%1%2").arg(round).arg(login)));
        }
    std::sort(known.begin(), known.end());
    std::sort(unknown.begin(), unknown.end());
    // The upper median of six sorted samples is index 3; the ratio must lie between 1/3 and 3,
    // e.g. 30 ms known against 25 ms unknown gives 1.2 and passes.
    const double ratio = double(known.at(known.size() / 2)) / double(unknown.at(unknown.size() / 2));
    std::printf("[timing] median wrong password: known login %.1f ms, unknown login %.1f ms\n",
                known.at(known.size() / 2) / 1e6, unknown.at(unknown.size() / 2) / 1e6);
    EXPECT_GT(ratio, 1.0 / 3);
    EXPECT_LT(ratio, 3.0);

    // Five failures lock the login, even for its right password, with a
    // text the client shows; another login from the same computer goes on.
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(client.Login("IVANOV", "wrong").Code, 1);
    // The five failures above lock this login, so even its right password gets 16387 with the lock
    // text, while the next check shows another login from the same client still succeeds.
    const TLoginResult locked = client.Login("IVANOV", "ivanov-2026");
    EXPECT_EQ(locked.Code, 16387);
    EXPECT_TRUE(locked.Text.startsWith(QStringLiteral("Слишком много неудачных попыток входа")))
        << locked.Text.toStdString();
    EXPECT_EQ(client.Login("IVANOV", "ivanov-2026").Code, 16387);
    EXPECT_EQ(client.Login("PETROV", "qzv80461").Code, 0);
}

TEST_F(LoginService, ReplayedLoginIsRefused)
{
    TClient client(standin.Port());
    const TLoginResult first = client.Login("IVANOV", "ivanov-2026");
    ASSERT_EQ(first.Code, 0);

    // On another connection, after fetching its own keys.
    TClient thief(standin.Port());
    // The thief resends the exact arguments the first client sent; they were enciphered with
    // another connection's prefix and keys, so they are refused.
    thief.GetKeys();
    EXPECT_EQ(thief.Send(first.Sent).Code, 16385);
    // Without any keys fetched.
    TClient thief2(standin.Port());
    EXPECT_EQ(thief2.Send(first.Sent).Code, 16385);
    // On the same connection, the used prefix is gone.
    EXPECT_EQ(client.Send(first.Sent).Code, 16385);
}

TEST_F(LoginService, SecondLoginOfTheSameUser)
{
    TClient first(standin.Port());
    ASSERT_EQ(first.Login("IVANOV", "ivanov-2026", "00-11-22-33-44-55").Code, 0);

    TClient second(standin.Port());
    // While the first session is logged in, a second login of the same user is refused: 16388 from
    // the same computer code, 6 from another, and the first session's state stays 0.
    EXPECT_EQ(second.Login("IVANOV", "ivanov-2026", "00-11-22-33-44-55").Code, 16388); // same computer
    EXPECT_EQ(second.Login("IVANOV", "ivanov-2026", "AA-BB-CC-DD-EE-FF").Code, 6);     // another computer
    EXPECT_EQ(first.State(), 0);

    // The restart flag 1 lets the second login through even with the login in lower case; the
    // first session's state then turns to 8.
    const TLoginResult restarted = second.Login("ivanov", "ivanov-2026", "00-11-22-33-44-55", 1);
    EXPECT_EQ(restarted.Code, 0);
    EXPECT_EQ(first.State(), 8);
    EXPECT_EQ(second.State(), 0);
}

// A program restarted after it hung leaves its ended connection open a
// while; a further restart that the account's connection limit refuses
// ends nothing, and the program working goes on.
TEST(LoginServiceLimit, ARestartTheConnectionLimitRefusesEndsNothing)
{
    // Two connections per user: the hung one still counts after the restart ends it, so the third
    // is over the limit.
    TVmSrLimits limits;
    limits.MaxConnectionsPerUser = 2;
    TStandinThread standin([&limits](TVmSrDispatcher &dispatcher) { dispatcher.SetLimits(limits); });
    TClient hung(standin.Port()), working(standin.Port()), again(standin.Port());
    ASSERT_EQ(hung.Login("IVANOV", "ivanov-2026").Code, ZVmSr_Ok);
    ASSERT_EQ(working.Login("IVANOV", "ivanov-2026", "00-11-22-33-44-55", 1).Code, ZVmSr_Ok);
    ASSERT_EQ(hung.State(), ZVmSr_Terminate);

    const TLoginResult refused = again.Login("IVANOV", "ivanov-2026", "00-11-22-33-44-55", 1);
    EXPECT_EQ(refused.Code, ZVmSr_Message);
    EXPECT_EQ(refused.Text.toStdString(), "Слишком много подключений пользователя IVANOV. Повторите вход позже.");
    EXPECT_EQ(working.State(), ZVmSr_Ok);
}

TEST_F(LoginService, PacketsEncipheredWithTheSessionKeyForTheEncryptionRight)
{
    // The administrator has no enciphering right, so its packet is the plain reference for the
    // same provider read.
    TClient admin(standin.Port());
    const TLoginResult plainLogin = admin.Login("ADMIN", "velmora-admin");
    ASSERT_EQ(plainLogin.Code, 0);
    EXPECT_FALSE(plainLogin.DataEncryption);
    const QByteArray plain = admin.Server().GetRecords("Provider_SysInfo", -1, true);

    TClient user(standin.Port());
    const TLoginResult cipherLogin = user.Login("IVANOV", "ivanov-2026");
    ASSERT_EQ(cipherLogin.Code, 0);
    EXPECT_TRUE(cipherLogin.DataEncryption);
    QByteArray packet = user.Server().GetRecords("Provider_SysInfo", -1, true);
    ASSERT_FALSE(plain.isEmpty());
    EXPECT_NE(packet, plain);
    // The session key is restarted before deciphering the whole packet, which must then equal the
    // plain one byte for byte.
    user.SessionKey.Restart();
    user.SessionKey.Decrypt(packet);
    EXPECT_EQ(packet, plain);
}

// A secret-bearing call as a later service makes it: 306 takes a password.
void ZTestSecretCall(TVmSrDispatcher &dispatcher)
{
    // The handler deciphers the password argument through the session's secrets; 1 means a
    // different password, and a runtime error while deciphering becomes ZVmSr_Error with its
    // message.
    dispatcher.RegisterMethod(ZDisp::UserOpt_Save, TVmSrAccess::LoggedIn, [](TVmSrCall &call) {
        try {
            const TVmSrSecrets secrets(call.Session);
            const QString password = secrets.Decipher(call.Bytes(ZArg::UserOpt_Save::Password));
            call.SetCode(password == QStringLiteral("new-pass") ? ZVmSr_Ok : 1);
        } catch (const EZRuntimeError &e) {
            call.SetCode(ZVmSr_Error, e.Message());
        }
        return QVariant();
    });
}

TEST(LoginServiceSecrets, EachSecretCallNeedsAFreshPrefix)
{
    TStandinThread standin(ZTestSecretCall);
    TClient client(standin.Port());
    ASSERT_EQ(client.Login("IVANOV", "ivanov-2026").Code, 0);
    QVariantList none;
    const QString prefix = FromWire(client.Server().Call(ZDisp::GetKeyPrefix, none));
    // The arguments are copied before the call, because Call writes the outputs back into the same
    // list that ZDispOut then reads.
    QVariantList args{QByteArray(), Secret(client.Keys, prefix + "new-pass")};
    const QVariantList sent = args;
    client.Server().Call(ZDisp::UserOpt_Save, args);
    EXPECT_EQ(ZDispOut(args, ZArg::UserOpt_Save::Code).toInt(), 0);

    // Resending the same enciphered password fails with 16385, since its prefix was used up by the
    // first call.
    QVariantList replay = sent;
    client.Server().Call(ZDisp::UserOpt_Save, replay);
    EXPECT_EQ(ZDispOut(replay, ZArg::UserOpt_Save::Code).toInt(), 16385);
    EXPECT_EQ(ZDispOut(replay, ZArg::UserOpt_Save::Text).toString(), QStringLiteral("Ошибка расшифровки данных"));
}

TEST(PasswordHash, SaltedAndDeterministic)
{
    // The hash is 32 bytes, the same for the same password and salt, and changes with the salt or
    // with one letter's case.
    const QByteArray a = ZVmSrPasswordHash("secret", "salt-1");
    EXPECT_EQ(a.size(), 32);
    EXPECT_EQ(a, ZVmSrPasswordHash("secret", "salt-1"));
    EXPECT_NE(a, ZVmSrPasswordHash("secret", "salt-2"));
    EXPECT_NE(a, ZVmSrPasswordHash("secreT", "salt-1"));
}

} // namespace
