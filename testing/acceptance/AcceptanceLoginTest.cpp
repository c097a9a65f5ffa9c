// The login dialog as a user meets it at the program's start: a mistyped
// server, a wrong password, both corrected, and Enter to log in.
#include "programs/client/ZClient.h"
#include "session/Main.h"
#include "testing/Acceptance.h"

#include <QSettings>
#include <QTcpServer>

namespace {

using AcceptanceLogin = AcceptanceTest;

TEST_F(AcceptanceLogin, WrongServerAndPasswordAreCorrectedInTheDialogAndEnterLogsIn)
{
    // A port nobody listens on: a server name typed wrong.
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
    const QString deadHost = QStringLiteral("127.0.0.1:%1").arg(probe.serverPort());
    probe.close();

    RunProgram({}, [&] {
        const QPointer<QWidget> login = WaitWindow(QString());
        ASSERT_TRUE(login);
        EXPECT_TRUE(Title(login).startsWith(QStringLiteral("ВЕЛМОРА ")));
        TypeInto(login, QStringLiteral("Сервер:"), deadHost);
        TypeInto(login, QStringLiteral("Пользователь (логин):"), QStringLiteral("ADMIN"));
        TypeInto(login, QStringLiteral("Пароль:"), AdminPassword());
        Key(Qt::Key_Return);
        EXPECT_TRUE(AnswerMessage(QStringLiteral("Ok")).Text.startsWith(QStringLiteral("Не удалось соединиться с сервером!")));

        TypeInto(login, QStringLiteral("Сервер:"), Standin().Host());
        TypeInto(login, QStringLiteral("Пароль:"), QStringLiteral("not-the-password"));
        Key(Qt::Key_Return);
        EXPECT_EQ(AnswerMessage(QStringLiteral("Ok")).Text, QStringLiteral("Введено неверное имя пользователя или пароль!"));
        // The server stays correctable after a refused password.
        const QPointer<QWidget> server = Field(login, QStringLiteral("Сервер:"));
        EXPECT_TRUE(Gui([&] { return server->isEnabled(); }));

        TypeInto(login, QStringLiteral("Пароль:"), AdminPassword());
        Key(Qt::Key_Return);
        EXPECT_TRUE(WaitFor([this] { return Client().frmMain->isVisible(); }, QStringLiteral("the main form")));
    });

    // The corrected server is remembered for the next start.
    QSettings ini(qEnvironmentVariable("APPDATA") + QStringLiteral("/Velmora6JD/Client/Bin/Velmora6JD.ini"),
                  QSettings::IniFormat);
    EXPECT_EQ(ini.value(QStringLiteral("Connection/HostName")).toString(), Standin().Host());
}

} // namespace
