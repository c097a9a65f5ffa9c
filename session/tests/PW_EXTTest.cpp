/*
 * Unit tests for the login dialog TfrmPW, run against the scripted TFakeLoginServer through
 * TTestPW, which counts connection opens instead of opening sockets. Each test sets the server's
 * scripted answers, calls ZLogin, ZCheckData, Load or done, and then checks the call sequence, the
 * deciphered secrets, the message boxes recorded by the sink, the session fields and the user ini.
 * The fixture keeps APPDATA and the install info inside a temporary directory. The last tests
 * cover T_dmCON's server-state poll and MAC formatting.
 */
#include "FakeLoginServer.h"
#include "codec/TZRc6RApi.h"
#include "codec/ZSystem.h"
#include "foundation/ZDialogs.h"
#include "foundation/ZVerCompare.h"
#include "session/T_dmCON.h"
#include "session/ZLoad_Path.h"
#include "session/ZMac.h"
#include "session/ZRunParams.h"
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSettings>
#include <QTcpServer>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// The line separator that the expected box texts are built with.
const QString CRLF = QStringLiteral("\r\n");

// A scripted login answer with the given code and text, keeping the default reply, flags and user
// code 7.
TLoginAnswer Answer(qint32 code, const QString &text = QString())
{
    TLoginAnswer answer;
    answer.Code = code;
    answer.Text = text;
    return answer;
}

class Login : public ::testing::Test
{
protected:
    // Redirects APPDATA and the install info to the temporary directory and writes setup.ini with
    // the client's own file version, so the version check passes. It then fills the dialog with a
    // host, user and password that log in unless a test changes them.
    void SetUp() override
    {
        qputenv("APPDATA", appData.path().toUtf8());
        qputenv("VELMORA_INSTALL_INFO", appData.filePath("setup.ini").toUtf8());
        VelmoraVerInfo().Load(6, TZVerTp::vtJD);
        QSettings setup(appData.filePath("setup.ini"), QSettings::IniFormat);
        setup.setValue("CurrentVersion/FileVersion", VelmoraVerInfo().ClientFileVersion());
        setup.setValue("CurrentVersion/ProductVersion", "6.0");
        RunParams().SetCommandLine({});
        form.Edit_HostName->setText("127.0.0.1:2211");
        form.Edit_UserName->setText("IVANOV");
        form.Edit_Password->setText("secret");
    }
    void TearDown() override
    {
        qunsetenv("APPDATA");
        qunsetenv("VELMORA_INSTALL_INFO");
        // The session must not keep pointers to the fixture's server, which is destroyed with the
        // fixture.
        session.AppServer = nullptr;
        session.ActiveConnection = nullptr;
    }

    // The user ini path under the redirected APPDATA, used to seed the file and to read it back.
    QString IniFile() const { return appData.filePath("Velmora6JD/Client/Bin/Velmora6JD.ini"); }

    QTemporaryDir appData;
    TZSession session;
    T_dmCON dmCON{session};
    TFakeLoginServer server;
    // The dialog is built after the server it points to, because members are constructed in
    // declaration order.
    TTestPW form{dmCON, &server};
    TZRecordingMessageSink sink;
};

TEST_F(Login, HostTextGivesHostAndPort)
{
    const struct
    {
        // Each row gives the host text typed, whether a connection opens, the host and port passed
        // to the socket, and the port text quoted in the error.
        const char *host;
        bool opens;
        const char *openedHost;
        quint16 port;
        const char *portText;
    } cases[] = {
        {"srv.local", true, "srv.local", 211, nullptr},
        {"127.0.0.1:2211", true, "127.0.0.1", 2211, nullptr},
        {"srv:abc", false, "", 0, "abc"},
        {"srv:", false, "", 0, ""},
        {"srv:70000", false, "", 0, "70000"},
    };
    for (const auto &c : cases) {
        TTestPW pw(dmCON, &server);
        sink.Clear();
        pw.Edit_HostName->setText(c.host);
        pw.Edit_UserName->setText("IVANOV");
        pw.Edit_Password->setText("secret");
        // ZLogin's result must match the open count: one open on success, none when the port is
        // rejected.
        EXPECT_EQ(pw.ZLogin(), c.opens) << c.host;
        EXPECT_EQ(pw.Opens, c.opens ? 1 : 0) << c.host;
        if (c.opens) {
            EXPECT_EQ(pw.OpenedHost, c.openedHost);
            EXPECT_EQ(pw.OpenedPort, c.port);
            // The server stays correctable while connected.
            EXPECT_TRUE(pw.Edit_HostName->isEnabled());
        } else {
            ASSERT_EQ(sink.Shown().size(), 1) << c.host;
            EXPECT_EQ(sink.Shown().at(0).Text, QStringLiteral("Не удалось соединиться с сервером!") + CRLF
                                                   + QStringLiteral("Некорректный номер порта: ") + c.portText);
            EXPECT_TRUE(pw.Edit_HostName->isEnabled());
        }
        // Each row disconnects its own dialog, so the next row starts without a connection.
        pw.ZDoDisconnection();
    }
}

