/*
 * Tests the ZDialogs message routines in two ways: through TZRecordingMessageSink, which records
 * each TZMessageRequest (kind, title, text, buttons, results, top-most flag, parent) and answers
 * from a script, and through real modal dialogs driven by VmTest::WhenModal. It also covers the
 * helpers for Russian captions and titles, line-count layout and placement, showing TZResult note
 * chains, required-field checks on a two-page form, and ZShowWrittenDocument when no program opens
 * the file. A sink takes the messages while it exists and gives them back to the previous sink
 * when destroyed, so each test creates its sink before calling any routine.
 */
#include "foundation/ZDialogs.h"
#include "foundation/TZComboBox.h"
#include "foundation/ZDesktopOpen.h"
#include "foundation/ZMask.h"
#include "testing/TestWait.h"
#include "testing/TwoPageForm.h"
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QFile>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <gtest/gtest.h>

namespace {

// Returned by the case lambdas of routines that return nothing, so the comparison with Returned
// still works.
const int kNoResult = -1000;

// One row per routine: Call runs it with a parent widget, and the other fields describe the one
// request it must produce, with Results matching Buttons position by position.
struct RoutineCase
{
    const char *Name;
    std::function<int(QWidget *)> Call;
    TZMessageRequest::TKind Kind;
    QString Title;
    QStringList Buttons;
    QList<int> Results;
    bool TopMost;
    bool PassesParent;
    int Answer; // scripted answer; the routine returns it unless kNoResult
    // The value Call must return: the scripted answer for routines with a result, kNoResult
    // otherwise.
    int Returned;
};

TEST(ZDialogs, EveryRoutineShowsItsTitleButtonsAndReturnsTheAnswer)
{
    const QString confirm = QStringLiteral("Подтвердите");
    const QStringList yesNo{QStringLiteral("Да"), QStringLiteral("Нет")};
    const QStringList yesNoCancel{QStringLiteral("Да"), QStringLiteral("Нет"), QStringLiteral("Отмена")};
    const QStringList ok{QStringLiteral("Ok")};
    const auto box = TZMessageRequest::kBox;
    const auto dlg = TZMessageRequest::kDialog;

    const RoutineCase cases[] = {
        {"ZShowInfo",
         [](QWidget *) {
             ZShowInfo("t");
             return kNoResult;
         },
         dlg,
         QStringLiteral("Сообщение"),
         {QStringLiteral("OK")},
         {mrOk},
         true,
         false,
         mrOk,
         kNoResult},
        {"ZShowError",
         [](QWidget *) {
             ZShowError("t");
             return kNoResult;
         },
         dlg,
         QStringLiteral("Ошибка"),
         {QStringLiteral("OK")},
         {mrOk},
         true,
         false,
         mrOk,
         kNoResult},
        {"ZMessageDlg warning",
         [](QWidget *) {
             // The buttons are given as No, Yes but shown as Да, Нет; the scripted mrNo is passed
             // straight back.
             return ZMessageDlg("t", mtWarning, {mbNo, mbYes});
         },
         dlg,
         QStringLiteral("Предупреждение"),
         yesNo,
         {mrYes, mrNo},
         false,
         false,
         mrNo,
         mrNo},
        {"ZMessageDlg confirmation, buttons in the platform's order",
         [](QWidget *) {
             // The buttons are given out of order and mbOK twice, but five buttons are expected in
             // the fixed order Yes, OK, Cancel, NoToAll, YesToAll, with the duplicate dropped.
             return ZMessageDlg("t", mtConfirmation, {mbYesToAll, mbNoToAll, mbCancel, mbOK, mbYes, mbOK});
         },
         dlg,
         confirm,
         {QStringLiteral("Да"), QStringLiteral("OK"), QStringLiteral("Отмена"), QStringLiteral("Нет Всем"),
          QStringLiteral("Да Всем")},
         {mrYes, mrOk, mrCancel, mrNoToAll, mrYesToAll},
         false,
         false,
         mrYesToAll,
         mrYesToAll},
        {"ZMessageBox",
         [](QWidget *) { return ZMessageBox("t", "Своё", MB_OKCANCEL | MB_ICONWARNING); },
         box,
         QStringLiteral("Своё"),
         {QStringLiteral("Ok"), QStringLiteral("Отмена")},
         {IDOK, IDCANCEL},
         true,
         false,
         IDCANCEL,
         IDCANCEL},
        {"ZConfirm",
         [](QWidget *) { return ZConfirm("t"); },
         box,
         confirm,
         yesNo,
         {IDYES, IDNO},
         true,
         false,
         IDNO,
         IDNO},
        {"ZConfirmCancel",
         [](QWidget *) { return ZConfirmCancel("t"); },
         box,
         confirm,
         yesNoCancel,
         {IDYES, IDNO, IDCANCEL},
         true,
         false,
         IDCANCEL,
         IDCANCEL},
        {"ZMessageBoxError",
         [](QWidget *w) {
             // Routines that take a widget pass it on as the request's Parent; the others must
             // pass nullptr.
             ZMessageBoxError(w, "t");
             return kNoResult;
         },
         box,
         QStringLiteral("СООБЩЕНИЕ ОБ ОШИБКЕ"),
         ok,
         {IDOK},
         false,
         true,
         IDOK,
         kNoResult},
        {"ZShowErrorBox",
         [](QWidget *) {
             ZShowErrorBox("t");
             return kNoResult;
         },
         box,
         QStringLiteral("СООБЩЕНИЕ ОБ ОШИБКЕ"),
         ok,
         {IDOK},
         false,
         false,
         IDOK,
         kNoResult},
        {"ZMessageBoxInfo",
         [](QWidget *w) {
             ZMessageBoxInfo(w, "t");
             return kNoResult;
         },
         box,
         QStringLiteral("ИНФОРМАЦИОННОЕ СООБЩЕНИЕ"),
         ok,
         {IDOK},
         false,
         true,
         IDOK,
         kNoResult},
        {"ZShowWarning",
         [](QWidget *w) {
             ZShowWarning(w, "t");
             return kNoResult;
         },
         box,
         QStringLiteral("ПРЕДУПРЕЖДЕНИЕ"),
         ok,
         {IDOK},
         false,
         true,
         IDOK,
         kNoResult},
        {"ZShowWarningBox",
         [](QWidget *) {
             ZShowWarningBox("t");
             return kNoResult;
         },
         box,
         QStringLiteral("ПРЕДУПРЕЖДЕНИЕ"),
         ok,
         {IDOK},
         false,
         false,
         IDOK,
         kNoResult},
        {"ZConfirmBox",
         [](QWidget *w) { return int(ZConfirmBox(w, "t")); },
         box,
         confirm,
         yesNo,
         {IDYES, IDNO},
         true,
         true,
         IDYES,
         IDYES},
        {"ZConfirmCancelBox",
         [](QWidget *w) { return ZConfirmCancelBox(w, "t"); },
         box,
         confirm,
         yesNoCancel,
         {IDYES, IDNO, IDCANCEL},
         false,
         true,
         IDNO,
         IDNO},
    };

    // One widget serves as the parent for every case.
    QWidget application;
    for (const RoutineCase &c : cases) {
        SCOPED_TRACE(c.Name);
        // A fresh sink per case means Shown holds only this routine's request.
        TZRecordingMessageSink sink;
        sink.Script({c.Answer});
        EXPECT_EQ(c.Call(&application), c.Returned);
        ASSERT_EQ(sink.Shown().size(), 1);
        const TZMessageRequest &r = sink.Shown().first();
        EXPECT_EQ(r.Kind, c.Kind);
        EXPECT_EQ(r.Title, c.Title);
        EXPECT_EQ(r.Text, QStringLiteral("t"));
        EXPECT_EQ(r.Buttons, c.Buttons);
        EXPECT_EQ(r.Results, c.Results);
        EXPECT_EQ(r.TopMost, c.TopMost);
        EXPECT_EQ(r.Parent, c.PassesParent ? &application : nullptr);
    }
}

TEST(ZDialogs, RecordingSinkAnswersScriptThenDefaultAndRestoresThePreviousSink)
{
    TZRecordingMessageSink outer;
    {
        TZRecordingMessageSink inner;
        // Unscripted: OK where offered, else the first button.
        EXPECT_EQ(ZConfirm("a"), IDYES);
        // Unscripted, with no OK on offer, the first button (Cancel) answers.
        EXPECT_EQ(ZMessageDlg("b", mtCustom, {mbCancel, mbAbort}), mrCancel);
        EXPECT_EQ(ZMessageBox("c", "d", MB_OKCANCEL), IDOK);

        // The script answers first; once it is used up, the default answer set here takes over.
        inner.Script({IDNO});
        inner.SetDefaultAnswer(IDCANCEL);
        EXPECT_EQ(ZConfirmCancel("e"), IDNO);
        EXPECT_EQ(ZConfirmCancel("f"), IDCANCEL);
        // All five requests are recorded, scripted or not.
        EXPECT_EQ(inner.Shown().size(), 5);

        inner.Clear();
        EXPECT_TRUE(inner.Shown().isEmpty());
    }
    // With the inner sink destroyed, messages reach the outer sink again.
    ZShowInfo("g");
    ASSERT_EQ(outer.Shown().size(), 1);
    EXPECT_EQ(outer.Shown().first().Text, QStringLiteral("g"));
}

TEST(ZDialogs, ResultShowsItsNotesInOrderAndTellsWhetherTheStepWasDone)
{
    TZRecordingMessageSink sink;
    TZResult chain = TZResult::Notice(QStringLiteral("сделано"));
    // Then({}) adds no note; a Refused result with the warning kind is shown under the warning
    // title.
    chain.Then({}).Then(TZResult::Refused(QStringLiteral("осторожно"), TZNote::nkWarning));
    chain.Then(TZResult::Refused(QStringLiteral("отказ")));
    // Returns false because the chain was refused; all three notes are still shown in the order
    // they were added.
    EXPECT_FALSE(ZShowResult(chain));
    ASSERT_EQ(sink.Shown().size(), 3);
    EXPECT_EQ(sink.Shown()[0].Text, QStringLiteral("сделано"));
    EXPECT_EQ(sink.Shown()[0].DlgType, mtInformation);
    EXPECT_EQ(sink.Shown()[1].Title, QStringLiteral("ПРЕДУПРЕЖДЕНИЕ"));
    EXPECT_EQ(sink.Shown()[2].DlgType, mtError);

    sink.Clear();
    // Notes in box form go to the captioned boxes, with the title chosen by the note's kind.
    TZResult boxes = TZResult::Notice(QStringLiteral("сведения"), TZNote::nfBox);
    EXPECT_FALSE(ZShowResult(boxes.Then(TZResult::Refused(QStringLiteral("сбой"), TZNote::nkError, TZNote::nfBox))));
    ASSERT_EQ(sink.Shown().size(), 2);
    EXPECT_EQ(sink.Shown()[0].Title, QStringLiteral("ИНФОРМАЦИОННОЕ СООБЩЕНИЕ"));
    EXPECT_EQ(sink.Shown()[1].Title, QStringLiteral("СООБЩЕНИЕ ОБ ОШИБКЕ"));
    EXPECT_EQ(sink.Shown()[1].Text, QStringLiteral("сбой"));

    sink.Clear();
    // A refusal followed by Then({}) still shows its note, yet ZShowResult returns true.
    EXPECT_TRUE(ZShowResult(TZResult::Refused(QStringLiteral("нет")).Then({})));
    EXPECT_EQ(sink.Shown().size(), 1);
    // An empty result shows nothing and counts as done.
    EXPECT_TRUE(ZShowResult({}));
    EXPECT_EQ(sink.Shown().size(), 1);
}

TEST(ZDialogs, ResultInBoxesShowsEachNoteInTheCaptionedBoxOfItsKindOverTheParent)
{
    TZRecordingMessageSink sink;
    QWidget parent;
    TZResult chain = TZResult::Notice(QStringLiteral("сделано"));
    chain.Then(TZResult::Refused(QStringLiteral("осторожно"), TZNote::nkWarning));
    chain.Then(TZResult::Refused(QStringLiteral("отказ")));
    // ZShowResultBox shows every note as a box over the given parent, whatever form the note asked
    // for.
    EXPECT_FALSE(ZShowResultBox(chain, &parent));
    ASSERT_EQ(sink.Shown().size(), 3);
    const QStringList titles{QStringLiteral("ИНФОРМАЦИОННОЕ СООБЩЕНИЕ"), QStringLiteral("ПРЕДУПРЕЖДЕНИЕ"),
                             QStringLiteral("СООБЩЕНИЕ ОБ ОШИБКЕ")};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(sink.Shown()[i].Kind, TZMessageRequest::kBox);
        EXPECT_EQ(sink.Shown()[i].Title, titles[i]);
        EXPECT_EQ(sink.Shown()[i].Text, chain.Notes[i].Text);
        EXPECT_EQ(sink.Shown()[i].Parent, &parent);
    }
    // Without a parent argument, an empty result again shows nothing and returns true.
    EXPECT_TRUE(ZShowResultBox({}));
    EXPECT_EQ(sink.Shown().size(), 3);
}

