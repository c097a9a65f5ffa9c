#include "testing/Acceptance.h"
#include "codec/ZSystem.h"
#include "foundation/ZDialogs.h"
#include "programs/client/ZClient.h"
#include "programs/client/ZClientGroups.h"
#include "programs/client/ZCloseRequest.h"
#include "programs/client/ZHelpTopics.h"
#include "programs/client/ZVmLoad.h"
#include "queries_reports/ZDLLF.h"
#include "session/Main.h"
#include "session/T_dmCON.h"
#include "session/ZGlobExHandler.h"
#include "session/ZHelpGuide.h"
#include "session/ZLoad_Path.h"
#include "session/ZRunParams.h"
#include "session/ZStartCheck.h"
#include "testing/TestWait.h"
#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QFontMetrics>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMutex>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QSettings>
#include <QStatusBar>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTabBar>
#include <QTableView>
#include <QTest>
#include <QTextEdit>
#include <QThread>
#include <QTimer>
#include <QTreeView>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <sqlite3.h>
#include <thread>

namespace {

// The code that ends the program's loop once the script ended; the program's
// own codes are 0 and up.
constexpr int kScriptEnded = -100;

// Qt's warnings during a run: any of them fails the test.
QMutex WarningsLock;
// Guarded by WarningsLock because Qt can log from any thread. SetUp clears it and TearDown checks
// it, so each test sees only its own warnings.
QStringList Warnings;
// The handler that was installed before SetUp's. It is called for every message and put back in
// TearDown; it is null when there was nothing to chain to.
QtMessageHandler PreviousHandler = nullptr;

// What the offscreen platform says of itself when a window asks it for what
// it has not (size limits, raising, a keyboard grab): a gap of the test
// platform, not of the program.
bool IsPlatformNotice(const QString &text)
{
    return text.startsWith(QLatin1String("This plugin does not support "));
}

void RecordWarnings(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    // Debug and info messages are passed on but never recorded. Warning, critical and fatal ones
    // are recorded, except the offscreen platform's notices.
    if ((type == QtWarningMsg || type == QtCriticalMsg || type == QtFatalMsg) && !IsPlatformNotice(text)) {
        QMutexLocker lock(&WarningsLock);
        Warnings << text;
    }
    if (PreviousHandler)
        PreviousHandler(type, context, text);
}

// Removes every ampersand, the mnemonic marks Qt underlines, and the outer spaces, so "&Save "
// compares equal to "Save".
QString Plain(QString caption)
{
    caption.remove(QLatin1Char('&'));
    return caption.trimmed();
}

// A caption matches with or without its final colon.
bool SameCaption(const QString &shown, const QString &wanted)
{
    // Both sides lose their mnemonic marks first. Only trailing colons are then dropped, so
    // "Name:" and "Name::" match "Name", but a colon anywhere else must match exactly.
    const QString a = Plain(shown);
    const QString b = Plain(wanted);
    auto bare = [](QString s) {
        while (s.endsWith(QLatin1Char(':')))
            s.chop(1);
        return s.trimmed();
    };
    return a == b || bare(a) == bare(b);
}

// A title matches with or without the mode an editor adds in brackets.
bool SameTitle(const QString &shown, const QString &wanted)
{
    // For example, a wanted title "Patient" matches "Patient" and "Patient (edit)", but not
    // "Patients" and not "Patient (edit" without its closing bracket.
    return shown == wanted || (shown.startsWith(wanted + QLatin1String(" (")) && shown.endsWith(QLatin1Char(')')));
}

bool IsShown(const QWidget *w)
{
    // Visible and not wholly clipped or covered. A widget that is visible but scrolled out of
    // sight, or hidden behind a sibling, has an empty visible region and is left out.
    return w && w->isVisible() && !w->visibleRegion().isEmpty();
}

QWidget *TopModal()
{
    // Null when no modal window is open; the callers then fall back to the active window or fail
    // their wait.
    return QApplication::activeModalWidget();
}

bool IsMessageForm(const QWidget *w)
{
    // Message boxes are told apart only by this object name, not by their class.
    return w && w->objectName() == QLatin1String("ZMessageForm");
}

TMessageText MessageOf(const QWidget *box)
{
    TMessageText message;
    message.Title = box->windowTitle();
    QStringList texts;
    // Every label with text joins the message, one per line, in findChildren order. Buttons are
    // listed without mnemonic marks, so AnswerMessage can look for a plain caption.
    for (QLabel *label : box->findChildren<QLabel *>())
        if (!label->text().isEmpty())
            texts << label->text();
    message.Text = texts.join(QLatin1Char('\n'));
    for (QAbstractButton *b : box->findChildren<QAbstractButton *>())
        message.Buttons << Plain(b->text());
    return message;
}

bool IsInput(const QWidget *w)
{
    // Buttons count as inputs so that checkable ones can be a label's field; FieldOfLabel drops
    // plain push buttons again. Item views count too, so a grid placed beside a caption can be
    // found.
    return qobject_cast<const QLineEdit *>(w) || qobject_cast<const QComboBox *>(w)
           || qobject_cast<const QTextEdit *>(w) || qobject_cast<const QPlainTextEdit *>(w)
           || qobject_cast<const QAbstractItemView *>(w) || qobject_cast<const QAbstractButton *>(w);
}

QRect InWindow(const QWidget *w)
{
    // Positions are compared in the window's coordinates because a label and its field can have
    // different parents.
    return QRect(w->mapTo(w->window(), QPoint(0, 0)), w->size());
}

// The input beside the label (its buddy, else the nearest input to its
// right on the same line, else the nearest one below it); a value label
// to its right when the line holds no input.
QWidget *FieldOfLabel(QWidget *label)
{
    // A buddy set on the label takes precedence over any geometry.
    if (auto *caption = qobject_cast<QLabel *>(label); caption && caption->buddy())
        return caption->buddy();
    const QRect l = InWindow(label);
    QWidget *best = nullptr;
    int bestDistance = INT_MAX;
    // Two rectangles share a line when their vertical spans overlap at all, even by one pixel.
    const auto sameLine = [&l](const QRect &r) { return r.top() < l.bottom() && r.bottom() > l.top(); };
    for (QWidget *w : label->window()->findChildren<QWidget *>()) {
        const bool checkBox = qobject_cast<QAbstractButton *>(w) && static_cast<QAbstractButton *>(w)->isCheckable();
        // Only checkable buttons compete with the other inputs; hidden widgets, non-inputs and
        // push buttons are skipped.
        if (!IsInput(w) || !w->isVisible() || (qobject_cast<QAbstractButton *>(w) && !checkBox))
            continue;
        // The line edit inside an editable combo box is skipped, so the combo box itself is the
        // field found.
        if (qobject_cast<QLineEdit *>(w) && qobject_cast<QComboBox *>(w->parentWidget()))
            continue;
        const QRect r = InWindow(w);
        int distance = INT_MAX;
        // An input may start up to 2 pixels left of the label's right edge and still count as
        // being to its right. Its score is then the gap in pixels.
        if (sameLine(r) && r.left() >= l.right() - 2)
            distance = r.left() - l.right();
        else if (r.top() >= l.bottom() - 2 && r.left() < l.right() && r.right() > l.left())
            distance = 1000 + r.top() - l.bottom();
        if (distance < bestDistance) {
            bestDistance = distance;
            best = w;
        }
    }
    // An input on the label's line is taken at once. Otherwise a value label on that line that is
    // closer than the best input replaces it. For example, a label 40 px to the right beats an
    // input below, which scores 1000 or more.
    if (best && sameLine(InWindow(best)))
        return best;
    for (QLabel *value : label->window()->findChildren<QLabel *>()) {
        const QRect r = InWindow(value);
        if (value != label && value->isVisible() && sameLine(r) && r.left() >= l.right() - 2
            && r.left() - l.right() < bestDistance) {
            bestDistance = r.left() - l.right();
            best = value;
        }
    }
    // Null when no input or value label lies to the right of the caption or below it.
    return best;
}

// The caption is a label, or the button that opens a vocabulary for the
// value label beside it.
QWidget *FindField(QWidget *window, const QString &caption)
{
    // Labels are tried first. Several labels can match a caption, and the first one that has any
    // field at all decides.
    for (QLabel *label : window->findChildren<QLabel *>())
        if (label->isVisible() && SameCaption(label->text(), caption))
            if (QWidget *field = FieldOfLabel(label))
                return field;
    // A push button captioned like a field, such as one that opens a vocabulary, gives the value
    // label on its line.
    for (QPushButton *button : window->findChildren<QPushButton *>())
        if (button->isVisible() && SameCaption(button->text(), caption))
            if (QWidget *field = FieldOfLabel(button))
                return field;
    return nullptr;
}

QAbstractButton *FindButton(QWidget *window, const QString &caption)
{
    // The first visible match in findChildren order wins; hidden buttons with the same caption are
    // passed over.
    for (QAbstractButton *b : window->findChildren<QAbstractButton *>())
        if (b->isVisible() && SameCaption(b->text(), caption))
            return b;
    return nullptr;
}

// Makes the window the active one, as the user's click on it does.
void Activate(QWidget *w)
{
    QWidget *window = w->window();
    // setActiveWindow changes Qt's active window at once, without waiting for the platform to act
    // on the request activateWindow makes.
    if (QApplication::activeWindow() != window) {
        window->activateWindow();
        QApplication::setActiveWindow(window);
    }
}

// The column header of a grid, if it has one.
QHeaderView *ColumnHeader(QAbstractItemView *view)
{
    // Only tables and trees have a column header here. Other views give null and then show every
    // model column.
    if (auto *table = qobject_cast<QTableView *>(view))
        return table->horizontalHeader();
    if (auto *tree = qobject_cast<QTreeView *>(view))
        return tree->header();
    return nullptr;
}

// The model's columns a grid shows, in the order shown.
QList<int> ShownColumns(QAbstractItemView *view)
{
    QList<int> columns;
    QHeaderView *header = ColumnHeader(view);
    if (!header) {
        // Without a header, every model column counts, in model order.
        for (int c = 0; c < view->model()->columnCount(); ++c)
            columns << c;
        return columns;
    }
    for (int visual = 0; visual < header->count(); ++visual) {
        // The visual order is mapped to the model's columns, and hidden or zero-width sections are
        // left out. Column 0 in ClickCell is therefore the first column the user sees.
        const int logical = header->logicalIndex(visual);
        if (!header->isSectionHidden(logical) && header->sectionSize(logical) > 0)
            columns << logical;
    }
    return columns;
}

// The window on top as the user sees it: its title and texts.
QString DescribeTop()
{
    // A modal window takes precedence over the active one. This is used only to explain a wait
    // that timed out.
    QWidget *top = TopModal() ? TopModal() : QApplication::activeWindow();
    if (!top)
        return QStringLiteral("nothing");
    QStringList texts{top->windowTitle()};
    // Only message boxes add their labels; any other window is described by its title alone.
    if (IsMessageForm(top))
        for (QLabel *label : top->findChildren<QLabel *>())
            texts << label->text();
    return texts.join(QLatin1String(" | "));
}

QWidget *KeyTarget()
{
    // Keys go where the user's typing would go: the focused widget, else the modal window, else
    // the active window. When none of these exists, the key is dropped.
    if (QWidget *focus = QApplication::focusWidget())
        return focus;
    if (QWidget *modal = TopModal())
        return modal;
    return QApplication::activeWindow();
}

} // namespace

