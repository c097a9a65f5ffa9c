#pragma once
// What a text written to a workbook stands for: a figure, or a text kept as
// typed.
#include <QString>

// The figure a text reads as (a comma before its decimals), with its
// decimals; false for any other text. Fifteen digits at most, so that the
// number keeps every one of them; a leading zero makes a code ("007"), not a
// figure.
bool ZReadFigure(const QString &text, double &value, int &decimals);