TEST_F(Login, HandshakeSendsPrefixedSecretsInOrder)
{
    // The calls must come in this order: client info, then the login keys, then the login.
    ASSERT_TRUE(form.ZLogin());
    EXPECT_EQ(server.DispIds, (QList<qint32>{ZDisp::SetClientInfo, ZDisp::GetLoginKeys, ZDisp::Login}));
    const QVariantList &call = server.LoginCalls.at(0);
    const QString prefix = server.Prefixes.at(0);
    // The user name, password and session key each travel enciphered with the server's public key
    // and prefixed with that handshake's prefix. Deciphering them and comparing against prefix
    // plus text proves both the key and the prefix were used.
    EXPECT_EQ(DecryptWireSecret(call.at(0)), prefix + "IVANOV");
    EXPECT_EQ(DecryptWireSecret(call.at(1)), prefix + "secret");
    EXPECT_EQ(DecryptWireSecret(call.at(2)), prefix + session.Cipher.KeyAsStr());
    // The session key is 100 characters long.
    EXPECT_EQ(session.Cipher.KeyAsStr().size(), 100);
    // After the prefix, the MAC field holds either the not-found marker or six hex pairs joined by
    // dashes.
    const QString mac = DecryptWireSecret(call.at(3)).mid(prefix.size());
    EXPECT_TRUE(mac == ZMacNotFound || QRegularExpression("^([0-9A-F]{2}-){5}[0-9A-F]{2}$").match(mac).hasMatch())
        << mac.toStdString();
    // Position 4 is the restart flag, which is 0 on a first login.
    EXPECT_EQ(call.at(4).toInt(), 0);
    const QVariantList info = call.at(5).toList();
    // Position 5 carries five items of client information. The first is the client file version
    // and the last is 4.
    ASSERT_EQ(info.size(), 5);
    EXPECT_EQ(info.at(0).toString(), VelmoraVerInfo().ClientFileVersion());
    EXPECT_EQ(info.at(4).toInt(), 4);
    // No secret travels in the clear.
    for (int i = 0; i < 4; ++i)
        EXPECT_FALSE(call.at(i).toByteArray().contains("secret"));
}

struct CodeCase
{
    qint32 code;
    const char *title; // nullptr: no box
    const char *text;
    bool result, passwordKept, connectionKept;
};

// Uses a real listening socket that never answers, with 300 ms connect and stall limits. The login
// must fail with the connection error within 5 seconds, and the call timeout must come back
// unchanged afterwards.
TEST_F(Login, ASilentServerFailsTheLoginWithinTheConnectionsStallTime)
{
    // A server that takes the connection and never answers.
    QTcpServer silent;
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost, 0));
    TSocketConnection &connection = dmCON.SocketConnection();
    connection.SetConnectTimeout(300);
    connection.SetStallTimeout(300);
    const int callTimeout = connection.CallTimeout();
    TfrmPW pw(dmCON);
    pw.Edit_HostName->setText(QStringLiteral("127.0.0.1:%1").arg(silent.serverPort()));
    pw.Edit_UserName->setText("IVANOV");
    pw.Edit_Password->setText("secret");
    QElapsedTimer timer;
    timer.start();
    EXPECT_FALSE(pw.ZLogin());
    EXPECT_LT(timer.elapsed(), 5000);
    ASSERT_EQ(sink.Shown().size(), 1);
    EXPECT_TRUE(sink.Shown().at(0).Text.startsWith(QStringLiteral("Не удалось соединиться с сервером!")));
    // Later calls keep the long timeout reports need.
    EXPECT_EQ(connection.CallTimeout(), callTimeout);
}