// Records the text of every message box as it shows.
class TMessageLog : public QObject
{
public:
    // The text of every message box in the order the boxes showed. It is kept until EndProgram
    // drops the log, so a test can check boxes that have already closed.
    QStringList Texts;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Only Show events are logged, so a box shown twice is logged twice. Returning false lets
        // every event go on to its widget unchanged.
        if (event->type() == QEvent::Show && watched->isWidgetType() && IsMessageForm(static_cast<QWidget *>(watched)))
            Texts << MessageOf(static_cast<QWidget *>(watched)).Text;
        return false;
    }
};

QString TGridText::Cell(const QString &keyHeader, const QString &keyValue, const QString &header) const
{
    // The row whose key column equals keyValue gives its value under header; the first match wins.
    // The result is empty when either header lookup is negative or no row matches.
    const int key = Column(keyHeader);
    const int col = Column(header);
    for (const QStringList &row : Rows)
        if (key >= 0 && col >= 0 && row.value(key) == keyValue)
            return row.value(col);
    return {};
}

AcceptanceTest::AcceptanceTest() = default;
AcceptanceTest::~AcceptanceTest() = default;

void AcceptanceTest::SetUp()
{
    ASSERT_TRUE(FDir.isValid());
    // APPDATA points at the test's temporary folder, so what the program stores under it goes away
    // with the folder.
    qputenv("APPDATA", FDir.path().toUtf8());
    qputenv("VELMORA_INSTALL_INFO", FDir.filePath("setup.ini").toUtf8());
    // The installation data the installer leaves for the login dialog.
    VelmoraVerInfo().Load(6, TZVerTp::vtJD);
    {
        // Scoped so that QSettings is destroyed, which writes the file, before the program reads
        // it.
        QSettings setup(FDir.filePath("setup.ini"), QSettings::IniFormat);
        setup.setValue("CurrentVersion/FileVersion", VelmoraVerInfo().ClientFileVersion());
        setup.setValue("CurrentVersion/ProductVersion", "6.0");
    }
    {
        QMutexLocker lock(&WarningsLock);
        Warnings.clear();
    }
    // Installed only after the list is cleared, so warnings left from an earlier test never count
    // here.
    PreviousHandler = qInstallMessageHandler(RecordWarnings);
    FStandin = std::make_unique<TStandinProcess>(FDir.path(), StandinArgs(),
                                                 QStringList{"--demo-patients", QString::number(DemoPatients())});
    // A call the program makes to end itself goes to this procedure, which records a failure.
    ZSetTerminateProc([] { ADD_FAILURE() << "the program ended itself"; });
}

