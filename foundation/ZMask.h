#pragma once
// The program's masked edits: an edit box shaped by an edit mask, and the
// date field of every editor bound to an SDate. A finished entry whose
// required positions are all blank counts as empty; a form may veto or
// silence a validation through OnZValidateError; text set by the program
// counts as a modification; errors are EZInputError with Russian texts.
#include "foundation/ZDataSetFields.h"
#include "foundation/ZEditMask.h"
#include "foundation/ZSDate.h"
#include "platform/core/SysUtils.h"
#include <QFlags>
#include <QLineEdit>
#include <functional>

// Raised when the program writes a date outside the stored range.
class EDBEditError : public Exception
{
public:
    using Exception::Exception;
};

enum TZErrorHandlerType { ehtDefault = 0, ehtException = 1, ehtIgnore = 2 };

enum TZMaskStateFlag { msMasked = 0x1, msReEnter = 0x2, msDBSetText = 0x4 };
Q_DECLARE_FLAGS(TZMaskState, TZMaskStateFlag)
Q_DECLARE_OPERATORS_FOR_FLAGS(TZMaskState)

class TZCustomMaskEdit : public QLineEdit
{
    Q_OBJECT
public:
    using TZValidateErrorEvent = std::function<void(QObject *sender, TZErrorHandlerType &answer)>;

    explicit TZCustomMaskEdit(QWidget *parent = nullptr);

    // No caller in this program; kept as part of the unit's named interface.
    QString EditMask() const { return FEditMask; }
    void SetEditMask(const QString &mask);
    bool IsMasked() const { return FMaskState.testFlag(msMasked); }
    const TZEditMask &Mask() const { return FMask; }
    int MaxChars() const { return FMask.MaxChars(); }
    TZMaskState MaskState() const { return FMaskState; }

    // The value: without literals (unless the mask saves them), blanks trimmed.
    QString Text() const;
    virtual void SetText(const QString &value);
    // The text as shown, literals and blank characters included.
    QString EditText() const { return QLineEdit::text(); }

    bool Modified() const { return isModified(); }
    bool ZExtModified() const { return FZExtModified; }
    bool IsEmpty() const;
    void Clear() { SetText(QString()); }

    virtual void ValidateEdit();
    [[noreturn]] virtual void ValidateError();

    void SetOnZValidateError(TZValidateErrorEvent handler) { FOnZValidateError = std::move(handler); }

protected:
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

    TZErrorHandlerType AskValidateError();
    // Keeps the old value, takes the focus back and puts the caret at pos.
    void ReEnter(int caretPos = -1);
    void Beep();

public:
    void Reset_msReEnter() { FMaskState.setFlag(msReEnter, false); }

private:
    void OnTextChanged(const QString &text);
    void SetEditTextKeepCaret(const QString &editText, int caret, bool byUser);
    bool HandleMaskedKey(QKeyEvent *event);
    void CutToClipboard();
    void CopyToClipboard();
    void PasteFromClipboard();
    void SelectionRange(int &start, int &length) const;

    QString FEditMask;
    TZEditMask FMask;
    TZMaskState FMaskState;
    QString FOldValue;
    TZValidateErrorEvent FOnZValidateError;
    bool FZExtModified = false;
};

class TZMaskEdit : public TZCustomMaskEdit
{
    Q_OBJECT
public:
    using TZCustomMaskEdit::TZCustomMaskEdit;
};

// The date field of the editors, bound to a stored date. Forms give it the
// mask "!00/00/00;1; " or "!00/00/0000;1; "; two-digit years up to 49 are
// read as 20xx.
class TZMaskEditSDate : public TZMaskEdit
{
    Q_OBJECT
public:
    explicit TZMaskEditSDate(QWidget *parent = nullptr);

    // The date in days from the base date; ZNullSDate for none.
    qint32 SDate() const { return FSDate; }
    void SetSDate(qint32 value);
    QString Format() const { return FFormat; }
    void SetFormat(const QString &format) { FFormat = format; }

    void SetText(const QString &value) override;
    TZDateConvertResult LoadTextToSDate(bool onlyValidate);
    // No caller in this program; kept as part of the unit's named interface.
    bool ValidateText() { return LoadTextToSDate(true) == dcResult_Ok; }

    void ValidateEdit() override;
    [[noreturn]] void ValidateError() override;

protected:
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    TZDateConvertResult ConvertText(QDate &date) const;

    qint32 FSDate = ZNullSDate;
    bool FZFocused = false;
    QString FFormat = QStringLiteral("dd.mm.yy");
    // The edit text the program laid out for a date, and that date: the text
    // stands for it however it was reached again, and a two-digit year shown
    // for it is not read back into another century.
    QString FSDateEditText;
    qint32 FSDateOfEditText = ZNullSDate;
};
