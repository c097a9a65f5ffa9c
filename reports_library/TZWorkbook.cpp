/*
 * Reads a workbook template written in a small XML form into an in-memory model of sheets, lets
 * the loads edit that model, and writes it out as .xlsx through libxlsxwriter. Each sheet keeps
 * its cells, styles, widths, heights, merges and breaks in containers keyed by 1-based numbers,
 * and these are turned into zero-based ones only at output. FromXml creates each sheet with Add
 * and fills it with ReadSheet, storing every template text as a label. SaveToFile writes the
 * sheets in order, and they share one TFormats cache so that equal looks reuse one format.
 * Template faults raise EZRuntimeError with the file name and the reader's line.
 */
#include "reports_library/TZWorkbook.h"
#include "codec/ZSystem.h"
#include "foundation/ZFigureText.h"
#include "foundation/ZWriteFailure.h"
#include <QDir>
#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QXmlStreamReader>
#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <xlsxwriter.h>

namespace {

// The sheet's limits, as the spreadsheet program has them.
constexpr int ZMaxRow = 1048576;
constexpr int ZMaxCol = 16384;

// Reads the letters as base-26 digits, so "AB" gives 1*26+2 = 28 and "XFD" gives 16384; "XFE"
// would give 16385, so it returns 0, which the caller rejects.
int ColumnOfLetters(const QString &letters)
{
    int col = 0;
    for (const QChar ch : letters) {
        col = col * 26 + (ch.toUpper().unicode() - 'A' + 1);
        if (col > ZMaxCol)
            return 0;
    }
    return col;
}

} // namespace

bool ZParseCellRef(const QString &ref, int &row, int &col)
{
    // Allows an optional $ before the letters and before the digits, with 1-3 letters and 1-7
    // digits, after trimming, so "$B$7" parses to row 7, column 2.
    static const QRegularExpression pattern(QStringLiteral("^\\$?([A-Za-z]{1,3})\\$?([0-9]{1,7})$"));
    const QRegularExpressionMatch match = pattern.match(ref.trimmed());
    if (!match.hasMatch())
        return false;
    const int c = ColumnOfLetters(match.captured(1));
    // Seven digits always fit an int; row 0 and rows past ZMaxRow are rejected here, as is column
    // 0 from ColumnOfLetters.
    const int r = match.captured(2).toInt();
    if (c < 1 || r < 1 || r > ZMaxRow)
        return false;
    row = r;
    col = c;
    return true;
}

bool ZParseRangeRef(const QString &ref, TZCellRange &range)
{
    // A text with two or more colons is refused, and a single address gives a one-cell range.
    const QStringList parts = ref.split(QLatin1Char(':'));
    if (parts.size() > 2)
        return false;
    TZCellRange parsed;
    if (!ZParseCellRef(parts.first(), parsed.Row1, parsed.Col1))
        return false;
    parsed.Row2 = parsed.Row1;
    parsed.Col2 = parsed.Col1;
    if (parts.size() == 2 && !ZParseCellRef(parts.last(), parsed.Row2, parsed.Col2))
        return false;
    // A reversed range such as "B3:A1" is refused, not reordered, and range is left untouched on
    // every failure.
    if (parsed.Row2 < parsed.Row1 || parsed.Col2 < parsed.Col1)
        return false;
    range = parsed;
    return true;
}

// --- worksheet -----------------------------------------------------------

QString TZWorksheet::Cell(int row, int col) const
{
    // value() returns a default TCell for a missing key, so reading an unset cell gives an empty
    // text without adding an entry.
    return FCells.value({row, col}).Text;
}

void TZWorksheet::SetCell(int row, int col, const QString &text)
{
    // operator[] adds the cell if it is missing and keeps any style it already had; Label false
    // lets the writer turn a figure into a number.
    TCell &cell = FCells[{row, col}];
    cell.Text = text;
    cell.Label = false;
}

void TZWorksheet::SetLabel(int row, int col, const QString &text)
{
    TCell &cell = FCells[{row, col}];
    cell.Text = text;
    cell.Label = true;
}

TZCellStyle TZWorksheet::Style(int row, int col) const
{
    return FCells.value({row, col}).Style;
}

