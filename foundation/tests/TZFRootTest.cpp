/*
 * Tests the editor base window's closing rules: which action closes it in each mode, with what
 * modal result, which of the validate, insert and save steps run, and when the user is asked
 * before data are lost. TTestEditor overrides those steps to record its calls and to return values
 * the test sets. It holds a plain line edit, a masked edit and a date edit, so focus can sit in
 * each kind of field. Each case loads a mode, sets the close and change checks, places focus and
 * sends one action, while a recording message sink answers questions from a script and keeps what
 * was shown. Further tests cover the button bar in each mode, ShowModal, and window deactivation
 * during typing.
 */
#include "foundation/TZFRoot.h"
#include "codec/ZSystem.h"
#include "foundation/ZDialogs.h"
#include "foundation/ZMask.h"
#include "testing/TestWait.h"
#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace {

// An editor with the steps under the test's control.
class TTestEditor : public TZFRoot_
{
public:
    // Puts the three fields in the client area under one vertical layout, so each case can focus a
    // plain, a masked or a date field.
    TTestEditor()
    {
        auto *layout = new QVBoxLayout(ZClientArea());
        Plain = new QLineEdit(ZClientArea());
        Masked = new TZMaskEdit(ZClientArea());
        // With focus in this masked edit, Esc is expected to keep the editor open in edit mode.
        Masked->SetEditMask(QStringLiteral("0000;1;_"));
        Date = new TZMaskEditSDate(ZClientArea());
        Date->SetEditMask(QStringLiteral("!00/00/0000;1; "));
        layout->addWidget(Plain);
        layout->addWidget(Masked);
        layout->addWidget(Date);
    }

    void ZSaveData() override { Calls << QStringLiteral("save"); }
    void ZLoadData() override {}
    bool ZValidate() override
    {
        Calls << QStringLiteral("validate");
        // The base check runs first and always runs; its result is then combined with the Valid
        // flag.
        const bool base = TZFRoot_::ZValidate();
        return base && Valid;
    }
    bool ZInsertNew() override
    {
        // Records the call. Returning false refuses the new record, and the editor is then
        // expected to stay open with no save.
        Calls << QStringLiteral("insert");
        return InsertNew;
    }
    // Returns the scripted answer without asking anyone. The default 6 counts as "yes" in the
    // cases table.
    int ZAskSave() override { return AskSave; }
    bool ZIsChangeAfterSavePoint() override { return Changed; }

    QLineEdit *Plain;
    TZMaskEdit *Masked;
    TZMaskEditSDate *Date;
    // Names of the steps run, in order, joined with commas for comparison.
    QStringList Calls;
    bool Valid = true;
    bool InsertNew = true;
    int AskSave = 6;
    bool Changed = false;
};

enum TAction { aOk, aCancel, aEsc, aCtrlZ, aCtrlYa, aCtrlShiftZ, aEnter, aCloseBox };
enum TFocus { fPlain, fMasked, fDateValid, fDateInvalid };

void Act(TTestEditor &editor, TAction action)
{
    // Keys go to the focused field when there is one, so that field's own key handling takes part;
    // otherwise they go to the editor.
    QWidget *target = editor.focusWidget() ? editor.focusWidget() : &editor;
    switch (action) {
    case aOk:
        editor.Root_BitBtn_Ok()->click();
        break;
    case aCancel:
        editor.Root_BitBtn_Cancel()->click();
        break;
    case aEsc:
        QTest::keyClick(target, Qt::Key_Escape);
        break;
    case aCtrlZ:
        QTest::keyClick(target, Qt::Key_Z, Qt::ControlModifier);
        break;
    case aCtrlYa: { // Ctrl+Z in the Russian layout
        // Built by hand so that the key code is not Qt::Key_Z. The test expects it to cancel just
        // as Ctrl+Z does.
        QKeyEvent press(QEvent::KeyPress, 0x042F, Qt::ControlModifier, QString(QChar(26)));
        QApplication::sendEvent(target, &press);
        break;
    }
    case aCtrlShiftZ:
        QTest::keyClick(target, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        break;
    case aEnter:
        QTest::keyClick(target, Qt::Key_Return);
        break;
    case aCloseBox:
        // close() goes through the close event, the same path as the window's close box.
        editor.close();
        break;
    }
}

void Focus(TTestEditor &editor, TFocus focus)
{
    // Text is set before focus, so each focused field holds content: a full masked value, a real
    // date or 31 February.
    switch (focus) {
    case fPlain:
        editor.Plain->setFocus();
        break;
    case fMasked:
        editor.Masked->SetText(QStringLiteral("1234"));
        editor.Masked->setFocus();
        break;
    case fDateValid:
        editor.Date->SetText(QStringLiteral("09.05.1945"));
        editor.Date->setFocus();
        break;
    case fDateInvalid:
        editor.Date->SetText(QStringLiteral("31.02.2017"));
        editor.Date->setFocus();
        break;
    }
}

} // namespace