TEST_F(Login, ResultCodes)
{
    // Result by login code: 0 logs in with no box. Codes 1, 3 and 6 show a box, clear the password
    // and keep the connection. 16385 shows the server text and drops the connection. 16387 keeps
    // the password but drops the connection. 99 fails without a box.
    const CodeCase cases[] = {
        {0, nullptr, nullptr, true, true, true},
        {1, "СООБЩЕНИЕ ОБ ОШИБКЕ", "Введено неверное имя пользователя или пароль!", false, false, true},
        {3, "ИНФОРМАЦИОННОЕ СООБЩЕНИЕ", "Ресурсы заняты другими пользователями", false, false, true},
        {6, "ИНФОРМАЦИОННОЕ СООБЩЕНИЕ", "Пользователь с таким логином уже активизирован!", false, false, true},
        {16385, "СООБЩЕНИЕ ОБ ОШИБКЕ", "server text", false, false, false},
        {16387, "Сообщение", "server text", false, true, false},
        {99, nullptr, nullptr, false, false, true},
    };
    // Each code gets its own server and dialog, so answers and recorded calls don't carry over.
    for (const CodeCase &c : cases) {
        TFakeLoginServer codeServer;
        codeServer.Answers = {Answer(c.code, "server text")};
        TTestPW pw(dmCON, &codeServer);
        pw.Edit_HostName->setText("h:1");
        pw.Edit_UserName->setText("IVANOV");
        pw.Edit_Password->setText("secret");
        sink.Clear();
        EXPECT_EQ(pw.ZLogin(), c.result) << c.code;
        if (c.title) {
            ASSERT_EQ(sink.Shown().size(), 1) << c.code;
            EXPECT_EQ(sink.Shown().at(0).Title, QString::fromUtf8(c.title)) << c.code;
            EXPECT_EQ(sink.Shown().at(0).Text, QString::fromUtf8(c.text)) << c.code;
        } else {
            EXPECT_TRUE(sink.Shown().isEmpty()) << c.code;
        }
        // The password edit is emptied exactly when the row says the password is not kept.
        EXPECT_EQ(pw.Edit_Password->text().isEmpty(), !c.passwordKept) << c.code;
        EXPECT_EQ(pw.Connected(), c.connectionKept) << c.code;
        EXPECT_TRUE(pw.Edit_HostName->isEnabled()) << c.code;
        pw.ZDoDisconnection();
    }
}

// After a refused password the connection is kept for the next attempt,
// unless the server was corrected: then the corrected one is reached.
TEST_F(Login, AnotherAttemptReconnectsOnlyWhenTheServerWasCorrected)
{
    // The scripted answers are used in turn: two refusals, then success.
    server.Answers = {Answer(1), Answer(1), Answer(0)};
    form.Edit_HostName->setText("wrong:1");
    EXPECT_FALSE(form.ZLogin());
    EXPECT_FALSE(form.ZLogin());
    // The second attempt reused the open connection, because the host had not changed.
    EXPECT_EQ(form.Opens, 1);
    form.Edit_HostName->setText("right:2");
    form.Edit_Password->setText("secret");
    // Changing the host forces a new open, to the corrected host and port.
    EXPECT_TRUE(form.ZLogin());
    EXPECT_EQ(form.Opens, 2);
    EXPECT_EQ(form.OpenedHost, "right");
    EXPECT_EQ(form.OpenedPort, 2);
}