void TZWorksheet::SetStyle(int row, int col, const TZCellStyle &style)
{
    FCells[{row, col}].Style = style;
}

// Visits every cell of the inclusive range, so A1:C2 touches 6 cells, and it creates entries for
// cells not yet present; such style-only cells are later written as blanks that carry their
// borders and font.
template <class TChange>
void TZWorksheet::ChangeStyles(const TZCellRange &range, TChange change)
{
    for (int row = range.Row1; row <= range.Row2; ++row)
        for (int col = range.Col1; col <= range.Col2; ++col)
            change(row, col, FCells[{row, col}].Style);
}

void TZWorksheet::SetBorder(const TZCellRange &range, TZXlBorder edge, bool on)
{
    // Each cell gets the edge bit only if it lies on that edge. Inside edges are stored as the
    // Right or Bottom of the cell before the line, so xlInsideVertical on B2:D2 sets Right on B2
    // and C2 only. Clearing removes just those bits.
    ChangeStyles(range, [&](int row, int col, TZCellStyle &style) {
        quint8 bits = 0;
        switch (edge) {
        case xlEdgeLeft:
            bits = col == range.Col1 ? TZCellStyle::Left : 0;
            break;
        case xlEdgeTop:
            bits = row == range.Row1 ? TZCellStyle::Top : 0;
            break;
        case xlEdgeBottom:
            bits = row == range.Row2 ? TZCellStyle::Bottom : 0;
            break;
        case xlEdgeRight:
            bits = col == range.Col2 ? TZCellStyle::Right : 0;
            break;
        case xlInsideVertical:
            bits = col < range.Col2 ? TZCellStyle::Right : 0;
            break;
        case xlInsideHorizontal:
            bits = row < range.Row2 ? TZCellStyle::Bottom : 0;
            break;
        }
        style.Borders = on ? (style.Borders | bits) : (style.Borders & ~bits);
    });
}

void TZWorksheet::SetFont(const TZCellRange &range, const QString &name, double size)
{
    ChangeStyles(range, [&](int, int, TZCellStyle &style) {
        style.FontName = name;
        style.FontSize = size;
    });
}

void TZWorksheet::SetWrapText(const TZCellRange &range, bool wrap)
{
    ChangeStyles(range, [&](int, int, TZCellStyle &style) { style.WrapText = wrap; });
}

void TZWorksheet::MergeCells(const TZCellRange &range)
{
    FMerges.append(range);
}

void TZWorksheet::DeleteRow(int row)
{
    // The maps are rebuilt because their keys change: rows above the deleted row keep their
    // numbers, and rows below drop by one. Column widths are not affected.
    QMap<QPair<int, int>, TCell> cells;
    for (auto it = FCells.cbegin(); it != FCells.cend(); ++it) {
        const int r = it.key().first;
        if (r != row)
            cells.insert({r > row ? r - 1 : r, it.key().second}, it.value());
    }
    FCells = std::move(cells);

    QMap<int, double> heights;
    for (auto it = FRowHeights.cbegin(); it != FRowHeights.cend(); ++it)
        if (it.key() != row)
            heights.insert(it.key() > row ? it.key() - 1 : it.key(), it.value());
    FRowHeights = std::move(heights);

    QList<TZCellRange> merges;
    for (TZCellRange merge : std::as_const(FMerges)) {
        // A merge of rows 3..5 loses one row when row 4 is deleted, giving 3..4. A merge of row 4
        // alone becomes Row1 4, Row2 3 and is dropped by the test below.
        if (merge.Row1 > row)
            --merge.Row1;
        if (merge.Row2 >= row)
            --merge.Row2;
        // A merge of the deleted row alone, or shrunk to one cell, goes.
        if (merge.Row2 >= merge.Row1 && (merge.Row2 > merge.Row1 || merge.Col2 > merge.Col1))
            merges.append(merge);
    }
    FMerges = std::move(merges);

    // A break belongs to the row below it.
    QList<int> breaks;
    for (int after : std::as_const(FBreaks)) {
        // With breaks after rows 3 and 4, deleting row 4 moves the second break to 3, and the
        // duplicate is then dropped; a break that falls to 0 is also dropped.
        const int moved = after >= row ? after - 1 : after;
        if (moved > 0 && !breaks.contains(moved))
            breaks.append(moved);
    }
    FBreaks = std::move(breaks);
}

