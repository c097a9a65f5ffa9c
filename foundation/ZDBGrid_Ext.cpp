/*
 * Sizes the columns of a database grid from the character width of their data, splits long titles
 * onto two lines and paints them through its own header, keeps each scaled column's share of the
 * total width, and writes the visible columns to a spreadsheet. FColumns holds one TZColumn per
 * grid column and is resized to the grid's column count before use, so Column, Load_ColWidths and
 * Load_SaleRetes see matching indices. Load_ColWidths fills each column's title parts and sets the
 * title height, which DrawTitle then divides into one band per line. WriteWorkbook loads every row
 * of the model first and writes the columns in their on-screen order.
 */
#include "foundation/ZDBGrid_Ext.h"
#include "codec/ZSystem.h"
#include "foundation/ZDesktopOpen.h"
#include "foundation/ZDialogs.h"
#include "foundation/ZFigureText.h"
#include "foundation/ZWaitCursor.h"
#include "foundation/ZWriteFailure.h"
#include <QApplication>
#include <QDir>
#include <QFontMetrics>
#include <QPainter>
#include <algorithm>
#include <xlsxwriter.h>

namespace {

// Each of these characters ends a word in ZSplitTitle and is dropped from a split title.
const QString kTitleSeparators = QStringLiteral(" !<>[]{}(),./;:-+=*&");

QFont BoldOf(QFont font)
{
    font.setBold(true);
    return font;
}

} // namespace

// The header that draws the wrapped titles.
class TZTitleHeader : public QHeaderView
{
public:
    explicit TZTitleHeader(TZDBGrid_Ext *grid) : QHeaderView(Qt::Horizontal, grid), FGrid(grid)
    {
        // The header only displays titles: its sections neither react to clicks nor highlight with
        // the current cell.
        setSectionsClickable(false);
        setHighlightSections(false);
    }

protected:
    void paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const override
    {
        // All painting of a section goes to the grid, which holds the title lines and the
        // draw-title handler.
        FGrid->DrawTitle(painter, rect, logicalIndex);
    }

private:
    TZDBGrid_Ext *FGrid;
};

void TZColumn::Load_SuppInfo(bool AZScaleEnabled, qint32 AZDataSize, qint32 AZDefaultWidth, qint32 AZMinWidth,
                             qint32 AZMaxWidth, double AZScaleRate, qint32 AZAbsoluteIndex)
{
    ZScaleEnabled = AZScaleEnabled;
    ZDataSize = AZDataSize;
    ZDefaultWidth = AZDefaultWidth;
    ZMinWidth = AZMinWidth;
    ZMaxWidth = AZMaxWidth;
    ZScaleRate = AZScaleRate;
    ZAbsoluteIndex = AZAbsoluteIndex;
}

void TZColumn::Load_CalcWidth(qint32 ACalcWidth, const TZArrayOfString &ATitleParts)
{
    ZCalcWidth = ACalcWidth;
    ZTitleParts = ATitleParts;
}

TZArrayOfString ZSplitTitle(const QString &caption)
{
    QStringList words;
    QString word;
    for (QChar c : caption) {
        if (kTitleSeparators.contains(c)) {
            if (!word.isEmpty())
                words << word;
            word.clear();
        } else {
            word += c;
        }
    }
    if (!word.isEmpty())
        words << word;
    // An empty caption, or one made only of separators, gives two empty lines.
    if (words.isEmpty())
        return {QString(), QString()};
    // A single word keeps the whole caption, separators included.
    if (words.size() == 1)
        return {caption};
    // The length of the words joined by single spaces: one space fewer than there are words.
    int total = int(words.size()) - 1;
    for (const QString &w : words)
        total += w.size();
    const int target = total / 2;
    QString first;
    int next = 0;
    // Words go to the first line until it reaches half that length, but the last word always stays
    // for the second. Example: "Date of birth" gives total 4+2+5+2 = 13 and target 6; "Date" is
    // still short, "Date of" reaches 6, so the lines are "Date of" and "birth".
    while (next < words.size() - 1 && first.size() < target) {
        first += (first.isEmpty() ? QString() : QStringLiteral(" ")) + words.at(next);
        ++next;
    }
    return {first, words.mid(next).join(QLatin1Char(' '))};
}