TEST_F(Login, AlreadyRunningRestartedOnYes)
{
    // Code 16388 with a yes answer makes the dialog repeat the handshake: fresh keys, a fresh
    // prefix, a new session key, and the restart flag set to 1.
    server.Answers = {Answer(16388), Answer(0)};
    sink.Script({IDYES});
    ASSERT_TRUE(form.ZLogin());
    ASSERT_EQ(server.LoginCalls.size(), 2);
    EXPECT_EQ(server.DispIds, (QList<qint32>{ZDisp::SetClientInfo, ZDisp::GetLoginKeys, ZDisp::Login,
                                             ZDisp::GetLoginKeys, ZDisp::Login}));
    ASSERT_EQ(sink.Shown().size(), 1);
    EXPECT_EQ(sink.Shown().at(0).Text, QStringLiteral("Пользователь с логином IVANOV ") + CRLF
                                           + "уже запущен на данном компьютере." + CRLF + CRLF
                                           + "Перезапустить данного пользователя?" + CRLF + CRLF
                                           + "При перезапуске пользователя могут быть потеряны данные," + CRLF
                                           + "которые редактировал данный пользователь!");
    // Position 4 is the restart flag: 0 on the first attempt, 1 on the restart.
    EXPECT_EQ(server.LoginCalls.at(0).at(4).toInt(), 0);
    EXPECT_EQ(server.LoginCalls.at(1).at(4).toInt(), 1);
    // Each session key is deciphered with its own handshake's prefix, so the two keys can be
    // compared.
    const QString key1 = DecryptWireSecret(server.LoginCalls.at(0).at(2)).mid(server.Prefixes.at(0).size());
    const QString key2 = DecryptWireSecret(server.LoginCalls.at(1).at(2)).mid(server.Prefixes.at(1).size());
    EXPECT_NE(key1, key2);
    EXPECT_EQ(key2, session.Cipher.KeyAsStr());
    EXPECT_NE(server.Prefixes.at(0), server.Prefixes.at(1));
}

TEST_F(Login, AlreadyRunningKeptOnNo)
{
    server.Answers = {Answer(16388)};
    sink.Script({IDNO});
    EXPECT_FALSE(form.ZLogin());
    EXPECT_EQ(server.LoginCalls.size(), 1);
    // After the no answer, a second box reports that the user is already active. The password is
    // cleared and the connection stays open.
    ASSERT_EQ(sink.Shown().size(), 2);
    EXPECT_EQ(sink.Shown().at(1).Text, QStringLiteral("Пользователь с таким логином уже активизирован!"));
    EXPECT_TRUE(form.Edit_Password->text().isEmpty());
    EXPECT_TRUE(form.Connected());
}

// A reply with only three elements: no update need, database levels reset to 0, and pop rates
// reported available. The login flags and the user code still come from the answer.
TEST_F(Login, ShortReplyMeansNoUpdateAndNoLevels)
{
    TLoginAnswer answer;
    answer.Reply = QVariantList{false, "6.1.0.0", "6.4.1.0"};
    answer.Admin = true;
    answer.UserArea = true;
    answer.DataEncryption = true;
    server.Answers = {answer};
    // Both levels are preset to 99, so the expectations show they were reset to 0.
    session.DBLevel_ZRef = session.DBLevel_ZAdd1 = 99;
    ASSERT_TRUE(form.ZCheckData());
    EXPECT_EQ(form.NeedUpdate(), unNone);
    EXPECT_FALSE(form.IsAvtoUpdate());
    EXPECT_EQ(session.DBLevel_ZRef, 0);
    EXPECT_EQ(session.DBLevel_ZAdd1, 0);
    EXPECT_EQ(session.ServerVer.FileVersion(), "6.1.0.0");
    EXPECT_EQ(session.DBVer.FileVersion(), "6.4.1.0");
    EXPECT_TRUE(session.IsPopRatesAvailable);
    EXPECT_TRUE(session.IsAdminLogin);
    EXPECT_TRUE(session.IsUserArea);
    EXPECT_TRUE(session.IsDataEncryption);
    EXPECT_EQ(session.WorkUserCD, 7);
}

