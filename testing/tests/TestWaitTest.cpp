// The waits every GUI test builds on: they act inside the modal loop they
// waited for, act in the loop of the window opened next, and fail
// the test instead of hanging when nothing comes.
#include "testing/TestWait.h"
#include "foundation/ZDialogs.h"
#include <QDialog>
#include <QFileDialog>
#include <QTimer>
#include <gtest/gtest-spi.h>

using namespace VmTest;

// The outer step runs inside outer.exec() and, from there, registers a second step before starting
// inner.exec(). That second step must bind to inner, the window opened next, not to outer, which
// is already up. Both results come out Accepted only if each step ran in its own window's loop.
TEST(TestWait, StepsRunInsideTheLoopOfTheNextWindowEachInTurn)
{
    QDialog outer;
    QDialog inner(&outer);
    int innerResult = -1;
    WhenModal<QDialog>([&](QDialog &window) {
        EXPECT_EQ(&window, &outer);
        // The outer window is up: the next one is the inner window, not it.
        WhenModal<QDialog>([&](QDialog &next) {
            EXPECT_EQ(&next, &inner);
            next.accept();
        });
        innerResult = inner.exec();
        window.accept();
    });
    EXPECT_EQ(outer.exec(), QDialog::Accepted);
    EXPECT_EQ(innerResult, QDialog::Accepted);
}

TEST(TestWait, AWindowThatNeverComesFailsTheTestAndEndsTheLoopOpen)
{
    QDialog other;
    int result = -1;
    // A plain QDialog opens while a QFileDialog is awaited for 100 ms. The wait reports exactly
    // one non-fatal failure with this text and ends the dialog's loop, which returns Rejected and
    // leaves the dialog hidden instead of blocking.
    EXPECT_NONFATAL_FAILURE(
        {
            WhenModal<QFileDialog>([](QFileDialog &) {}, milliseconds(100));
            result = other.exec();
        },
        "waiting for a modal QFileDialog");
    EXPECT_EQ(result, QDialog::Rejected);
    EXPECT_FALSE(other.isVisible());
}

TEST(TestWait, AWindowItsStepLeavesOpenMustCloseByTheDeadline)
{
    QDialog closedByAMessage;
    // A step may hand the closing to a later timer: the 20 ms single shot accepts the window well
    // before the deadline.
    WhenModal<QDialog>([](QDialog &window) { QTimer::singleShot(20, &window, &QDialog::accept); });
    EXPECT_EQ(closedByAMessage.exec(), QDialog::Accepted);

    QDialog leftOpen;
    leftOpen.setWindowTitle(QStringLiteral("Отчет"));
    int result = -1;
    // An empty step leaves the titled window open past 100 ms, so the failure names its title and
    // exec() returns Rejected.
    EXPECT_NONFATAL_FAILURE(
        {
            WhenModal<QDialog>([](QDialog &) {}, milliseconds(100));
            result = leftOpen.exec();
        },
        "the step left the window \"Отчет\" open");
    EXPECT_EQ(result, QDialog::Rejected);
}

TEST(TestWait, ConditionsAndMessageBoxesAreWaitedForUntilTheDeadline)
{
    bool done = false;
    // The flag turns true 20 ms later, inside the default deadline; a condition that never holds
    // fails after 50 ms.
    QTimer::singleShot(20, [&] { done = true; });
    EXPECT_TRUE(WaitFor([&] { return done; }, QStringLiteral("the timer")));
    EXPECT_NONFATAL_FAILURE(WaitFor([] { return false; }, QStringLiteral("nothing"), milliseconds(50)),
                            "waiting for nothing");

    TZRecordingMessageSink sink;
    QTimer::singleShot(0, [] { ZShowInfo(QStringLiteral("Первое")); });
    QTimer::singleShot(20, [] { ZShowError(QStringLiteral("Второе сообщение")); });
    // The sink records both boxes; the wait passes over the first and returns the one whose text
    // contains "Второе".
    const auto box = WaitForMessage(sink, QStringLiteral("Второе"));
    ASSERT_TRUE(box);
    EXPECT_EQ(box->Text, QStringLiteral("Второе сообщение"));
    // This later call, with its argument 1 and a 50 ms deadline, is expected to fail even though
    // "Первое" was shown earlier.
    EXPECT_NONFATAL_FAILURE(WaitForMessage(sink, QStringLiteral("Первое"), 1, milliseconds(50)),
                            "waiting for a message box with \"Первое\"");
}

TEST(TestWait, AWindowIsFoundByItsClassAndTitle)
{
    QDialog window;
    window.setWindowTitle(QStringLiteral("Карта регистрации"));
    QTimer::singleShot(10, &window, &QWidget::show);
    // The dialog appears 10 ms later and is matched by class and by a title containing
    // "регистрации"; no QFileDialog exists, so the second wait fails after 50 ms.
    EXPECT_EQ(WaitForWindow<QDialog>(QStringLiteral("регистрации")), &window);
    EXPECT_NONFATAL_FAILURE(WaitForWindow<QFileDialog>({}, milliseconds(50)), "a window QFileDialog");
}
