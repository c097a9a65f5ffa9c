// The login dialog as a user meets it at the program's start: a mistyped
// server, a wrong password, both corrected, and Enter to log in.
#include "programs/client/ZClient.h"
#include "session/Main.h"
#include "testing/Acceptance.h"
#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSettings>
#include <QTcpServer>
#include <QTextEdit>

namespace {

using AcceptanceLogin = AcceptanceTest;

// What one widget shows: a label's, a button's, an edit's (dots for a
// password) or a combo's current item.
QString ShownText(QWidget *w)
{
    if (auto *label = qobject_cast<QLabel *>(w))
        return label->text();
    if (auto *button = qobject_cast<QAbstractButton *>(w))
        return button->text();
    if (auto *edit = qobject_cast<QLineEdit *>(w))
        return edit->displayText();
    if (auto *text = qobject_cast<QTextEdit *>(w))
        return text->toPlainText();
    if (auto *plain = qobject_cast<QPlainTextEdit *>(w))
        return plain->toPlainText();
    if (auto *combo = qobject_cast<QComboBox *>(w))
        return combo->currentText();
    return {};
}

// Every text the shown windows show: titles and what each visible widget
// shows, the windows themselves included (a bare edit without a parent is a
// window of its own).
QStringList ShownTexts()
{
    QStringList texts;
    for (QWidget *window : QApplication::topLevelWidgets()) {
        if (!window->isVisible())
            continue;
        texts << window->windowTitle() << ShownText(window);
        for (QWidget *w : window->findChildren<QWidget *>())
            if (w->isVisible())
                texts << ShownText(w);
    }
    return texts;
}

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
        EXPECT_TRUE(
            AnswerMessage(QStringLiteral("Ok")).Text.startsWith(QStringLiteral("Не удалось соединиться с сервером!")));

        TypeInto(login, QStringLiteral("Сервер:"), Standin().Host());
        TypeInto(login, QStringLiteral("Пароль:"), QStringLiteral("not-the-password"));
        Key(Qt::Key_Return);
        EXPECT_EQ(AnswerMessage(QStringLiteral("Ok")).Text,
                  QStringLiteral("Введено неверное имя пользователя или пароль!"));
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

// A user still on the weak password is offered the change at login and
// makes it there: typed twice, stored by the server, shown by no window, and
// the session goes on.
TEST_F(AcceptanceLogin, WeakPasswordIsChangedRightAtLogin)
{
    // The installation names the administrator's password as the weak one.
    QSettings(qEnvironmentVariable("VELMORA_INSTALL_INFO"), QSettings::IniFormat)
        .setValue(QStringLiteral("Login/DefaultPassword"), AdminPassword());
    const QString hashOf = QStringLiteral("SELECT hex(PwdHash) FROM USERINFO WHERE UName = 'ADMIN'");
    const QString before = SqlValue(hashOf).toString();
    const QString password = QStringLiteral("Новый-пароль-7");

    RunProgram({}, [&] {
        const QPointer<QWidget> login = WaitWindow(QString());
        ASSERT_TRUE(login);
        TypeInto(login, QStringLiteral("Сервер:"), Standin().Host());
        TypeInto(login, QStringLiteral("Пользователь (логин):"), QStringLiteral("ADMIN"));
        TypeInto(login, QStringLiteral("Пароль:"), AdminPassword());
        Key(Qt::Key_Return);
        EXPECT_EQ(AnswerMessage(QStringLiteral("Да")).Text,
                  QStringLiteral("Используется ненадежный пароль! Требуется его "
                                 "замена!\nЗаменить пароль сейчас?"));
        const QPointer<QWidget> newPassword = WaitWindow(QStringLiteral("ВВЕДИТЕ ПАРОЛЬ"));
        ASSERT_TRUE(newPassword);
        TypeInto(newPassword, QStringLiteral("Пароль:"), password);
        TypeInto(newPassword, QStringLiteral("Подтверждение пароля:"), password + QStringLiteral("x"));
        Press(newPassword, QStringLiteral("Ок"));
        EXPECT_EQ(AnswerMessage(QStringLiteral("OK")).Text,
                  QStringLiteral("Пароль не совпадает с подверждением пароля!"));
        TypeInto(newPassword, QStringLiteral("Пароль:"), password);
        TypeInto(newPassword, QStringLiteral("Подтверждение пароля:"), password);
        Press(newPassword, QStringLiteral("Ок"));
        // While the change is told no window shows the password.
        EXPECT_EQ(WaitMessage().Text, QStringLiteral("Пароль изменен."));
        const QStringList shown = Gui([] { return ShownTexts(); });
        EXPECT_TRUE(shown.contains(QStringLiteral("Пароль изменен.")));
        EXPECT_FALSE(shown.join(QLatin1Char('\n')).contains(password)) << shown.join(" | ").toStdString();
        EXPECT_EQ(AnswerMessage(QStringLiteral("OK")).Text, QStringLiteral("Пароль изменен."));
        EXPECT_TRUE(WaitFor([this] { return Client().frmMain->isVisible(); }, QStringLiteral("the main form")));
        EXPECT_FALSE(Gui([] { return ShownTexts(); }).join(QLatin1Char('\n')).contains(password));
    });

    EXPECT_NE(SqlValue(hashOf).toString(), before);
}

} // namespace