double TZWorksheet::ColumnWidth(int col) const
{
    // 8.43 characters is used for a column whose width has not been set.
    return FColWidths.value(col, 8.43);
}

void TZWorksheet::SetColumnWidth(int col, double width)
{
    FColWidths.insert(col, width);
}

double TZWorksheet::ColumnWidthPoints(int col) const
{
    // Characters of the default font's digit (7 pixels) and the cell's
    // padding of 5 pixels, at 96 dpi; narrow columns are scaled without it.
    const double width = ColumnWidth(col);
    // A width of 10 gives 75 pixels, which is 56.25 points. A width of 0.5 gives 6 pixels, which
    // is 4.5 points.
    const double pixels = width <= 0 ? 0 : width < 1 ? std::round(width * 12) : std::round(width * 7) + 5;
    return pixels * 72 / 96;
}

double TZWorksheet::RowHeight(int row) const
{
    // 0 means the height has not been set, and the writer then leaves the row at its default.
    return FRowHeights.value(row, 0);
}

void TZWorksheet::SetRowHeight(int row, double height)
{
    FRowHeights.insert(row, height);
}

void TZWorksheet::AddPageBreak(int afterRow)
{
    // Rows up to 0 and repeats are ignored; breaks keep the order they were added in, and the
    // writer sorts them.
    if (afterRow > 0 && !FBreaks.contains(afterRow))
        FBreaks.append(afterRow);
}

int TZWorksheet::LastRow() const
{
    // Style-only cells count as well, so a bordered empty row at the bottom is the last row.
    int last = 0;
    for (auto it = FCells.cbegin(); it != FCells.cend(); ++it)
        last = std::max(last, it.key().first);
    return last;
}

// --- template reader -----------------------------------------------------

