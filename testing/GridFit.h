#pragma once
// Whether a grid shows its texts whole and fills its width: the width its
// shown columns leave empty, and the cells whose text is cut.
#include <QAbstractItemModel>
#include <QApplication>
#include <QStringList>
#include <QStyle>
#include <QTableView>

// The width a grid's shown columns leave empty in its view (negative when
// they are wider).
inline int ZUnfilledWidth(const QTableView &AGrid)
{
    int width = 0;
    for (int column = 0; column < AGrid.model()->columnCount(); ++column)
        if (!AGrid.isColumnHidden(column))
            width += AGrid.columnWidth(column);
    return AGrid.viewport()->width() - width;
}

// The texts of shown cells wider than their column (a cell draws its text
// inside a focus margin on each side), one "row/column: text" each.
inline QStringList ZCutCells(const QTableView &AGrid)
{
    const int margins = 2 * (AGrid.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &AGrid) + 1);
    const QAbstractItemModel &model = *AGrid.model();
    QStringList cut;
    for (int row = 0; row < model.rowCount(); ++row)
        for (int column = 0; column < model.columnCount(); ++column) {
            const QString text = model.data(model.index(row, column)).toString();
            if (!AGrid.isColumnHidden(column)
                && AGrid.fontMetrics().horizontalAdvance(text) + margins > AGrid.columnWidth(column))
                cut << QStringLiteral("%1/%2: %3").arg(row).arg(column).arg(text);
        }
    return cut;
}
