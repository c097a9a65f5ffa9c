#include "session/ZGlobExHandler.h"
#include "codec/ZSystem.h"
#include "foundation/ZDialogs.h"
#include "foundation/ZMemoryStatus.h"
#include "session/IVmServer6JDDisp.h"
#include "session/T_dmCON.h"
#include "session/ZSysInfo.h"
#include <QCoreApplication>
#include <QDateTime>
#include <QtDebug>
#include <cstdio>
#include <utility>

TZGlobalExHandler ZGlobalExHandler;

namespace {

const QString LineBreak = QStringLiteral("\r\n");

const TZSysInfo *LogSysInfo = nullptr;
TZPatientCDSource PatientCDSource;
TZCloseStep MainFormCloseStep;
bool Terminated = false;
// The server's end of the session was shown: the same news that reaches
// the handler again, from a later call or posted by the session's server,
// is not shown twice.
bool SessionEndTold = false;

void DefaultTerminate()
{
    QCoreApplication::exit(1);
}

TZTerminateProc &TerminateProc()
{
    static TZTerminateProc proc = DefaultTerminate;
    return proc;
}

// What stands for an exception of no known type.
EZRuntimeError UnknownException()
{
    return EZRuntimeError(QStringLiteral("Неизвестная ошибка"));
}

// Asks the program to end unless that was done already.
void Terminate()
{
    if (Terminated)
        return;
    Terminated = true;
    if (TerminateProc())
        TerminateProc()();
}

qint32 CurrentDBCD()
{
    return LogSysInfo ? LogSysInfo->DBCD() : 0;
}

qint32 CurrentPatientCD()
{
    return PatientCDSource ? PatientCDSource() : -1;
}

// Writes one record into the server's error log: today's date and the time
// of day (both days since 30.12.1899, read from one clock reading so that
// they never straddle midnight), the text, the code, the database and the
// current patient. True when the server wrote it; raises when the call fails.
bool WriteErrorLog(IAppServer *server, const QString &text, qint32 errorCode)
{
    const QDateTime now = QDateTime::currentDateTime();
    const double date = double(QDate(1899, 12, 30).daysTo(now.date()));
    const double time = now.time().msecsSinceStartOfDay() / 86400000.0;
    QVariantList args{date, time, text, errorCode, CurrentDBCD(), CurrentPatientCD()};
    IVmServer6JDDisp(server).Invoke(ZDisp::LogClientError, args);
    return IVmServer6JDDisp::ResultCode(ZDisp::LogClientError, args) == ZVmSr_Ok;
}

// The main form's close step; what it raises cannot stop the program's end.
void RunMainFormCloseStep()
{
    if (!MainFormCloseStep)
        return;
    try {
        MainFormCloseStep();
    } catch (const std::exception &e) {
        qWarning().noquote() << ZExceptionMessage(e);
    }
}

} // namespace

void TZGlobalExHandler::HandlerProc(const std::exception &EInstance)
{
    if (dynamic_cast<const EZInputError *>(&EInstance) || dynamic_cast<const EZOutputError *>(&EInstance)) {
        ZShowError(ZExceptionMessage(EInstance));
        return;
    }
    if (dynamic_cast<const EZRuntimeError_VmSrTerminate *>(&EInstance)) {
        if (SessionEndTold)
            return;
        SessionEndTold = true;
    }
    ZShowFatalError(FSession ? FSession->AppServer : nullptr, EInstance);
    // The reason stays on the error output after the program has gone.
    std::fprintf(
        stderr, "%s\n",
        (QStringLiteral("Программа завершена из-за ошибки: ") + ZExceptionMessage(EInstance)).toUtf8().constData());
    RunMainFormCloseStep();
    Terminate();
}

void TZGlobalExHandler::Install(T_dmCON &AConnection)
{
    FSession = &AConnection.Session();
    ZSetExceptionHandler([this](const std::exception &e) { HandlerProc(e); });
    AConnection.SetExceptionHandler(ZHandleException);
}

bool ZLogClientError(IAppServer *AServer, const std::exception &E)
{
    try {
        const auto *own = dynamic_cast<const EZRuntimeError *>(&E);
        if (dynamic_cast<const EZRuntimeError_NoSave *>(&E))
            return true;
        if (!AServer)
            return false;
        return WriteErrorLog(AServer, ZExceptionMessage(E) + ZMemoryStatusText(), own ? own->ErrorCode() : -1);
    } catch (...) {
        return false;
    }
}

void ZShowFatalError(IAppServer *AServer, const std::exception &E)
{
    // The server's end of the session is the user's news, not a fault: its
    // own text alone, and nothing is logged on a server that has ended the
    // session.
    if (dynamic_cast<const EZRuntimeError_VmSrTerminate *>(&E)) {
        ZShowErrorBox(ZExceptionMessage(E));
        return;
    }
    QString text = ZFatalErrorPrefix + LineBreak + ZExceptionMessage(E);
    if (!ZLogClientError(AServer, E))
        text += LineBreak + QStringLiteral("При этом не удалось записать сообщение об ошибке в файл");
    ZShowErrorBox(text);
}

void ZStopApplication()
{
    Terminate();
}

QString ZLogHandledError(IAppServer *AServer, const std::exception *E, const QString &AText, qint32 AErrorCode)
{
    const QString message = E ? ZExceptionMessage(*E) : QString();
    QString text = message.isEmpty() ? AText : message + LineBreak + AText;
    bool written = false;
    try {
        written = WriteErrorLog(AServer, text, AErrorCode);
    } catch (...) {
        written = false;
    }
    if (!written)
        text += LineBreak + QStringLiteral("Не удалось записать ошибку в базу данных");
    return text;
}

void ZShowAndLogError(IAppServer *AServer, const std::exception *E, const QString &AText, qint32 AErrorCode)
{
    ZShowError(ZLogHandledError(AServer, E, AText, AErrorCode));
}

bool ZGuardStartUp(const TZSession &ASession, const std::function<void()> &step)
{
    try {
        step();
        return true;
    } catch (const std::exception &e) {
        ZShowFatalError(ASession.AppServer, e);
    } catch (...) {
        ZShowFatalError(ASession.AppServer, UnknownException());
    }
    ZStopApplication();
    return false;
}

bool ZNotifyGuarded(const std::function<bool()> &deliver)
{
    try {
        return deliver();
    } catch (const std::exception &e) {
        ZHandleException(e);
    } catch (...) {
        ZHandleException(UnknownException());
    }
    return false;
}

bool TZApplication::notify(QObject *receiver, QEvent *event)
{
    return ZNotifyGuarded([&] { return QApplication::notify(receiver, event); });
}

void ZSetErrorLogSysInfo(const TZSysInfo *sysInfo)
{
    LogSysInfo = sysInfo;
}

TZPatientCDSource ZSetPatientCDSource(TZPatientCDSource source)
{
    return std::exchange(PatientCDSource, std::move(source));
}

TZCloseStep ZSetMainFormCloseStep(TZCloseStep step)
{
    return std::exchange(MainFormCloseStep, std::move(step));
}

TZTerminateProc ZSetTerminateProc(TZTerminateProc proc)
{
    Terminated = false;
    SessionEndTold = false;
    return std::exchange(TerminateProc(), std::move(proc));
}

bool ZIsApplicationTerminated()
{
    return Terminated;
}