TEST(ZDialogs, ButtonCaptionsAndTitlesReadInRussian)
{
    const struct
    {
        const char *Platform;
        const char *Russian;
    } captions[] = {
        {"N&o to All", "Нет Всем"},
        {"Yes to &All", "Да Всем"},
        {"&Yes", "Да"},
        {"&No", "Нет"},
        {"Ok", "OK"},
        {"OK", "OK"},
        {"Cancel", "Отмена"},
        {"&Abort", "Прервать"},
        {"&Retry", "Повтор"},
        {"&Ignore", "Пропуск"},
        {"&All", "Все"},
        {"&Help", "Помощь"},
        {"&&Yes", "&&Yes"}, // only the first "&" goes: no match, kept as it is
        {"Отмена", "Отмена"},
        {"Другое", "Другое"},
    };
    // The first "&" is removed before matching; captions without a match pass through unchanged.
    for (const auto &c : captions)
        EXPECT_EQ(ZRussianButtonCaption(QString::fromUtf8(c.Platform)), QString::fromUtf8(c.Russian)) << c.Platform;

    EXPECT_EQ(ZRussianDlgTitle("Confirm"), QStringLiteral("Подтвердите"));
    EXPECT_EQ(ZRussianDlgTitle("Information"), QStringLiteral("Сообщение"));
    EXPECT_EQ(ZRussianDlgTitle("Warning"), QStringLiteral("Предупреждение"));
    EXPECT_EQ(ZRussianDlgTitle("Error"), QStringLiteral("Ошибка"));
    // Title matching is case-sensitive, so "error" is kept as it is.
    EXPECT_EQ(ZRussianDlgTitle("error"), QStringLiteral("error"));
}