TEST(TZFRoot, CloseDecisions)
{
    // A row names what differs from an editor opened plainly: closes
    // unchecked, nothing changed, the focus on a plain field, valid, inserts,
    // and its save question answered "yes" (6).
    struct Case
    {
        const char *name;
        TZMode mode;
        TAction action;
        // The defaults describe a plain editor, and each row's designated initialisers name only
        // what it changes.
        bool checkClose = false, checkChange = false, changed = false;
        TFocus focus = fPlain;
        bool valid = true, insertNew = true;
        int askSave = 6;
        QList<int> answers = {};
        // expected
        bool closed;
        TModalResult result;
        const char *calls = "";
        int questions = 0;
    } cases[] = {
        {.name = "view Esc closes with OK unchecked",
         .mode = mdVIEW,
         .action = aEsc,
         .checkClose = true,
         .checkChange = true,
         .changed = true,
         .valid = false,
         .closed = true,
         .result = mrOk},
        {.name = "view Cancel", .mode = mdVIEW, .action = aCancel, .closed = true, .result = mrCancel},
        {.name = "view Ctrl+Z does nothing", .mode = mdVIEW, .action = aCtrlZ, .closed = false, .result = mrNone},
        {.name = "edit Ok saves",
         .mode = mdEDIT,
         .action = aOk,
         .closed = true,
         .result = mrOk,
         .calls = "validate,save"},
        {.name = "edit Ok, ask says stay",
         .mode = mdEDIT,
         .action = aOk,
         .askSave = 2,
         .closed = false,
         .result = mrNone,
         .calls = "validate"},
        {.name = "edit Ok, ask says close unsaved",
         .mode = mdEDIT,
         .action = aOk,
         .askSave = 7,
         .closed = true,
         .result = mrCancel,
         .calls = "validate"},
        {.name = "edit Ok, invalid stays",
         .mode = mdEDIT,
         .action = aOk,
         .valid = false,
         .closed = false,
         .result = mrNone,
         .calls = "validate"},
        {.name = "edit Esc saves",
         .mode = mdEDIT,
         .action = aEsc,
         .closed = true,
         .result = mrOk,
         .calls = "validate,save"},
        {.name = "edit Esc in a masked edit stays",
         .mode = mdEDIT,
         .action = aEsc,
         .focus = fMasked,
         .closed = false,
         .result = mrNone,
         .calls = "validate"},
        {.name = "edit Ctrl+Z of a change closes unasked",
         .mode = mdEDIT,
         .action = aCtrlZ,
         .checkClose = true,
         .checkChange = true,
         .changed = true,
         .closed = true,
         .result = mrCancel},
        {.name = "add Ctrl+Я cancels", .mode = mdADD, .action = aCtrlYa, .closed = true, .result = mrCancel},
        {.name = "edit Ctrl+Shift+Z does nothing",
         .mode = mdEDIT,
         .action = aCtrlShiftZ,
         .closed = false,
         .result = mrNone},
        {.name = "edit Enter does not close", .mode = mdEDIT, .action = aEnter, .closed = false, .result = mrNone},
        {.name = "edit Cancel of a change closes unasked",
         .mode = mdEDIT,
         .action = aCancel,
         .checkClose = true,
         .checkChange = true,
         .changed = true,
         .closed = true,
         .result = mrCancel},
        {.name = "edit close box unchecked saves",
         .mode = mdEDIT,
         .action = aCloseBox,
         .changed = true,
         .closed = true,
         .result = mrOk,
         .calls = "validate,save"},
        {.name = "edit close box, no change, saves silently",
         .mode = mdEDIT,
         .action = aCloseBox,
         .checkClose = true,
         .checkChange = true,
         .closed = true,
         .result = mrOk,
         .calls = "validate,save"},
        {.name = "edit close box, changed, yes",
         .mode = mdEDIT,
         .action = aCloseBox,
         .checkClose = true,
         .checkChange = true,
         .changed = true,
         .answers = {IDYES},
         .closed = true,
         .result = mrCancel,
         .questions = 1},
        {.name = "edit close box, changed, no",
         .mode = mdEDIT,
         .action = aCloseBox,
         .checkClose = true,
         .checkChange = true,
         .changed = true,
         .answers = {IDNO},
         .closed = false,
         .result = mrNone,
         .questions = 1},
        {.name = "edit close box, change not checked",
         .mode = mdEDIT,
         .action = aCloseBox,
         .checkClose = true,
         .changed = true,
         .closed = true,
         .result = mrOk,
         .calls = "validate,save"},
        {.name = "edit close box, invalid date asks",
         .mode = mdEDIT,
         .action = aCloseBox,
         .checkClose = true,
         .focus = fDateInvalid,
         .answers = {IDYES},
         .closed = true,
         .result = mrCancel,
         .questions = 1},
        {.name = "edit close box, valid date saves",
         .mode = mdEDIT,
         .action = aCloseBox,
         .checkClose = true,
         .focus = fDateValid,
         .closed = false,
         .result = mrNone,
         .calls = "validate"},
        {.name = "add close box asks, yes",
         .mode = mdADD,
         .action = aCloseBox,
         .checkClose = true,
         .answers = {IDYES},
         .closed = true,
         .result = mrCancel,
         .questions = 1},
        {.name = "add close box asks, no",
         .mode = mdADD,
         .action = aCloseBox,
         .checkClose = true,
         .answers = {IDNO},
         .closed = false,
         .result = mrNone,
         .questions = 1},
        {.name = "add close box unchecked saves",
         .mode = mdADD,
         .action = aCloseBox,
         .closed = true,
         .result = mrOk,
         .calls = "validate,insert,save"},
        {.name = "add Ok inserts and saves",
         .mode = mdADD,
         .action = aOk,
         .checkClose = true,
         .checkChange = true,
         .changed = true,
         .closed = true,
         .result = mrOk,
         .calls = "validate,insert,save"},
        {.name = "add Ok, insert refused",
         .mode = mdADD,
         .action = aOk,
         .insertNew = false,
         .closed = false,
         .result = mrNone,
         .calls = "validate,insert"},
        {.name = "choice Ok validates and saves",
         .mode = mdCHOICE,
         .action = aOk,
         .closed = true,
         .result = mrOk,
         .calls = "validate,save"},
        {.name = "copy Ok closes unchecked",
         .mode = mdCopy,
         .action = aOk,
         .valid = false,
         .closed = true,
         .result = mrOk},
    };
    // A fresh sink and editor for each case keep scripted answers and recorded calls from leaking
    // between rows.
    for (const Case &c : cases) {
        TZRecordingMessageSink sink;
        sink.Script(c.answers);
        TTestEditor editor;
        editor.Load(c.mode);
        // In edit mode the close box asks only when both checks are on and data changed. In add
        // mode the close check alone makes it ask; with no checks it validates and saves.
        editor.Load_CheckNontypeInfo(c.checkClose, c.checkChange);
        editor.Changed = c.changed;
        editor.Valid = c.valid;
        editor.InsertNew = c.insertNew;
        editor.AskSave = c.askSave;
        editor.show();
        Focus(editor, c.focus);
        Act(editor, c.action);
        // Closing hides the window, so "not visible" is taken as "closed".
        EXPECT_EQ(!editor.isVisible(), c.closed) << c.name;
        EXPECT_EQ(editor.ModalResult(), c.result) << c.name;
        EXPECT_EQ(editor.Calls.join(QLatin1Char(',')), QString::fromLatin1(c.calls)) << c.name;
        // ASSERT rather than EXPECT, so first() below never runs on an empty list.
        ASSERT_EQ(sink.Shown().size(), c.questions) << c.name;
        if (c.questions > 0) {
            EXPECT_EQ(sink.Shown().first().Text, QStringLiteral("Выйти без сохранения изменений?")) << c.name;
        }
    }
}

