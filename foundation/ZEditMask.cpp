/*
 * The constructor turns the mask into one position per edit-text character, each a literal or an
 * input with its case conversion, plus the save flag, the blank character and the leading-blank
 * flag, and every other method reads only that list. EditTextFromText and TextFromEditText convert
 * between a stored value and the full-width edit text through MatchLiterals, LayInputs and
 * InputChars. The editing steps take an edit text, caret and selection, move over literals with
 * NextInputPos, PrevInputPos and FindLiteral, and check each character with CharFits, which also
 * applies the case conversion.
 */
#include "foundation/ZEditMask.h"

namespace {

const QChar kDateSeparator = QLatin1Char('.');
const QChar kTimeSeparator = QLatin1Char(':');

// True for the mask characters that make an input position; the constructor makes every other
// unescaped character a literal.
bool IsMaskInputChar(QChar c)
{
    switch (c.unicode()) {
    case '0':
    case '9':
    case '#':
    case 'L':
    case 'l':
    case 'A':
    case 'a':
    case 'C':
    case 'c':
        return true;
    default:
        return false;
    }
}

// Only '0' to '9', unlike QChar::isDigit, which also accepts digits of other scripts.
bool IsAsciiDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

} // namespace

TZEditMask::TZEditMask(const QString &mask)
{
    // The case set by '>' or '<' carries to every later position until "<>" resets it; '!', '>'
    // and '<' themselves take no position.
    TCase currentCase = caseNone;
    int i = 0;
    for (; i < mask.size(); ++i) {
        const QChar c = mask.at(i);
        if (c == QLatin1Char(';'))
            break;
        TPosition pos;
        pos.Case = currentCase;
        if (c == QLatin1Char('\\')) {
            // A lone trailing backslash adds nothing and leaves i at the end, so no fields are
            // read after it.
            if (++i >= mask.size())
                break;
            pos.Char = mask.at(i);
            pos.Literal = true;
        } else if (c == QLatin1Char('!')) {
            FLeadingBlanks = true;
            continue;
        } else if (c == QLatin1Char('>')) {
            currentCase = caseUpper;
            continue;
        } else if (c == QLatin1Char('<')) {
            if (i + 1 < mask.size() && mask.at(i + 1) == QLatin1Char('>')) {
                ++i;
                currentCase = caseNone;
            } else {
                currentCase = caseLower;
            }
            continue;
        } else if (c == QLatin1Char('/')) {
            pos.Char = kDateSeparator;
            pos.Literal = true;
        } else if (c == QLatin1Char(':')) {
            pos.Char = kTimeSeparator;
            pos.Literal = true;
        } else {
            pos.Char = c;
            pos.Literal = !IsMaskInputChar(c);
        }
        FPositions.append(pos);
    }
    // The fields after the pattern: "0" keeps literals out of Text, then the blank.
    const QStringList fields = mask.mid(i + 1).split(QLatin1Char(';'));
    // Only when a ';' ended the pattern: "00.00;0;_" gives positions 0 0 . 0 0, saves no literals
    // and keeps '_' as the blank; without fields the defaults stay.
    if (i < mask.size()) {
        FMaskSave = fields.value(0) != QLatin1String("0");
        const QString blank = fields.value(1);
        if (!blank.isEmpty())
            FMaskBlank = blank.at(0);
    }
}

bool TZEditMask::IsLiteral(int pos) const
{
    return pos >= 0 && pos < FPositions.size() && FPositions.at(pos).Literal;
}

bool TZEditMask::IsRequired(int pos) const
{
    if (pos < 0 || pos >= FPositions.size() || FPositions.at(pos).Literal)
        return false;
    const QChar c = FPositions.at(pos).Char;
    // Upper-case mask characters are required; 9, #, l, a and c may stay blank.
    return c == QLatin1Char('0') || c == QLatin1Char('L') || c == QLatin1Char('A') || c == QLatin1Char('C');
}

QString TZEditMask::EmptyEditText() const
{
    return LayInputs(QString(), FMaskBlank);
}

bool TZEditMask::CharFits(int pos, QChar &ch) const
{
    if (pos < 0 || pos >= FPositions.size() || FPositions.at(pos).Literal)
        return false;
    const TPosition &p = FPositions.at(pos);
    bool fits = false;
    switch (p.Char.unicode()) {
    case '0':
    case '9':
        fits = IsAsciiDigit(ch);
        break;
    case '#':
        fits = IsAsciiDigit(ch) || ch == QLatin1Char(' ') || ch == QLatin1Char('+') || ch == QLatin1Char('-');
        break;
    case 'L':
    case 'l':
        fits = ch.isLetter();
        break;
    case 'A':
    case 'a':
        fits = ch.isLetter() || IsAsciiDigit(ch);
        break;
    // Only 'C' and 'c' reach here, since literal positions returned above.
    default: // C, c
        fits = ch.isPrint();
        break;
    }
    // ch is converted only when it fits, so a refused character stays as given.
    if (fits && p.Case == caseUpper)
        ch = ch.toUpper();
    else if (fits && p.Case == caseLower)
        ch = ch.toLower();
    return fits;
}

