#pragma once
// What the Excel loads of the list reports share: the character widths of
// the table's font, measured once per load; wrapping a text at blanks to a
// pixel width; and writing one record of several lines below the current
// row, with the record's bottom border on its last line only.
#include "reports_library/DLLF_EXP.h"
#include <QFont>
#include <QSet>
#include <QStringList>

class TZWorksheet;

struct TZFontWidths
{
    TZCharWidths Widths{};
    qint32 MaxWidth = 0;
    qint32 PixelsPerInch = 0;
    // Kept free at the right of a wrapped line: one and a half widest characters.
    qint32 WrapMargin = 0;
};

TZFontWidths ZMeasureFont(const QFont &AFont);
// The font of a worksheet cell; the template's default where the cell names none.
TZFontWidths ZMeasureCellFont(const TZWorksheet &ASheet, int ARow, int ACol);

// The text wrapped at blanks into lines of at most AWidthLimit pixels,
// joined by CR LF; ALineCount takes the number of lines.
QString ZWrapAtBlanks(const QString &AText, const TZFontWidths &AFont, qint32 AWidthLimit, qint32 &ALineCount);

// Writes one record of ALineCount lines in columns 1..ATexts.size() below
// ARow and moves ARow to its last line. One line takes the whole texts;
// several lines take each text's lines, empty past its last one. Every line
// is a value of its own (a drug's dose, a course count): one that reads as
// a figure is a number unless its column is in ATextColumns. Listed there
// are the columns that stay as typed, a patient's card and document numbers
// and codes (leading zeros and all), and every column the caller wrapped at
// blanks, whose pieces are parts of one text. Nothing for a count of 0 or
// less. AWrap false switches the rows' wrapping off.
void ZWriteRecordLines(TZWorksheet &ASheet, int &ARow, const QStringList &ATexts, qint32 ALineCount, bool AWrap = true,
                       const QSet<int> &ATextColumns = {});

// Frames the table columns 1..ACols from AFirstRow to ALastRow: left and
// right edges and the verticals between the columns.
void ZFrameTable(TZWorksheet &ASheet, int AFirstRow, int ALastRow, int ACols);