namespace {

// Declared noreturn so that callers can use it in place of a return; the line is the reader's
// position at the moment of the error.
[[noreturn]] void TemplateError(const QString &source, const QXmlStreamReader &xml, const QString &what)
{
    throw EZRuntimeError(
        QStringLiteral("Ошибка в шаблоне книги %1 (строка %2): %3").arg(source).arg(xml.lineNumber()).arg(what));
}

double PositiveNumber(const QString &source, const QXmlStreamReader &xml, const QString &name)
{
    bool ok = false;
    const double value = xml.attributes().value(name).toDouble(&ok);
    // A missing or non-numeric attribute fails the conversion and is reported, and so is a value
    // outside 0..1e4; zero is accepted.
    if (!ok || value < 0 || value > 1e4)
        TemplateError(source, xml, QStringLiteral("неверное значение %1").arg(name));
    return value;
}

int RowOrColumn(const QString &source, const QXmlStreamReader &xml, const QString &name, int limit)
{
    bool ok = false;
    const int value = xml.attributes().value(name).toInt(&ok);
    if (!ok || value < 1 || value > limit)
        TemplateError(source, xml, QStringLiteral("неверное значение %1").arg(name));
    return value;
}

Qt::Alignment AlignmentOf(QStringView text, bool horizontal)
{
    // "center" means the axis being read; an absent or unknown word gives an empty alignment,
    // which is written as general. A word for the other axis is dropped later by the writer's
    // masks.
    if (text == u"center")
        return horizontal ? Qt::AlignHCenter : Qt::AlignVCenter;
    if (text == u"left")
        return Qt::AlignLeft;
    if (text == u"right")
        return Qt::AlignRight;
    if (text == u"top")
        return Qt::AlignTop;
    if (text == u"bottom")
        return Qt::AlignBottom;
    return {};
}

TZCellStyle StyleOf(const QXmlStreamAttributes &attrs)
{
    // Missing attributes leave the defaults: no font name, size 0 and no flags.
    TZCellStyle style;
    style.FontName = attrs.value(QLatin1String("font")).toString();
    style.FontSize = attrs.value(QLatin1String("size")).toDouble();
    style.Bold = attrs.value(QLatin1String("bold")) == u"1";
    style.Italic = attrs.value(QLatin1String("italic")) == u"1";
    style.WrapText = attrs.value(QLatin1String("wrap")) == u"1";
    style.HAlign = AlignmentOf(attrs.value(QLatin1String("halign")), true);
    style.VAlign = AlignmentOf(attrs.value(QLatin1String("valign")), false);
    // The border letters may come in any order, repeats are harmless, and any other letter is
    // ignored, so "ltrb" sets all four edges.
    for (const QChar edge : attrs.value(QLatin1String("borders")).toString()) {
        if (edge == u'l')
            style.Borders |= TZCellStyle::Left;
        else if (edge == u't')
            style.Borders |= TZCellStyle::Top;
        else if (edge == u'r')
            style.Borders |= TZCellStyle::Right;
        else if (edge == u'b')
            style.Borders |= TZCellStyle::Bottom;
    }
    return style;
}

void ReadSheet(QXmlStreamReader &xml, TZWorksheet &sheet, const QString &source)
{
    // Iterates over the children of the sheet element until its end tag. Each branch must consume
    // its element, with skipCurrentElement or readElementText, or the next call would step into
    // that element's contents.
    while (xml.readNextStartElement()) {
        const QStringView name = xml.name();
        if (name == u"col") {
            sheet.SetColumnWidth(RowOrColumn(source, xml, QStringLiteral("index"), ZMaxCol),
                                 PositiveNumber(source, xml, QStringLiteral("width")));
            xml.skipCurrentElement();
        } else if (name == u"row") {
            sheet.SetRowHeight(RowOrColumn(source, xml, QStringLiteral("index"), ZMaxRow),
                               PositiveNumber(source, xml, QStringLiteral("height")));
            xml.skipCurrentElement();
        } else if (name == u"cell") {
            int row = 0;
            int col = 0;
            if (!ZParseCellRef(xml.attributes().value(QLatin1String("ref")).toString(), row, col))
                TemplateError(source, xml, QStringLiteral("неверный адрес ячейки"));
            // The style is set first, and SetLabel then keeps it while storing the text as a
            // label, so that template captions such as column numbers never become numbers.
            sheet.SetStyle(row, col, StyleOf(xml.attributes()));
            sheet.SetLabel(row, col, xml.readElementText());
        } else if (name == u"merge") {
            TZCellRange range;
            if (!ZParseRangeRef(xml.attributes().value(QLatin1String("ref")).toString(), range))
                TemplateError(source, xml, QStringLiteral("неверный диапазон"));
            sheet.MergeCells(range);
            xml.skipCurrentElement();
        } else if (name == u"break") {
            sheet.AddPageBreak(RowOrColumn(source, xml, QStringLiteral("after"), ZMaxRow));
            xml.skipCurrentElement();
        } else {
            TemplateError(source, xml, QStringLiteral("неизвестный элемент %1").arg(name.toString()));
        }
    }
}

} // namespace

std::unique_ptr<TZWorkbook> TZWorkbook::Open(const QString &templatePath)
{
    QFile file(templatePath);
    if (!file.open(QIODevice::ReadOnly))
        throw EZRuntimeError(QStringLiteral("Не удалось открыть шаблон книги %1!").arg(templatePath));
    return FromXml(file.readAll(), templatePath);
}

std::unique_ptr<TZWorkbook> TZWorkbook::FromXml(const QByteArray &bytes, const QString &source)
{
    auto workbook = std::make_unique<TZWorkbook>();
    QXmlStreamReader xml(bytes);
    // The root element must be workbook; anything before it, or an empty input, is reported.
    if (!xml.readNextStartElement() || xml.name() != u"workbook")
        TemplateError(source, xml, QStringLiteral("нет элемента workbook"));
    while (xml.readNextStartElement()) {
        if (xml.name() != u"sheet")
            TemplateError(source, xml, QStringLiteral("неизвестный элемент %1").arg(xml.name().toString()));
        TZWorksheet &sheet = workbook->Add(xml.attributes().value(QLatin1String("name")).toString());
        // Any other orientation value, or none, leaves the sheet in portrait.
        sheet.Landscape = xml.attributes().value(QLatin1String("orientation")) == u"landscape";
        ReadSheet(xml, sheet, source);
    }
    // readNextStartElement also returns false on malformed XML, so without this check a truncated
    // template would load part of its sheets without any error.
    if (xml.hasError())
        TemplateError(source, xml, xml.errorString());
    if (workbook->Count() == 0)
        TemplateError(source, xml, QStringLiteral("нет ни одного листа"));
    return workbook;
}