TEST(ZDialogs, LineCountDecidesLabelShiftAndButtonGap)
{
    const struct
    {
        const char *Text;
        int Lines;
        int Shift;
        int Gap;
    } cases[] = {
        {"", 1, 2, 20},
        {"\r\n", 1, 2, 20},
        {"одна строка", 1, 2, 20},
        {"одна\r\n", 1, 2, 20}, // a final break counts no line
        {"раз\r\nдва", 2, -2, 12},
        {"раз\r\nдва\r\n", 2, -2, 12},
        {"\r\n\r\n", 2, -2, 12},
        {"раз\r\nдва\r\nтри", 3, -4, 10},
        {"a\nb\nc", 1, 2, 20}, // a bare LF is no line break here
        {"1\r\n2\r\n3\r\n4\r\n5", 5, -4, 10},
    };
    // Only CR LF breaks lines, and an empty text counts as one line. One line gives shift 2 and
    // gap 20, two lines -2 and 12, and three or more -4 and 10.
    for (const auto &c : cases) {
        const int lines = ZMsgLineCount(QString::fromUtf8(c.Text));
        EXPECT_EQ(lines, c.Lines) << c.Text;
        EXPECT_EQ(ZMsgLabelShift(lines), c.Shift) << c.Text;
        EXPECT_EQ(ZMsgButtonGap(lines), c.Gap) << c.Text;
    }
    // A single sample: a height of 100 gives 142.
    EXPECT_EQ(ZMsgFormHeight(100), 142);
}

