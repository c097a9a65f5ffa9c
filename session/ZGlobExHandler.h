#pragma once
// The end of every exception that no form handles. Invalid input, and a
// report or file that could not be printed or written, is shown and the
// program goes on; anything else is logged on the application
// server, shown as a fatal error, and the program ends after the main form's
// close step. The same routines show and log an exception that escapes the
// start-up before the handler is installed, and show and log a handled
// error with its context without ending the program.
#include <QApplication>
#include <QString>
#include <exception>
#include <functional>

class IAppServer;
class T_dmCON;
class TZSession;
class TZSysInfo;

// The first line of the box of every fatal error but the server's end of
// the session.
inline const QString ZFatalErrorPrefix = QStringLiteral("Фатальная ошибка! Обратитесь к разработчикам.");

class TZGlobalExHandler
{
public:
    // The program's exception event; logged on the server of the session
    // it was installed for. Never raises.
    void HandlerProc(const std::exception &EInstance);

    // Makes HandlerProc the receiver of every exception that event handlers
    // and slots pass on (ZHandleException), the server-state timer's of the
    // connection module too. Done once, after the login; the module's
    // session must outlive the handler's use.
    void Install(T_dmCON &AConnection);

private:
    const TZSession *FSession = nullptr;
};

// The one instance of the program.
extern TZGlobalExHandler ZGlobalExHandler;

// Writes the exception into the server's error log. True when written, and
// for EZRuntimeError_NoSave, which is never written; false without a server
// or when the server did not write it. Never raises.
bool ZLogClientError(IAppServer *AServer, const std::exception &E);

// Logs the exception on the server, then shows it in the error box; the
// server's end of the session is shown with its own text alone, unlogged.
void ZShowFatalError(IAppServer *AServer, const std::exception &E);

// The main form will not be shown and the program ends.
void ZStopApplication();

// A handled error: the exception's message (when E is given and has one)
// and the context text below it, logged on the server with the given code.
// Returns the text to show, with a line added when the log failed. Never
// raises; the caller goes on.
QString ZLogHandledError(IAppServer *AServer, const std::exception *E, const QString &AText, qint32 AErrorCode);
// ZLogHandledError, then the text in the error box.
void ZShowAndLogError(IAppServer *AServer, const std::exception *E, const QString &AText, qint32 AErrorCode);

// Start-up before the handler is installed: runs the step; an exception it
// raises is shown as fatal, logged on the session's server as the step left
// it, and stops the program. False then.
bool ZGuardStartUp(const TZSession &ASession, const std::function<void()> &step);

// Delivers one event; whatever the receiver raises goes to ZHandleException
// instead of into the event loop. The result of the delivery, false when it
// raised.
bool ZNotifyGuarded(const std::function<bool()> &deliver);

// The client's application object: Qt has no exception event of its own, so
// every event is delivered through ZNotifyGuarded.
class TZApplication : public QApplication
{
    Q_OBJECT
public:
    using QApplication::QApplication;

    bool notify(QObject *receiver, QEvent *event) override;
};

// ---- What the handler takes from the rest of the program

// The system data give the log record its database code; 0 while none are
// set. The object must live while it is set.
void ZSetErrorLogSysInfo(const TZSysInfo *sysInfo);

// The code of the current patient of the card model; -1 while none is set.
// Returns the previous source.
using TZPatientCDSource = std::function<qint32()>;
TZPatientCDSource ZSetPatientCDSource(TZPatientCDSource source);

// The main form's close step (its close with the action "free"); the main
// form sets it while it exists. Returns the previous step.
using TZCloseStep = std::function<void()>;
TZCloseStep ZSetMainFormCloseStep(TZCloseStep step);

// How the program ends once asked to: by default every event loop is left
// with the exit code 1. Setting a procedure also forgets an earlier request,
// so that tests start afresh. Returns the previous procedure.
using TZTerminateProc = std::function<void()>;
TZTerminateProc ZSetTerminateProc(TZTerminateProc proc);

// The program was asked to end: the main block must not show the main form
// nor enter the event loop.
bool ZIsApplicationTerminated();