void AcceptanceTest::TearDown()
{
    EndProgram();
    ZSetTerminateProc({});
    qInstallMessageHandler(PreviousHandler);
    FStandin.reset();
    QMutexLocker lock(&WarningsLock);
    EXPECT_TRUE(Warnings.isEmpty()) << "Qt warnings: " << Warnings.join(QLatin1String("\n")).toStdString();
    qunsetenv("APPDATA");
    qunsetenv("VELMORA_INSTALL_INFO");
}

QStringList AcceptanceTest::AdminCommandLine() const
{
    return {"-h", FStandin->Host(), "-l", "ADMIN", "-p", AdminPassword()};
}

void AcceptanceTest::StartProgram(const QStringList &commandLine)
{
    // A program started again ends the one before, as its user closed it.
    EndProgram();
    // The command line is set before the help topics, filters and session below are created.
    RunParams().SetCommandLine(commandLine);
    ZSetRepDLLFolder(QStringLiteral(VM_CLIENT_DIR));
    // F1 in every window, as the main block installs it.
    ZLoadWindowHelpTopics();
    FHelpKey = std::make_unique<TZHelpKey>();
    // Both filters are installed on the application, so they see events of every window, including
    // modal ones opened later. EndProgram removes them by destroying them.
    qApp->installEventFilter(FHelpKey.get());
    FMessageLog = std::make_unique<TMessageLog>();
    qApp->installEventFilter(FMessageLog.get());
    // The program's session, as its main block holds it.
    FSession = std::make_unique<TZSession>();
    TZSession &session = *FSession;
    bool isStarted = false;
    // The client, its groups and the start check run inside the startup guard. A fault there, a
    // refused start or a missing login leaves FStarted false and the main form hidden, for the
    // script to notice.
    const bool noFault = ZGuardStartUp(session, [&] {
        FClient = std::make_unique<TZClient>(session);
        FGroups = std::make_unique<TZClientGroups>(*FClient);
        FClient->frmMain->SetFormGroups(FGroups.get());
        isStarted = ZCheckStart(*FClient->dmCON);
    });
    if (!noFault || !isStarted || !session.IsLoggedIn)
        return;
    // The global handler is installed only after login succeeded. A load result that ZShowResult
    // rejects also stops the start here.
    ZGlobalExHandler.Install(*FClient->dmCON);
    if (!ZShowResult(ZVmLoad(*FClient)))
        return;
    // RunLoggedIn waits for this flag, together with the main form being visible.
    FStarted = true;
    ZCloseOnTermSignal(FClient->frmMain.get());
    ZCloseOnFatalError(FClient->frmMain.get());
    FClient->frmMain->show();
}

void AcceptanceTest::EndProgram()
{
    ZSetRepDLLFolder(QString());
    FHelpKey.reset();
    FMessageLog.reset();
    FStarted = false;
    // When startup never created a client there is nothing more to undo.
    if (!FClient)
        return;
    TZSession &session = FClient->Session;
    // The groups are detached from the main form before they are destroyed. The client is
    // destroyed before the server is disconnected.
    if (FClient->frmMain)
        FClient->frmMain->SetFormGroups(nullptr);
    FGroups.reset();
    FClient.reset();
    ZDisconnectServer(session);
    // The error handler logs on this program's session, which ends with the
    // test: the next program installs its own.
    ZSetExceptionHandler({});
}

