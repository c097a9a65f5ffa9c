/*
 * Implements a QLineEdit that, once a mask is set, handles keys, clipboard and caret itself
 * through TZEditMask. It validates the entry when focus leaves, and an optional handler answers
 * whether to raise, ignore, or refocus with an error. Focus-in and textChanged keep a separate
 * modified flag, so text set by the program counts as an edit too. TZMaskEditSDate keeps a day
 * count in step with the text on every change and reads two- or four-digit years. It remembers the
 * text it rendered for a date, so that text maps back to the same date.
 */
#include "foundation/ZMask.h"
#include "codec/ZSystem.h"
#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QTimer>

namespace {
const QString kBadInput = QStringLiteral("Введены неверные данные");
}

TZCustomMaskEdit::TZCustomMaskEdit(QWidget *parent) : QLineEdit(parent)
{
    // Connected for every instance, so text set by the program raises FZExtModified just as typing
    // does.
    connect(this, &QLineEdit::textChanged, this, &TZCustomMaskEdit::OnTextChanged);
}

void TZCustomMaskEdit::SetEditMask(const QString &mask)
{
    // The value is read under the old mask and set again under the new one, so it survives the
    // change of literals.
    const QString value = Text();
    FEditMask = mask;
    FMask = TZEditMask(mask);
    FMaskState.setFlag(msMasked, FMask.IsMasked());
    // The masked edit takes input only through its own key handling.
    setContextMenuPolicy(IsMasked() ? Qt::NoContextMenu : Qt::DefaultContextMenu);
    setAcceptDrops(!IsMasked());
    // 32767 is QLineEdit's default maximum length, restored for an unmasked edit.
    setMaxLength(IsMasked() ? FMask.MaxChars() : 32767);
    SetText(value);
}

QString TZCustomMaskEdit::Text() const
{
    return FMask.TextFromEditText(EditText());
}

void TZCustomMaskEdit::SetText(const QString &value)
{
    // A masked edit shows the value laid into the mask, with its literals and blanks filled in.
    QLineEdit::setText(IsMasked() ? FMask.EditTextFromText(value) : value);
    // An emptied field takes what is typed next from its first place, not
    // after its mask, where every character would be refused.
    if (IsMasked() && EditText() == FMask.EmptyEditText())
        setCursorPosition(FMask.FirstInputPos());
}

bool TZCustomMaskEdit::IsEmpty() const
{
    return IsMasked() ? FMask.IsEmpty(EditText()) : EditText().isEmpty();
}

TZErrorHandlerType TZCustomMaskEdit::AskValidateError()
{
    TZErrorHandlerType answer = ehtDefault;
    if (FOnZValidateError)
        FOnZValidateError(this, answer);
    return answer;
}

void TZCustomMaskEdit::ValidateEdit()
{
    // There is nothing to check while the edit is unmasked or untouched since focus came in.
    if (!IsMasked() || !(Modified() || FZExtModified))
        return;
    const int failPos = FMask.FirstIncomplete(EditText());
    // A negative position means every required place is filled; the handler may still demand an
    // exception.
    if (failPos < 0) {
        if (AskValidateError() == ehtException) {
            ReEnter();
            Beep();
            throw EZInputError(kBadInput, 2);
        }
        return;
    }
    // An incomplete entry that is wholly blank is accepted as empty.
    if (FMask.IsEmpty(EditText()))
        return;
    const TZErrorHandlerType answer = AskValidateError();
    if (answer == ehtIgnore)
        return;
    if (answer == ehtException) {
        ReEnter();
        Beep();
        throw EZInputError(kBadInput, 2);
    }
    // On the default answer the caret goes to the first incomplete place and focus returns, then
    // ValidateError raises.
    ReEnter(failPos);
    ValidateError();
}

void TZCustomMaskEdit::ValidateError()
{
    Beep();
    throw EZInputError(kBadInput, 2);
}

void TZCustomMaskEdit::ReEnter(int caretPos)
{
    // The flag keeps the next focusInEvent from resetting the old value and the modified flag.
    FMaskState |= msReEnter;
    if (caretPos >= 0)
        setCursorPosition(caretPos);
    // Deferred: the focus may be leaving right now.
    QTimer::singleShot(0, this, [this] { setFocus(Qt::OtherFocusReason); });
}

void TZCustomMaskEdit::Beep()
{
    QApplication::beep();
}