TEST(ZDialogs, DialogIsCentredOnTheActiveFormAndKeptOnTheScreen)
{
    const QRect screen(0, 0, 1000, 800);
    const QSize dlg(200, 100);
    const struct
    {
        const char *Name;
        QRect Form;
        QPoint Expected;
    } cases[] = {
        {"no active form: screen centre", QRect(), QPoint(400, 350)},
        {"form in the middle", QRect(100, 100, 400, 300), QPoint(200, 200)},
        {"form at the right and bottom edges", QRect(900, 750, 100, 50), QPoint(800, 700)},
        {"form at the left and top edges", QRect(0, 0, 100, 50), QPoint(0, 0)},
        {"form partly off the screen", QRect(-300, 900, 200, 100), QPoint(0, 700)},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ZMsgDlgPosition(dlg, c.Form, screen), c.Expected) << c.Name;

    // A second screen to the right keeps the dialog on that screen.
    EXPECT_EQ(ZMsgDlgPosition(dlg, QRect(1000, 0, 100, 100), QRect(1000, 0, 1000, 800)), QPoint(1000, 0));
}

TEST(ZDialogs, DeleteCharsRemovesEveryOccurrence)
{
    EXPECT_EQ(ZDeleteChars(QStringLiteral("1 234 567 "), QLatin1Char(' ')), QStringLiteral("1234567"));
    EXPECT_EQ(ZDeleteChars(QStringLiteral("ааа"), QChar(u'а')), QString());
    EXPECT_EQ(ZDeleteChars(QString(), QLatin1Char('x')), QString());
}