void AcceptanceTest::RunProgram(const QStringList &commandLine, const std::function<void()> &script)
{
    // Written by the script thread and read by the GUI thread's timers, hence atomic.
    std::atomic<bool> done = false;
    FExitCode.reset();
    // Once the script ends, whatever it left open is closed, top first,
    // without the questions windows ask when closed.
    QTimer closer;
    // Every 20 ms after the script ended, open modal windows are rejected, so the poll below can
    // find none left and end the loop.
    closer.setInterval(20);
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (done)
            VmTest::RejectOpenModals();
    });
    closer.start();
    // The script runs off the GUI thread, so its waits and sleeps never block the loop it drives.
    // An exception it throws becomes a failure and still marks the script done.
    std::thread scriptThread([&] {
        try {
            script();
        } catch (const std::exception &e) {
            ADD_FAILURE() << "the script raised: " << e.what();
        }
        done = true;
    });
    // Started on the GUI thread while the script already runs; the script's first waits cover the
    // start.
    StartProgram(commandLine);
    // The program's loop is the application's, as in its main block: the
    // program ends it when its main form closes; else the script's end does.
    QTimer poll;
    // Ends the loop only once the script ended and no modal window is left. It uses kScriptEnded
    // so that this exit is never mistaken for one of the program's own codes.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (done && !TopModal())
            QCoreApplication::exit(kScriptEnded);
    });
    poll.start(10);
    const int code = QApplication::exec();
    // The loop ended before the script did, so the program ended it. Its code is kept in
    // FExitCode, and a second loop serves the script's remaining steps until the poll timer ends
    // that loop too.
    if (!done) {
        FExitCode = code;
        // The script goes on reading what the ended program left.
        QApplication::exec();
    }
    // Joined only after the loops have ended, since the script needs the GUI thread until it
    // finishes.
    scriptThread.join();
}

void AcceptanceTest::RunLoggedIn(const std::function<void()> &script)
{
    RunProgram(AdminCommandLine(), [&] {
        // With WaitFor's default timeout. If the main form never shows, the assertion returns from
        // the lambda and the script never runs.
        ASSERT_TRUE(WaitFor([this] { return FStarted && FClient->frmMain->isVisible(); }, "the main form"));
        script();
    });
}

void AcceptanceTest::RunOnGui(const std::function<void()> &f)
{
    // Exceptions are caught on the GUI thread, where they would otherwise escape into Qt's event
    // handling.
    auto guarded = [&f] {
        try {
            f();
        } catch (const std::exception &e) {
            ADD_FAILURE() << "a step raised in the program: " << e.what();
        }
    };
    // On the GUI thread itself, f runs at once, since a blocking queued call to the same thread
    // would deadlock.
    if (QThread::currentThread() == qApp->thread())
        guarded();
    else
        QMetaObject::invokeMethod(qApp, guarded, Qt::BlockingQueuedConnection);
}

void AcceptanceTest::Act(const std::function<void()> &f)
{
    // Posted, not waited for: the input may open a modal window whose loop
    // runs until a later step closes it. The empty step behind it returns
    // once the input was taken, in that loop if one opened.
    QMetaObject::invokeMethod(
        qApp,
        [f] {
            try {
                f();
            } catch (const std::exception &e) {
                ADD_FAILURE() << "an input raised in the program: " << e.what();
            }
        },
        Qt::QueuedConnection);
    // Blocks the script until the GUI thread has taken the posted input. Queued calls run in
    // order, so this empty call runs after the input.
    RunOnGui([] {});
}

