// The global exception handler: what each exception class logs, shows and
// ends; the log record on a real stand-in server and without one; handled
// errors with their context; start-up before the handler; exceptions thrown
// from event handlers.
#include "session/ZGlobExHandler.h"
#include "codec/ZSystem.h"
#include "foundation/ZDialogs.h"
#include "platform/core/ScopeGuard.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/remote/IAppServer.h"
#include "session/T_dmCON.h"
#include "session/ZSysInfo.h"
#include "testing/StandinSession.h"
#include <QDateTime>
#include <QKeyEvent>
#include <QRegularExpression>
#include <QTest>
#include <QWidget>
#include <cmath>
#include <gtest/gtest.h>
#include <memory>
#include <sqlite3.h>
#include <stdexcept>

namespace {

// Opens the text of each fatal box except the session's end, whose cases expect the exception's
// text bare; input and output errors show no prefix either.
const QString Prefix = QStringLiteral("Фатальная ошибка! Обратитесь к разработчикам.\r\n");
// Added to a fatal box when writing the record fails: on a refusing answer code, a lost connection
// or no server at all.
const QString LogFailedLine = QStringLiteral("\r\nПри этом не удалось записать сообщение об ошибке в файл");
// The counterpart for ZShowAndLogError: added only to the shown dialog when its log call fails,
// while the handled error goes on.
const QString HandledLogFailedLine = QStringLiteral("\r\nНе удалось записать ошибку в базу данных");
const QString ErrorBoxTitle = QStringLiteral("СООБЩЕНИЕ ОБ ОШИБКЕ");
// The tail a logged fatal text carries right after the exception's message: a bracketed group
// holding a percentage and two pairs of numbers, each with a comma before its last three digits,
// e.g. [(45%)(1,024/8,192)(3,512/7,168)]. Handled errors carry no such tail.
const QRegularExpression MemoryStatus(
    QStringLiteral(R"(^\[\(\d+%\)\(\d+,\d{3}/\d+,\d{3}\)\(\d+,\d{3}/\d+,\d{3}\)\]$)"));

// Current local time as an OLE Automation date: whole days since 30 December 1899 plus the elapsed
// fraction of the day, so noon adds 0.5. Tests read it before and after a call and expect the
// logged time to fall between the two readings.
double OleNow()
{
    const QDateTime now = QDateTime::currentDateTime();
    return double(QDate(1899, 12, 30).daysTo(now.date())) + now.time().msecsSinceStartOfDay() / 86400000.0;
}

// Answers the error-log call with a fixed code, or fails like a lost
// connection; records the arguments of each call.
class TLogServer : public IAppServer
{
public:
    enum TMode { Answer, Fail };

    // Records each call before deciding the outcome, so a call that throws is still counted.
    QVariant Call(qint32 dispId, QVariantList &args) override
    {
        // The copy is stored before the answer is appended, so the recorded arguments hold only
        // what the caller sent.
        Calls.append({dispId, args});
        if (Mode == Fail)
            throw ESocketError(QStringLiteral("Соединение разорвано"));
        // The caller reads its result from this appended argument. In the cases below, 0 lets the
        // log succeed, while 16385 or 8 makes it fail.
        args.append(AnswerCode);
        return QVariant();
    }
    QByteArray GetRecords(const QString &, qint32, bool) override { return {}; }

    TMode Mode = Answer;
    qint32 AnswerCode = 0;
    QList<QPair<qint32, QVariantList>> Calls;
};

// The handler's hooks replaced: the close step and the end of the program
// are recorded in order, the close step with the number of boxes shown
// before it.
class HandlerHooks
{
public:
    // Swaps in recording hooks and keeps the previous ones for the destructor. The close step
    // captures the sink by reference, so the sink must outlive these hooks; both fixtures build
    // the sink before the hooks.
    explicit HandlerHooks(const TZRecordingMessageSink &sink)
    {
        FPreviousTerminate = ZSetTerminateProc(Recorder());
        FPreviousClose = ZSetMainFormCloseStep(
            [this, &sink] { Events.append(QStringLiteral("close after %1 box").arg(sink.Shown().size())); });
    }
    // Restores both hooks and clears the patient source and the system-data pointer that a test
    // may have set, so nothing carries into the next test.
    ~HandlerHooks()
    {
        ZSetTerminateProc(FPreviousTerminate);
        ZSetMainFormCloseStep(FPreviousClose);
        ZSetPatientCDSource({});
        ZSetErrorLogSysInfo(nullptr);
    }

