#include "programs/client/ZCloseRequest.h"
#include "foundation/TZFRoot.h"
#include "foundation/ZDialogs.h"
#include "session/ZGlobExHandler.h"
#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QSocketNotifier>
#include <QTimer>
#include <QWidget>
#include <QtDebug>
#include <csignal>
#include <memory>
#include <sys/socket.h>
#include <unistd.h>
#include <utility>

namespace {

int SignalPipe[2] = {-1, -1};

constexpr int TermSignals[] = {SIGTERM, SIGHUP, SIGINT};
// Steps of closing before the main form closes all the same: a window that
// keeps opening others must not keep the program alive.
constexpr int MaxCloseSteps = 200;

// Only writing a byte is safe inside a signal handler; the event loop reads it.
void OnSignal(int)
{
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(SignalPipe[1], &byte, 1);
}

void SetHandlers(void (*AHandler)(int))
{
    struct sigaction action = {};
    action.sa_handler = AHandler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int signal : TermSignals)
        sigaction(signal, &action, nullptr);
}

// While the program closes, every box is answered unseen with the answer
// that changes least, and written to the log.
class TZClosingSink : public IZMessageSink
{
public:
    TZClosingSink() : FPrevious(ZSetMessageSink(this)) {}
    ~TZClosingSink() override { ZSetMessageSink(FPrevious); }
    TZClosingSink(const TZClosingSink &) = delete;
    TZClosingSink &operator=(const TZClosingSink &) = delete;

    int Show(const TZMessageRequest &ARequest) override
    {
        qInfo().noquote() << QStringLiteral("Velmora6JD: при завершении без ответа пользователя: %1: %2")
                                 .arg(ARequest.Title, QString(ARequest.Text).replace(QStringLiteral("\r\n"), " / "));
        return ZCautiousAnswer(ARequest);
    }

private:
    IZMessageSink *FPrevious;
};

// Ends the window on top as its "Отмена" leaves it, unsaved and without
// its close questions; a window that stays open after that is ended at the
// next step without its own close steps.
void EndWindow(QWidget *AWindow, bool AForce)
{
    auto *editor = qobject_cast<TZFRoot_ *>(AWindow);
    auto *dialog = qobject_cast<QDialog *>(AWindow);
    if (editor && !AForce)
        editor->CancelUnasked();
    else if (dialog)
        dialog->QDialog::done(QDialog::Rejected);
    else
        AWindow->close();
}

struct TZClosing
{
    QPointer<QWidget> MainForm;
    int ExitCode = 0; // other than 0: the program ends with it once the main form has closed
    TZClosingSink Sink;
    QPointer<QWidget> LastEnded;
    int Steps = 0;
};

// One window a step: the caller of the window just ended finishes (its
// window's loop returns) before the next one is ended. Once none is left
// the main form closes.
void CloseStep(const std::shared_ptr<TZClosing> &AClosing)
{
    QWidget *top = QApplication::activePopupWidget();
    if (!top)
        top = QApplication::activeModalWidget();
    if (top && AClosing->Steps++ < MaxCloseSteps) {
        EndWindow(top, top == AClosing->LastEnded);
        AClosing->LastEnded = top;
        QTimer::singleShot(10, qApp, [AClosing] { CloseStep(AClosing); });
        return;
    }
    if (AClosing->MainForm)
        AClosing->MainForm->close();
    if (AClosing->ExitCode != 0)
        QCoreApplication::exit(AClosing->ExitCode);
}

void StartClosing(QWidget *AMainForm, int AExitCode)
{
    auto closing = std::make_shared<TZClosing>();
    closing->MainForm = AMainForm;
    closing->ExitCode = AExitCode;
    CloseStep(closing);
}

} // namespace

void ZCloseOnTermSignal(QWidget *AMainForm)
{
    if (SignalPipe[0] < 0 && ::socketpair(AF_UNIX, SOCK_STREAM, 0, SignalPipe) != 0)
        return;
    auto *notifier = new QSocketNotifier(SignalPipe[0], QSocketNotifier::Read, AMainForm);
    QPointer<QWidget> form(AMainForm);
    QObject::connect(notifier, &QSocketNotifier::activated, AMainForm, [form, notifier] {
        char byte = 0;
        [[maybe_unused]] const ssize_t read = ::read(SignalPipe[0], &byte, 1);
        // Closing has begun; a repeated signal changes nothing.
        notifier->setEnabled(false);
        StartClosing(form, 0);
    });
    QObject::connect(AMainForm, &QObject::destroyed, [] { SetHandlers(SIG_DFL); });
    SetHandlers(OnSignal);
}

void ZCloseOnFatalError(QWidget *AMainForm)
{
    // The handler runs the close step, then ends the program: both start the
    // one closing, which ends the program itself.
    const auto close = [form = QPointer<QWidget>(AMainForm), started = std::make_shared<bool>(false)] {
        if (std::exchange(*started, true))
            return;
        StartClosing(form, 1);
    };
    ZSetMainFormCloseStep(close);
    ZSetTerminateProc(close);
}