void TZCustomMaskEdit::OnTextChanged(const QString &text)
{
    // The text is compared with the text at focus-in or at the last change, so setting the same
    // text again marks nothing.
    if (text != FOldValue)
        FZExtModified = true;
    FOldValue = text;
}

void TZCustomMaskEdit::focusInEvent(QFocusEvent *event)
{
    QLineEdit::focusInEvent(event);
    // A re-entry after a failed validation keeps FOldValue and FZExtModified, so the next
    // focus-out validates again.
    if (!FMaskState.testFlag(msReEnter)) {
        FOldValue = EditText();
        FZExtModified = false;
        if (IsMasked() && !hasSelectedText())
            setCursorPosition(0);
    }
    // Cleared whether or not it was set, so only one focus-in is skipped.
    Reset_msReEnter();
}

// A click into an empty field puts the caret at its start, wherever it
// lands: typing goes into the mask's first place.
void TZCustomMaskEdit::mouseReleaseEvent(QMouseEvent *event)
{
    QLineEdit::mouseReleaseEvent(event);
    if (IsMasked() && IsEmpty() && !hasSelectedText())
        setCursorPosition(0);
}

void TZCustomMaskEdit::focusOutEvent(QFocusEvent *event)
{
    QLineEdit::focusOutEvent(event);
    // Another window coming to the front is no end of the entry.
    if (!IsMasked() || event->reason() == Qt::ActiveWindowFocusReason || event->reason() == Qt::PopupFocusReason)
        return;
    // Validation errors are caught here and passed to ZHandleException instead of leaving the
    // event handler.
    try {
        ValidateEdit();
    } catch (const std::exception &e) {
        ZHandleException(e);
    }
}

void TZCustomMaskEdit::SelectionRange(int &start, int &length) const
{
    if (hasSelectedText()) {
        start = selectionStart();
        // The length comes from the selected text; with no selection the caret is the start and
        // the length is 0.
        length = selectedText().size();
    } else {
        start = cursorPosition();
        length = 0;
    }
}

void TZCustomMaskEdit::SetEditTextKeepCaret(const QString &editText, int caret, bool byUser)
{
    // setText is skipped when nothing changed, so no textChanged fires. Because setText clears the
    // modified flag and moves the caret to the end, both are set again afterwards.
    if (editText != EditText())
        QLineEdit::setText(editText);
    if (byUser)
        setModified(true);
    setCursorPosition(qBound(0, caret, FMask.MaxChars()));
}

