/*
 * Checks how ZEnterMovesFocus handles Return and keypad Enter. Normally the key moves focus to the
 * next control. A control in Keep leaves the key to the window, a control with an action runs the
 * action and keeps focus, and a refused modifier leaves the key alone. A multi-line editor takes
 * the key itself unless it is watched. Each dialog counts Return presses that reach its own
 * keyPressEvent, which shows whether the handler consumed the key or passed it on.
 */
#include "foundation/ZEnterMovesFocus.h"
#include "foundation/TZFRoot.h"
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <QtTest>
#include <gtest/gtest.h>

namespace {

// A dialog of two edits, a grid and a multi-line editor; Enter on the
// second edit ends it, the grid keeps Enter, Ctrl+Enter is refused.
class TEnterDialog : public QDialog
{
public:
    // Default member initializers run before this body, so every child already exists when it is
    // laid out and named in the options.
    TEnterDialog()
    {
        auto *layout = new QVBoxLayout(this);
        for (QWidget *w : std::initializer_list<QWidget *>{First, Second, Grid, Notes, Combo})
            layout->addWidget(w);
        Grid->setRowCount(2);
        Grid->setColumnCount(1);
        Combo->addItems({QStringLiteral("один"), QStringLiteral("два")});
        // Grid is kept, Second runs an action instead of moving on, and Ctrl with Enter is
        // refused; these three options are what the cases below check.
        ZEnterMovesFocus(this,
                         {.Keep = {Grid}, .Actions = {{Second, [this] { ++Ended; }}}, .Refused = Qt::ControlModifier});
    }
    // Counts only Key_Return, so cases that send the keypad's Key_Enter expect a count of zero
    // here.
    void keyPressEvent(QKeyEvent *event) override
    {
        if (event->key() == Qt::Key_Return)
            ++ReachedWindow;
        QDialog::keyPressEvent(event);
    }

    QLineEdit *First = new QLineEdit(this);
    QLineEdit *Second = new QLineEdit(this);
    QTableWidget *Grid = new QTableWidget(this);
    QPlainTextEdit *Notes = new QPlainTextEdit(this);
    QComboBox *Combo = new QComboBox(this);
    // Number of times Second's action has run.
    int Ended = 0;
    int ReachedWindow = 0;
};

// An editor frame with a push button between two fields, as a field's
// tool button stands beside it.
class TButtonEditor : public TZFRoot_
{
public:
    TButtonEditor()
    {
        // The children go into the frame's client area rather than onto the frame itself, which
        // mirrors a real editor.
        auto *layout = new QVBoxLayout(ZClientArea());
        for (QWidget *w : std::initializer_list<QWidget *>{Before, Tool, After})
            layout->addWidget(w);
        connect(Tool, &QPushButton::clicked, this, [this] { ++Pressed; });
        // Default options: nothing kept, no actions, no refused modifier.
        ZEnterMovesFocus(this);
    }
    void ZSaveData() override {}
    void ZLoadData() override {}

    QLineEdit *Before = new QLineEdit(ZClientArea());
    QPushButton *Tool = new QPushButton(QStringLiteral("Получить"), ZClientArea());
    QLineEdit *After = new QLineEdit(ZClientArea());
    int Pressed = 0;
};

} // namespace

// Each case focuses a control, sends one key and checks where focus ends up, how many actions ran
// and how many Return presses reached the dialog.
TEST(ZEnterMovesFocus, EnterMovesOnUnlessAControlKeepsItOrActsOnIt)
{
    TEnterDialog dialog;
    dialog.show();
    // The dialog must be the active window so that setFocus and focusWidget reflect the key
    // handling.
    QApplication::setActiveWindow(&dialog);
    const struct
    {
        const char *name;
        QWidget *from;
        Qt::KeyboardModifiers modifiers;
        QWidget *focusAfter;
        int ended;
        int reachedWindow;
    } cases[] = {
        {"moves on from an edit", dialog.First, Qt::NoModifier, dialog.Second, 0, 0},
        {"the keypad's Enter too", dialog.First, Qt::KeypadModifier, dialog.Second, 0, 0},
        {"acts instead of moving", dialog.Second, Qt::NoModifier, dialog.Second, 1, 0},
        {"a kept grid leaves Enter to the window", dialog.Grid, Qt::NoModifier, dialog.Grid, 0, 1},
        {"a multi-line editor takes Enter itself", dialog.Notes, Qt::NoModifier, dialog.Notes, 0, 0},
        {"a refused modifier is left alone", dialog.First, Qt::ControlModifier, dialog.First, 0, 1},
    };
    for (const auto &c : cases) {
        // Counters are reset so each case is judged on its own key press.
        dialog.Ended = dialog.ReachedWindow = 0;
        c.from->setFocus();
        // A keypad modifier sends Key_Enter, as the keypad's key does; all other cases send
        // Key_Return.
        QTest::keyClick(c.from, c.modifiers & Qt::KeypadModifier ? Qt::Key_Enter : Qt::Key_Return, c.modifiers);
        EXPECT_EQ(dialog.focusWidget(), c.focusAfter) << c.name;
        EXPECT_EQ(dialog.Ended, c.ended) << c.name;
        EXPECT_EQ(dialog.ReachedWindow, c.reachedWindow) << c.name;
    }
    // Only the multi-line case typed into Notes, so it holds exactly one newline.
    EXPECT_EQ(dialog.Notes->toPlainText(), QStringLiteral("\n"));
}

TEST(ZEnterMovesFocus, AWatchedControlLosesEnterBeforeItsOwnHandling)
{
    QDialog dialog;
    auto *layout = new QVBoxLayout(&dialog);
    auto *notes = new QPlainTextEdit(&dialog);
    auto *next = new QLineEdit(&dialog);
    layout->addWidget(notes);
    layout->addWidget(next);
    (new TZEnterMovesFocus(&dialog, {}))->Watch(notes);
    dialog.show();
    QApplication::setActiveWindow(&dialog);
    notes->setFocus();
    QTest::keyClick(notes, Qt::Key_Return);
    EXPECT_EQ(dialog.focusWidget(), next);
    // The editor stays empty because it never handled the key.
    EXPECT_TRUE(notes->toPlainText().isEmpty());
}

// Enter on a focused push button of an editor frame moves on as from a
// field and leaves the button unpressed; Space still presses it.
TEST(ZEnterMovesFocus, APushButtonOfAnEditorLeavesEnterToTheWindow)
{
    TButtonEditor editor;
    // The frame is loaded in add mode before it is shown.
    editor.Load(mdADD);
    editor.show();
    QApplication::setActiveWindow(&editor);
    for (const Qt::Key enter : {Qt::Key_Return, Qt::Key_Enter}) {
        editor.Tool->setFocus();
        QTest::keyClick(editor.Tool, enter, enter == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
        EXPECT_EQ(editor.focusWidget(), editor.After);
        EXPECT_EQ(editor.Pressed, 0);
        // Enter must not close the editor.
        EXPECT_TRUE(editor.isVisible());
    }
    editor.Tool->setFocus();
    // Space is not intercepted, so the button's own handling presses it once.
    QTest::keyClick(editor.Tool, Qt::Key_Space);
    EXPECT_EQ(editor.Pressed, 1);
}