// Runs `act` on the next modal dialog once it is up; the dialog is closed
// afterwards whatever `act` did.
void WhenModal(std::function<void(QDialog *)> act)
{
    // The dialog is closed with -99 if act left it open, so the routine under test returns and the
    // test cannot hang.
    VmTest::WhenModal<QDialog>([act](QDialog &dialog) {
        act(&dialog);
        if (dialog.isVisible())
            dialog.done(-99);
    });
}

QStringList ButtonTexts(const QList<QPushButton *> &buttons)
{
    QStringList texts;
    for (const QPushButton *b : buttons)
        texts << b->text();
    return texts;
}

TEST(ZDialogsWidget, RealDialogShowsRussianTitleButtonsAndLayout)
{
    QString title, text;
    QStringList buttons;
    int gap = 0;
    WhenModal([&](QDialog *dialog) {
        title = dialog->windowTitle();
        auto *label = dialog->findChild<QLabel *>(QStringLiteral("Message"));
        const QList<QPushButton *> pushButtons = dialog->findChildren<QPushButton *>();
        buttons = ButtonTexts(pushButtons);
        // A missing label or a different button count leaves text and gap unset, so the
        // expectations fail instead of crashing; WhenModal still closes the dialog.
        if (!label || pushButtons.size() != 2)
            return;
        text = label->text();
        // The gap runs from the label's bottom to the first button's top; a two-line message must
        // give 12, matching ZMsgButtonGap(2).
        gap = pushButtons.at(0)->y() - (label->y() + label->height());
        // The buttons read Да, Нет, so the second one is Нет and the routine returns mrNo.
        pushButtons.at(1)->click();
    });
    const int result = ZMessageDlg(QStringLiteral("Удалить запись?\r\n<b>Иванов</b>"), mtConfirmation, {mbNo, mbYes});

    EXPECT_EQ(result, mrNo);
    EXPECT_EQ(title, QStringLiteral("Подтвердите"));
    EXPECT_EQ(buttons, (QStringList{QStringLiteral("Да"), QStringLiteral("Нет")}));
    // The CR LF of the message becomes LF in the label.
    EXPECT_EQ(text, QStringLiteral("Удалить запись?\n<b>Иванов</b>"));
    EXPECT_EQ(gap, 12);
}

TEST(ZDialogsWidget, ShortBoxesAreWideEnoughForTheirWholeTitle)
{
    const QList<std::function<void()>> boxes = {
        [] { ZShowError(QStringLiteral("Ошибка")); },
        [] { ZShowInfo(QStringLiteral("Ok")); },
        [] { ZMessageBoxError(nullptr, QStringLiteral("Нет")); },
    };
    for (const auto &show : boxes) {
        QString title;
        int width = 0, titleText = 0;
        // This act closes nothing itself; WhenModal closes the box after it.
        WhenModal([&](QDialog *dialog) {
            title = dialog->windowTitle();
            width = dialog->width();
            QFont bold = dialog->font();
            bold.setBold(true);
            titleText = QFontMetrics(bold).horizontalAdvance(title);
        });
        show();
        SCOPED_TRACE(title.toStdString());
        ASSERT_FALSE(title.isEmpty());
        // The title bar also holds the icon and three window buttons.
        EXPECT_GE(width, titleText + 100);
    }
}