void TZCustomMaskEdit::keyPressEvent(QKeyEvent *event)
{
    // A key the mask handles never reaches QLineEdit.
    if (IsMasked() && HandleMaskedKey(event))
        return;
    if (event->key() == Qt::Key_Escape) {
        // Esc does not undo the entry; the form decides what it means.
        event->ignore();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

bool TZCustomMaskEdit::HandleMaskedKey(QKeyEvent *event)
{
    int selStart = 0;
    int selLength = 0;
    SelectionRange(selStart, selLength);
    QString edit = EditText();
    int caret = cursorPosition();
    // Only Shift, Ctrl and Alt count here; keypad and meta bits are dropped.
    const Qt::KeyboardModifiers mods = event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);

    // Clipboard shortcuts are matched first, so they never reach the typing branch below.
    if (event->matches(QKeySequence::Cut)) {
        CutToClipboard();
        return true;
    }
    if (event->matches(QKeySequence::Copy)) {
        CopyToClipboard();
        return true;
    }
    if (event->matches(QKeySequence::Paste)) {
        PasteFromClipboard();
        return true;
    }
    switch (event->key()) {
    case Qt::Key_Up:
    case Qt::Key_Down:
        // Up and Down are consumed here and passed to nobody.
        return true;
    case Qt::Key_Home:
    case Qt::Key_End: {
        // End goes one past the last input place. With Shift the selection runs from the caret to
        // the target, backwards when the target lies before it.
        const int target = event->key() == Qt::Key_Home ? FMask.FirstInputPos() : FMask.LastInputPos() + 1;
        if (mods & Qt::ShiftModifier)
            setSelection(caret, target - caret);
        else
            setCursorPosition(target);
        return true;
    }
    case Qt::Key_Backspace:
        // Shift or Ctrl with Backspace does nothing but is still consumed.
        if (mods & (Qt::ShiftModifier | Qt::ControlModifier))
            return true;
        FMask.Backspace(edit, caret, selStart, selLength);
        SetEditTextKeepCaret(edit, caret, true);
        return true;
    case Qt::Key_Delete:
        if (mods & (Qt::ShiftModifier | Qt::ControlModifier))
            return false; // Ctrl+Del belongs to the form
        FMask.Delete(edit, caret, selStart, selLength);
        SetEditTextKeepCaret(edit, caret, true);
        return true;
    default:
        break;
    }
    const QString typed = event->text();
    // Only a single printable character without Ctrl or Alt is typed through the mask; anything
    // else goes on to the Escape check and QLineEdit.
    if (typed.size() != 1 || !typed.at(0).isPrint() || (mods & (Qt::ControlModifier | Qt::AltModifier)))
        return false;
    // TypeChar edits the copy and moves the caret; a refused character leaves the text as it was
    // and beeps.
    if (FMask.TypeChar(edit, caret, selStart, selLength, typed.at(0)))
        SetEditTextKeepCaret(edit, caret, true);
    else
        Beep();
    return true;
}

void TZCustomMaskEdit::CopyToClipboard()
{
    if (hasSelectedText())
        QApplication::clipboard()->setText(selectedText());
}

void TZCustomMaskEdit::CutToClipboard()
{
    int selStart = 0;
    int selLength = 0;
    SelectionRange(selStart, selLength);
    if (selLength == 0)
        return;
    CopyToClipboard();
    QString edit = EditText();
    // The selected places are blanked through the mask, and the caret goes to the selection's
    // start.
    FMask.Blank(edit, selStart, selLength);
    SetEditTextKeepCaret(edit, selStart, true);
}

void TZCustomMaskEdit::PasteFromClipboard()
{
    int selStart = 0;
    int selLength = 0;
    SelectionRange(selStart, selLength);
    QString edit = EditText();
    int caret = cursorPosition();
    // A refused paste leaves the text as it was and beeps.
    if (FMask.Paste(edit, caret, selStart, selLength, QApplication::clipboard()->text()))
        SetEditTextKeepCaret(edit, caret, true);
    else
        Beep();
}

// TZMaskEditSDate

namespace {

const QString kBadDate = QStringLiteral("Введена неверная дата");

// "dd.mm.yy" typed into a "dd.mm.yyyy" date field: a two-digit year that
// reads as in the short field.
bool IsShortYearInLongMask(const TZMaskEditSDate &edit)
{
    const QString text = edit.EditText();
    // The text must have ten places with the last two blank, and the first eight complete once
    // those two are filled with zeros, e.g. "12.03.24  ".
    return edit.MaxChars() == 10 && text.size() == 10 && text.mid(8).trimmed().isEmpty()
           && edit.Mask().FirstIncomplete(text.left(8) + QStringLiteral("00")) < 0;
}

// The program's date formats use "m" for the month, as Qt uses "M".
QString ToQtDateFormat(const QString &format)
{
    QString qt = format;
    // Only 'm' is swapped, so "dd.mm.yy" becomes "dd.MM.yy".
    return qt.replace(QLatin1Char('m'), QLatin1Char('M'));
}

} // namespace

TZMaskEditSDate::TZMaskEditSDate(QWidget *parent) : TZMaskEdit(parent)
{
    // Typed text is the date as much as text set by the program.
    connect(this, &QLineEdit::textChanged, this, [this] { LoadTextToSDate(false); });
}

void TZMaskEditSDate::SetSDate(qint32 value)
{
    // The range is checked before the text changes, so a refused value leaves the field as it was.
    if (value < ZMinSDate || value > ZMaxSDate) {
        Beep();
        throw EDBEditError(QStringLiteral("Ошибка! Выход за границы диапозона дат"));
    }
    // A null date shows as the empty mask; any other date is the base date plus the day count,
    // written in FFormat.
    SetText(value == ZNullSDate ? QString() : ZBaseDate.addDays(value).toString(ToQtDateFormat(FFormat)));
    FSDate = value;
    // Set after SetText, which clears the remembered text, so this pairing survives the call.
    FSDateEditText = EditText();
    FSDateOfEditText = value;
}

void TZMaskEditSDate::SetText(const QString &value)
{
    TZMaskEdit::SetText(value);
    // Text set from outside SetSDate drops the remembered pairing before the date is read from it.
    FSDateEditText.clear();
    LoadTextToSDate(false);
}

TZDateConvertResult TZMaskEditSDate::ConvertText(QDate &date) const
{
    if (Mask().IsEmpty(EditText()))
        return dcResult_Ok; // an empty date
    // A two-digit year typed into a four-digit field reads as in a short one.
    const QString text = IsShortYearInLongMask(*this) ? EditText().left(8) : Text();
    // Any blank placeholder or space, or a length other than 8 or 10, means an unfinished date.
    if (text.contains(Mask().MaskBlank()) || text.contains(QLatin1Char(' ')) || (text.size() != 8 && text.size() != 10))
        return dcResult_Abort;
    if (text.size() == 8) {
        bool okDay = false, okMonth = false, okYear = false;
        const int day = text.mid(0, 2).toInt(&okDay);
        const int month = text.mid(3, 2).toInt(&okMonth);
        const int year = text.mid(6, 2).toInt(&okYear);
        if (!okDay || !okMonth || !okYear)
            return dcResult_Abort;
        // Years 00 to 49 go to 20xx and 50 to 99 to 19xx, so "05.06.49" is 2049 and "05.06.50" is
        // 1950; an impossible day or month gives an invalid QDate.
        date = QDate(year <= 49 ? 2000 + year : 1900 + year, month, day);
    } else {
        date = QDate::fromString(text, ToQtDateFormat(ZLongDateFormat));
    }
    ::SDate stored;
    // Only ZDateToSDate's result is kept; its converted value is dropped, and LoadTextToSDate
    // computes the day count itself.
    return ZDateToSDate(date, stored);
}

TZDateConvertResult TZMaskEditSDate::LoadTextToSDate(bool onlyValidate)
{
    // The program's own rendering of a date stands for that date, also when
    // it is typed again after other texts.
    if (!onlyValidate && !FSDateEditText.isEmpty() && EditText() == FSDateEditText) {
        FSDate = FSDateOfEditText;
        return dcResult_Ok;
    }
    // With onlyValidate the text is checked and FSDate is left alone.
    QDate date;
    const TZDateConvertResult result = ConvertText(date);
    if (!onlyValidate)
        FSDate = result == dcResult_Ok && date.isValid() ? qint32(ZBaseDate.daysTo(date)) : qint32(ZNullSDate);
    return result;
}

void TZMaskEditSDate::ValidateEdit()
{
    // Same guard as the base class, with the text-change flag read through ZExtModified.
    if (!IsMasked() || !(Modified() || ZExtModified()))
        return;
    const int failPos = Mask().FirstIncomplete(EditText());
    if (failPos < 0) {
        // A filled-in text that does not convert raises without asking the handler.
        if (LoadTextToSDate(true) != dcResult_Ok) {
            ReEnter();
            ValidateError();
        }
        return;
    }
    // An incomplete text can still convert: an empty field, or a two-digit year in the long mask.
    if (LoadTextToSDate(true) == dcResult_Ok) {
        // The date entered with a two-digit year is shown with its century.
        if (IsShortYearInLongMask(*this) && FSDate != ZNullSDate)
            SetText(ZBaseDate.addDays(FSDate).toString(ToQtDateFormat(ZLongDateFormat)));
        return;
    }
    // Only ehtIgnore is special here; any other answer refocuses and raises.
    if (AskValidateError() == ehtIgnore)
        return;
    ReEnter(failPos);
    ValidateError();
}

void TZMaskEditSDate::ValidateError()
{
    QApplication::beep();
    throw EZInputError(kBadDate, 1);
}

void TZMaskEditSDate::focusInEvent(QFocusEvent *event)
{
    // Reset on focus in and out, so the first mouse release after focusing places the caret once.
    FZFocused = false;
    TZMaskEdit::focusInEvent(event);
}

void TZMaskEditSDate::focusOutEvent(QFocusEvent *event)
{
    FZFocused = false;
    TZMaskEdit::focusOutEvent(event);
}

void TZMaskEditSDate::mouseReleaseEvent(QMouseEvent *event)
{
    TZMaskEdit::mouseReleaseEvent(event);
    if (FZFocused)
        return;
    // A first click that selected at most one character puts the caret at the start; later clicks
    // during the same focus leave it where they land.
    if (selectedText().size() <= 1)
        setCursorPosition(0);
    FZFocused = true;
}