    // Forgets the events and an earlier request to end.
    void Restart()
    {
        Events.clear();
        // Installing the recorder again is what clears the terminated flag; the fatal cases rely
        // on this, since each one sets the flag.
        ZSetTerminateProc(Recorder());
    }

    QStringList Events;

private:
    TZTerminateProc Recorder()
    {
        return [this] { Events.append(QStringLiteral("end")); };
    }

    TZTerminateProc FPreviousTerminate;
    TZCloseStep FPreviousClose;
};

// The order every fatal case expects: the main form's close step sees exactly the one box already
// shown, then the program ends.
const QStringList FatalEnd{QStringLiteral("close after 1 box"), QStringLiteral("end")};

class GlobExHandler : public ::testing::Test
{
protected:
    // The handler logs on the server of the fixture's session.
    void SetUp() override
    {
        // Set before Install, so the handler reaches this server through dmCON's session.
        session.AppServer = &server;
        // Leaves no handler installed before Install and keeps the old one, which TearDown puts
        // back.
        FPreviousHandler = ZSetExceptionHandler({});
        ZGlobalExHandler.Install(dmCON);
    }
    void TearDown() override { ZSetExceptionHandler(FPreviousHandler); }

    // Member order matters: the session must exist before dmCON binds to it, and the sink before
    // the hooks whose close step reads it.
    TLogServer server;
    TZSession session;
    T_dmCON dmCON{session};
    TZRecordingMessageSink sink;
    HandlerHooks hooks{sink};

private:
    TZExceptionHandler FPreviousHandler;
};

struct ExceptionCase
{
    const char *name;
    std::shared_ptr<const std::exception> error;
    bool logged;
    // The expected fourth argument: the exception's own code for EZRuntimeError, and -1 for the
    // ESocketError and std::out_of_range cases.
    qint32 loggedCode;
    TZMessageRequest::TKind kind;
    QString title;
    QString text;
    QStringList events;
};

} // namespace

TEST_F(GlobExHandler, EachExceptionClassIsLoggedShownAndEndedByItsKind)
{
    const QString input = QStringLiteral("Дата смерти не может быть раньше даты рождения!");
    const QString output = QStringLiteral("Не удалось создать файл PDF /home/reg/Отчёты/f7.pdf");
    const QString noSave = QStringLiteral("Не найдены данные установки программы!");
    const QString terminate = QStringLiteral("Приложение по техническим причинам закрыто администратором!");
    const QString runtime = QStringLiteral("Ошибка в процедуре TZPatientInfo.Load");
    const QString socket = QStringLiteral("Потеряно соединение с сервером!");
    // Input and output errors become a plain dialog titled Ошибка and leave the program running.
    // The rest are fatal boxes that close and end it. Only the last three are written to the
    // server; the no-save and session-end classes never are.
    const ExceptionCase cases[] = {
        {"input error",
         std::make_shared<EZInputError>(input, 1),
         false,
         0,
         TZMessageRequest::kDialog,
         QStringLiteral("Ошибка"),
         input,
         {}},
        {"output error",
         std::make_shared<EZOutputError>(output),
         false,
         0,
         TZMessageRequest::kDialog,
         QStringLiteral("Ошибка"),
         output,
         {}},
        {"no-save error", std::make_shared<EZRuntimeError_NoSave>(noSave, 4), false, 0, TZMessageRequest::kBox,
         ErrorBoxTitle, Prefix + noSave, FatalEnd},
        {"session ended", std::make_shared<EZRuntimeError_VmSrTerminate>(terminate, 8), false, 0,
         TZMessageRequest::kBox, ErrorBoxTitle, terminate, FatalEnd},
        {"program error", std::make_shared<EZRuntimeError>(runtime, 16385), true, 16385, TZMessageRequest::kBox,
         ErrorBoxTitle, Prefix + runtime, FatalEnd},
        {"platform error", std::make_shared<ESocketError>(socket), true, -1, TZMessageRequest::kBox, ErrorBoxTitle,
         Prefix + socket, FatalEnd},
        {"runtime library error", std::make_shared<std::out_of_range>("vector index 7"), true, -1,
         TZMessageRequest::kBox, ErrorBoxTitle, Prefix + "vector index 7", FatalEnd},
    };
    // Each case starts with no calls, boxes or events and a fresh terminate recorder, so one
    // case's end cannot leak into the next.
    for (const ExceptionCase &c : cases) {
        SCOPED_TRACE(c.name);
        server.Calls.clear();
        sink.Clear();
        hooks.Restart();
        const double before = OleNow();

        ZGlobalExHandler.HandlerProc(*c.error);

        ASSERT_EQ(server.Calls.size(), c.logged ? 1 : 0);
        if (c.logged) {
            const QVariantList &args = server.Calls.at(0).second;
            EXPECT_EQ(server.Calls.at(0).first, 23);
            // Six arguments are sent; the answer appended by the server is not part of the
            // recorded copy.
            ASSERT_EQ(args.size(), 6); // as sent, before the answer
            // The time comes split in two: a whole day count and a fraction in [0, 1). Their sum
            // must lie between the two clock readings, with 1e-6 days (about 0.09 s) of slack.
            const double at = args.at(0).toDouble() + args.at(1).toDouble();
            EXPECT_EQ(args.at(0).toDouble(), std::floor(args.at(0).toDouble()));
            EXPECT_GE(args.at(1).toDouble(), 0.0);
            EXPECT_LT(args.at(1).toDouble(), 1.0);
            EXPECT_GE(at, before - 1e-6);
            EXPECT_LE(at, OleNow() + 1e-6);
            const QString text = args.at(2).toString();
            const QString message = ZExceptionMessage(*c.error);
            // The logged text is the exception's message followed at once by the bracketed tail,
            // with no separator.
            ASSERT_TRUE(text.startsWith(message)) << text.toStdString();
            EXPECT_TRUE(MemoryStatus.match(text.mid(message.size())).hasMatch()) << text.toStdString();
            EXPECT_EQ(args.at(3).toInt(), c.loggedCode);
            EXPECT_EQ(args.at(4).toInt(), 0);  // no system data yet
            EXPECT_EQ(args.at(5).toInt(), -1); // no card model yet
        }
        ASSERT_EQ(sink.Shown().size(), 1);
        EXPECT_EQ(sink.Shown().at(0).Kind, c.kind);
        EXPECT_EQ(sink.Shown().at(0).Title, c.title);
        EXPECT_EQ(sink.Shown().at(0).Text, c.text);
        EXPECT_EQ(hooks.Events, c.events);
        // The terminated flag matches the events: it is set exactly in the fatal cases.
        EXPECT_EQ(ZIsApplicationTerminated(), !c.events.isEmpty());
    }
}