bool AcceptanceTest::WaitFor(const std::function<bool()> &condition, const QString &what, int timeoutMs)
{
    // The condition is checked on the GUI thread at least once, then every 10 ms. After the
    // deadline the test fails once, with the window on top described, and false is returned so the
    // caller can stop.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        if (Gui(condition))
            return true;
        if (std::chrono::steady_clock::now() > deadline) {
            ADD_FAILURE() << "waited " << timeoutMs << " ms for " << what.toStdString()
                          << "; on top: " << Gui([] { return DescribeTop(); }).toStdString();
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

QPointer<QWidget> AcceptanceTest::WaitWindow(const QString &title, int timeoutMs)
{
    QPointer<QWidget> found;
    WaitFor(
        [&] {
            // An empty title means any visible modal window.
            if (title.isEmpty()) {
                found = TopModal();
                return !found.isNull() && found->isVisible();
            }
            // Otherwise the first visible top-level window whose title matches, a mode in brackets
            // allowed. The result is null if the wait timed out.
            for (QWidget *w : QApplication::topLevelWidgets())
                if (w->isVisible() && SameTitle(w->windowTitle(), title)) {
                    found = w;
                    return true;
                }
            return false;
        },
        QStringLiteral("the window \"%1\"").arg(title), timeoutMs);
    return found;
}

bool AcceptanceTest::WaitClosed(const QString &title, int timeoutMs)
{
    // Also holds when no such window ever opened.
    return WaitFor(
        [&] {
            const QWidgetList all = QApplication::topLevelWidgets();
            return std::none_of(all.begin(), all.end(),
                                [&](QWidget *w) { return w->isVisible() && SameTitle(w->windowTitle(), title); });
        },
        QStringLiteral("the window \"%1\" to close").arg(title), timeoutMs);
}

QPointer<QWidget> AcceptanceTest::ModalWindow()
{
    // A QPointer, so a window that closes later reads as null rather than dangling.
    return Gui([] { return QPointer<QWidget>(TopModal()); });
}

TMessageText AcceptanceTest::WaitMessage(int timeoutMs)
{
    TMessageText message;
    WaitFor(
        [&] {
            // Only a message box that is the top modal window counts; a box behind another modal
            // window is not found.
            QWidget *box = TopModal();
            if (!IsMessageForm(box) || !box->isVisible())
                return false;
            message = MessageOf(box);
            return true;
        },
        QStringLiteral("a message box"), timeoutMs);
    return message;
}

QStringList AcceptanceTest::MessagesShown()
{
    // Empty once EndProgram has dropped the log.
    return Gui([this] { return FMessageLog ? FMessageLog->Texts : QStringList(); });
}

TMessageText AcceptanceTest::AnswerMessage(const QString &button, int timeoutMs)
{
    const TMessageText message = WaitMessage(timeoutMs);
    // An empty title and text mean WaitMessage timed out and has already failed the test, so no
    // button is pressed.
    if (message.Title.isEmpty() && message.Text.isEmpty())
        return message;
    // A missing button is reported, but the press is still tried, and Press reports it as well.
    EXPECT_TRUE(message.Buttons.contains(button))
        << "no button \"" << button.toStdString() << "\" in the box: " << message.Text.toStdString();
    Press(ModalWindow(), button);
    return message;
}

void AcceptanceTest::TypeInto(QWidget *window, const QString &caption, const QString &text)
{
    QPointer<QWidget> field = Field(window, caption);
    if (!field)
        return;
    // A click near the left edge at mid-height puts the caret into the field. Home and then
    // Shift+End select its whole text, so the typing replaces it.
    Click(field, QPoint(3, Gui([&] { return field->height() / 2; })));
    Key(Qt::Key_Home);
    Key(Qt::Key_End, Qt::ShiftModifier);
    Type(text);
}

void AcceptanceTest::Choose(QWidget *window, const QString &caption, const QString &item)
{
    QPointer<QWidget> field = Field(window, caption);
    if (!field)
        return;
    Click(field);
    // The click must open a popup list, as a combo box does. A field that opens none fails the
    // wait.
    if (!WaitFor([] { return QApplication::activePopupWidget() != nullptr; },
                 QStringLiteral("the list of \"%1\"").arg(caption)))
        return;
    QPointer<QAbstractItemView> list;
    const QRect where = Gui([&] {
        QWidget *popup = QApplication::activePopupWidget();
        list = popup ? popup->findChild<QAbstractItemView *>() : nullptr;
        if (!list)
            return QRect();
        // An exact match on the display text, searched from the top of column 0; only the first
        // hit is used.
        const QModelIndexList found =
            list->model()->match(list->model()->index(0, 0), Qt::DisplayRole, item, 1, Qt::MatchExactly);
        if (found.isEmpty())
            return QRect();
        list->scrollTo(found.first());
        return list->visualRect(found.first());
    });
    // Escape closes the opened list, so the next step does not start with a popup in the way.
    if (!where.isValid()) {
        ADD_FAILURE() << "no item \"" << item.toStdString() << "\" in the list of \"" << caption.toStdString() << "\"";
        Key(Qt::Key_Escape);
        return;
    }
    // The list takes no release right after it opened (it would be the
    // release of the click that opened it): the click makes the item
    // current, Enter takes it.
    Click(Gui([&] { return QPointer<QWidget>(list->viewport()); }), where.center());
    // Enter is sent only if the list is still open; a click that already took the item has closed
    // it.
    if (Gui([] { return QApplication::activePopupWidget() != nullptr; }))
        Key(Qt::Key_Return);
}

void AcceptanceTest::Type(const QString &text)
{
    // One posted step per character, so each key reaches whatever has focus after the key before
    // it.
    for (const QChar c : text)
        Act([c] {
            QWidget *target = KeyTarget();
            if (!target)
                return;
            // A letter of the Russian layout: its key code is the capital's
            // code point, as the keyboard gives it.
            if (c.unicode() < 128)
                QTest::keyClicks(target, QString(c));
            else
                QTest::sendKeyEvent(QTest::Click, target, Qt::Key(c.toUpper().unicode()), QString(c), Qt::NoModifier);
        });
}

void AcceptanceTest::Key(Qt::Key key, Qt::KeyboardModifiers modifiers)
{
    Act([key, modifiers] {
        if (QWidget *target = KeyTarget())
            QTest::keyClick(target, key, modifiers);
    });
}

QPointer<QAbstractButton> AcceptanceTest::Button(QWidget *window, const QString &caption)
{
    // A window closed in the meantime reads as null inside the GUI step, rather than dangling.
    QPointer<QWidget> w(window);
    return Gui([&] { return QPointer<QAbstractButton>(w ? FindButton(w, caption) : nullptr); });
}

void AcceptanceTest::Press(QWidget *window, const QString &caption)
{
    const QPointer<QAbstractButton> button = Button(window, caption);
    if (!button) {
        ADD_FAILURE() << "no button \"" << caption.toStdString() << "\" in \"" << Title(window).toStdString() << "\"";
        return;
    }
    // A disabled button is reported and not clicked, unlike a real click that would simply be
    // lost.
    if (!Gui([&] { return button->isEnabled(); })) {
        ADD_FAILURE() << "the button \"" << caption.toStdString() << "\" is disabled";
        return;
    }
    // Buttons outside message boxes get a synthetic click sent straight to the widget.
    if (!Gui([&] { return button && IsMessageForm(button->window()); })) {
        Click(button);
        return;
    }
    // A message box's button takes the click as the window system delivers
    // it: a box that another modal window blocks, or whose input the
    // program drops, takes none.
    Act([button] {
        if (!button)
            return;
        Activate(button);
        QWidget *box = button->window();
        // The point is mapped into the box because the event goes to the box's window, and Qt
        // routes it to the widget under that point.
        QTest::mouseClick(box->windowHandle(), Qt::LeftButton, Qt::NoModifier,
                          button->mapTo(box, button->rect().center()));
    });
}

void AcceptanceTest::ChooseTab(QWidget *window, const QString &caption)
{
    QPointer<QWidget> w(window);
    QPointer<QTabBar> bar;
    // Every visible tab bar is searched for a visible tab with the caption; the first match wins.
    // Its rectangle is in the bar's coordinates, which is where the click goes.
    const QRect where = Gui([&] {
        for (QTabBar *b : w ? w->findChildren<QTabBar *>() : QList<QTabBar *>())
            for (int i = 0; b->isVisible() && i < b->count(); ++i)
                if (b->isTabVisible(i) && SameCaption(b->tabText(i), caption)) {
                    bar = b;
                    return b->tabRect(i);
                }
        return QRect();
    });
    if (!where.isValid()) {
        ADD_FAILURE() << "no tab \"" << caption.toStdString() << "\"";
        return;
    }
    Click(bar, where.center());
}

void AcceptanceTest::Click(QWidget *widget, QPoint at, bool doubleClick)
{
    QPointer<QWidget> w(widget);
    Act([w, at, doubleClick] {
        if (!w)
            return;
        Activate(w);
        // An x below 0 means the widget's centre, and y is then ignored.
        const QPoint point = at.x() < 0 ? w->rect().center() : at;
        if (doubleClick)
            QTest::mouseDClick(w, Qt::LeftButton, Qt::NoModifier, point);
        else
            QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, point);
    });
}

void AcceptanceTest::ClickCell(QAbstractItemView *grid, int row, int column, bool doubleClick)
{
    QPointer<QAbstractItemView> view(grid);
    // Waits until the model holds the row and some column shows, which gives a grid that is still
    // loading time to fill.
    WaitFor([&] { return view && !ShownColumns(view).isEmpty() && view->model()->rowCount() > row; },
            QStringLiteral("row %1 of the grid").arg(row));
    const QRect cell = Gui([&] {
        if (!view)
            return QRect();
        const QList<int> shown = ShownColumns(view);
        // column counts shown columns, not model columns. One past the last gives an invalid
        // rectangle and a failure.
        if (column >= shown.size())
            return QRect();
        const QModelIndex index = view->model()->index(row, shown.at(column));
        // Scrolled into view first, so the rectangle lies inside the viewport, where the click
        // lands.
        view->scrollTo(index);
        return view->visualRect(index);
    });
    if (!cell.isValid()) {
        ADD_FAILURE() << "no cell " << row << ", " << column << " in the grid";
        return;
    }
    if (doubleClick) {
        // A double click is a click and a second press on the same place.
        Click(Gui([&] { return QPointer<QWidget>(view->viewport()); }), cell.center());
        // Posted as a step of its own, after the first click has been taken.
        Act([view, cell] {
            if (view)
                QTest::mouseDClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
        });
    } else {
        Click(Gui([&] { return QPointer<QWidget>(view->viewport()); }), cell.center());
    }
}

void AcceptanceTest::Drag(QWidget *from, QPoint start, QWidget *to, QPoint end)
{
    QPointer<QWidget> source(from);
    QPointer<QWidget> target(to);
    Act([source, target, start, end] {
        if (!source || !target)
            return;
        Activate(source);
        // The press grabs the mouse for the pressed widget: every later event
        // reaches it, at the point mapped into it.
        const QPoint over = source->mapFromGlobal(target->mapToGlobal(end.x() < 0 ? target->rect().center() : end));
        const QPoint pressAt = start.x() < 0 ? source->rect().center() : start;
        QTest::mousePress(source, Qt::LeftButton, Qt::NoModifier, pressAt);
        // The first move goes just past the drag distance so the widget starts a drag; then the
        // pointer moves to the target's point.
        QTest::mouseMove(source, pressAt + QPoint(QApplication::startDragDistance() + 1, 0));
        QTest::mouseMove(source, over);
        QTest::mouseRelease(source, Qt::LeftButton, Qt::NoModifier, over);
    });
}

void AcceptanceTest::CloseBox(QWidget *window)
{
    QPointer<QWidget> w(window);
    Act([w] {
        // close() sends a close event, as the title bar's button would, so the window may still
        // ask its questions or refuse to close.
        if (w)
            w->close();
    });
}

void AcceptanceTest::OpenMenu(const QStringList &captions)
{
    ASSERT_FALSE(captions.isEmpty());
    // Menus opened this way always start from the main form's menu bar.
    QPointer<QMenuBar> bar = Gui([this] { return QPointer<QMenuBar>(FClient->frmMain->menuBar()); });
    ClickMenuPath(bar.data(), captions);
}

void AcceptanceTest::ChooseFromMenu(const QStringList &captions)
{
    ASSERT_FALSE(captions.isEmpty());
    // Starts from a popup menu that is already open, such as one the step before opened.
    if (!WaitFor([] { return qobject_cast<QMenu *>(QApplication::activePopupWidget()) != nullptr; },
                 QStringLiteral("a menu")))
        return;
    ClickMenuPath(Gui([] { return QPointer<QWidget>(QApplication::activePopupWidget()); }), captions);
}

void AcceptanceTest::ClickMenuPath(QWidget *menu, const QStringList &captions)
{
    QPointer<QWidget> container(menu);
    // The walk stops early when the container goes away, for example when an item's click closes
    // the menus.
    for (int level = 0; level < captions.size() && container; ++level) {
        const QString &caption = captions.at(level);
        QPointer<QMenu> submenu;
        const QRect where = Gui([&]() -> QRect {
            const QList<QAction *> actions = container->actions();
            for (QAction *a : actions) {
                if (!a->isVisible() || !SameCaption(a->text(), caption))
                    continue;
                // The first visible action with the caption wins. Its sub-menu is kept as the next
                // level.
                submenu = a->menu();
                if (auto *b = qobject_cast<QMenuBar *>(container.data()))
                    return b->actionGeometry(a);
                if (auto *m = qobject_cast<QMenu *>(container.data()))
                    return m->actionGeometry(a);
            }
            return {};
        });
        if (!where.isValid()) {
            ADD_FAILURE() << "no menu item \"" << caption.toStdString() << "\"";
            return;
        }
        Click(container, where.center());
        // The last caption is only clicked, so it needs no sub-menu.
        if (level == captions.size() - 1)
            break;
        // The item's own menu is the next container (a sub-menu opens over
        // its parent, which stays open too).
        if (!submenu) {
            ADD_FAILURE() << "the menu item \"" << caption.toStdString() << "\" has no sub-menu";
            return;
        }
        if (!WaitFor([&] { return submenu && submenu->isVisible(); }, QStringLiteral("the menu \"%1\"").arg(caption)))
            return;
        container = submenu.data();
    }
}

void AcceptanceTest::PressTool(QWidget *window, const QString &hint)
{
    QPointer<QWidget> w(window);
    const QPointer<QAbstractButton> button = Gui([&] {
        // Tool buttons are found by their exact tooltip, not by a caption; only visible, enabled
        // ones count.
        for (QAbstractButton *b : w ? w->findChildren<QAbstractButton *>() : QList<QAbstractButton *>())
            if (b->isVisible() && b->isEnabled() && b->toolTip() == hint)
                return QPointer<QAbstractButton>(b);
        return QPointer<QAbstractButton>();
    });
    if (!button) {
        ADD_FAILURE() << "no enabled button with the hint \"" << hint.toStdString() << "\"";
        return;
    }
    Click(button);
}

QPointer<QWidget> AcceptanceTest::Field(QWidget *window, const QString &caption)
{
    QPointer<QWidget> w(window);
    // A caption with no field fails the test and returns null, so the readers below return empty
    // values.
    QPointer<QWidget> field = Gui([&] { return QPointer<QWidget>(w ? FindField(w, caption) : nullptr); });
    if (!field)
        ADD_FAILURE() << "no field \"" << caption.toStdString() << "\" in \"" << Title(window).toStdString() << "\"";
    return field;
}

QString AcceptanceTest::FieldText(QWidget *window, const QString &caption)
{
    QPointer<QWidget> field = Field(window, caption);
    return Gui([&] {
        // A checkable button reads as "1" or "0", and a value label reads as its text. Any other
        // widget, or a missing field, reads as empty.
        if (auto *edit = qobject_cast<QLineEdit *>(field.data()))
            return edit->text();
        if (auto *combo = qobject_cast<QComboBox *>(field.data()))
            return combo->currentText();
        if (auto *text = qobject_cast<QPlainTextEdit *>(field.data()))
            return text->toPlainText();
        if (auto *check = qobject_cast<QAbstractButton *>(field.data()); check && check->isCheckable())
            return QString::number(int(check->isChecked()));
        if (auto *label = qobject_cast<QLabel *>(field.data()))
            return label->text();
        if (auto *text = qobject_cast<QTextEdit *>(field.data()))
            return text->toPlainText();
        return QString();
    });
}

QStringList AcceptanceTest::FieldItems(QWidget *window, const QString &caption)
{
    QPointer<QWidget> field = Field(window, caption);
    return Gui([&] {
        QStringList items;
        // Only combo boxes have items. Any other field, or a missing one, gives an empty list.
        if (auto *combo = qobject_cast<QComboBox *>(field.data()))
            for (int i = 0; i < combo->count(); ++i)
                items << combo->itemText(i);
        return items;
    });
}

QString AcceptanceTest::StatusText(QWidget *window)
{
    QPointer<QWidget> w(window);
    return Gui([&] {
        auto *bar = w ? w->findChild<QStatusBar *>() : nullptr;
        if (!bar)
            return QString();
        // A temporary message on the bar wins. Otherwise the visible labels placed on the bar are
        // joined with " | ".
        if (!bar->currentMessage().isEmpty())
            return bar->currentMessage();
        QStringList texts;
        for (QLabel *label : bar->findChildren<QLabel *>())
            if (label->isVisible() && !label->text().isEmpty())
                texts << label->text();
        return texts.join(QLatin1String(" | "));
    });
}

QList<QPointer<QAbstractItemView>> AcceptanceTest::Grids(QWidget *window)
{
    QPointer<QWidget> w(window);
    return Gui([&] {
        QList<QAbstractItemView *> views;
        if (w)
            for (QAbstractItemView *v : w->findChildren<QAbstractItemView *>())
                if (IsShown(v) && !qobject_cast<QHeaderView *>(v) && !v->inherits("QComboBoxListView"))
                    views << v;
        // Sorted top to bottom, then left to right, so index 0 is the upper-left grid. The stable
        // sort keeps grids at the same spot in findChildren order.
        std::stable_sort(views.begin(), views.end(), [](QAbstractItemView *a, QAbstractItemView *b) {
            const QRect ra = InWindow(a), rb = InWindow(b);
            return ra.top() != rb.top() ? ra.top() < rb.top() : ra.left() < rb.left();
        });
        QList<QPointer<QAbstractItemView>> result;
        for (QAbstractItemView *v : views)
            result << v;
        return result;
    });
}

TGridText AcceptanceTest::ReadGrid(QAbstractItemView *grid)
{
    QPointer<QAbstractItemView> view(grid);
    return Gui([&] {
        TGridText text;
        if (!view || !view->model())
            return text;
        QAbstractItemModel *model = view->model();
        const QList<int> columns = ShownColumns(view);
        QHeaderView *header = ColumnHeader(view);
        for (int c : columns) {
            const QString caption = model->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
            text.Headers << caption;
            // A caption counts as cut when its section is narrower than the text plus the style's
            // header margin on both sides. For example, an 80 px text with a 4 px margin needs 88
            // px.
            if (header && header->isVisible()
                && header->sectionSize(c)
                       < header->fontMetrics().horizontalAdvance(caption)
                             + 2 * header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header))
                text.CutHeaders << caption;
        }
        for (int r = 0; r < model->rowCount(); ++r) {
            QStringList row;
            for (int c : columns) {
                const QModelIndex index = model->index(r, c);
                const QVariant value = model->data(index, Qt::DisplayRole);
                // The view's delegate formats the value as the grid shows it. Without a styled
                // delegate, the value's plain string is used.
                auto *delegate = qobject_cast<QStyledItemDelegate *>(view->itemDelegateForIndex(index));
                row << (delegate ? delegate->displayText(value, view->locale()) : value.toString());
            }
            text.Rows << row;
        }
        return text;
    });
}