TEST_F(Login, FullReplyFillsLevelsAndRight)
{
    TLoginAnswer answer;
    // With a full reply, the levels are read from positions 3, 4, 6, 7 and 10. Position 5 carries
    // bit 24, and position 8 the update need. With this reply IsPopRatesAvailable ends false.
    answer.Reply = QVariantList{false, "6.4.1.1", "6.3.9.9", 11, 12, int(1u << 24), 13, 14, int(unYes_Offer), 0, 15};
    server.Answers = {answer};
    ASSERT_TRUE(form.ZLogin());
    EXPECT_EQ(form.NeedUpdate(), unYes_Offer);
    EXPECT_TRUE(form.IsAvtoUpdate());
    EXPECT_EQ(QList<qint32>({session.DBLevel_ZRef, session.DBLevel_ZVmRn, session.DBLevel_ZIgx, session.DBLevel_ZDoc,
                             session.DBLevel_ZAdd1}),
              (QList<qint32>{11, 12, 13, 14, 15}));
    EXPECT_FALSE(session.IsPopRatesAvailable);
}

TEST_F(Login, UpdateNeedAgainstTheAutomaticUpdateRight)
{
    // A needed update without the automatic-update right, or a client newer than the server,
    // refuses the login with a version box and drops the connection. Offered or absent updates
    // never refuse.
    const struct
    {
        TZUpdateNeed need;
        bool right;
        const char *refusal;
    } cases[] = {
        {unNo, false, nullptr},
        {unYes_Offer, false, nullptr},
        {unYes, true, nullptr},
        {unYes_AdminRequest, true, nullptr},
        {unYes, false, "Установите обновление приложения Velmora6JD"},
        {unYes_AdminRequest, false, "Установите обновление приложения Velmora6JD"},
        {unError_More, true, "Клиент обращается к старой версии сервера!"},
    };
    for (const auto &c : cases) {
        TFakeLoginServer needServer;
        TLoginAnswer answer;
        answer.Text = "srv";
        // The right is bit 24 at position 5, and the need is at position 8.
        answer.Reply = QVariantList{false, "6.0.0.9", "6.4.1.1", 0, 0, c.right ? int(1u << 24) : 0, 0, 0, int(c.need)};
        needServer.Answers = {answer};
        TTestPW pw(dmCON, &needServer);
        pw.Edit_HostName->setText("h");
        pw.Edit_UserName->setText("U");
        pw.Edit_Password->setText("p");
        sink.Clear();
        EXPECT_EQ(pw.ZLogin(), c.refusal == nullptr) << int(c.need) << c.right;
        if (c.refusal) {
            ASSERT_EQ(sink.Shown().size(), 1);
            EXPECT_EQ(sink.Shown().at(0).Text,
                      QStringLiteral("Версия клиентского приложения Velmora6JD (") + session.ClientVer.FileVersion()
                          + ")" + CRLF + "не соответствует версии серверного приложения приложения VmSr6JD (6.0.0.9)."
                          + CRLF + "srv" + CRLF + QString::fromUtf8(c.refusal));
            EXPECT_FALSE(pw.Connected());
        }
        pw.ZDoDisconnection();
    }
}

TEST_F(Login, BackupRunningRefusesWithTheWarning)
{
    TLoginAnswer answer;
    answer.Text = "Идет копирование";
    // A true first element refuses the login. The box shows the server text, a blank line, then
    // the backup warning, and the connection is dropped.
    answer.Reply = QVariantList{true, "6.4.1.1", "6.4.1.1"};
    server.Answers = {answer};
    EXPECT_FALSE(form.ZLogin());
    ASSERT_EQ(sink.Shown().size(), 1);
    EXPECT_EQ(sink.Shown().at(0).Text,
              QStringLiteral("Идет копирование") + CRLF + CRLF + "Внимание!" + CRLF
                  + "Не закончено резервное копирование." + CRLF + "Введенные данные пишутся во временный файл." + CRLF
                  + "Эта проблема может привести к потере данных!" + CRLF + "Сообщите об этом администратору!");
    EXPECT_FALSE(form.Connected());
}

TEST_F(Login, WeakPasswordNoticeOffersAChangeAndStillLogsIn)
{
    // With the default password, the notice asks about a change. Answering no still logs in and
    // leaves the password edit untouched.
    form.Edit_Password->setText(ZDefaultPassword());
    EXPECT_EQ(ZDefaultPassword(), "qzv80461");
    sink.Script({IDNO});
    ASSERT_TRUE(form.ZLogin());
    ASSERT_EQ(sink.Shown().size(), 1);
    EXPECT_EQ(sink.Shown().at(0).Text, QStringLiteral("Используется ненадежный пароль! Требуется его замена!") + CRLF
                                           + "Заменить пароль сейчас?");
    EXPECT_EQ(form.Edit_Password->text(), ZDefaultPassword());

    // The installation's settings can name another one.
    QSettings setup(appData.filePath("setup.ini"), QSettings::IniFormat);
    // Login/DefaultPassword in setup.ini overrides the built-in default.
    setup.setValue("Login/DefaultPassword", "other");
    setup.sync();
    EXPECT_EQ(ZDefaultPassword(), "other");
}