TEST(TZFRoot, AFailedOkKeepsTheCloseBoxQuestion)
{
    TZRecordingMessageSink sink;
    sink.Script({IDNO});
    TTestEditor editor;
    editor.Load(mdADD);
    // Close check on and change check off, which in add mode is enough for the close box to ask.
    editor.Load_CheckNontypeInfo(true, false);
    editor.Valid = false;
    editor.show();
    // Ok fails validation and the editor stays open.
    Act(editor, aOk);
    ASSERT_TRUE(editor.isVisible());
    Act(editor, aCloseBox); // typed data are not dropped unasked
    EXPECT_TRUE(editor.isVisible());
    ASSERT_EQ(sink.Shown().size(), 1);
    EXPECT_EQ(sink.Shown().first().Text, QStringLiteral("Выйти без сохранения изменений?"));
}

TEST(TZFRoot, AValidDateFocusedAtCloseKeepsItsCentury)
{
    TZRecordingMessageSink sink;
    TTestEditor editor;
    // Two-digit year mask: the stored 1945 day count must survive closing with the field focused,
    // even though only two year digits are shown.
    editor.Date->SetEditMask(QStringLiteral("!00/00/00;1; "));
    editor.Load(mdEDIT);
    editor.Load_CheckNontypeInfo(true, false);
    // Dates are held as a day count from ZBaseDate.
    const qint32 victory = qint32(ZBaseDate.daysTo(QDate(1945, 5, 9)));
    editor.Date->SetSDate(victory);
    editor.show();
    editor.Date->setFocus();
    editor.close();
    EXPECT_EQ(editor.Date->SDate(), victory);
}

