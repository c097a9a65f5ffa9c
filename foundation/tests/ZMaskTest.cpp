/*
 * Tests TZEditMask, which parses a mask and edits plain strings, and the TZMaskEdit and
 * TZMaskEditSDate widgets, which are driven by synthetic focus and key events. A mask has the form
 * "pattern;save;blank". The pattern gives the input positions and literals. The save field decides
 * whether literals and blanks come back in Text(). The blank field is the character that shows an
 * empty position. The string-level calls take the edit text and caret by reference and change them
 * in place. In the widget tests each entry starts with Enter, and ValidateEdit only checks a value
 * changed since that entry, so tests make a change before validating.
 */
#include "foundation/ZMask.h"
#include "codec/ZSystem.h"
#include <QApplication>
#include <QClipboard>
#include <QFocusEvent>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Eight characters: three two-digit sections with literals, saved with the value ("1"), a space as
// the blank, and "!" for leading blanks; the "/" literal shows as "." in the edit text.
const QString kDateMask8 = QStringLiteral("!00/00/00;1; ");

// One round trip: a value is laid into the mask (expected editText), then read back (expected
// text).
struct LayCase
{
    const char *mask;
    const char *value;
    const char *editText;
    const char *text;
};

QString U(const char *s)
{
    return QString::fromUtf8(s);
}

// Types text as key presses (also letters that have no key code of their own).
void Type(QWidget *w, const QString &text)
{
    for (QChar c : text) {
        // Key code 0 with the character as the event text, so Cyrillic letters reach the edit as
        // typed text.
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(w, &press);
    }
}

// A FocusIn sent directly runs the edit's entry handling without showing a window; a second call
// straight after is a fresh entry, which some tests rely on.
void Enter(QWidget *w)
{
    QFocusEvent in(QEvent::FocusIn, Qt::TabFocusReason);
    QApplication::sendEvent(w, &in);
}

} // namespace

TEST(ZEditMask, LaysValuesIntoTheMaskAndReadsThemBack)
{
    // With save "1" blanks read back as spaces; with "0" a trailing blank is dropped but an inner
    // one stays a space ("1x3" gives "1 3"). A literal in the value ends its section early: "1-2"
    // into "99-99" puts "1" and "2" in separate sections, each followed by a blank.
    const LayCase cases[] = {
        {"!00/00/00;1; ", "", "  .  .  ", "  .  .  "},
        {"!00/00/00;1; ", "12.03.17", "12.03.17", "12.03.17"},
        {"!00/00/00;1; ", "1.03.17", "1 .03.17", "1 .03.17"}, // a short day stays short
        {"!00/00/0000;1; ", "31.12.2049", "31.12.2049", "31.12.2049"},
        {"0000;1;_", "12", "12__", "12  "},
        {"0000;0;_", "12", "12__", "12"},
        {"!0000;0;_", "12", "__12", "12"},  // "!" keeps blanks in front
        {"0000;0;_", "1x3", "1_3_", "1 3"}, // refused characters become blanks
        {">LL-00;0;_", "ab12", "AB-12", "AB12"},
        {"<ll<>ll;0;_", "ABCD", "abCD", "abCD"},
        {"\\A00;1;_", "A12", "A12", "A12"}, // an escaped mask character is a literal
        {"00:00;0;*", "0930", "09:30", "0930"},
        {"99-99;1;_", "1-2", "1_-2_", "1 -2 "},
    };
    for (const LayCase &c : cases) {
        const TZEditMask mask(U(c.mask));
        const QString edit = mask.EditTextFromText(U(c.value));
        EXPECT_EQ(edit, U(c.editText)) << c.mask << " <- " << c.value;
        EXPECT_EQ(mask.TextFromEditText(edit), U(c.text)) << c.mask << " <- " << c.value;
    }
}

