// A clerk whose session the administrator closes from the connected-users
// list: his program learns it at its next server-state check, however long
// after the close that comes, or at his next step, wherever he takes it;
// it shows why it ends and ends, keeping what he saved and the patients he
// opened last.
#include "foundation/ZDataList.h"
#include "platform/remote/TSocketConnection.h"
#include "programs/client/ZClient.h"
#include "queries_reports/TZRep_QL.h"
#include "session/IVmServer6JDDisp.h"
#include "session/Main.h"
#include "session/TZLoginService.h"
#include "session/T_dmCON.h"
#include "session/ZData_User.h"
#include "session/_DM_UI_FB.h"
#include "testing/acceptance/CardRoads.h"
#include <QApplication>
#include <QDate>
#include <QTcpSocket>

namespace {

class AcceptanceClosedSession : public CardRoads
{
protected:
    // A short time to log in: it is also how long the server used to keep
    // a closed session's connection, so that waiting past it stands for the
    // minutes until the clerk's next check.
    QStringList StandinArgs() const override { return {"--login-seconds", QString::number(LoginSeconds)}; }

    // The administrator, in his own program, closes the clerk's session
    // with a message, as "Закрыть" of the connected-users list does.
    void AdministratorCloses(const QString &login, const QString &message)
    {
        TZSession session;
        T_dmCON con(session);
        TSocketConnection &socket = con.SocketConnection();
        socket.SetHost(QStringLiteral("127.0.0.1"));
        socket.SetPort(Standin().Port());
        ZConnectServer(session, socket);
        ASSERT_EQ(TZLoginService(*session.AppServer, session).Login(QStringLiteral("ADMIN"), AdminPassword()).Code,
                  lcOk);
        TZDataList list(ZDataClass<TZData_User_Ext>());
        QString text;
        ASSERT_EQ(ZUsers_GetState(session, list, text), ZVmSr_Ok) << text.toStdString();
        qint32 index = -1;
        for (qsizetype i = 0; i < list.Count(); ++i)
            if (const auto *user = static_cast<const TZData_User_Ext *>(list.Items(i)); user->UserName() == login)
                index = user->UserIndex();
        ASSERT_NE(index, -1) << "no session of " << login.toStdString();
        ASSERT_EQ(ZUser_Close(session.AppServer, index, message, text), ZVmSr_Ok) << text.toStdString();
        ZDisconnectServer(session);
    }

    // A connection that never logs in is closed once the time to log in
    // is over: the server's clock has passed it.
    void WaitPastTheTimeToLogIn()
    {
        QTcpSocket stranger;
        stranger.connectToHost(QHostAddress::LocalHost, Standin().Port());
        ASSERT_TRUE(stranger.waitForConnected(5000));
        EXPECT_TRUE(stranger.state() != QAbstractSocket::ConnectedState
                    || stranger.waitForDisconnected((LoginSeconds + 10) * 1000));
    }

    // The clerk edits a patient's telephone, so that he has recent patients.
    void EditPhone(qint64 cd, const QString &phone)
    {
        const QPointer<QWidget> card = OpenCard(OpenPatients(), cd);
        ASSERT_TRUE(card);
        TypeInto(card, QStringLiteral("7. Телефон:"), phone);
        Press(card, QStringLiteral("Ok"));
        ASSERT_TRUE(WaitClosed(kCard));
    }

    // The one box of the program shows the administrator's words, and a
    // click on its button ends the program as its ordinary way out.
    void ExpectTheOneBoxThatEndsTheProgram(const QString &told)
    {
        const TMessageText shown = WaitMessage();
        EXPECT_EQ(shown.Text, told);
        Press(ModalWindow(), shown.Buttons.value(0));
        WaitFor([this] { return ProgramExitCode().has_value(); }, QStringLiteral("the program to end"), 30000);
        EXPECT_EQ(ProgramExitCode(), 1);
        EXPECT_EQ(MessagesShown(), QStringList{told});
    }

    // His recent patients are this one alone, as "Выход" would have kept them.
    void ExpectRecentPatient(const QString &login, qint64 cd)
    {
        const QList<QVariantList> recent = Sql(
            "SELECT H.CodeCount, H.C001 FROM USERHIST H JOIN USERINFO U ON U.CD = H.UserCd WHERE U.UName = ?", {login});
        ASSERT_EQ(recent.size(), 1);
        EXPECT_EQ(recent[0][0].toInt(), 1);
        const qint64 dbcd = SqlValue("SELECT DBCD FROM Id WHERE CD = ?", {cd}).toLongLong();
        EXPECT_EQ(recent[0][1].toLongLong(), (dbcd << 32) + cd);
    }

