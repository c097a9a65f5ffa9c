/*
 * Compares texts first in a pass that ignores case and ё, using a fold table for code points below
 * 0x0500 and QChar::toLower above that. Ties are broken by length, then by ё after е, then by
 * small before capital. CompareCodes sorts codes into three blocks: codes that are empty or start
 * below '0', whole numbers in numeric order, and the rest. Within a block it falls back to the
 * text order.
 */
#include "platform/dataset/TextCollation.h"
#include <QChar>
#include <array>
#include <limits>
#include <optional>

namespace {

constexpr char16_t YoUpper = 0x0401;
constexpr char16_t YoLower = 0x0451;
constexpr char16_t IeLower = 0x0435;
constexpr int TableSize = 0x0500;

// Primary weight of each character of the Latin and Cyrillic ranges.
const std::array<char16_t, TableSize> &FoldTable()
{
    static const std::array<char16_t, TableSize> table = [] {
        std::array<char16_t, TableSize> t{};
        for (int c = 0; c < TableSize; ++c)
            t[c] = char16_t(QChar::toLower(char32_t(c)));
        // Ё and ё both fold to small е, so "ёж" and "ЕЖ" are equal in the first pass.
        t[YoUpper] = IeLower;
        t[YoLower] = IeLower;
        return t;
    }();
    return table;
}

inline char16_t Fold(const std::array<char16_t, TableSize> &table, char16_t c)
{
    return c < TableSize ? table[c] : char16_t(QChar::toLower(char32_t(c)));
}

inline bool IsYo(char16_t c)
{
    return c == YoUpper || c == YoLower;
}

inline bool IsCapital(const std::array<char16_t, TableSize> &table, char16_t c)
{
    // Ё is capital and ё is small by explicit rule, because ё folds to е and would otherwise count
    // as capital.
    return c == YoUpper || (c != YoLower && Fold(table, c) != c);
}

inline int Sign(int v)
{
    return (v > 0) - (v < 0);
}

// The number of a code that is a whole number, blanks around it allowed.
std::optional<quint64> WholeNumber(QStringView code)
{
    const QStringView digits = code.trimmed();
    if (digits.isEmpty())
        return std::nullopt;
    quint64 value = 0;
    for (const QChar c : digits) {
        if (c.unicode() < u'0' || c.unicode() > u'9')
            return std::nullopt;
        const quint64 digit = quint64(c.unicode() - u'0');
        // A run of digits too large for quint64 is not treated as a number. It falls into a block
        // by its first character, like any text.
        if (value > (std::numeric_limits<quint64>::max() - digit) / 10)
            return std::nullopt;
        value = value * 10 + digit;
    }
    return value;
}

// The part of the order a code lies in: 0 below the numbers, 1 a number,
// 2 above them.
int CodeBlock(QStringView code, bool isNumber)
{
    if (isNumber)
        return 1;
    return code.isEmpty() || code.front().unicode() < u'0' ? 0 : 2;
}

} // namespace

int CompareText(const char16_t *a, qsizetype aLength, const char16_t *b, qsizetype bLength)
{
    const auto &table = FoldTable();
    const qsizetype n = qMin(aLength, bLength);
    for (qsizetype i = 0; i < n; ++i) {
        if (a[i] == b[i])
            continue;
        const char16_t fa = Fold(table, a[i]);
        const char16_t fb = Fold(table, b[i]);
        if (fa != fb)
            return fa < fb ? -1 : 1;
    }
    // "Abc" against "abcd": the folded prefixes match, so the shorter text sorts first whatever
    // its case.
    if (aLength != bLength)
        return aLength < bLength ? -1 : 1;
    // Equal but for ё and case: е before ё, then small before capital.
    for (qsizetype i = 0; i < n; ++i)
        if (IsYo(a[i]) != IsYo(b[i]))
            return IsYo(a[i]) ? 1 : -1;
    for (qsizetype i = 0; i < n; ++i) {
        if (a[i] == b[i])
            continue;
        const bool ua = IsCapital(table, a[i]);
        const bool ub = IsCapital(table, b[i]);
        if (ua != ub)
            return ua ? 1 : -1;
        // Only the first differing position decides the case pass. When both characters there have
        // the same case, their raw code points decide.
        return Sign(int(a[i]) - int(b[i]));
    }
    return 0;
}

int CompareCodes(QStringView a, QStringView b)
{
    const std::optional<quint64> x = WholeNumber(a), y = WholeNumber(b);
    const int blockA = CodeBlock(a, x.has_value()), blockB = CodeBlock(b, y.has_value());
    if (blockA != blockB)
        return blockA < blockB ? -1 : 1;
    // "9" sorts before "10" by number. "007" and "7" have equal numbers and fall to text order,
    // where "007" comes first because '0' sorts before '7'.
    if (x && y && *x != *y)
        return *x < *y ? -1 : 1;
    return CompareText(a, b);
}