// MaxChars counts literals too: 8 for the date mask and 15 for the phone pattern, which has no
// fields and so takes save "1" and blank "_".
TEST(ZEditMask, ParsesTheFieldsOfTheMask)
{
    const TZEditMask date(kDateMask8);
    EXPECT_EQ(date.MaxChars(), 8);
    EXPECT_TRUE(date.MaskSave());
    EXPECT_EQ(date.MaskBlank(), QLatin1Char(' '));
    EXPECT_TRUE(date.LeadingBlanks());
    EXPECT_TRUE(date.IsLiteral(2));

    const TZEditMask plain(QStringLiteral("(999) 000-00-00"));
    EXPECT_EQ(plain.MaxChars(), 15);
    EXPECT_TRUE(plain.MaskSave());
    EXPECT_EQ(plain.MaskBlank(), QLatin1Char('_'));
    // An empty mask, or one with fields but no pattern, makes no masked edit.
    EXPECT_FALSE(TZEditMask().IsMasked());
    EXPECT_FALSE(TZEditMask(QStringLiteral(";1;_")).IsMasked());
}

// FirstIncomplete gives the index of the first required position left blank, or -1; a space counts
// as blank except in a "C" position. IsEmpty is true only when every input position is blank.
TEST(ZEditMask, CompletenessAndEmptiness)
{
    struct Case
    {
        const char *mask;
        const char *edit;
        int firstIncomplete;
        bool empty;
    } cases[] = {
        {"0000;1;_", "1234", -1, false},
        {"0000;1;_", "12__", 2, false},
        {"0000;1;_", "____", 0, true},
        {"0000;1;_", "  __", 0, true},   // spaces count as blanks
        {"0099;1;_", "12__", -1, false}, // optional positions may stay blank
        {"CC;1;_", "a ", -1, false},     // a space fills a "C" position
        {"LL;1;_", "a ", 1, false},
        {"!00/00/00;1; ", "  .  .  ", 0, true},
        {"!00/00/00;1; ", "12.  .  ", 3, false},
    };
    for (const Case &c : cases) {
        const TZEditMask mask(U(c.mask));
        EXPECT_EQ(mask.FirstIncomplete(U(c.edit)), c.firstIncomplete) << c.mask << " " << c.edit;
        EXPECT_EQ(mask.IsEmpty(U(c.edit)), c.empty) << c.mask << " " << c.edit;
    }
}

// TypeChar(edit, caret, selStart, selLength, ch) returns false for a character the position
// refuses and moves the caret past literals.
TEST(ZEditMask, TypingOverwritesSkipsLiteralsAndRefusesMisfits)
{
    const TZEditMask mask(kDateMask8);
    QString edit = mask.EmptyEditText();
    int caret = 0;
    ASSERT_TRUE(mask.TypeChar(edit, caret, caret, 0, QLatin1Char('1')));
    ASSERT_TRUE(mask.TypeChar(edit, caret, caret, 0, QLatin1Char('2')));
    EXPECT_EQ(caret, 3); // the caret skipped the literal
    EXPECT_TRUE(mask.TypeChar(edit, caret, caret, 0, QLatin1Char('.')));
    EXPECT_EQ(caret, 3); // the skipped literal was the one typed
    EXPECT_FALSE(mask.TypeChar(edit, caret, caret, 0, QLatin1Char('x')));
    EXPECT_EQ(edit, QStringLiteral("12.  .  "));

    // A literal typed early leaves the rest of the section blank.
    caret = 3;
    // Typing "." at position 4 jumps to the next section, leaving position 4 blank and the caret
    // at 6.
    ASSERT_TRUE(mask.TypeChar(edit, caret, caret, 0, QLatin1Char('4')));
    ASSERT_TRUE(mask.TypeChar(edit, caret, caret, 0, QLatin1Char('.')));
    EXPECT_EQ(caret, 6);
    EXPECT_EQ(edit, QStringLiteral("12.4 .  "));

    // Overwrite at a one-character selection; a wider selection is blanked first.
    caret = 0;
    // Selection length 1 just overwrites position 0; length 5 from 0 blanks "92.4 " first, then
    // writes "3" at position 0.
    ASSERT_TRUE(mask.TypeChar(edit, caret, 0, 1, QLatin1Char('9')));
    EXPECT_EQ(edit, QStringLiteral("92.4 .  "));
    ASSERT_TRUE(mask.TypeChar(edit, caret, 0, 5, QLatin1Char('3')));
    EXPECT_EQ(edit, QStringLiteral("3 .  .  "));
}