QStringList AcceptanceTest::Labels(QWidget *window)
{
    QPointer<QWidget> w(window);
    return Gui([&] {
        QStringList texts;
        if (w)
            for (QLabel *label : w->findChildren<QLabel *>())
                if (label->isVisible() && !label->text().isEmpty())
                    texts << label->text();
        return texts;
    });
}

QString AcceptanceTest::Title(QWidget *window)
{
    QPointer<QWidget> w(window);
    return Gui([&] { return w ? w->windowTitle() : QString(); });
}

QPointer<QWidget> AcceptanceTest::FocusWidget()
{
    return Gui([] { return QPointer<QWidget>(QApplication::focusWidget()); });
}

QString AcceptanceTest::FitProblems(QWidget *window)
{
    QPointer<QWidget> w(window);
    return Gui([&] {
        if (!w)
            return QStringLiteral("no window");
        QStringList problems;
        // A fixed 1280x800 screen, whatever size the platform reports.
        const QRect screen(0, 0, 1280, 800);
        const QRect frame = w->frameGeometry();
        // A window larger than the screen is reported as that alone, not also as standing out of
        // it.
        if (frame.width() > screen.width() || frame.height() > screen.height())
            problems << QStringLiteral("%1x%2 is larger than the screen").arg(frame.width()).arg(frame.height());
        else if (!screen.contains(frame))
            problems << QStringLiteral("stands out of the screen at %1,%2").arg(frame.x()).arg(frame.y());
        // Buttons on a scrolled page are reached by scrolling; the window's
        // own buttons must show.
        const auto scrolled = [](const QWidget *b) {
            for (const QWidget *p = b->parentWidget(); p; p = p->parentWidget())
                if (qobject_cast<const QScrollArea *>(p))
                    return true;
            return false;
        };
        for (QAbstractButton *b : w->findChildren<QAbstractButton *>()) {
            // Hidden buttons, tool buttons, buttons without a caption and buttons inside a scroll
            // area are not checked.
            if (!b->isVisibleTo(w) || b->inherits("QToolButton") || b->text().isEmpty() || scrolled(b))
                continue;
            // A button that is partly covered or clipped has a visible region smaller than its own
            // rectangle.
            if (b->visibleRegion().boundingRect() != b->rect())
                problems << QStringLiteral("the button \"%1\" is cut").arg(Plain(b->text()));
        }
        // The title bar keeps room for the window's own buttons.
        if (QFontMetrics(w->font()).horizontalAdvance(w->windowTitle()) + 100 > w->width())
            problems << QStringLiteral("the title is cut");
        // Widgets whose minimum does not fit their place are cut off too.
        if (w->minimumSizeHint().width() > w->width() || w->minimumSizeHint().height() > w->height())
            problems << QStringLiteral("content of %1x%2 in %3x%4")
                            .arg(w->minimumSizeHint().width())
                            .arg(w->minimumSizeHint().height())
                            .arg(w->width())
                            .arg(w->height());
        return problems.join(QLatin1String("; "));
    });
}