TEST_F(Login, SettingsWrittenBackOnlyAfterADialogLogin)
{
    QDir().mkpath(QFileInfo(IniFile()).absolutePath());
    {
        QFile f(IniFile());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // Seeds the user ini with an old connection kind, host and user, so the test can see which
        // values get overwritten.
        f.write("[Connection]\nconnection=dcom\nHostName=old:1\nUserName=OLD\n");
    }
    form.Load();
    // The stored kind is read as TCP/IP.
    EXPECT_EQ(form.ConnectionTp(), ctTCPIP);
    EXPECT_EQ(form.Edit_HostName->text(), "old:1");
    form.Edit_HostName->setText("127.0.0.1:2211");
    form.Edit_UserName->setText("OLD");
    form.Edit_Password->setText("secret");

    // A failed login writes nothing.
    server.Answers = {Answer(1), Answer(0)};
    // done(mrOk) tries the login first. A refusal leaves the result at 0 and writes nothing to the
    // ini.
    form.done(mrOk);
    EXPECT_EQ(form.result(), 0);
    EXPECT_EQ(QSettings(IniFile(), QSettings::IniFormat).value("Connection/connection").toString(), "dcom");

    form.Edit_Password->setText("secret");
    // The second answer succeeds, so the kind, host and user are written back, but not the
    // password.
    form.done(mrOk);
    EXPECT_EQ(form.result(), int(mrOk));
    QSettings after(IniFile(), QSettings::IniFormat);
    EXPECT_EQ(after.value("Connection/connection").toString(), "TCP/IP");
    EXPECT_EQ(after.value("Connection/HostName").toString(), "127.0.0.1:2211");
    EXPECT_EQ(after.value("Connection/UserName").toString(), "OLD");
    QFile written(IniFile());
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_FALSE(written.readAll().contains("secret"));
}

TEST_F(Login, DcomKindKeepsTheComputerName)
{
    QDir().mkpath(QFileInfo(IniFile()).absolutePath());
    {
        QFile f(IniFile());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // An upper-case DCOM kind selects the DCOM connection. Its computer name is taken from the
        // stored host.
        f.write("[Connection]\nconnection=DCOM\nHostName=registry-srv\n");
    }
    form.Load();
    EXPECT_EQ(form.ConnectionTp(), ctDCOM);
    form.Edit_UserName->setText("U");
    form.Edit_Password->setText("p");
    ASSERT_TRUE(form.ZLogin());
    // The session's active connection must be the DCOM one, not the socket.
    EXPECT_EQ(session.ActiveConnection, &dmCON.DCOMConnection());
    EXPECT_EQ(dmCON.DCOMConnection().ComputerName(), "registry-srv");
}

TEST_F(Login, CommandLineLoginNeverTouchesTheSettingsFile)
{
    // Host, user and password come from the command line. Load_Params copies the host into the
    // edit, and the successful login writes no ini file.
    RunParams().SetCommandLine({"-h", "127.0.0.1:2211", "-l", "IVANOV", "-p", "secret"});
    RunParams().Load_Params();
    TTestPW pw(dmCON, &server);
    pw.Load_Params();
    EXPECT_EQ(pw.Edit_HostName->text(), "127.0.0.1:2211");
    ASSERT_TRUE(pw.ZCheckData());
    EXPECT_FALSE(QFile::exists(IniFile()));
    EXPECT_EQ(session.WorkUserCD, 7);
    // The command line is cleared here, because RunParams is shared by every later test.
    RunParams().SetCommandLine({});
}