TEST(TZFRoot, LoadPreparesTheBarForTheMode)
{
    TTestEditor editor;
    // Record information on, with a caption. The last argument is false, so nothing is kept for
    // restoring yet.
    editor.ZLoad_RecInfo(true, QStringLiteral("Запись раздела \"Диагноз\""), false);
    struct Case
    {
        TZMode mode;
        bool okVisible;
        const char *cancel;
        bool recInfo;
    } cases[] = {
        {mdVIEW, false, "Выход", true},
        {mdEDIT, true, "Отмена", true},
        {mdADD, true, "Отмена", false},
        {mdCHOICE, true, "Отмена", false},
    };
    // View mode hides Ok and relabels Cancel. Record information shows only in view and edit mode,
    // and each Load leaves ZIsLoad false.
    for (const Case &c : cases) {
        editor.Load(c.mode);
        EXPECT_EQ(!editor.Root_Panel_B_Ok()->isHidden(), c.okVisible) << c.mode;
        EXPECT_EQ(editor.Root_BitBtn_Cancel()->text(), QString::fromUtf8(c.cancel)) << c.mode;
        EXPECT_EQ(!editor.Root_Panel_B_RecInfo()->isHidden(), c.recInfo) << c.mode;
        EXPECT_FALSE(editor.ZIsLoad());
    }
    // The record-information pair can be kept and restored once.
    editor.ZLoad_RecInfo(false, QString(), true);
    editor.Load(mdEDIT);
    EXPECT_TRUE(editor.Root_Panel_B_RecInfo()->isHidden());
    editor.ZLoad_RecInfo_From_Save();
    EXPECT_TRUE(editor.ZIsShowRecInfo());
    EXPECT_EQ(editor.ZRecInfoCaption(), QStringLiteral("Запись раздела \"Диагноз\""));
    // A static switch. While it is false, Load hides record information even after a restore; it
    // is set back so that later tests see the default.
    TZFRoot_::ZRecInfoAllowed = false;
    editor.Load(mdEDIT);
    EXPECT_TRUE(editor.Root_Panel_B_RecInfo()->isHidden());
    TZFRoot_::ZRecInfoAllowed = true;

    // Hiding the bar shrinks a widening editor by its height, once.
    editor.SetZRoot_Controls_Widen(true);
    const int height = editor.height();
    editor.SetZRoot_Controls_Visible(true);
    editor.SetZRoot_Controls_Visible(true);
    EXPECT_EQ(editor.height(), height + editor.Root_Panel_B()->height());
    editor.SetZRoot_Controls_Visible(false);
    EXPECT_EQ(editor.height(), height);
    EXPECT_FALSE(editor.ZRoot_Controls_Visible());
    EXPECT_EQ(editor.ZDefault_Width(), 427);
    EXPECT_EQ(editor.ZDefault_Height(), 263);
}

