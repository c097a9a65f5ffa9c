/*
 * Writes the pivot model's grid, as it is currently shown, to a one-sheet workbook through
 * libxlsxwriter. Column captions fill row 0 from column 1 on. Each model row follows with its
 * member's plain name in column 0, indented by level. Cells are written as numbers or text. Level
 * and decimal formats are created only when first needed. The notes go after one blank row, and
 * the header row and name column are frozen.
 */
#include "olap/ZPivotExport.h"
#include "foundation/ZWriteFailure.h"
#include "olap/ZPivotModel.h"
#include <QDir>
#include <map>
#include <string>
#include <vector>
#include <xlsxwriter.h>

namespace {

// Only integer and double variants count as numbers. Any other type, a numeric string included, is
// written as text.
bool IsNumber(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Double:
        return true;
    default:
        return false;
    }
}

} // namespace

void ZExportPivotXlsx(const TZPivotModel &model, const QString &filePath, const QStringList &notes)
{
    // The message that goes with a failed write names the path in the platform's own separators.
    const QString failure = QStringLiteral("Не удалось записать файл ") + QDir::toNativeSeparators(filePath);
    TZWorkbookFile file(filePath, failure);
    lxw_workbook *workbook = file.Workbook();
    lxw_worksheet *sheet = workbook_add_worksheet(workbook, "Аналитическая таблица");
    lxw_format *title = workbook_add_format(workbook);
    format_set_bold(title);
    format_set_text_wrap(title);
    const auto text = [](const QString &s) { return s.toUtf8(); };
    // Model column c lands in sheet column c + 1, because column 0 is kept for the row members'
    // names.
    for (int c = 0; c < model.columnCount(); ++c)
        worksheet_write_string(sheet, 0, lxw_col_t(c + 1),
                               text(model.headerData(c, Qt::Horizontal).toString()).constData(), title);
    // One format per level: the first level's members stand at the edge.
    std::vector<lxw_format *> levels(1, nullptr);
    // Grows the format list on demand; slot 0 stays nullptr, so first-level members get no indent.
    // Example: depth 3 with one slot pushes formats of indent 1 and 2 and returns the second.
    // Depth 0, the grand total, also gets nullptr.
    const auto level = [&](int depth) {
        while (int(levels.size()) < depth) {
            lxw_format *format = workbook_add_format(workbook);
            format_set_indent(format, uint8_t(levels.size()));
            levels.push_back(format);
        }
        return depth > 0 ? levels[size_t(depth - 1)] : nullptr;
    };
    // A figure keeps its full value and shows the grid's decimals.
    std::map<int, lxw_format *> fractions;
    // One number format per count of decimals, cached in the map. Two decimals give "0.00", so the
    // cell keeps its full double and only its display is rounded. Whole numbers get no format.
    const auto shown = [&](const QVariant &value) -> lxw_format * {
        const int decimals = TZPivotModel::ShownDecimals(value);
        if (decimals == 0)
            return nullptr;
        lxw_format *&format = fractions[decimals];
        if (!format) {
            format = workbook_add_format(workbook);
            format_set_num_format(format, ("0." + std::string(size_t(decimals), '0')).c_str());
        }
        return format;
    };
    for (int r = 0; r < model.rowCount(); ++r) {
        worksheet_write_string(
            sheet, lxw_row_t(r + 1), 0,
            text(model.headerData(r, Qt::Vertical, TZPivotModel::MemberNameRole).toString()).constData(),
            level(model.headerData(r, Qt::Vertical, TZPivotModel::MemberDepthRole).toInt()));
        for (int c = 0; c < model.columnCount(); ++c) {
            // EditRole gives the raw value rather than the locale string DisplayRole makes of a
            // fraction, so the sheet receives the unrounded number.
            const QVariant value = model.data(model.index(r, c), Qt::EditRole);
            // A null or empty value leaves the cell unwritten, so empty pivot cells stay blank.
            if (IsNumber(value))
                worksheet_write_number(sheet, lxw_row_t(r + 1), lxw_col_t(c + 1), value.toDouble(), shown(value));
            else if (!value.toString().isEmpty())
                worksheet_write_string(sheet, lxw_row_t(r + 1), lxw_col_t(c + 1), text(value.toString()).constData(),
                                       nullptr);
        }
    }
    // The notes a reader of the figures must know, one a row after a blank one.
    for (int i = 0; i < notes.size(); ++i)
        worksheet_write_string(sheet, lxw_row_t(model.rowCount() + 2 + i), 0, text(notes.at(i)).constData(), nullptr);
    // Widens the names column to 30 characters.
    worksheet_set_column(sheet, 0, 0, 30, nullptr);
    // Freezes the caption row and the names column so they stay in view while scrolling.
    worksheet_freeze_panes(sheet, 1, 1);
    file.Close();
}
