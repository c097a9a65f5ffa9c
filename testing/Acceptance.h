#pragma once
// The program as its user meets it: a demo registry made by the stand-in
// server, the client started through its real start path (the command line
// or the login dialog, the start-up loader, the main form) in this process,
// and a script that drives it only by keys and mouse clicks and reads only
// what is shown.
//
// The program runs in the main thread as it runs in production: modal
// windows run their own loops there. The script runs in a thread of its
// own, so that a step that opens a modal window returns while the window is
// open. Every step hands its work to the main thread; a step that acts
// (a key, a click) does not wait for what the action opens: the next step
// waits for it with a deadline. (The waits of TestWait.h turn the event
// loop of the thread that waits; here the program's loop turns in its own
// thread, so the script polls it instead.)
#include "session/TZSession.h"
#include "testing/StandinProcess.h"
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QVariant>
#include <QWidget>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <optional>

// Texts in failure messages as they read.
inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

class QAbstractButton;
class TMessageLog;
class QAbstractItemView;
class TZClient;
class TZClientGroups;
class TZHelpKey;

// What a grid shows: the texts of its visible column headers and cells.
struct TGridText
{
    QStringList Headers;
    QList<QStringList> Rows;
    // The headers whose column is too narrow to show them whole.
    QStringList CutHeaders;

    int Column(const QString &header) const { return int(Headers.indexOf(header)); }
    // The cell of the row whose column `header` shows `value`; empty when none.
    QString Cell(const QString &keyHeader, const QString &keyValue, const QString &header) const;
};

// A message box as shown: its title, text and button captions.
struct TMessageText
{
    QString Title;
    QString Text;
    QStringList Buttons;
};

class AcceptanceTest : public ::testing::Test
{
public:
    AcceptanceTest();
    ~AcceptanceTest() override;

protected:
    void SetUp() override;
    void TearDown() override;

    // The number of demo patients of the registry.
    virtual int DemoPatients() const { return 30; }
    // Further options of the stand-in server (its limits).
    virtual QStringList StandinArgs() const { return {}; }

    // Starts the program and runs the script until it returns; then closes
    // what the script left open and ends the program.
    void RunProgram(const QStringList &commandLine, const std::function<void()> &script);
    // The command line that logs the administrator in without the dialog.
    QStringList AdminCommandLine() const;
    // Runs the program logged in from the command line; the script starts
    // once the main form is shown.
    void RunLoggedIn(const std::function<void()> &script);

    // --- Waiting (script thread) -------------------------------------------
    // Waits until the condition (run in the program's thread) holds; a
    // failure naming `what` when the deadline passes.
    bool WaitFor(const std::function<bool()> &condition, const QString &what, int timeoutMs = 15000);
    // The visible window with this title, with or without the mode an
    // editor adds in brackets ("ОПЕРАЦИЯ" finds "ОПЕРАЦИЯ (новая)"); the
    // modal window on top when the title is empty.
    QPointer<QWidget> WaitWindow(const QString &title, int timeoutMs = 15000);
    // Waits until no visible window has this title.
    bool WaitClosed(const QString &title, int timeoutMs = 15000);
    // The message box on top; empty when none came.
    TMessageText WaitMessage(int timeoutMs = 15000);
    // Waits for a message box and presses its button.
    TMessageText AnswerMessage(const QString &button, int timeoutMs = 15000);
    // The modal window on top, if any.
    QPointer<QWidget> ModalWindow();
    // The texts of every message box the program showed since its start,
    // in the order shown.
    QStringList MessagesShown();