TEST(TZFRoot, ShowModalReturnsTheModalResult)
{
    TTestEditor editor;
    editor.Load(mdEDIT);
    // Esc once the loop runs.
    VmTest::WhenModal<TTestEditor>([](TTestEditor &shown) { QTest::keyClick(&shown, Qt::Key_Escape); });
    EXPECT_EQ(editor.ShowModal(), mrOk);
    // Esc in edit mode validates and saves before closing with mrOk.
    EXPECT_EQ(editor.Calls.join(QLatin1Char(',')), QStringLiteral("validate,save"));
}

TEST(TZFRoot, DeactivationKeepsTheFieldTheUserIsTypingIn)
{
    TTestEditor editor;
    editor.Load(mdEDIT);
    // Set beforehand so the test can see deactivation clear it.
    editor.SetZIsLoad(true);
    editor.show();
    editor.Date->setFocus();
    // A Tab focus-in puts the date field into its typing state before keys arrive.
    QFocusEvent in(QEvent::FocusIn, Qt::TabFocusReason);
    QApplication::sendEvent(editor.Date, &in);
    editor.Date->setCursorPosition(0);
    for (QChar c : QStringLiteral("12")) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(editor.Date, &press);
    }
    const QString typed = editor.Date->EditText();
    // Two digits fill the day and leave the rest of the mask blank, so the date is incomplete.
    ASSERT_EQ(typed, QStringLiteral("12.  .    "));

    int errors = 0;
    // Counts errors reported through the global handler and keeps the old handler so it can be put
    // back at the end.
    const TZExceptionHandler previous = ZSetExceptionHandler([&](const std::exception &) { ++errors; });
    // Another window comes to the front (a message box, a sub-editor).
    QEvent deactivate(QEvent::WindowDeactivate);
    QApplication::sendEvent(&editor, &deactivate);
    // Focus lost because the window went inactive must neither check nor alter the half-typed
    // date; deactivation also clears ZIsLoad.
    QFocusEvent out(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
    QApplication::sendEvent(editor.Date, &out);
    EXPECT_EQ(editor.Date->EditText(), typed);
    EXPECT_EQ(errors, 0);
    EXPECT_FALSE(editor.ZIsLoad());

    // Leaving the field for another one still checks the entry.
    QFocusEvent tabOut(QEvent::FocusOut, Qt::TabFocusReason);
    // A Tab focus-out does check the incomplete date and reports exactly one error.
    QApplication::sendEvent(editor.Date, &tabOut);
    EXPECT_EQ(errors, 1);
    // Restores the previous handler so that later tests are unaffected.
    ZSetExceptionHandler(previous);
}