// Backspace at 3 passes back over the literal at 2 and blanks position 1, leaving the caret at 1.
TEST(ZEditMask, BackspaceDeleteAndPaste)
{
    const TZEditMask mask(kDateMask8);
    QString edit = QStringLiteral("12.03.17");
    int caret = 3;
    mask.Backspace(edit, caret, caret, 0);
    EXPECT_EQ(edit, QStringLiteral("1 .03.17"));
    EXPECT_EQ(caret, 1);
    caret = 2;
    mask.Delete(edit, caret, caret, 0); // Delete at a literal blanks the next input
    EXPECT_EQ(edit, QStringLiteral("1 . 3.17"));
    // A selection over all 8 characters blanks every input position and keeps the literals.
    mask.Delete(edit, caret, 0, 8);
    EXPECT_EQ(edit, QStringLiteral("  .  .  "));

    caret = 0;
    ASSERT_TRUE(mask.Paste(edit, caret, 0, 0, QStringLiteral("31.12.49")));
    EXPECT_EQ(edit, QStringLiteral("31.12.49"));
    QString before = edit;
    caret = 0;
    // A paste is all or nothing: "ab" fits no digit position, so the whole paste is refused.
    EXPECT_FALSE(mask.Paste(edit, caret, 0, 0, QStringLiteral("ab")));
    EXPECT_EQ(edit, before); // a refused paste changes nothing
}

// An incomplete entry throws EZInputError code 2 and sets msReEnter. A handler's ehtIgnore accepts
// the entry; ehtException or ehtDefault keep the error. The handler runs for any changed non-empty
// entry, complete or not.
TEST(ZMaskEdit, ValidationOfAFinishedEntry)
{
    struct Case
    {
        const char *typed;
        int answer;       // the form's answer; -1 = no handler
        int expectedCode; // -1 = accepted
        bool handlerCalled;
    } cases[] = {
        {"1234", -1, -1, false},
        {"12", -1, 2, false},
        {"", -1, -1, false}, // all blanks: accepted as empty, no handler
        {"12", ehtIgnore, -1, true},
        {"12", ehtException, 2, true},
        {"12", ehtDefault, 2, true},
        {"1234", ehtException, 2, true}, // the form may veto a complete entry
        {"1234", ehtDefault, -1, true},
    };
    for (const Case &c : cases) {
        TZMaskEdit edit;
        edit.SetEditMask(QStringLiteral("0000;1;_"));
        bool called = false;
        // Without a handler the mask alone decides.
        if (c.answer >= 0)
            edit.SetOnZValidateError([&](QObject *, TZErrorHandlerType &a) {
                called = true;
                a = TZErrorHandlerType(c.answer);
            });
        Enter(&edit);
        edit.setCursorPosition(0);
        // Without this change ValidateEdit would see an unchanged field and check nothing.
        QTest::keyClick(&edit, Qt::Key_Delete); // a user edit
        Type(&edit, QString::fromLatin1(c.typed));
        int code = -1;
        try {
            edit.ValidateEdit();
        } catch (const EZInputError &e) {
            code = e.ErrorCode();
            EXPECT_EQ(e.Message(), QStringLiteral("Введены неверные данные"));
            EXPECT_TRUE(edit.MaskState().testFlag(msReEnter));
        }
        EXPECT_EQ(code, c.expectedCode) << c.typed << " answer " << c.answer;
        EXPECT_EQ(called, c.handlerCalled) << c.typed << " answer " << c.answer;
    }
}

// Modified() reflects only user edits; ZExtModified() records a SetText after entry, and either
// one makes ValidateEdit check the value.
TEST(ZMaskEdit, AValueSetByTheProgramCountsAsModified)
{
    TZMaskEdit edit;
    edit.SetEditMask(QStringLiteral("0000;1;_"));
    // Set before entry, "12" becomes the entry's starting value, so ValidateEdit passes it
    // although it is incomplete.
    edit.SetText(QStringLiteral("12"));
    Enter(&edit);
    EXPECT_NO_THROW(edit.ValidateEdit()); // nothing changed since entry

    edit.SetText(QStringLiteral("34"));
    EXPECT_FALSE(edit.Modified());
    EXPECT_TRUE(edit.ZExtModified());
    EXPECT_THROW(edit.ValidateEdit(), EZInputError);

    // Entering again after the error keeps the state; a fresh entry resets it.
    Enter(&edit);
    // The first entry after a failed validation is a re-entry to the same value and keeps the
    // flag.
    EXPECT_TRUE(edit.ZExtModified());
    Enter(&edit);
    EXPECT_FALSE(edit.ZExtModified());
}