TZWorksheet &TZWorkbook::WorkSheets(int index)
{
    // Sheets are numbered from 1, so index 0 or Count()+1 throws.
    if (index < 1 || index > Count())
        throw EZRuntimeError(QStringLiteral("В книге нет листа %1!").arg(index));
    return *FSheets[index - 1];
}

const TZWorksheet &TZWorkbook::WorkSheets(int index) const
{
    // Reuses the bounds check of the non-const overload; the const_cast is only there to reach it,
    // and the call changes nothing.
    return const_cast<TZWorkbook *>(this)->WorkSheets(index);
}

TZWorksheet &TZWorkbook::Add(const QString &name)
{
    FSheets.push_back(std::make_unique<TZWorksheet>());
    // An unnamed sheet is named after its position, counted after the push, so the third sheet
    // gets the suffix 3.
    FSheets.back()->Name = name.isEmpty() ? QStringLiteral("Лист%1").arg(FSheets.size()) : name;
    return *FSheets.back();
}

void TZWorkbook::DeleteSheet(int index)
{
    // Called only for its index check, so that a bad index throws before erase.
    WorkSheets(index);
    FSheets.erase(FSheets.begin() + (index - 1));
}

// --- writer --------------------------------------------------------------

namespace {

// The flags are tested in this order, but callers mask the alignment to one axis first;
// LXW_ALIGN_NONE is 0, so the callers' if skips the call.
uint8_t XlsxAlign(Qt::Alignment align)
{
    if (align & Qt::AlignHCenter)
        return LXW_ALIGN_CENTER;
    if (align & Qt::AlignLeft)
        return LXW_ALIGN_LEFT;
    if (align & Qt::AlignRight)
        return LXW_ALIGN_RIGHT;
    if (align & Qt::AlignVCenter)
        return LXW_ALIGN_VERTICAL_CENTER;
    if (align & Qt::AlignTop)
        return LXW_ALIGN_VERTICAL_TOP;
    if (align & Qt::AlignBottom)
        return LXW_ALIGN_VERTICAL_BOTTOM;
    return LXW_ALIGN_NONE;
}

// One format per distinct look.
class TFormats
{
public:
    explicit TFormats(lxw_workbook *workbook) : FWorkbook(workbook) {}

