#pragma once
// The one fixed order of text in indexes, filters and finds, independent of
// the machine's locale so that lists come out the same everywhere: letters
// compare without regard to case and with ё ranked as е; only between texts
// that are otherwise equal does е come before ё and a small letter before a
// capital.
#include <QStringView>

int CompareText(const char16_t *a, qsizetype aLength, const char16_t *b, qsizetype bLength);

inline int CompareText(QStringView a, QStringView b)
{
    return CompareText(a.utf16(), a.size(), b.utf16(), b.size());
}

// The order of codes kept as text whose whole-number codes go by their
// numbers ("2" before "12"; "04" beside "4", the two by their text). A code
// that is no whole number goes by its text, before the numbers when it is
// empty or starts with a character below "0", else after them.
int CompareCodes(QStringView a, QStringView b);
