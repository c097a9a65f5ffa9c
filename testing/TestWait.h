#pragma once
// Waiting in tests: for a condition, the next modal window of a class, a
// message box recorded by the message sink, or a window of a class and
// title. Every wait has a deadline; when it passes, the test fails with what
// it waited for, and whatever modal windows are open are rejected so that no
// loop the test opened hangs the run. Waits process events, so they work
// inside a modal loop (from a step scheduled with WhenModal) as well as
// outside.
#include <QDialog>
#include <QFileDialog>
#include <QString>
#include <chrono>
#include <functional>
#include <optional>

namespace VmTest {

using std::chrono::milliseconds;

// Long enough for a loaded machine running a sanitizer build, short enough
// to fail well inside ctest's own timeout.
inline constexpr milliseconds WaitDeadline{30000};

// Processes events until the condition holds. On the deadline the test fails
// with "timed out waiting for <what>" and false is returned.
bool WaitFor(const std::function<bool()> &ACondition, const QString &AWhat, milliseconds ADeadline = WaitDeadline);

// The visible modal window on top that inherits AClass and is not AExcept.
QWidget *ActiveModal(const QMetaObject &AClass, const QWidget *AExcept = nullptr);

// Waits for the next modal window of the class: one that is not the modal
// window on top when the wait starts.
QWidget *WaitForModal(const QMetaObject &AClass, milliseconds ADeadline = WaitDeadline);

// Runs the step once a modal window of the class is up, from inside that
// window's loop. Call it just before the action that opens the window: the
// step waits for the first loop that runs, which is the new window's, even
// when the window is one shown modally before (a form run again).
void WhenModal(const QMetaObject &AClass, std::function<void(QWidget *)> AStep, milliseconds ADeadline = WaitDeadline);

// Waits for a visible top-level window of the class whose title contains
// ATitle (any title when empty).
QWidget *WaitForWindow(const QMetaObject &AClass, const QString &ATitle = {}, milliseconds ADeadline = WaitDeadline);

// Rejects every modal window still open, innermost first.
void RejectOpenModals();

// Types a name into the file dialog as a user does: once its name field has
// the focus, selects what it holds, types the name and presses Enter (again
// when a completion list open under the name took the first).
void TypeFileName(QFileDialog &ADialog, const QString &AName);

template <class T>
T *WaitForModal(milliseconds ADeadline = WaitDeadline)
{
    return static_cast<T *>(WaitForModal(T::staticMetaObject, ADeadline));
}

template <class T>
void WhenModal(std::function<void(T &)> AStep, milliseconds ADeadline = WaitDeadline)
{
    WhenModal(
        T::staticMetaObject, [step = std::move(AStep)](QWidget *window) { step(*static_cast<T *>(window)); },
        ADeadline);
}

template <class T>
T *WaitForWindow(const QString &ATitle = {}, milliseconds ADeadline = WaitDeadline)
{
    return static_cast<T *>(WaitForWindow(T::staticMetaObject, ATitle, ADeadline));
}

// Waits for a box recorded by the sink (the recording message sink of the
// message routines) whose title or text contains AText (any box when empty),
// among those shown from index AFrom on.
template <class TSink>
auto WaitForMessage(const TSink &ASink, const QString &AText = {}, qsizetype AFrom = 0,
                    milliseconds ADeadline = WaitDeadline)
{
    std::optional<std::decay_t<decltype(ASink.Shown().at(0))>> found;
    const auto shown = [&] {
        const auto &boxes = ASink.Shown();
        for (qsizetype i = AFrom; i < boxes.size(); ++i)
            if (boxes.at(i).Title.contains(AText) || boxes.at(i).Text.contains(AText)) {
                found = boxes.at(i);
                return true;
            }
        return false;
    };
    WaitFor(shown, QStringLiteral("a message box with \"%1\"").arg(AText), ADeadline);
    return found;
}

} // namespace VmTest