TEST_F(GlobExHandler, AFailedLogAddsItsLineExceptForTheSessionEndAndStillEnds)
{
    const QString text = QStringLiteral("Ошибка в процедуре ZLoadWL");
    struct
    {
        const char *name;
        std::shared_ptr<const std::exception> error;
        TLogServer::TMode mode;
        qint32 answer;
        bool hasServer;
        QString shown;
    } cases[] = {
        {"server refuses", std::make_shared<EZRuntimeError>(text, 3), TLogServer::Answer, 16385, true,
         Prefix + text + LogFailedLine},
        {"connection lost", std::make_shared<EZRuntimeError>(text, 3), TLogServer::Fail, 0, true,
         Prefix + text + LogFailedLine},
        {"no server", std::make_shared<EZRuntimeError>(text, 3), TLogServer::Answer, 0, false,
         Prefix + text + LogFailedLine},
        {"session ended", std::make_shared<EZRuntimeError_VmSrTerminate>(text), TLogServer::Answer, 8, true, text},
        {"never logged", std::make_shared<EZRuntimeError_NoSave>(text), TLogServer::Fail, 0, false, Prefix + text},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        sink.Clear();
        hooks.Restart();
        server.Mode = c.mode;
        server.AnswerCode = c.answer;
        session.AppServer = c.hasServer ? &server : nullptr;

        // The direct call returns true only for the no-save error, even though that case has no
        // server. Every other case fails, including the session's end, whose server answers 8.
        EXPECT_EQ(ZLogClientError(session.AppServer, *c.error),
                  dynamic_cast<const EZRuntimeError_NoSave *>(c.error.get()) != nullptr);
        // The shown text depends on the class as well as on the log result: the session's end
        // fails to log yet gets no added line, and the no-save error gets only the prefix.
        ZGlobalExHandler.HandlerProc(*c.error);

        ASSERT_EQ(sink.Shown().size(), 1);
        EXPECT_EQ(sink.Shown().at(0).Text, c.shown);
        EXPECT_EQ(hooks.Events, FatalEnd);
    }
}