int TZEditMask::NextInputPos(int pos) const
{
    for (int p = qMax(pos, 0); p < FPositions.size(); ++p)
        if (!FPositions.at(p).Literal)
            return p;
    return FPositions.size();
}

int TZEditMask::PrevInputPos(int pos) const
{
    for (int p = qMin(pos, int(FPositions.size())) - 1; p >= 0; --p)
        if (!FPositions.at(p).Literal)
            return p;
    return -1;
}

int TZEditMask::FindLiteral(int from, QChar ch) const
{
    for (int p = qMax(from, 0); p < FPositions.size(); ++p)
        if (FPositions.at(p).Literal && FPositions.at(p).Char == ch)
            return p;
    return -1;
}

QString TZEditMask::InputChars(const QString &editText) const
{
    QString inputs;
    for (int p = 0; p < FPositions.size(); ++p)
        if (!FPositions.at(p).Literal)
            inputs += p < editText.size() ? editText.at(p) : FMaskBlank;
    return inputs;
}

QString TZEditMask::LayInputs(const QString &inputs, QChar fill) const
{
    int inputCount = 0;
    for (const TPosition &p : FPositions)
        inputCount += p.Literal ? 0 : 1;
    // Inputs beyond the input positions are dropped; with '!' the used ones are right-aligned:
    // mask "!999" with "7" and fill '_' gives "__7", without '!' it gives "7__".
    const int used = qMin(int(inputs.size()), inputCount);
    const int offset = FLeadingBlanks ? inputCount - used : 0;
    QString out;
    out.reserve(FPositions.size());
    int index = 0;
    for (const TPosition &p : FPositions) {
        if (p.Literal) {
            out += p.Char;
            continue;
        }
        const int source = index++ - offset;
        out += source >= 0 && source < used ? inputs.at(source) : fill;
    }
    return out;
}

QString TZEditMask::MatchLiterals(const QString &value) const
{
    // Reads a value that still holds its literals: a literal consumes an equal character of the
    // value when one stands there, and an input position takes the next character when it fits.
    QString out;
    out.reserve(FPositions.size());
    int j = 0;
    for (int p = 0; p < FPositions.size(); ++p) {
        const TPosition &pos = FPositions.at(p);
        if (pos.Literal) {
            if (j < value.size() && value.at(j) == pos.Char)
                ++j;
            out += pos.Char;
            continue;
        }
        if (j >= value.size()) {
            out += FMaskBlank;
            continue;
        }
        QChar c = value.at(j);
        if (CharFits(p, c)) {
            out += c;
            ++j;
            continue;
        }
        // A character that does not fit but matches a literal further on is
        // kept for that literal: "1.03.17" leaves the second day digit blank.
        if (FindLiteral(p + 1, c) < 0)
            ++j;
        out += FMaskBlank;
    }
    return out;
}

QString TZEditMask::EditTextFromText(const QString &value) const
{
    if (!IsMasked())
        return value;
    if (FMaskSave)
        return MatchLiterals(value);
    // Without saved literals the value holds only input characters, laid in order; each is then
    // checked with CharFits, which also converts its case, and one that does not fit becomes the
    // blank.
    QString out = LayInputs(value, FMaskBlank);
    for (int p = 0; p < out.size(); ++p) {
        if (FPositions.at(p).Literal || out.at(p) == FMaskBlank)
            continue;
        QChar c = out.at(p);
        out[p] = CharFits(p, c) ? c : FMaskBlank;
    }
    return out;
}

QString TZEditMask::TextFromEditText(const QString &editText) const
{
    if (!IsMasked())
        return editText;
    // Blanks are trimmed on the side LeadingBlanks leaves empty, inner blanks become spaces, and a
    // saving mask gets its literals back with space fill: "(000);1;_" and "(12_)" give "(12 )".
    QString inputs = InputChars(editText);
    if (FLeadingBlanks) {
        int start = 0;
        while (start < inputs.size() && inputs.at(start) == FMaskBlank)
            ++start;
        inputs.remove(0, start);
    } else {
        int end = inputs.size();
        while (end > 0 && inputs.at(end - 1) == FMaskBlank)
            --end;
        inputs.truncate(end);
    }
    inputs.replace(FMaskBlank, QLatin1Char(' '));
    return FMaskSave ? LayInputs(inputs, QLatin1Char(' ')) : inputs;
}

