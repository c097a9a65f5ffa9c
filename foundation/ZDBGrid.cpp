#include "foundation/ZDBGrid.h"
#include <QHeaderView>
#include <QTreeView>

TDBGrid::TDBGrid(QWidget *parent)
    : QTableView(parent)
{
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);
}

int TDBGrid::ColumnCount() const
{
    return model() ? model()->columnCount() : 0;
}

QString TDBGrid::ColumnTitle(int column) const
{
    return model() ? model()->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString() : QString();
}

Qt::Alignment TDBGrid::ColumnAlignment(int column) const
{
    return column >= 0 && column < FAlignments.size() ? FAlignments.at(column) : Qt::Alignment(Qt::AlignLeft);
}

void TDBGrid::SetColumnAlignment(int column, Qt::Alignment alignment)
{
    if (column < 0)
        return;
    if (column >= FAlignments.size())
        FAlignments.resize(column + 1, Qt::AlignLeft);
    FAlignments[column] = alignment;
    viewport()->update();
}

void TDBGrid::Loaded()
{
    FLoaded = true;
    FIniColWidths.fill(0, ColumnCount());
    for (int c = 0; c < FIniColWidths.size(); ++c)
        FIniColWidths[c] = columnWidth(c);
}

qint32 TDBGrid::ZGetIniColWidths(int AIndex) const
{
    return FIniColWidths.value(AIndex, 0);
}

void TDBGrid::ZSetFullColWidth(int AIndex, bool AOnlyVisible)
{
    const int count = ColumnCount();
    if (AIndex < -1 || AIndex >= count || count == 0)
        return;
    const int column = AIndex == -1 ? count - 1 : AIndex;
    int columnsWidth = 0;
    for (int c = 0; c < count; ++c)
        if (!AOnlyVisible || !isColumnHidden(c))
            columnsWidth += columnWidth(c);
    setColumnWidth(column, qMax(columnWidth(column) + viewport()->width() - columnsWidth, 0));
}

void TDBGrid::showEvent(QShowEvent *event)
{
    if (!FLoaded)
        Loaded();
    QTableView::showEvent(event);
}

TZArrayOfIntegerDynArray ZColumnWidthsOfControls(const QList<QWidget *> &controls)
{
    TZArrayOfIntegerDynArray info(controls.size());
    for (int i = 0; i < controls.size(); ++i) {
        if (auto *grid = qobject_cast<QTableView *>(controls.at(i))) {
            const int count = grid->model() ? grid->model()->columnCount() : 0;
            for (int c = 0; c < count; ++c)
                info[i].append(grid->columnWidth(c));
        } else if (auto *list = qobject_cast<QTreeView *>(controls.at(i))) {
            const QHeaderView *header = list->header();
            for (int c = 0; c < header->count(); ++c)
                info[i].append(header->sectionSize(c));
        }
    }
    return info;
}