// The session's end met again, by a later call or as the session's server
// posted it, is told once.
TEST_F(GlobExHandler, TheSessionsEndIsToldOnce)
{
    const EZRuntimeError_VmSrTerminate end(QStringLiteral("Сеанс закрыт администратором: обновление"));
    ZGlobalExHandler.HandlerProc(end);
    // The second call adds no box, no second close step and no second end.
    ZGlobalExHandler.HandlerProc(end);
    ASSERT_EQ(sink.Shown().size(), 1);
    EXPECT_EQ(sink.Shown().at(0).Text, ZExceptionMessage(end));
    // The session's end is never written to the server's log.
    EXPECT_TRUE(server.Calls.isEmpty());
    EXPECT_EQ(hooks.Events, FatalEnd);
}

TEST_F(GlobExHandler, LogRecordCarriesTheCurrentPatient)
{
    // The source's value goes unchanged into the sixth argument.
    ZSetPatientCDSource([] { return qint32(0x05000123); });
    EXPECT_TRUE(ZLogClientError(session.AppServer, EZRuntimeError(QStringLiteral("Сбой"), 2)));
    ASSERT_EQ(server.Calls.size(), 1);
    EXPECT_EQ(server.Calls.at(0).second.at(5).toInt(), 0x05000123);

    // A card model that fails to answer makes the log fail, never the handler.
    ZSetPatientCDSource([]() -> qint32 { throw EZRuntimeError(QStringLiteral("Нет карты")); });
    EXPECT_FALSE(ZLogClientError(session.AppServer, EZRuntimeError(QStringLiteral("Сбой"), 2)));
}

TEST_F(GlobExHandler, HandledErrorsShowTheirContextAndGoOn)
{
    const QString context = QStringLiteral("Ошибка при загрузке рабочего списка!");
    const EZRuntimeError withText(QStringLiteral("Нет доступа к таблице"));
    // An empty message counts the same as no exception: only the context is logged and shown.
    const EZRuntimeError empty(QString{});
    struct
    {
        const char *name;
        const std::exception *error;
        TLogServer::TMode mode;
        qint32 answer;
        bool hasServer;
        QString logged;
        // Without a message the context stands alone. With one, the message comes first, then
        // CRLF, then the context. The failed-log line goes only into what is shown, never into the
        // record.
        QString shown;
    } cases[] = {
        {"message and context", &withText, TLogServer::Answer, 0, true,
         QStringLiteral("Нет доступа к таблице\r\n") + context, QStringLiteral("Нет доступа к таблице\r\n") + context},
        {"empty message", &empty, TLogServer::Answer, 0, true, context, context},
        {"no exception", nullptr, TLogServer::Answer, 0, true, context, context},
        {"server refuses", nullptr, TLogServer::Answer, 16385, true, context, context + HandledLogFailedLine},
        {"connection lost", nullptr, TLogServer::Fail, 0, true, context, context + HandledLogFailedLine},
        {"no server", nullptr, TLogServer::Answer, 0, false, QString(), context + HandledLogFailedLine},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        sink.Clear();
        server.Calls.clear();
        server.Mode = c.mode;
        server.AnswerCode = c.answer;
        session.AppServer = c.hasServer ? &server : nullptr;

        // The code 77 is passed through to the fourth argument. Handled errors are dialogs and
        // never run the close step or end the program.
        ZShowAndLogError(session.AppServer, c.error, context, 77);

        // Without a server no call is made, so there is no record to check.
        if (c.hasServer) {
            ASSERT_EQ(server.Calls.size(), 1);
            const QVariantList &args = server.Calls.at(0).second;
            EXPECT_EQ(args.at(2).toString(), c.logged); // no memory status
            EXPECT_EQ(args.at(3).toInt(), 77);
            // -1 because this fixture sets no patient source.
            EXPECT_EQ(args.at(5).toInt(), -1);
        }
        ASSERT_EQ(sink.Shown().size(), 1);
        EXPECT_EQ(sink.Shown().at(0).Kind, TZMessageRequest::kDialog);
        EXPECT_EQ(sink.Shown().at(0).Text, c.shown);
        EXPECT_TRUE(hooks.Events.isEmpty());
    }
}

