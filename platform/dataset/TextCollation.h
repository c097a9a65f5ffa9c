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