bool TZEditMask::IsEmpty(const QString &editText) const
{
    // Positions past the text's end count as empty, and optional positions are never looked at, so
    // a text with only optional positions filled is still empty.
    for (int p = 0; p < FPositions.size(); ++p) {
        if (!IsRequired(p) || p >= editText.size())
            continue;
        const QChar c = editText.at(p);
        if (c != FMaskBlank && c != QLatin1Char(' '))
            return false;
    }
    return true;
}

int TZEditMask::FirstIncomplete(const QString &editText) const
{
    for (int p = 0; p < FPositions.size(); ++p) {
        if (!IsRequired(p))
            continue;
        const QChar c = p < editText.size() ? editText.at(p) : FMaskBlank;
        // A space fills a 'C' position, which accepts any printable character, but counts as
        // unfilled anywhere else.
        if (c == FMaskBlank || (c == QLatin1Char(' ') && FPositions.at(p).Char != QLatin1Char('C')))
            return p;
    }
    return -1;
}

void TZEditMask::Blank(QString &editText, int from, int length) const
{
    // The range is clipped to both the text and the mask; literal positions keep their characters.
    for (int p = qMax(from, 0); p < from + length && p < editText.size() && p < FPositions.size(); ++p)
        if (!FPositions.at(p).Literal)
            editText[p] = FMaskBlank;
}

bool TZEditMask::TypeChar(QString &editText, int &caret, int selStart, int selLength, QChar ch) const
{
    QString text = editText;
    int at = caret;
    // Works on a copy; a selection of two or more is blanked first, while a single selected
    // character is only overwritten, and typing starts at the selection.
    if (selLength > 1) {
        Blank(text, selStart, selLength);
        at = selStart;
    } else if (selLength == 1) {
        at = selStart;
    }
    const int p = NextInputPos(at);
    QChar c = ch;
    if (p < MaxChars() && CharFits(p, c)) {
        text[p] = c;
        editText = text;
        caret = NextInputPos(p + 1);
        return true;
    }
    // A typed literal moves past its next occurrence; a literal the caret
    // already skipped counts as that occurrence.
    const int literal = FindLiteral(PrevInputPos(at) + 1, ch);
    if (literal < 0)
        return false;
    editText = text;
    caret = NextInputPos(literal + 1);
    return true;
}

void TZEditMask::Backspace(QString &editText, int &caret, int selStart, int selLength) const
{
    if (selLength > 1) {
        Blank(editText, selStart, selLength);
        caret = selStart;
        return;
    }
    // One selected character counts as a caret at its start, so the input position before it is
    // blanked.
    const int p = PrevInputPos(selLength == 1 ? selStart : caret);
    if (p < 0)
        return;
    Blank(editText, p, 1);
    caret = p;
}

void TZEditMask::Delete(QString &editText, int &caret, int selStart, int selLength) const
{
    if (selLength > 1) {
        Blank(editText, selStart, selLength);
        caret = selStart;
        return;
    }
    const int p = NextInputPos(selLength == 1 ? selStart : caret);
    if (p < MaxChars())
        Blank(editText, p, 1);
    // The caret moves to p even when nothing was blanked, so past the last input it becomes
    // MaxChars.
    caret = p;
}

bool TZEditMask::Paste(QString &editText, int &caret, int selStart, int selLength, const QString &text) const
{
    QString out = editText;
    int at = caret;
    // Any selection, even of one character, is blanked before pasting.
    if (selLength > 0) {
        Blank(out, selStart, selLength);
        at = selStart;
    }
    for (QChar c : text) {
        const int p = NextInputPos(at);
        // Characters beyond the last input position are dropped and the paste still succeeds.
        if (p >= MaxChars())
            break;
        if (CharFits(p, c)) {
            out[p] = c;
            at = p + 1;
        } else if (const int literal = FindLiteral(at, c); literal >= 0 && literal < p) {
            at = p; // the pasted literal is the one being skipped
        } else if (c == QLatin1Char(' ') || c == FMaskBlank) {
            out[p] = FMaskBlank;
            at = p + 1;
        } else {
            // Any other character refuses the whole paste; only the copy out was changed, so
            // editText stays as it was.
            return false;
        }
    }
    editText = out;
    caret = NextInputPos(at);
    return true;
}
