#pragma once
// The edit-mask engine behind the masked edits: parses a mask, lays values
// into the edit text, reads the text back, and applies one editing step
// (typing, blanking, pasting) to an edit text and caret. No widgets here.
//
// Mask: "pattern;save;blank". Pattern characters: 0 (digit, required),
// 9 (digit), # (digit, space, + or -), L/l (letter), A/a (letter or digit),
// C/c (any character); upper case means required. "/" and ":" are the date
// and time separators, ">" and "<" convert case ("<>" ends conversion),
// "!" keeps blanks at the start, "\" makes the next character a literal;
// any other character is a literal.
#include <QChar>
#include <QList>
#include <QString>

class TZEditMask
{
public:
    TZEditMask() = default; // no mask: a plain edit
    explicit TZEditMask(const QString &mask);

    bool IsMasked() const { return !FPositions.isEmpty(); }
    int MaxChars() const { return FPositions.size(); }
    bool MaskSave() const { return FMaskSave; }
    QChar MaskBlank() const { return FMaskBlank; }
    bool LeadingBlanks() const { return FLeadingBlanks; }

    bool IsLiteral(int pos) const;
    bool IsRequired(int pos) const;

    // The edit text of an empty entry: literals in place, blanks elsewhere.
    QString EmptyEditText() const;
    // Lays a value into the mask (the inverse of TextFromEditText).
    QString EditTextFromText(const QString &value) const;
    // The value of an edit text: literals removed (or put back when the mask
    // saves them), blanks trimmed and the remaining blanks turned into spaces.
    QString TextFromEditText(const QString &editText) const;

    // Every required position holds the blank character or a space.
    bool IsEmpty(const QString &editText) const;
    // The first required position that is not filled, -1 when complete.
    int FirstIncomplete(const QString &editText) const;

    // Whether ch may stand at pos; ch gets the position's case conversion.
    bool CharFits(int pos, QChar &ch) const;
    int NextInputPos(int pos) const; // first input position >= pos, else MaxChars
    int PrevInputPos(int pos) const; // last input position < pos, else -1
    int FirstInputPos() const { return NextInputPos(0); }
    int LastInputPos() const { return PrevInputPos(MaxChars()); }

    // Editing steps on an edit text. The selection is [selStart, selStart + selLength);
    // the caret ends where the next typed character goes. False means the
    // input was refused (the caller beeps); the text is then unchanged.
    bool TypeChar(QString &editText, int &caret, int selStart, int selLength, QChar ch) const;
    void Backspace(QString &editText, int &caret, int selStart, int selLength) const;
    void Delete(QString &editText, int &caret, int selStart, int selLength) const;
    bool Paste(QString &editText, int &caret, int selStart, int selLength, const QString &text) const;
    // Puts the blank character into the input positions of a range.
    void Blank(QString &editText, int from, int length) const;

private:
    enum TCase { caseNone, caseUpper, caseLower };
    struct TPosition
    {
        QChar Char; // the literal, or the mask character of an input position
        bool Literal = false;
        TCase Case = caseNone;
    };

    QString InputChars(const QString &editText) const;
    QString LayInputs(const QString &inputs, QChar fill) const;
    QString MatchLiterals(const QString &value) const;
    int FindLiteral(int from, QChar ch) const;

    QList<TPosition> FPositions;
    QChar FMaskBlank = QLatin1Char('_');
    bool FMaskSave = true;
    bool FLeadingBlanks = false;
};