TZColumnLayout ZLayoutColumn(qint32 dataSize, const QString &caption, bool titlesShown, const QFontMetrics &dataMetrics,
                             const QFontMetrics &titleMetrics)
{
    TZColumnLayout layout;
    // A column without a data size gets width 0 and no title lines.
    if (dataSize <= 0)
        return layout;
    // Qt fonts have no overhang: the width is that of n zeros plus a margin.
    layout.Width = dataMetrics.horizontalAdvance(QLatin1Char('0')) * dataSize + 4;
    // With hidden titles only the data decides the width, and TitleParts stays empty.
    if (!titlesShown)
        return layout;
    // Example: a '0' 7 pixels wide and dataSize 5 give 39; a title up to 35 pixels wide stays on
    // one line, a wider one is split and the column widens to its longer line plus 4.
    if (layout.Width >= titleMetrics.horizontalAdvance(caption) + 4) {
        layout.TitleParts = {caption};
        return layout;
    }
    layout.TitleParts = ZSplitTitle(caption);
    for (const QString &line : layout.TitleParts)
        layout.Width = qMax(layout.Width, titleMetrics.horizontalAdvance(line) + 4);
    return layout;
}

// TZDBGrid_Ext

TZDBGrid_Ext::TZDBGrid_Ext(QWidget *parent) : TDBGrid(parent)
{
    // The own header is installed first because ZSetTitleHeight measures and sizes whichever
    // horizontal header is current.
    setHorizontalHeader(new TZTitleHeader(this));
    ZSetTitleHeight();
}

void TZDBGrid_Ext::SyncColumns()
{
    // New grid columns get default TZColumn data; surplus entries are dropped from the end.
    const int count = ColumnCount();
    while (FColumns.size() < count)
        FColumns.append(TZColumn());
    if (FColumns.size() > count)
        FColumns.resize(count);
}

TZColumn &TZDBGrid_Ext::Column(int index)
{
    SyncColumns();
    Q_ASSERT(index >= 0 && index < FColumns.size());
    return FColumns[index];
}

const TZColumn &TZDBGrid_Ext::Column(int index) const
{
    // Syncing changes only the cached column data, so the const overload casts away constness to
    // keep indices matched with the grid.
    const_cast<TZDBGrid_Ext *>(this)->SyncColumns();
    Q_ASSERT(index >= 0 && index < FColumns.size());
    return FColumns.at(index);
}

void TZDBGrid_Ext::SetTitleLines(qint32 lines)
{
    // At least one line; an unchanged count returns without resizing the header.
    lines = qMax(lines, 1);
    if (lines == FTitleLines)
        return;
    FTitleLines = lines;
    ZSetTitleHeight();
}

void TZDBGrid_Ext::ZSetTitleHeight()
{
    // A hidden header keeps its height.
    if (horizontalHeader()->isHidden())
        return;
    const QFontMetrics bold(BoldOf(horizontalHeader()->font()));
    // "gW" spans a capital's height and a descender; each line is that bold height plus 2 pixels,
    // bold as the title widths are measured in Load_ColWidths.
    horizontalHeader()->setFixedHeight((bold.boundingRect(QStringLiteral("gW")).height() + 2) * FTitleLines);
}

void TZDBGrid_Ext::Load_ColWidths()
{
    SyncColumns();
    FTitleLines = 1;
    // With hidden titles ZLayoutColumn returns no title parts, so lines stays 1.
    const bool titlesShown = !horizontalHeader()->isHidden();
    const QFontMetrics dataMetrics(font());
    const QFontMetrics titleMetrics(BoldOf(horizontalHeader()->font()));
    qint32 lines = 1;
    for (int c = 0; c < FColumns.size(); ++c) {
        TZColumn &column = FColumns[c];
        const QString caption = ColumnTitle(c);
        if (column.ZDataSize <= 0) {
            // No data size: the column keeps its width and a one-line title.
            column.Load_CalcWidth(columnWidth(c), {caption});
            continue;
        }
        const TZColumnLayout layout = ZLayoutColumn(column.ZDataSize, caption, titlesShown, dataMetrics, titleMetrics);
        column.Load_CalcWidth(layout.Width, layout.TitleParts);
        setColumnWidth(c, layout.Width);
        // The header gets as many lines as the column with the most title parts.
        lines = qMax(lines, qint32(layout.TitleParts.size()));
    }
    FTitleLines = 0; // forces the new height
    SetTitleLines(lines);
}