TEST(ZDialogsWidget, RealBoxAnswersEscapeOnlyWhenItHasCancel)
{
    WhenModal([](QDialog *dialog) {
        QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        // A box that offers Cancel answers Esc with IDCANCEL.
        QApplication::sendEvent(dialog, &esc);
    });
    EXPECT_EQ(ZConfirmCancel(QStringLiteral("Сохранить?")), IDCANCEL);

    // Yes/No has no way out but its buttons: Esc is ignored, then Да answers.
    QString title;
    WhenModal([&](QDialog *dialog) {
        title = dialog->windowTitle();
        QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(dialog, &esc);
        // If Esc had closed the Yes/No box, no button is pressed and the result would not be
        // IDYES.
        if (!dialog->isVisible())
            return;
        for (QPushButton *b : dialog->findChildren<QPushButton *>())
            if (b->text() == QStringLiteral("Да"))
                b->click();
    });
    EXPECT_EQ(ZConfirm(QStringLiteral("Выйти?")), IDYES);
    EXPECT_EQ(title, QStringLiteral("Подтвердите"));
}

} // namespace

namespace {

// A subclass of QLineEdit with text in it, used to show that the filled check matches the exact
// class and so treats this control as empty.
class TDerivedEdit : public QLineEdit
{};

} // namespace

TEST(ZDialogs, RequiredFieldMessageActivePageAndFocusByControlKind)
{
    VmTest::TTwoPageForm f;
    auto *dateEdit = new TZMaskEditSDate;
    // With no digits typed, the date edit holds only its mask and counts as empty.
    dateEdit->SetEditMask(QStringLiteral("!00/00/00;1; "));
    auto *zcombo = new TZComboBox;
    zcombo->AddItem(QStringLiteral("мужчина"), 1);
    // Index -1 leaves the combo with no selection, which counts as empty.
    zcombo->setCurrentIndex(-1);
    auto *combo = new QComboBox;
    combo->addItem(QStringLiteral("a"));
    combo->setCurrentIndex(-1);
    // Text of spaces only counts as empty.
    auto *blank = new QLineEdit(QStringLiteral("   "));
    auto *filled = new QLineEdit(QStringLiteral("Иванов"));
    auto *memo = new QPlainTextEdit;
    auto *check = new QCheckBox;
    auto *checked = new QCheckBox;
    checked->setChecked(true);
    auto *radio = new QRadioButton;
    auto *label = new QLabel(QStringLiteral("текст"));
    auto *derived = new TDerivedEdit;
    derived->setText(QStringLiteral("есть"));
    auto *disabled = new QLineEdit;
    disabled->setEnabled(false);

    const struct
    {
        QWidget *control;
        bool filled;
    } cases[] = {
        {blank, false},
        {filled, true},
        {dateEdit, false},
        {zcombo, false},
        {combo, false},
        {memo, false},
        {check, false},
        {checked, true},
        {radio, false},
        // any other class, even an edit's subclass, counts as empty
        {label, false},
        {derived, false},
        // a disabled field is enabled to take the focus
        {disabled, false},
    };
    for (const auto &c : cases) {
        // Each control goes on the second page while page 0 is shown, so a failed check has to
        // switch pages to reach it.
        f.Add(c.control);
        f.pages->setCurrentIndex(0);
        TZRecordingMessageSink sink;
        // The control's class name is put into the message, so each case can recognise its own
        // text.
        const QString caption = QString::fromLatin1(c.control->metaObject()->className());
        EXPECT_EQ(
            ZCheckFilled_Page(c.control, QStringLiteral("Не заполнена графа \"%1\"!").arg(caption), f.pages, f.second),
            c.filled)
            << qPrintable(caption);
        if (c.filled) {
            EXPECT_TRUE(sink.Shown().isEmpty());
            EXPECT_EQ(f.pages->currentIndex(), 0);
            continue;
        }
        ASSERT_EQ(sink.Shown().size(), 1);
        EXPECT_EQ(sink.Shown()[0].Text, QStringLiteral("Не заполнена графа \"%1\"!").arg(caption));
        EXPECT_EQ(sink.Shown()[0].Title, QStringLiteral("Ошибка"));
        EXPECT_EQ(f.pages->currentWidget(), f.second) << qPrintable(caption);
        EXPECT_TRUE(c.control->isEnabled());
        EXPECT_EQ(QApplication::focusWidget(), c.control) << qPrintable(caption);
    }

    // Without a page control or a message: only the focus moves.
    TZRecordingMessageSink sink;
    f.pages->setCurrentIndex(0);
    // With no page control and an empty message, a failed check shows nothing and leaves the page
    // alone; only the focus moves.
    EXPECT_FALSE(ZCheckFilled(blank, QString()));
    EXPECT_TRUE(sink.Shown().isEmpty());
    EXPECT_EQ(f.pages->currentIndex(), 0);

    // Selecting an item by its CD, or typing text, makes these controls count as filled, so no
    // message is shown.
    zcombo->ZSetIndexFromCD(1);
    memo->setPlainText(QStringLiteral("x"));
    EXPECT_TRUE(ZCheckFilled(zcombo, QStringLiteral("не показывается")));
    EXPECT_TRUE(ZCheckFilled(memo, QStringLiteral("не показывается")));
    EXPECT_TRUE(sink.Shown().isEmpty());
}