TEST_F(Login, EscDisconnectsAndCancels)
{
    ASSERT_TRUE(form.ZLogin());
    // Escape disconnects and closes the dialog with mrCancel.
    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(&form, &esc);
    EXPECT_EQ(form.result(), int(mrCancel));
    EXPECT_FALSE(form.Connected());
}

TEST_F(Login, EnterMovesTheFocusOnAndLogsInFromThePassword)
{
    form.show();
    QApplication::setActiveWindow(&form);
    form.Edit_UserName->setFocus();
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    // Return in the user edit only moves focus to the password edit, with no server call. Return
    // in the password edit logs in.
    QApplication::sendEvent(form.Edit_UserName, &enter);
    EXPECT_EQ(form.focusWidget(), form.Edit_Password);
    EXPECT_TRUE(server.DispIds.isEmpty());
    QApplication::sendEvent(form.Edit_Password, &enter);
    EXPECT_EQ(server.DispIds, (QList<qint32>{ZDisp::SetClientInfo, ZDisp::GetLoginKeys, ZDisp::Login}));
    EXPECT_EQ(form.result(), int(mrOk));
    form.hide();
}

// Polling with code 0 keeps the timer running. Codes 8, 1 and 5 throw the terminating error with
// their text and stop the timer. For code 8, the text names the user only when a user name source
// is set. A lost socket stops the timer and throws the plain error.
TEST(ServerState, PollCodes)
{
    const struct
    {
        qint32 code;
        bool user;
        const char *text;
    } cases[] = {
        {8, true,
         "Пользователь с логином IVANOV был перезапущен!\r\nЭтот экземпляр клиентского приложения будет закрыт!"},
        {8, false, "Пользователь был перезапущен!\r\nЭтот экземпляр клиентского приложения будет закрыт!"},
        {1, false, "Приложение по техническим причинам закрыто администратором!"},
        {5, false, "Необработааная ошибка на сервере при проверке таймера!"},
    };
    TZSession session;
    T_dmCON dm{session};
    TFakeLoginServer server;
    dm.Timer().start(T_dmCON::ServerStateInterval);
    server.StateCode = 0;
    dm.ZPollServerState(server);
    EXPECT_TRUE(dm.Timer().isActive());
    for (const auto &c : cases) {
        server.StateCode = c.code;
        // Passing nullptr removes the name source, so code 8 falls back to the text without the
        // user name.
        dm.SetUserNameSource(c.user ? std::function<QString()>([] { return QStringLiteral("IVANOV"); }) : nullptr);
        // The timer is restarted before each poll, so the check that it stopped applies to that
        // poll alone.
        dm.Timer().start(T_dmCON::ServerStateInterval);
        try {
            dm.ZPollServerState(server);
            ADD_FAILURE() << c.code;
        } catch (const EZRuntimeError_VmSrTerminate &e) {
            EXPECT_EQ(e.Message(), QString::fromUtf8(c.text));
        }
        EXPECT_FALSE(dm.Timer().isActive());
    }
    server.StateThrows = true;
    dm.Timer().start(T_dmCON::ServerStateInterval);
    try {
        dm.ZPollServerState(server);
        ADD_FAILURE();
    } catch (const EZRuntimeError_VmSrTerminate &) {
        // A lost connection must not count as a terminating error. It is expected as the base
        // EZRuntimeError.
        ADD_FAILURE();
    } catch (const EZRuntimeError &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Потеряно соединение с сервером!"));
    }
    EXPECT_FALSE(dm.Timer().isActive());
}

TEST(MacAddress, TextForm)
{
    // Six bytes become upper-case hex pairs joined by dashes. All-zero bytes and a short array
    // both give the not-found marker.
    EXPECT_EQ(ZFormatMacAddress(QByteArray::fromHex("00a1b2c3d4e5")), "00-A1-B2-C3-D4-E5");
    EXPECT_EQ(ZFormatMacAddress(QByteArray(6, '\0')), ZMacNotFound);
    EXPECT_EQ(ZFormatMacAddress(QByteArray::fromHex("0102")), ZMacNotFound);
    QString mac;
    ZGetMacAddress(mac);
    // The machine's own address is either the not-found marker or the 17-character dashed form.
    EXPECT_TRUE(mac == ZMacNotFound || mac.size() == 17);
}

} // namespace