void TZDBGrid_Ext::Load_SaleRetes()
{
    SyncColumns();
    // The total counts only visible columns with scaling enabled.
    FTotalWidth = 0;
    for (int c = 0; c < FColumns.size(); ++c)
        if (FColumns.at(c).ZScaleEnabled && !isColumnHidden(c))
            FTotalWidth += columnWidth(c);
    // Example: scaled widths 100 and 300 give a total of 400 and rates 0.25 and 0.75; hidden and
    // unscaled columns keep the rate they had.
    for (int c = 0; c < FColumns.size(); ++c) {
        if (!FColumns.at(c).ZScaleEnabled || isColumnHidden(c))
            continue;
        // Columns of no width share nothing instead of dividing by zero.
        FColumns[c].ZScaleRate = FTotalWidth > 0 ? double(columnWidth(c)) / FTotalWidth : 0.0;
    }
}

void TZDBGrid_Ext::DrawTitle(QPainter *painter, const QRect &cell, int column) const
{
    painter->save();
    // With grid lines shown the fill stops one pixel short at the right and bottom, where the
    // lines below are drawn.
    QRect rect = showGrid() ? cell.adjusted(0, 0, -1, -1) : cell;
    painter->fillRect(rect, palette().color(QPalette::Button));
    painter->setFont(horizontalHeader()->font());
    painter->setPen(palette().color(QPalette::ButtonText));
    // Columns beyond the cached data show their grid title on one line.
    const TZArrayOfString parts =
        column < FColumns.size() ? FColumns.at(column).ZTitleParts : TZArrayOfString{ColumnTitle(column)};
    const Qt::Alignment horizontal = ColumnAlignment(column) & Qt::AlignHorizontal_Mask;
    if (FTitleLines <= 1) {
        painter->drawText(rect.adjusted(1, 1, 0, 0), int(horizontal | Qt::AlignVCenter), parts.value(0));
    } else {
        // Each title part gets an equal band, e.g. height 36 and 2 lines give 18 each; parts.value
        // returns an empty string past the last part, so a one-line title under a two-line header
        // leaves its second band blank.
        const int band = rect.height() / FTitleLines;
        for (int i = 0; i < FTitleLines; ++i)
            painter->drawText(QRect(rect.left() + 1, rect.top() + i * band, rect.width() - 1, band),
                              int(horizontal | Qt::AlignVCenter), parts.value(i));
    }
    painter->setPen(palette().color(QPalette::Mid));
    painter->drawLine(cell.topRight(), cell.bottomRight());
    painter->drawLine(cell.bottomLeft(), cell.bottomRight());
    painter->restore();
    // The handler runs after restore, so it draws over the finished cell with the painter's prior
    // state, and only for columns that have TZColumn data.
    if (FOnDrawTitleCell && column < FColumns.size())
        FOnDrawTitleCell(const_cast<TZDBGrid_Ext *>(this), column, FColumns.at(column), cell);
}

QList<int> TZDBGrid_Ext::VisibleColumns() const
{
    QList<int> columns;
    const QHeaderView *header = horizontalHeader();
    // Visual positions are walked and logical indices returned, so the export follows the
    // on-screen order after columns are moved.
    for (int visual = 0; visual < header->count(); ++visual) {
        const int logical = header->logicalIndex(visual);
        if (!isColumnHidden(logical))
            columns << logical;
    }
    return columns;
}

namespace {

bool IsNumber(const QVariant &value)
{
    // Only these numeric types count as numbers; a string of digits is handled by WriteWorkbook as
    // text or as a figure.
    switch (value.typeId()) {
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Float:
    case QMetaType::Double:
        return true;
    default:
        return false;
    }
}

lxw_format_alignments ExcelAlignment(Qt::Alignment alignment)
{
    // Anything neither right nor centred, including no horizontal alignment, becomes left.
    if (alignment & Qt::AlignRight)
        return LXW_ALIGN_RIGHT;
    if (alignment & Qt::AlignHCenter)
        return LXW_ALIGN_CENTER;
    return LXW_ALIGN_LEFT;
}

// A whole number as written, without leading zeros to lose.
bool ReadWholeNumber(const QString &text, double &value)
{
    int decimals = 0;
    // ZReadFigure reports the decimals it read; only text read with none counts.
    return ZReadFigure(text, value, decimals) && decimals == 0;
}

// A spreadsheet cell holds at most 32767 characters.
QByteArray CellText(const QString &text)
{
    // The cut is made on the QString before conversion to UTF-8.
    return text.left(32767).toUtf8();
}

} // namespace