TEST_F(GlobExHandler, StartUpFailureBeforeTheHandlerIsShownAndStopsWithoutTheCloseStep)
{
    session.AppServer = nullptr; // not logged in yet
    // ZGuardStartUp runs the body and returns false when it throws. With no server the box gets
    // the failed-log line.
    const bool ran = ZGuardStartUp(session, [] { throw EZRuntimeError(QStringLiteral("Ошибка при создании формы")); });

    EXPECT_FALSE(ran);
    ASSERT_EQ(sink.Shown().size(), 1);
    EXPECT_EQ(sink.Shown().at(0).Text, Prefix + QStringLiteral("Ошибка при создании формы") + LogFailedLine);
    // Only the end is recorded: the main form's close step is not run.
    EXPECT_EQ(hooks.Events, QStringList{QStringLiteral("end")});
    EXPECT_TRUE(ZIsApplicationTerminated());

    // Asked once: a second stop does not end the program again.
    ZStopApplication();
    EXPECT_EQ(hooks.Events, QStringList{QStringLiteral("end")});

    sink.Clear();
    hooks.Restart();
    // After Restart the flag is clear again, and a body that does not throw returns true, shows
    // nothing and leaves the program running.
    EXPECT_TRUE(ZGuardStartUp(session, [] {}));
    EXPECT_TRUE(sink.Shown().isEmpty());
    EXPECT_FALSE(ZIsApplicationTerminated());
}

namespace {

// A widget whose key handler raises the exception it is given.
class TThrowingWidget : public QWidget
{
public:
    // Must be set before any key reaches the widget, since keyPressEvent calls it unconditionally.
    std::function<void()> Raise;
    int KeysSeen = 0;

protected:
    void keyPressEvent(QKeyEvent *) override
    {
        // Counted before raising, so keys whose handler throws are counted too.
        ++KeysSeen;
        Raise();
    }
};

} // namespace

TEST_F(GlobExHandler, ExceptionsFromEventHandlersReachTheInstalledHandler)
{
    // Keeps the handler that SetUp installed and installs again over an empty one; the kept
    // handler is restored at the end.
    const TZExceptionHandler previous = ZSetExceptionHandler({});
    ZGlobalExHandler.Install(dmCON);
    TThrowingWidget widget;
    widget.show();
    const auto press = [&widget] {
        QKeyEvent event(QEvent::KeyPress, Qt::Key_F2, Qt::NoModifier);
        // The key event is delivered through ZNotifyGuarded, which reports false when the handler
        // caught an exception, and the delivery's own result otherwise.
        return ZNotifyGuarded([&] { return qApp->notify(&widget, &event); });
    };

    widget.Raise = [] { throw EZInputError(QStringLiteral("Неверно заполнена графа \"Дата\"!")); };
    // An input error becomes a dialog, and the program goes on.
    EXPECT_FALSE(press());
    widget.Raise = [] { throw std::logic_error("broken invariant"); };
    // A std::logic_error is fatal: a prefixed box, the close step, then the end.
    EXPECT_FALSE(press());
    widget.Raise = [] {};
    EXPECT_TRUE(press()); // the widget still takes events

    EXPECT_EQ(widget.KeysSeen, 3);
    ASSERT_EQ(sink.Shown().size(), 2);
    EXPECT_EQ(sink.Shown().at(0).Text, QStringLiteral("Неверно заполнена графа \"Дата\"!"));
    EXPECT_EQ(sink.Shown().at(1).Text, Prefix + QStringLiteral("broken invariant"));
    // The close step counts both boxes, the earlier input dialog included.
    EXPECT_EQ(hooks.Events, (QStringList{QStringLiteral("close after 2 box"), QStringLiteral("end")}));
    ZSetExceptionHandler(previous);
}

// ---- Against a real stand-in server

namespace {

// One row of CLIENT_ERRORS, with the fields in the order the query selects the columns.
struct TClientErrorRow
{
    double At = 0;
    qint32 UserCd = 0;
    QString Text;
    qint32 ErrorCode = 0;
    qint32 DBCD = 0;
    qint32 PatientCD = 0;
};

// The server's error log, read from its database.
QList<TClientErrorRow> ClientErrors(const QString &dbFile)
{
    QList<TClientErrorRow> rows;
    sqlite3 *db = nullptr;
    // Opened read-only. sqlite3_open_v2 may return a handle even on failure, hence the close in
    // the error branch.
    if (sqlite3_open_v2(dbFile.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        ADD_FAILURE() << "cannot open " << dbFile.toStdString();
        return rows;
    }
    sqlite3_stmt *stmt = nullptr;
    // A failed prepare leaves stmt null, which skips the loop; sqlite3_finalize accepts null.
    sqlite3_prepare_v2(db, "SELECT At, UserCd, Text, ErrorCode, DBCD, PatientCD FROM CLIENT_ERRORS", -1, &stmt,
                       nullptr);
    while (stmt && sqlite3_step(stmt) == SQLITE_ROW) {
        TClientErrorRow row;
        row.At = sqlite3_column_double(stmt, 0);
        row.UserCd = sqlite3_column_int(stmt, 1);
        row.Text = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, 2)));
        row.ErrorCode = sqlite3_column_int(stmt, 3);
        row.DBCD = sqlite3_column_int(stmt, 4);
        row.PatientCD = sqlite3_column_int(stmt, 5);
        rows.append(row);
    }
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return rows;
}