    static constexpr int LoginSeconds = 5;
};

// A registry of a few thousand patients, whose working list fills the list
// print's first request with its largest portion of codes, larger than a
// frame a program not logged in may send.
class AcceptanceClosedSessionOfALongList : public AcceptanceClosedSession
{
protected:
    int DemoPatients() const override { return 2500; }
};

TEST_F(AcceptanceClosedSession, TheClerkLearnsAtHisNextCheckThatTheAdministratorClosedHim)
{
    const qint64 cd = PatientWithTwoDiagnoses();
    ASSERT_NE(cd, 0);
    const QString phone = QStringLiteral("555-77-01");
    RunProgram({"-h", Standin().Host(), "-l", "IVANOV", "-p", "ivanov-2026"}, [&] {
        ASSERT_NO_FATAL_FAILURE(EditPhone(cd, phone));

        ASSERT_NO_FATAL_FAILURE(AdministratorCloses(QStringLiteral("IVANOV"), QStringLiteral("Обновление сервера")));
        ASSERT_NO_FATAL_FAILURE(WaitPastTheTimeToLogIn());
        // The check's time has come.
        Gui([this] { Client().dmCON->Timer().start(0); });
        const TMessageText told = WaitMessage();
        EXPECT_EQ(told.Text, QStringLiteral("Приложение по техническим причинам закрыто администратором!"));
        Press(ModalWindow(), told.Buttons.value(0));
        WaitFor([this] { return ProgramExitCode().has_value(); }, QStringLiteral("the program to end"), 30000);
        EXPECT_EQ(ProgramExitCode(), 1);
        EXPECT_TRUE(Gui([] {
            for (QWidget *w : QApplication::topLevelWidgets())
                if (w->isVisible())
                    return false;
            return true;
        }));
    });
    EXPECT_TRUE(SqlValue("SELECT SuppInfo FROM Id WHERE CD = ?", {cd}).toByteArray().contains(phone.toLatin1()));
    ExpectRecentPatient(QStringLiteral("IVANOV"), cd);
}

// The close met at the user's next step, wherever he takes it: a report's
// dialog, a reference, the patients list's loads, a report whose step
// reports its own errors. One box, the administrator's message alone, as
// the news it is and not as a fault of the program; a click on its button
// ends the program as the ordinary way out, keeping the patients he opened
// last.
TEST_F(AcceptanceClosedSession, TheCloseMetOnAnyRoadShowsTheAdministratorsMessage)
{
    const qint64 cd = PatientWithTwoDiagnoses();
    ASSERT_NE(cd, 0);
    const QString ivanovName = SqlValue("SELECT UFIO FROM USERINFO WHERE UName = 'IVANOV'").toString();
    const QString today = QDate::currentDate().toString(QStringLiteral("dd.MM.yy"));
    const QString printTitle = QStringLiteral("Введите название отчета");
    const QString entriesTitle = QStringLiteral("ВВОД ДАННЫХ");
    // A patient he edits, so that he has recent patients.
    const auto editPatient = [this, cd] { EditPhone(cd, QStringLiteral("555-77-02")); };
    struct TRoad
    {
        const char *name;
        QString login, password;
        // What the clerk does before the close, and the step that meets it.
        std::function<void()> before, step;
    };
    const TRoad roads[] = {
        {"form No. 35", QStringLiteral("SIDOROV"), QStringLiteral("sidorov-2026"), [] {},
         [this] {
             const QString form35 = QStringLiteral("Форма №35");
             OpenMenu({QStringLiteral("Отчеты"), form35});
             // The dialog, when it opens before it asks the server, is run.
             const auto onTop = [] {
                 const QWidget *top = QApplication::activeModalWidget();
                 return top ? top->windowTitle() : QString();
             };
             WaitFor([&] { return onTop() == form35 || onTop() == QStringLiteral("СООБЩЕНИЕ ОБ ОШИБКЕ"); },
                     QStringLiteral("the dialog or the message"));
             if (Gui(onTop) != form35)
                 return;
             const QPointer<QWidget> dialog = ModalWindow();
             TypeInto(dialog, QStringLiteral("Год:"), QStringLiteral("2024"));
             Press(dialog, QStringLiteral("Отчет"));
         }},
        {"a reference", QStringLiteral("IVANOV"), QStringLiteral("ivanov-2026"), editPatient,
         [this] {
             OpenMenu({QStringLiteral("Справочники"), QStringLiteral("Страховые компании")});
         }},
        {"the recent patients' load", QStringLiteral("IVANOV"), QStringLiteral("ivanov-2026"), editPatient,
         [this] {
             PressTool(WaitWindow(kPatients),
                       QStringLiteral("Загрузить последних, с данными которых работал пользователь"));
         }},
        {"the list print", QStringLiteral("IVANOV"), QStringLiteral("ivanov-2026"),
         [this] {
             // The patients of his districts.
             const QPointer<QWidget> patients = OpenPatients();
             PressTool(patients, QStringLiteral("Загрузить всех ..."));
             ChooseFromMenu({QStringLiteral("Загрузить всех")});
             ASSERT_TRUE(WaitFor([&] { return !ReadGrid(Grids(patients).value(0)).Rows.isEmpty(); },
                                 QStringLiteral("patients in the list")));
         },
         [this, printTitle] {
             PressTool(WaitWindow(kPatients), QStringLiteral("Печать списка"));
             Press(WaitWindow(printTitle), QStringLiteral("Отчет"));
         }},
        {"the data entry report", QStringLiteral("IVANOV"), QStringLiteral("ivanov-2026"),
         [this, entriesTitle, ivanovName, today] {
             OpenMenu({QStringLiteral("Отчеты"), QStringLiteral("Ввод данных")});
             const QPointer<QWidget> dialog = WaitWindow(entriesTitle);
             ASSERT_TRUE(dialog);
             TickInChoice(dialog, QStringLiteral(" Пользователи:    "), QStringLiteral("Пользователи"), {ivanovName});
             TypeInto(dialog, QStringLiteral("Начало промежутка:"), today);
             TypeInto(dialog, QStringLiteral("Конец промежутка:"), today);
         },
         [this, entriesTitle] { Press(WaitWindow(entriesTitle), QStringLiteral("Отчет")); }},
    };
    const QString told = QStringLiteral("Сеанс закрыт администратором: обновление");
    for (const TRoad &road : roads) {
        SCOPED_TRACE(road.name);
        RunProgram({"-h", Standin().Host(), "-l", road.login, "-p", road.password}, [&] {
            ASSERT_TRUE(WaitFor([this] { return Client().frmMain && Client().frmMain->isVisible(); },
                                QStringLiteral("the main form")));
            ASSERT_NO_FATAL_FAILURE(road.before());
            ASSERT_NO_FATAL_FAILURE(AdministratorCloses(road.login, QStringLiteral("обновление")));
            road.step();
            ExpectTheOneBoxThatEndsTheProgram(told);
        });
    }
    const QList<QVariantList> recent =
        Sql("SELECT H.CodeCount FROM USERHIST H JOIN USERINFO U ON U.CD = H.UserCd WHERE U.UName = 'IVANOV'");
    ASSERT_EQ(recent.size(), 1);
    EXPECT_EQ(recent[0][0].toInt(), 1);
}

// The list print of a working list of over a thousand patients after the
// administrator's close: its request is larger than a frame a program not
// logged in may send, and still the one box with the administrator's words
// comes; a click on it ends the program, keeping the patient he opened last.
TEST_F(AcceptanceClosedSessionOfALongList, TheListPrintOfALongListShowsTheAdministratorsMessage)
{
    const qint64 cd = PatientWithTwoDiagnoses();
    ASSERT_NE(cd, 0);
    const QString told = QStringLiteral("Сеанс закрыт администратором: обновление");
    RunProgram({"-h", Standin().Host(), "-l", "IVANOV", "-p", "ivanov-2026"}, [&] {
        ASSERT_NO_FATAL_FAILURE(EditPhone(cd, QStringLiteral("555-77-03")));
        const QPointer<QWidget> patients = OpenPatients();
        PressTool(patients, QStringLiteral("Загрузить всех ..."));
        ChooseFromMenu({QStringLiteral("Загрузить всех")});
        ASSERT_TRUE(WaitFor(
            [&] { return StatusText(patients).startsWith(QStringLiteral("Выполнен запрос \"Загрузить всех\"")); },
            QStringLiteral("the whole list loaded"), 60000));
        ASSERT_GT(ReadGrid(Grids(patients).value(0)).Rows.size(), TZRep_QL::MaxPortion);

        ASSERT_NO_FATAL_FAILURE(AdministratorCloses(QStringLiteral("IVANOV"), QStringLiteral("обновление")));
        PressTool(patients, QStringLiteral("Печать списка"));
        Press(WaitWindow(QStringLiteral("Введите название отчета")), QStringLiteral("Отчет"));
        ExpectTheOneBoxThatEndsTheProgram(told);
    });
    ExpectRecentPatient(QStringLiteral("IVANOV"), cd);
}

} // namespace