QList<QVariantList> AcceptanceTest::Sql(const QString &query, const QVariantList &args)
{
    QList<QVariantList> rows;
    sqlite3 *db = nullptr;
    // Each call opens its own read-only connection, so a check can never change the registry.
    if (sqlite3_open_v2(FStandin->DbFile().toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        ADD_FAILURE() << "cannot open the registry: " << sqlite3_errmsg(db);
        // sqlite3_open_v2 can hand back a handle even when it fails, so that handle is closed here
        // too.
        sqlite3_close(db);
        return rows;
    }
    sqlite3_busy_timeout(db, 5000);
    sqlite3_stmt *statement = nullptr;
    if (sqlite3_prepare_v2(db, query.toUtf8().constData(), -1, &statement, nullptr) != SQLITE_OK) {
        ADD_FAILURE() << "bad query: " << sqlite3_errmsg(db) << " in " << query.toStdString();
        sqlite3_close(db);
        return rows;
    }
    // Parameters bind in order from 1. Strings are bound as UTF-8 text that SQLite copies, because
    // the temporary buffer ends with the statement line. Every other value is bound through
    // toLongLong.
    for (int i = 0; i < args.size(); ++i) {
        const QVariant &a = args.at(i);
        if (a.typeId() == QMetaType::QString)
            sqlite3_bind_text(statement, i + 1, a.toString().toUtf8().constData(), -1, SQLITE_TRANSIENT);
        else
            sqlite3_bind_int64(statement, i + 1, a.toLongLong());
    }
    // Rows are read until the step gives anything other than a row.
    while (sqlite3_step(statement) == SQLITE_ROW) {
        QVariantList row;
        for (int c = 0; c < sqlite3_column_count(statement); ++c) {
            switch (sqlite3_column_type(statement, c)) {
            case SQLITE_INTEGER:
                row << qint64(sqlite3_column_int64(statement, c));
                break;
            case SQLITE_FLOAT:
                row << sqlite3_column_double(statement, c);
                break;
            case SQLITE_NULL:
                row << QVariant();
                break;
            case SQLITE_BLOB:
                row << QByteArray(static_cast<const char *>(sqlite3_column_blob(statement, c)),
                                  sqlite3_column_bytes(statement, c));
                break;
            default:
                // Text, the one type left, is read as UTF-8.
                row << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(statement, c)));
            }
        }
        rows << row;
    }
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return rows;
}

QVariant AcceptanceTest::SqlValue(const QString &query, const QVariantList &args)
{
    const QList<QVariantList> rows = Sql(query, args);
    // The first column of the first row. It is a null QVariant both when there is no row and when
    // the value is SQL NULL.
    return rows.isEmpty() || rows.first().isEmpty() ? QVariant() : rows.first().first();
}