void TZDBGrid_Ext::WriteWorkbook(const QString &filePath)
{
    QAbstractItemModel *m = model();
    // Lazily loading models are drained first, so every row is exported, not only those already
    // fetched.
    if (m)
        while (m->canFetchMore(QModelIndex()))
            m->fetchMore(QModelIndex());
    const QList<int> columns = VisibleColumns();
    const int rows = m ? m->rowCount() : 0;

    const QString failure = QStringLiteral("Не удалось записать файл ") + QDir::toNativeSeparators(filePath);
    // The failure text carrying the native path is handed to the file object for reporting a
    // failed write.
    TZWorkbookFile file(filePath, failure);
    lxw_workbook *workbook = file.Workbook();
    // The sheet is named as the Russian spreadsheet names a first sheet.
    lxw_worksheet *sheet = workbook_add_worksheet(workbook, "Лист1");
    // Sheet column i holds the i-th visible column, whose logical index may differ.
    for (int i = 0; i < columns.size(); ++i) {
        const int column = columns.at(i);
        const lxw_format_alignments align = ExcelAlignment(ColumnAlignment(column));
        // Both formats of a column share its alignment; only title cells get fill and borders.
        lxw_format *title = workbook_add_format(workbook);
        format_set_bg_color(title, 0xFFFFCD); // light yellow
        format_set_pattern(title, LXW_PATTERN_SOLID);
        format_set_border(title, LXW_BORDER_THIN);
        format_set_align(title, align);
        lxw_format *data = workbook_add_format(workbook);
        format_set_align(data, align);

        const QString caption = ColumnTitle(column);
        // Row 0 holds the titles; data row r goes to sheet row r + 1.
        worksheet_write_string(sheet, 0, lxw_col_t(i), CellText(caption).constData(), title);
        qsizetype widest = caption.size();
        for (int r = 0; r < rows; ++r) {
            const QModelIndex index = m->index(r, column);
            const QVariant value = m->data(index, Qt::EditRole);
            const QString text = m->data(index, Qt::DisplayRole).toString();
            double number = 0;
            const bool figure = Column(column).ZFigures && ReadWholeNumber(text, number);
            // A numeric EditRole value wins; then, in figure columns, display text read as a whole
            // number; then non-empty display text; empty text leaves the cell blank. Example: "61"
            // in a ZFigures column becomes the number 61, elsewhere the text "61".
            if (IsNumber(value) && !value.isNull())
                worksheet_write_number(sheet, lxw_row_t(r + 1), lxw_col_t(i), value.toDouble(), data);
            else if (figure)
                worksheet_write_number(sheet, lxw_row_t(r + 1), lxw_col_t(i), number, data);
            else if (!text.isEmpty())
                worksheet_write_string(sheet, lxw_row_t(r + 1), lxw_col_t(i), CellText(text).constData(), data);
            // Width is counted in characters of the display text and the title.
            widest = qMax(widest, text.size());
        }
        // Two characters of padding, bounded to 8–80: a widest text of 3 gives 8, one of 100 gives
        // 80.
        worksheet_set_column(sheet, lxw_col_t(i), lxw_col_t(i), double(std::clamp<qsizetype>(widest + 2, 8, 80)), data);
    }
    // The title row stays in view while scrolling, and the cursor starts on the first data cell.
    worksheet_freeze_panes(sheet, 1, 0);
    worksheet_set_selection(sheet, 1, 0, 1, 0);
    file.Close();
}

void TZDBGrid_Ext::ExportToExcel()
{
    // The wait cursor stays up until the method returns.
    const TZWaitCursor wait;
    // An untitled window gives the document a fixed default name.
    const QString title = window()->windowTitle().isEmpty() ? QStringLiteral("Список") : window()->windowTitle();
    // ZWriteTempDocument calls WriteWorkbook with the path it chose, and its result goes to
    // ZShowWrittenDocument.
    ZShowWrittenDocument(
        ZWriteTempDocument(title, QStringLiteral("xlsx"), [this](const QString &APath) { WriteWorkbook(APath); }));
}
