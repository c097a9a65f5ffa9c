/*
 * Helpers the list reports' Excel loads share: measuring a font's character widths, wrapping text
 * at blanks to a pixel width, writing one record over several worksheet rows, and framing the
 * finished table.
 */
#include "reports_library/ZFR_ListExcel.h"
#include "platform/core/AnsiText.h"
#include "reports_library/TZWorkbook.h"
#include <QRegularExpression>

TZFontWidths ZMeasureFont(const QFont &AFont)
{
    TZFontWidths result;
    // A font sized in pixels reports -1 here, and its rounded point size is then raised to at
    // least 1.
    const qint32 size = AFont.pointSize() > 0 ? AFont.pointSize() : qMax(1, qRound(AFont.pointSizeF()));
    ZLoad_CharWidths(AFont.family(), size, AFont.bold(), AFont.italic(), result.Widths, result.MaxWidth,
                     result.PixelsPerInch);
    // For example, a widest character of 12 pixels gives a margin of 18.
    result.WrapMargin = result.MaxWidth + result.MaxWidth / 2;
    return result;
}

TZFontWidths ZMeasureCellFont(const TZWorksheet &ASheet, int ARow, int ACol)
{
    const TZCellStyle style = ASheet.Style(ARow, ACol);
    // The style's size is rounded: 11.5 points gives 12. A size of 0 or less falls back to 10
    // points.
    QFont font(style.FontName.isEmpty() ? QStringLiteral("Times New Roman") : style.FontName);
    font.setPointSize(style.FontSize > 0 ? qRound(style.FontSize) : 10);
    font.setBold(style.Bold);
    font.setItalic(style.Italic);
    return ZMeasureFont(font);
}

QString ZWrapAtBlanks(const QString &AText, const TZFontWidths &AFont, qint32 AWidthLimit, qint32 &ALineCount)
{
    QByteArray wrapped;
    // The widths table is taken per ANSI character, so the text is converted to ANSI, wrapped, and
    // converted back.
    ZWrapText_ByCharWidths(AnsiFromUnicode(AText), QByteArrayLiteral("\r\n"), QByteArrayLiteral(" "), AFont.Widths,
                           AWidthLimit, wrapped, ALineCount);
    return UnicodeFromAnsi(wrapped);
}

void ZWriteRecordLines(TZWorksheet &ASheet, int &ARow, const QStringList &ATexts, qint32 ALineCount, bool AWrap,
                       const QSet<int> &ATextColumns)
{
    static const QRegularExpression lineBreak(QStringLiteral("\r\n|\n|\r"));
    const int cols = int(ATexts.size());
    QList<QStringList> lines;
    // Texts are split into lines only when the record has several lines; CR LF, LF and CR each
    // count as a break.
    if (ALineCount > 1)
        for (const QString &text : ATexts)
            lines << text.split(lineBreak);
    for (int line = 1; line <= ALineCount; ++line) {
        ++ARow;
        for (int c = 1; c <= cols; ++c) {
            const bool whole = ALineCount == 1 || lines[c - 1].size() == 1;
            const QString text = whole ? (line == 1 ? ATexts[c - 1] : QString()) : lines[c - 1].value(line - 1);
            if (ATextColumns.contains(c))
                ASheet.SetLabel(ARow, c, text);
            else
                ASheet.SetCell(ARow, c, text);
        }
        const TZCellRange range{ARow, 1, ARow, cols};
        // AWrap true leaves the template's wrapping as it is; only false changes it.
        if (!AWrap)
            ASheet.SetWrapText(range, false);
        // The bottom edge is set on the last line and cleared on the others, so the lines read as
        // one record.
        ASheet.SetBorder(range, xlEdgeBottom, line == ALineCount);
    }
}

void ZFrameTable(TZWorksheet &ASheet, int AFirstRow, int ALastRow, int ACols)
{
    // The range as the spreadsheet takes it: a table without rows spans the
    // row before its first row as well.
    const TZCellRange table{qMin(AFirstRow, ALastRow), 1, qMax(AFirstRow, ALastRow), ACols};
    ASheet.SetBorder(table, xlEdgeLeft, true);
    ASheet.SetBorder(table, xlEdgeRight, true);
    ASheet.SetBorder(table, xlInsideVertical, true);
}
