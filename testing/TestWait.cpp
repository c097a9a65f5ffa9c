#include "testing/TestWait.h"
#include <QApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QLineEdit>
#include <QPointer>
#include <QSet>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace VmTest {

namespace {

std::string Timeout(const QString &AWhat, milliseconds ADeadline)
{
    return QStringLiteral("timed out after %1 ms waiting for %2").arg(ADeadline.count()).arg(AWhat).toStdString();
}

QString ModalName(const QMetaObject &AClass)
{
    return QStringLiteral("a modal %1").arg(QLatin1String(AClass.className()));
}

// Steps scheduled with WhenModal whose window has not come yet. A test that
// ends with one pending fails: its window never came, and the step must not
// act on a later test's window.
class TPendingSteps : public ::testing::EmptyTestEventListener
{
public:
    static TPendingSteps &Instance()
    {
        static TPendingSteps *instance = Install();
        return *instance;
    }

    QSet<QTimer *> Timers;
    // Watches over windows that steps have left open; they end with the test.
    QSet<QTimer *> Watches;

    void OnTestEnd(const ::testing::TestInfo &) override
    {
        for (QTimer *timer : std::exchange(Timers, {})) {
            ADD_FAILURE() << "the test ended before " << timer->objectName().toStdString() << " came";
            delete timer;
        }
        qDeleteAll(std::exchange(Watches, {}));
    }

private:
    // Ahead of the result printer, so that the failure is in what it prints.
    static TPendingSteps *Install()
    {
        auto &listeners = ::testing::UnitTest::GetInstance()->listeners();
        auto *printer = listeners.Release(listeners.default_result_printer());
        auto *steps = new TPendingSteps;
        listeners.Append(steps);
        if (printer)
            listeners.Append(printer);
        return steps;
    }
};

} // namespace

bool WaitFor(const std::function<bool()> &ACondition, const QString &AWhat, milliseconds ADeadline)
{
    // A loop of its own rather than QTest::qWait, which deletes objects whose
    // deletion an enclosing modal loop has deferred.
    const QDeadlineTimer deadline(ADeadline);
    while (!ACondition()) {
        if (deadline.hasExpired()) {
            ADD_FAILURE() << Timeout(AWhat, ADeadline);
            return false;
        }
        QEventLoop loop;
        QTimer::singleShot(5, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return true;
}

QWidget *ActiveModal(const QMetaObject &AClass, const QWidget *AExcept)
{
    QWidget *modal = QApplication::activeModalWidget();
    if (!modal || modal == AExcept || !modal->isVisible() || !modal->metaObject()->inherits(&AClass))
        return nullptr;
    return modal;
}

QWidget *WaitForModal(const QMetaObject &AClass, milliseconds ADeadline)
{
    const QPointer<QWidget> before = QApplication::activeModalWidget();
    QWidget *found = nullptr;
    WaitFor([&] { return (found = ActiveModal(AClass, before)) != nullptr; }, ModalName(AClass), ADeadline);
    return found;
}

namespace {

// A window that its step left open must close by the deadline (a message
// the step posted may close it); else the test fails and the open windows
// are ended rather than left waiting for a user.
void WatchLeftOpen(QWidget *AWindow, milliseconds ADeadline)
{
    if (!AWindow->isVisible())
        return;
    auto *timer = new QTimer;
    TPendingSteps::Instance().Watches.insert(timer);
    const QPointer<QWidget> window(AWindow);
    const QString title = AWindow->windowTitle();
    const QDeadlineTimer deadline(ADeadline);
    QObject::connect(timer, &QTimer::timeout, [=] {
        const bool open = window && window->isVisible();
        if (open && !deadline.hasExpired())
            return;
        TPendingSteps::Instance().Watches.remove(timer);
        timer->stop();
        timer->deleteLater();
        if (open) {
            ADD_FAILURE() << "the step left the window \"" << title.toStdString() << "\" open for " << ADeadline.count()
                          << " ms";
            RejectOpenModals();
        }
    });
    timer->start(10);
}

} // namespace

void WhenModal(const QMetaObject &AClass, std::function<void(QWidget *)> AStep, milliseconds ADeadline)
{
    auto *timer = new QTimer;
    timer->setObjectName(ModalName(AClass));
    TPendingSteps::Instance().Timers.insert(timer);
    const QDeadlineTimer deadline(ADeadline);
    const auto finish = [timer] {
        TPendingSteps::Instance().Timers.remove(timer);
        timer->stop();
        timer->deleteLater();
    };
    QObject::connect(timer, &QTimer::timeout, [=, &AClass, step = std::move(AStep)] {
        timer->setInterval(10);
        if (QWidget *window = ActiveModal(AClass)) {
            finish();
            const QPointer<QWidget> stepped(window);
            step(window);
            if (stepped)
                WatchLeftOpen(stepped, ADeadline);
        } else if (deadline.hasExpired()) {
            finish();
            ADD_FAILURE() << Timeout(ModalName(AClass), ADeadline);
            RejectOpenModals();
        }
    });
    // The first look comes with the first loop that runs, so that a step
    // acts on the window opened next even when that window opens another
    // at once.
    timer->start(0);
}

QWidget *WaitForWindow(const QMetaObject &AClass, const QString &ATitle, milliseconds ADeadline)
{
    QWidget *found = nullptr;
    const auto shown = [&] {
        for (QWidget *window : QApplication::topLevelWidgets())
            if (window->isVisible() && window->metaObject()->inherits(&AClass)
                && window->windowTitle().contains(ATitle)) {
                found = window;
                return true;
            }
        return false;
    };
    const QString what = QStringLiteral("a window %1 titled \"%2\"").arg(QLatin1String(AClass.className()), ATitle);
    WaitFor(shown, what, ADeadline);
    return found;
}

void RejectOpenModals()
{
    // A window that asks about its changes on reject is ended all the same;
    // a window that will not close stops the loop rather than hanging it.
    for (int i = 0; i < 32; ++i) {
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal)
            return;
        if (auto *dialog = qobject_cast<QDialog *>(modal))
            dialog->QDialog::done(QDialog::Rejected);
        else
            modal->close();
        QApplication::processEvents();
    }
}

void TypeFileName(QFileDialog &ADialog, const QString &AName)
{
    QLineEdit *edit = nullptr;
    if (!WaitFor([&] { return (edit = qobject_cast<QLineEdit *>(ADialog.focusWidget())) != nullptr; },
                 QStringLiteral("the file name's field focused")))
        return;
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(edit, AName);
    QTest::keyClick(edit, Qt::Key_Return);
    if (!QTest::qWaitFor([&] { return !ADialog.isVisible(); }, 2000))
        QTest::keyClick(edit, Qt::Key_Return);
}

} // namespace VmTest