// Adds the recording hooks to the session fixture; the sink belongs to the base class and is
// therefore built before them.
class GlobExHandlerStandin : public StandinSession
{
protected:
    HandlerHooks hooks{sink};
};

} // namespace

TEST_F(GlobExHandlerStandin, FatalErrorIsWrittenIntoTheServersLog)
{
    LogIn(QStringLiteral("ADMIN"), QStringLiteral("velmora-admin"));
    TClientDataSet sysInfoData;
    // Loads the system data through the logged-in server. A nonzero DBCD is required, so the
    // record's DBCD check compares a real value.
    TZSysInfo sysInfo(&sysInfoData, Session().AppServer, QStringLiteral("Provider_SysInfo"));
    sysInfo.Load();
    ASSERT_NE(sysInfo.DBCD(), 0);
    // With system data and a patient source set, the fifth and sixth arguments carry real values
    // instead of 0 and -1.
    ZSetErrorLogSysInfo(&sysInfo);
    ZSetPatientCDSource([] { return qint32(0x02000457); });
    const TZExceptionHandler previous = ZSetExceptionHandler({});
    ZGlobalExHandler.Install(dmCON);
    // Puts the previous handler back even when an ASSERT leaves the test early.
    const auto restore = ZFinally([&previous] { ZSetExceptionHandler(previous); });
    const QString message = QStringLiteral("Ошибка в процедуре TZPatientInfo.Save_Ext");
    const double before = OleNow();

    ZGlobalExHandler.HandlerProc(EZRuntimeError(message, 16385));

    const double after = OleNow();
    // Read back from the server's own database file, not from what the client sent.
    const QList<TClientErrorRow> rows = ClientErrors(standin->DbFile());
    ASSERT_EQ(rows.size(), 1);
    const TClientErrorRow &row = rows.at(0);
    EXPECT_GE(row.At, before - 1e-6);
    EXPECT_LE(row.At, after + 1e-6);
    EXPECT_EQ(row.UserCd, Session().WorkUserCD);
    ASSERT_TRUE(row.Text.startsWith(message)) << row.Text.toStdString();
    EXPECT_TRUE(MemoryStatus.match(row.Text.mid(message.size())).hasMatch()) << row.Text.toStdString();
    EXPECT_EQ(row.ErrorCode, 16385);
    EXPECT_EQ(row.DBCD, sysInfo.DBCD());
    EXPECT_EQ(row.PatientCD, 0x02000457);

    ASSERT_EQ(sink.Shown().size(), 1);
    EXPECT_EQ(sink.Shown().at(0).Text, Prefix + message);
    EXPECT_EQ(hooks.Events, FatalEnd);
}

TEST_F(GlobExHandlerStandin, LostServerFoundByTheStateTimerIsFatalWithTheFailedLogLine)
{
    LogIn(QStringLiteral("ADMIN"), QStringLiteral("velmora-admin"));
    const TZExceptionHandler previous = ZSetExceptionHandler({});
    ZGlobalExHandler.Install(dmCON);
    // The server process is gone before the timer fires, so the timer's check meets a lost
    // connection.
    standin->Kill();

    // Interval 0 fires on the next turn of the event loop. qWaitFor spins the loop until a box
    // appears or 10 seconds pass.
    dmCON.Timer().start(0);
    EXPECT_TRUE(QTest::qWaitFor([this] { return !sink.Shown().isEmpty(); }, 10000));
    dmCON.Timer().stop();
    ZSetExceptionHandler(previous);

    ASSERT_EQ(sink.Shown().size(), 1);
    EXPECT_EQ(sink.Shown().at(0).Title, QStringLiteral("СООБЩЕНИЕ ОБ ОШИБКЕ"));
    // The lost connection becomes a fatal box, and the attempt to log over the dead connection
    // adds the failed-log line.
    EXPECT_EQ(sink.Shown().at(0).Text, Prefix + QStringLiteral("Потеряно соединение с сервером!") + LogFailedLine);
    EXPECT_EQ(hooks.Events, FatalEnd);
}