    // --- Acting (script thread; each step returns once the program took
    // the input, also when the input opened a modal window) ----------------
    // Clicks into the field beside (or below) the label with this caption,
    // selects what it holds and types the text.
    void TypeInto(QWidget *window, const QString &caption, const QString &text);
    // Types into the focused widget.
    void Type(const QString &text);
    // A key with modifiers into the focused widget.
    void Key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    // Opens the drop-down list beside the caption by a click and takes the
    // item with this text by a click (and Enter while the list is open).
    void Choose(QWidget *window, const QString &caption, const QString &item);
    // Clicks the tab with this caption (ampersands ignored).
    void ChooseTab(QWidget *window, const QString &caption);
    // Clicks the visible, enabled button with this caption (ampersands
    // ignored) in the window; in a message box as the window system
    // delivers a click, so that a box another modal window blocks, or whose
    // input the program drops, takes none.
    void Press(QWidget *window, const QString &caption);
    // Opens a menu item of the main form by its captions: the menu bar's
    // menu, then the item (and sub-menus between).
    void OpenMenu(const QStringList &captions);
    // Takes an item of the pop-up menu that is open (a tool button's), by
    // its captions (and sub-menus between).
    void ChooseFromMenu(const QStringList &captions);
    // Clicks the visible, enabled button whose hint (tool tip) is this text:
    // tool buttons show an image, not a caption.
    void PressTool(QWidget *window, const QString &hint);
    // Clicks (or double-clicks) a cell of a grid; the column counts the
    // columns shown, as ReadGrid gives them.
    void ClickCell(QAbstractItemView *grid, int row, int column, bool doubleClick = false);
    // Clicks the widget at its centre (or at the given point).
    void Click(QWidget *widget, QPoint at = QPoint(-1, -1), bool doubleClick = false);
    // Drags with the left button from a point of one widget to a point of
    // another (their centres when not given): press, move, release.
    void Drag(QWidget *from, QPoint start, QWidget *to, QPoint end = QPoint(-1, -1));
    // Closes the window by its close box.
    void CloseBox(QWidget *window);

    // --- Reading (script thread) -------------------------------------------
    // The visible button with this caption (ampersands ignored).
    QPointer<QAbstractButton> Button(QWidget *window, const QString &caption);
    // The field beside (or below) the label with this caption.
    QPointer<QWidget> Field(QWidget *window, const QString &caption);
    // The text a field shows (an edit's text, a combo box's current item,
    // "1" or "0" for a check box).
    QString FieldText(QWidget *window, const QString &caption);
    // The items of the drop-down list beside the caption.
    QStringList FieldItems(QWidget *window, const QString &caption);
    // What the window's status bar shows: its message, else its panels'
    // texts joined by " | ".
    QString StatusText(QWidget *window);
    // The visible grids of a window, top to bottom, then left to right.
    QList<QPointer<QAbstractItemView>> Grids(QWidget *window);
    TGridText ReadGrid(QAbstractItemView *grid);
    // The texts of the visible labels of a window.
    QStringList Labels(QWidget *window);
    QString Title(QWidget *window);
    QPointer<QWidget> FocusWidget();
    // Why a window does not fit a 1280x800 screen or hides one of its
    // visible buttons; empty when it fits.
    QString FitProblems(QWidget *window);

    // Runs f in the program's thread and gives its result.
    template <class F>
    auto Gui(F f) -> decltype(f());

    // Rows of a query on the registry.
    QList<QVariantList> Sql(const QString &query, const QVariantList &args = {});
    QVariant SqlValue(const QString &query, const QVariantList &args = {});

    // The exit code the program ended with by itself (its main form closed)
    // while the script ran; none while it runs.
    std::optional<int> ProgramExitCode()
    {
        return Gui([this] { return FExitCode; });
    }

    TStandinProcess &Standin() { return *FStandin; }
    TZClient &Client() { return *FClient; }
    QString AdminPassword() const { return QStringLiteral("velmora-admin"); }

private:
    void RunOnGui(const std::function<void()> &f);
    void ClickMenuPath(QWidget *menu, const QStringList &captions);
    void Act(const std::function<void()> &f);
    void StartProgram(const QStringList &commandLine);
    void EndProgram();

    QTemporaryDir FDir;
    std::unique_ptr<TStandinProcess> FStandin;
    // The running program's session, new at each start; it outlives the client.
    std::unique_ptr<TZSession> FSession;
    std::unique_ptr<TZClient> FClient;
    std::unique_ptr<TZClientGroups> FGroups;
    std::unique_ptr<TZHelpKey> FHelpKey;
    std::unique_ptr<TMessageLog> FMessageLog;
    bool FStarted = false;
    std::optional<int> FExitCode;
};

template <class F>
auto AcceptanceTest::Gui(F f) -> decltype(f())
{
    using R = decltype(f());
    if constexpr (std::is_void_v<R>) {
        RunOnGui(f);
    } else {
        R result{};
        RunOnGui([&] { result = f(); });
        return result;
    }
}