TEST(ZDialogs, ConditionMessageAndFocus)
{
    VmTest::TTwoPageForm f;
    auto *button = f.Add(new QPushButton(QStringLiteral("Ok")));
    f.Add(new QLineEdit)->setFocus();
    TZRecordingMessageSink sink;
    EXPECT_TRUE(ZCheckCondition(button, true, QStringLiteral("x")));
    EXPECT_TRUE(sink.Shown().isEmpty());
    // A false condition shows the message and moves the focus from the line edit to the given
    // control.
    EXPECT_FALSE(ZCheckCondition(button, false, QStringLiteral("Неверно заполнена графа \"Дата\"!")));
    ASSERT_EQ(sink.Shown().size(), 1);
    EXPECT_EQ(sink.Shown()[0].Text, QStringLiteral("Неверно заполнена графа \"Дата\"!"));
    EXPECT_EQ(QApplication::focusWidget(), button);
}

// A document no program of the desktop opens is kept, its place said, and
// "Сохранить как..." copies it where the user chooses; the file dialog
// proposes the document's name in the home folder of a user without a
// documents folder.
TEST(ZShowWrittenDocument, WithoutAProgramTheFileIsKeptItsPlaceSaidAndSavedWhereTheUserChooses)
{
    QTemporaryDir dir;
    const QString home = dir.filePath(QStringLiteral("home"));
    ASSERT_TRUE(QDir().mkpath(home));
    const QByteArray previousHome = qgetenv("HOME");
    const QByteArray previousConfig = qgetenv("XDG_CONFIG_HOME");
    // HOME and XDG_CONFIG_HOME point at a fresh folder, so the user has no documents folder; the
    // guard puts both back even if an assertion ends the test early.
    qputenv("HOME", QFile::encodeName(home));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home + QStringLiteral("/.config")));
    const auto restore = qScopeGuard([&] {
        qputenv("HOME", previousHome);
        if (previousConfig.isEmpty())
            qunsetenv("XDG_CONFIG_HOME");
        else
            qputenv("XDG_CONFIG_HOME", previousConfig);
    });
    const QString written = dir.filePath(QStringLiteral("Отчет_1.xlsx"));
    const QString chosen = dir.filePath(QStringLiteral("Мой отчет.xlsx"));
    QFile file(written);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("workbook");
    file.close();
    // The opener always fails, which forces the path taken when no program can open the file; the
    // previous opener is put back after the call.
    const TZDocumentOpener previous = ZSetDocumentOpener([](const QString &) { return false; });
    TZRecordingMessageSink sink;
    // mrYes answers the first message and leads to the file dialog.
    sink.Script({mrYes});
    // The user names the copy in the file dialog.
    QTimer chooser;
    QString proposed;
    QObject::connect(&chooser, &QTimer::timeout, [&] {
        if (auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget())) {
            proposed = dialog->selectedFiles().value(0);
            dialog->selectFile(chosen);
            static_cast<QDialog *>(dialog)->accept();
        }
    });
    chooser.start(10);

    ZShowWrittenDocument(written);
    ZSetDocumentOpener(previous);

    // With no documents folder, the proposed name is in the home folder.
    EXPECT_EQ(proposed, QDir(home).filePath(QStringLiteral("Отчет_1.xlsx")));
    ASSERT_EQ(sink.Shown().size(), 2);
    EXPECT_EQ(sink.Shown()[0].Text, QStringLiteral("Файл сохранен: %1\r\nНа этом компьютере нет программы, "
                                                   "открывающей файлы этого типа.")
                                        .arg(written));
    // The second message gives the path of the copy, and the written file must still exist beside
    // it.
    EXPECT_EQ(sink.Shown()[1].Text, QStringLiteral("Файл сохранен: ") + chosen);
    EXPECT_TRUE(QFile::exists(written));
    QFile copy(chosen);
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    EXPECT_EQ(copy.readAll(), QByteArray("workbook"));
}