// ">" upper-cases the typed Cyrillic letters; with save "0", Text() drops the "-" literal.
TEST(ZMaskEdit, KeysEditThroughTheMask)
{
    TZMaskEdit edit;
    edit.SetEditMask(QStringLiteral(">LL-0000;0;_"));
    Enter(&edit);
    edit.setCursorPosition(0);
    Type(&edit, QStringLiteral("аб1234"));
    EXPECT_EQ(edit.EditText(), QStringLiteral("АБ-1234"));
    EXPECT_EQ(edit.Text(), QStringLiteral("АБ1234"));
    EXPECT_TRUE(edit.Modified());

    // Delete at Home and Backspace at End each blank a single position; nothing shifts left.
    QTest::keyClick(&edit, Qt::Key_Home);
    QTest::keyClick(&edit, Qt::Key_Delete);
    EXPECT_EQ(edit.EditText(), QStringLiteral("_Б-1234"));
    QTest::keyClick(&edit, Qt::Key_End);
    QTest::keyClick(&edit, Qt::Key_Backspace);
    EXPECT_EQ(edit.EditText(), QStringLiteral("_Б-123_"));

    // Ctrl+X copies the digits at positions 3 and 4 ("12") and blanks them in place.
    edit.setSelection(3, 2);
    QTest::keyClick(&edit, Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("12"));
    EXPECT_EQ(edit.EditText(), QStringLiteral("_Б-__3_"));
    QApplication::clipboard()->setText(QStringLiteral("98"));
    edit.setCursorPosition(3);
    QTest::keyClick(&edit, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(edit.EditText(), QStringLiteral("_Б-983_"));

    // Changing the mask keeps the value.
    edit.SetEditMask(QStringLiteral("CCCCCC;0;*"));
    // The old value " Б983" (save "0" turns the blank into a space) is laid into the new mask, and
    // the sixth position shows the new blank "*". maxLength follows MaxChars.
    EXPECT_EQ(edit.EditText(), QStringLiteral(" Б983*"));
    EXPECT_EQ(edit.maxLength(), 6);
}

// A click at the right of an empty year field, then its digits typed.
TEST(ZMaskEdit, AClickIntoAnEmptyFieldTypesFromItsStart)
{
    TZMaskEdit edit;
    edit.SetEditMask(QStringLiteral("0000;1;_"));
    edit.resize(120, 24);
    // The widget must be shown so that the click lands on real geometry; x 110 of 120 is well
    // right of the empty text.
    edit.show();
    QTest::mouseClick(&edit, Qt::LeftButton, Qt::NoModifier, QPoint(110, 12));
    Type(&edit, QStringLiteral("2024"));
    EXPECT_EQ(edit.Text(), QStringLiteral("2024"));
}

namespace {

// An SDate counts days from ZBaseDate; the test expects 15.04.60 to be day 0.
qint32 Days(int y, int m, int d)
{
    return qint32(ZBaseDate.daysTo(QDate(y, m, d)));
}

} // namespace

// Two-digit years 00 to 49 read as 20xx and 50 to 99 as 19xx. 31.12.2049 is the top of the range
// at 32767, and 29.07.1870 is the bottom at -32767. Dates past either end fail with MaxError or
// MinError, and an impossible day or a short text fails with Abort. After any failure the date is
// ZNullSDate, even when the handler's ehtIgnore suppresses the error.
TEST(ZMaskEditSDate, ValidationAndLoadedDateOfTypedTexts)
{
    struct Case
    {
        const char *mask;
        const char *typed;
        int answer;   // the form's answer; -1 = no handler
        bool error;   // "Введена неверная дата", code 1
        qint32 sdate; // after LoadTextToSDate(False)
        TZDateConvertResult result;
    } cases[] = {
        {"!00/00/00;1; ", "", -1, false, ZNullSDate, dcResult_Ok},
        {"!00/00/00;1; ", "310217", -1, true, ZNullSDate, dcResult_Abort},
        {"!00/00/00;1; ", "010149", -1, false, Days(2049, 1, 1), dcResult_Ok},
        {"!00/00/00;1; ", "010150", -1, false, Days(1950, 1, 1), dcResult_Ok},
        {"!00/00/00;1; ", "150460", -1, false, 0, dcResult_Ok},
        {"!00/00/00;1; ", "12", -1, true, ZNullSDate, dcResult_Abort},
        {"!00/00/00;1; ", "12", ehtIgnore, false, ZNullSDate, dcResult_Abort},
        {"!00/00/00;1; ", "12", ehtDefault, true, ZNullSDate, dcResult_Abort},
        {"!00/00/0000;1; ", "31122049", -1, false, 32767, dcResult_Ok},
        {"!00/00/0000;1; ", "01012050", -1, true, ZNullSDate, dcResult_MaxError},
        {"!00/00/0000;1; ", "28071870", -1, true, ZNullSDate, dcResult_MinError},
        {"!00/00/0000;1; ", "29071870", -1, false, -32767, dcResult_Ok},
        // A two-digit year in the four-digit field reads as in the short one.
        {"!00/00/0000;1; ", "170465", -1, false, Days(1965, 4, 17), dcResult_Ok},
        {"!00/00/0000;1; ", "170420", -1, false, Days(2020, 4, 17), dcResult_Ok},
        {"!00/00/0000;1; ", "1704196", -1, true, ZNullSDate, dcResult_Abort},
    };
    for (const Case &c : cases) {
        TZMaskEditSDate edit;
        edit.SetEditMask(QString::fromLatin1(c.mask));
        if (c.answer >= 0)
            edit.SetOnZValidateError([&](QObject *, TZErrorHandlerType &a) { a = TZErrorHandlerType(c.answer); });
        Enter(&edit);
        edit.setCursorPosition(0);
        QTest::keyClick(&edit, Qt::Key_Delete);
        Type(&edit, QString::fromLatin1(c.typed));
        bool error = false;
        try {
            edit.ValidateEdit();
        } catch (const EZInputError &e) {
            error = true;
            EXPECT_EQ(e.Message(), QStringLiteral("Введена неверная дата"));
            EXPECT_EQ(e.ErrorCode(), 1);
        }
        EXPECT_EQ(error, c.error) << c.mask << " " << c.typed;
        // The typed date is the edit's date without anyone loading it.
        EXPECT_EQ(edit.SDate(), c.sdate) << c.mask << " " << c.typed;
        // False is passed to LoadTextToSDate; the test reads its result code.
        EXPECT_EQ(edit.LoadTextToSDate(false), c.result) << c.mask << " " << c.typed;
    }
}

TEST(ZMaskEditSDate, ADateWithATwoDigitYearIsShownWithItsCenturyOnceAccepted)
{
    TZMaskEditSDate edit;
    edit.SetEditMask(QStringLiteral("!00/00/0000;1; "));
    Enter(&edit);
    edit.setCursorPosition(0);
    // The typed dots end the day and month sections, so "65" fills only the first two year
    // positions.
    Type(&edit, QStringLiteral("17.04.65"));
    EXPECT_EQ(edit.EditText(), QStringLiteral("17.04.65  "));
    // Validation reads "65" as 1965 and rewrites the field with four year digits.
    edit.ValidateEdit();
    EXPECT_EQ(edit.EditText(), QStringLiteral("17.04.1965"));
    EXPECT_EQ(edit.SDate(), Days(1965, 4, 17));
}

TEST(ZMaskEditSDate, DatesSetByTheProgram)
{
    TZMaskEditSDate edit;
    edit.SetEditMask(kDateMask8);
    edit.SetSDate(Days(2017, 3, 12));
    EXPECT_EQ(edit.EditText(), QStringLiteral("12.03.17"));

    // Out of range: an error, and the text stays.
    EXPECT_THROW(edit.SetSDate(40000), EDBEditError);
    // The lower bound fails the same way; the message is checked through the catch.
    try {
        edit.SetSDate(-40000);
    } catch (const EDBEditError &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Ошибка! Выход за границы диапозона дат"));
    }
    EXPECT_EQ(edit.EditText(), QStringLiteral("12.03.17"));
    EXPECT_EQ(edit.SDate(), Days(2017, 3, 12));

    edit.SetSDate(ZNullSDate);
    EXPECT_EQ(edit.EditText(), ZEmptyDateText8);

    // A date before 1950 shown with two digits keeps its century when the
    // text is loaded back; a date the user types is read as typed.
    edit.SetSDate(Days(1945, 5, 9));
    // With the eight-character mask the year shows as 45, which the pivot alone would read as
    // 2045.
    EXPECT_EQ(edit.EditText(), QStringLiteral("09.05.45"));
    // The text is still the one the program set, so loading it back keeps 1945.
    EXPECT_EQ(edit.LoadTextToSDate(false), dcResult_Ok);
    EXPECT_EQ(edit.SDate(), Days(1945, 5, 9));
    Enter(&edit);
    edit.setCursorPosition(0);
    // Once the user types, the year is read by the pivot, giving 2045.
    Type(&edit, QStringLiteral("10"));
    EXPECT_EQ(edit.LoadTextToSDate(false), dcResult_Ok);
    EXPECT_EQ(edit.SDate(), Days(2045, 5, 10));

    // A value set while the field is entered is validated on leaving.
    Enter(&edit);
    // SetText while entered counts as a change, so leaving validates the impossible 31 February,
    // throws and nulls the date.
    edit.SetText(QStringLiteral("31.02.17"));
    EXPECT_THROW(edit.ValidateEdit(), EZInputError);
    EXPECT_EQ(edit.SDate(), ZNullSDate);
}

// A date the program set, then texts typed over the whole field (an empty
// text clears it): the field holds the date its text shows, whatever way
// the text was reached. The program's own text keeps the century it set;
// the short field cuts a longer year.
TEST(ZMaskEditSDate, HoldsTheDateItsTextShowsHoweverTheTextWasReached)
{
    const QString shortMask = kDateMask8;
    const QString longMask = QStringLiteral("!00/00/0000;1; ");
    const qint32 set = Days(2020, 6, 28);
    const qint32 old = Days(1945, 5, 9);
    const struct
    {
        const QString &mask;
        qint32 set;
        QStringList typed;
        const char *shown;
        qint32 held;
    } cases[] = {
        {shortMask, set, {"280620"}, "28.06.20", set},
        {shortMask, set, {"", "280620"}, "28.06.20", set},
        {shortMask, set, {"180620", "280620"}, "28.06.20", set},
        {shortMask, set, {"180620"}, "18.06.20", Days(2020, 6, 18)},
        {shortMask, set, {""}, "  .  .  ", ZNullSDate},
        {shortMask, set, {"28062021"}, "28.06.20", set},
        {shortMask, old, {"090545"}, "09.05.45", old},
        {shortMask, old, {"100545", "090545"}, "09.05.45", old},
        {shortMask, old, {"", "090545"}, "09.05.45", old},
        {longMask, set, {"28062020"}, "28.06.2020", set},
        {longMask, set, {"", "28062020"}, "28.06.2020", set},
        {longMask, set, {"18062020", "28062020"}, "28.06.2020", set},
        {longMask, set, {""}, "  .  .    ", ZNullSDate},
        {longMask, set, {"18062020", "280620"}, "28.06.2020", set},
        {longMask, old, {"10051945", "09051945"}, "09.05.1945", old},
    };
    for (const auto &c : cases) {
        const QString trace = c.mask + QLatin1Char(' ') + c.typed.join(QLatin1Char('|'));
        TZMaskEditSDate edit;
        edit.SetEditMask(c.mask);
        // Sets a format with four year digits to match the long mask, so the date set below fills
        // its year.
        if (c.mask == longMask)
            edit.SetFormat(QStringLiteral("dd.mm.yyyy"));
        edit.SetSDate(c.set);
        Enter(&edit);
        for (const QString &text : c.typed) {
            // Home then Shift+End selects the whole field, so the first typed character replaces
            // it all; an empty text instead clears the selection with Delete.
            QTest::keyClick(&edit, Qt::Key_Home);
            QTest::keyClick(&edit, Qt::Key_End, Qt::ShiftModifier);
            if (text.isEmpty())
                QTest::keyClick(&edit, Qt::Key_Delete);
            Type(&edit, text);
        }
        EXPECT_NO_THROW(edit.ValidateEdit()) << trace.toStdString();
        EXPECT_EQ(edit.EditText(), QString::fromLatin1(c.shown)) << trace.toStdString();
        EXPECT_EQ(edit.SDate(), c.held) << trace.toStdString();
    }
}