    // The look with the decimals a figure shows; 0: as the spreadsheet
    // shows a number.
    lxw_format *Of(const TZCellStyle &style, int decimals = 0)
    {
        // A default look with no decimals uses nullptr, the library's default format, and no
        // format is added for it.
        if (style == TZCellStyle() && decimals == 0)
            return nullptr;
        // A linear search: each distinct pair of look and decimals gets one format, shared by all
        // sheets of the save.
        for (const auto &[known, format] : FKnown)
            if (known == std::pair(style, decimals))
                return format;
        lxw_format *format = workbook_add_format(FWorkbook);
        if (decimals > 0)
            format_set_num_format(format, ("0." + std::string(size_t(decimals), '0')).c_str());
        if (!style.FontName.isEmpty()) {
            format_set_font_name(format, style.FontName.toUtf8().constData());
        }
        if (style.FontSize > 0)
            format_set_font_size(format, style.FontSize);
        if (style.Bold)
            format_set_bold(format);
        if (style.Italic)
            format_set_italic(format);
        if (style.WrapText)
            format_set_text_wrap(format);
        // The horizontal and vertical alignments are set by separate calls, and each call sets
        // only its own axis.
        if (const uint8_t align = XlsxAlign(style.HAlign & Qt::AlignHorizontal_Mask))
            format_set_align(format, align);
        if (const uint8_t align = XlsxAlign(style.VAlign & Qt::AlignVertical_Mask))
            format_set_align(format, align);
        if (style.Borders & TZCellStyle::Left)
            format_set_left(format, LXW_BORDER_THIN);
        if (style.Borders & TZCellStyle::Top)
            format_set_top(format, LXW_BORDER_THIN);
        if (style.Borders & TZCellStyle::Right)
            format_set_right(format, LXW_BORDER_THIN);
        if (style.Borders & TZCellStyle::Bottom)
            format_set_bottom(format, LXW_BORDER_THIN);
        FKnown.push_back({{style, decimals}, format});
        return format;
    }

private:
    lxw_workbook *FWorkbook;
    std::vector<std::pair<std::pair<TZCellStyle, int>, lxw_format *>> FKnown;
};

// A cell as its text reads: blank, a figure or a text.
void WriteCell(lxw_worksheet *ws, int row, int col, const TZWorksheet::TCell &cell, TFormats &formats)
{
    // The model's 1-based row and column become zero-based for the library.
    const lxw_row_t r = lxw_row_t(row - 1);
    const lxw_col_t c = lxw_col_t(col - 1);
    double value = 0;
    int decimals = 0;
    // A cell with empty text still gets its format, so that borders on blank cells show. A label,
    // or a text that ZReadFigure does not accept, is written as a string.
    if (cell.Text.isEmpty())
        worksheet_write_blank(ws, r, c, formats.Of(cell.Style));
    else if (!cell.Label && ZReadFigure(cell.Text, value, decimals))
        worksheet_write_number(ws, r, c, value, formats.Of(cell.Style, decimals));
    else
        worksheet_write_string(ws, r, c, cell.Text.toUtf8().constData(), formats.Of(cell.Style));
}

void WriteSheet(lxw_worksheet *ws, const TZWorksheet &sheet, TFormats &formats)
{
    for (auto it = sheet.ColumnWidths().cbegin(); it != sheet.ColumnWidths().cend(); ++it)
        worksheet_set_column(ws, lxw_col_t(it.key() - 1), lxw_col_t(it.key() - 1), it.value(), nullptr);
    for (auto it = sheet.RowHeights().cbegin(); it != sheet.RowHeights().cend(); ++it)
        worksheet_set_row(ws, lxw_row_t(it.key() - 1), it.value(), nullptr);
    // The cells come in row-then-column order because QMap sorts the pair keys.
    for (auto it = sheet.Cells().cbegin(); it != sheet.Cells().cend(); ++it)
        WriteCell(ws, it.key().first, it.key().second, it.value(), formats);
    for (const TZCellRange &merge : sheet.Merges()) {
        // A copy of the merge's first cell, or a default cell if it has none.
        const TZWorksheet::TCell first = sheet.Cells().value({merge.Row1, merge.Col1});
        // The merge is written with an empty string in the first cell's format.
        worksheet_merge_range(ws, lxw_row_t(merge.Row1 - 1), lxw_col_t(merge.Col1 - 1), lxw_row_t(merge.Row2 - 1),
                              lxw_col_t(merge.Col2 - 1), "", formats.Of(first.Style));
        // The merge blanks its cells; the first then takes its text or figure.
        WriteCell(ws, merge.Row1, merge.Col1, first, formats);
    }
    if (!sheet.PageBreaks().isEmpty()) {
        // Zero-based, the break lies above the row given: after the 1-based one.
        std::vector<lxw_row_t> breaks(sheet.PageBreaks().cbegin(), sheet.PageBreaks().cend());
        // The breaks are sorted because AddPageBreak and DeleteRow keep them in the order they
        // were added.
        std::sort(breaks.begin(), breaks.end());
        breaks.push_back(0);
        worksheet_set_h_pagebreaks(ws, breaks.data());
    }
    if (sheet.Landscape)
        worksheet_set_landscape(ws);
}

} // namespace

void TZWorkbook::SaveToFile(const QString &fileName) const
{
    const QString failure = QStringLiteral("Не удалось записать файл книги ") + QDir::toNativeSeparators(fileName);
    TZWorkbookFile file(fileName, failure);
    lxw_workbook *workbook = file.Workbook();
    TFormats formats(workbook);
    for (const auto &sheet : FSheets) {
        // libxlsxwriter returns null for a sheet name it refuses, such as one that is too long,
        // has forbidden characters or repeats an earlier name.
        lxw_worksheet *ws = workbook_add_worksheet(workbook, sheet->Name.toUtf8().constData());
        if (!ws)
            throw EZRuntimeError(QStringLiteral("Неверное имя листа книги: %1!").arg(sheet->Name));
        WriteSheet(ws, *sheet, formats);
    }
    file.Close();
}
