#include "foundation/ZDBGrid.h"
#include "codec/ZSystem.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/DataSetTableModel.h"
#include <QHeaderView>
#include <QStyleOptionHeader>
#include <QStyledItemDelegate>
#include <QTreeView>

namespace {

// The grid's headers: the title row is as high as a caption line, the row
// numbers as wide as the largest of them, each worked out once per font
// (and number of digits). The view asks for them after every reload of the
// rows, and measuring every caption and number each time made reloading a
// card's grids slow.
class TZGridHeader : public QHeaderView
{
public:
    TZGridHeader(Qt::Orientation orientation, QWidget *parent) : QHeaderView(orientation, parent)
    {
        setSectionsClickable(true);
        setHighlightSections(true);
    }

    QSize sizeHint() const override
    {
        const QString sample =
            orientation() == Qt::Horizontal ? QStringLiteral("Ég") : QString(QString::number(count()).size(), u'9');
        if (!FHint.isValid() || FFont != font() || FSample != sample) {
            QStyleOptionHeader option;
            initStyleOption(&option);
            option.text = sample;
            // A highlighted caption is drawn bold.
            QFont bold = font();
            bold.setBold(true);
            option.fontMetrics = QFontMetrics(bold);
            FFont = font();
            FSample = sample;
            FHint = style()->sizeFromContents(QStyle::CT_HeaderSection, &option, QSize(), this);
        }
        return FHint;
    }

private:
    mutable QFont FFont;
    mutable QString FSample;
    mutable QSize FHint;
};

// Cells drawn in their column's alignment and weight as the form set them;
// a column without an alignment of its own keeps the model's.
class TZGridCellDelegate : public QStyledItemDelegate
{
public:
    explicit TZGridCellDelegate(TDBGrid *grid) : QStyledItemDelegate(grid), FGrid(grid) {}

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        if (FGrid->HasColumnAlignment(index.column())) {
            const Qt::Alignment alignment = FGrid->ColumnAlignment(index.column());
            const Qt::Alignment vertical = alignment & Qt::AlignVertical_Mask;
            option->displayAlignment =
                (alignment & Qt::AlignHorizontal_Mask) | (vertical ? vertical : Qt::AlignVCenter);
        }
        if (FGrid->ColumnBold(index.column()))
            option->font.setBold(true);
    }

private:
    TDBGrid *FGrid;
};

} // namespace

TDBGrid::TDBGrid(QWidget *parent) : QTableView(parent)
{
    setHorizontalHeader(new TZGridHeader(Qt::Horizontal, this));
    setVerticalHeader(new TZGridHeader(Qt::Vertical, this));
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setItemDelegate(new TZGridCellDelegate(this));
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);
    // A hidden grid's current row is not seen: it follows when the grid shows.
    FCursorFollow = new TZWhenShown(this, [this] { FollowCursorNow(); });
}

void TDBGrid::setModel(QAbstractItemModel *model)
{
    if (FDataSet)
        FDataSet->disconnect(this);
    if (this->model() && this->model() != model)
        disconnect(this->model(), &QAbstractItemModel::modelReset, this, &TDBGrid::ColumnsReset);
    QTableView::setModel(model);
    if (model)
        connect(model, &QAbstractItemModel::modelReset, this, &TDBGrid::ColumnsReset, Qt::UniqueConnection);
    auto *dataModel = qobject_cast<TDataSetTableModel *>(model);
    FDataSet = dataModel ? dataModel->DataSet() : nullptr;
    if (!FDataSet)
        return;
    // Connected after the model's own reload, so the rows are there.
    connect(FDataSet, &TClientDataSet::Scrolled, this, &TDBGrid::FollowCursor);
    connect(FDataSet, &TClientDataSet::DataSetChanged, this, &TDBGrid::FollowCursor);
    connect(selectionModel(), &QItemSelectionModel::currentRowChanged, this, &TDBGrid::MoveCursor);
    FollowCursor();
}

void TDBGrid::FollowCursor()
{
    FCursorFollow->Request();
}

void TDBGrid::FollowCursorNow()
{
    if (!FDataSet || !model() || FSyncing)
        return;
    FSyncing = true;
    const int row = FDataSet->Active() ? FDataSet->RecNo() - 1 : -1;
    if (row >= 0 && row < model()->rowCount()) {
        // A hidden column (a key) is never the current one: the grid could
        // not show it.
        int column = currentIndex().column();
        for (int visual = 0; (column < 0 || isColumnHidden(column)) && visual < horizontalHeader()->count(); ++visual)
            column = horizontalHeader()->logicalIndex(visual);
        if (currentIndex().row() != row || currentIndex().column() != column)
            setCurrentIndex(model()->index(row, qMax(column, 0)));
        // The current record shows, also when it became current while the
        // grid was hidden or its rows were reloaded (whose layout, and with
        // it the scroll range, is otherwise put off).
        executeDelayedItemsLayout();
        scrollTo(currentIndex());
    } else {
        selectionModel()->clearCurrentIndex();
    }
    FSyncing = false;
}

void TDBGrid::MoveCursor(const QModelIndex &current)
{
    if (!FDataSet || FSyncing || !current.isValid() || !FDataSet->Active() || FDataSet->State() != dsBrowse
        || FDataSet->RecNo() == current.row() + 1)
        return;
    FSyncing = true;
    try {
        FDataSet->SetRecNo(current.row() + 1);
    } catch (const std::exception &e) {
        ZHandleException(e);
    }
    FSyncing = false;
}

int TDBGrid::ColumnCount() const
{
    return model() ? model()->columnCount() : 0;
}

QString TDBGrid::ColumnTitle(int column) const
{
    return model() ? model()->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString() : QString();
}

bool TDBGrid::HasColumnAlignment(int column) const
{
    return FAlignments.value(column) != Qt::Alignment();
}

Qt::Alignment TDBGrid::ColumnAlignment(int column) const
{
    return HasColumnAlignment(column) ? FAlignments.at(column) : Qt::Alignment(Qt::AlignLeft);
}

void TDBGrid::SetColumnAlignment(int column, Qt::Alignment alignment)
{
    if (column < 0)
        return;
    if (column >= FAlignments.size())
        FAlignments.resize(column + 1);
    FAlignments[column] = alignment;
    viewport()->update();
}

bool TDBGrid::ColumnBold(int column) const
{
    return FBoldColumns.contains(column);
}

void TDBGrid::SetColumnBold(int column, bool bold)
{
    if (bold)
        FBoldColumns.insert(column);
    else
        FBoldColumns.remove(column);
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
    ZSetColWidth(column, columnWidth(column) + viewport()->width() - columnsWidth);
}

void TDBGrid::ZSetColWidth(int AColumn, int AWidth)
{
    setColumnWidth(AColumn, qMax(AWidth, horizontalHeader()->sectionSizeHint(AColumn)));
}

void TDBGrid::ZFitColumnsToContents()
{
    QHeaderView *header = horizontalHeader();
    int last = -1;
    for (int visual = header->count() - 1; visual >= 0 && last < 0; --visual)
        if (!header->isSectionHidden(header->logicalIndex(visual)))
            last = header->logicalIndex(visual);
    for (int column = 0; column < ColumnCount(); ++column)
        if (!isColumnHidden(column) && column != last)
            resizeColumnToContents(column);
    header->setStretchLastSection(true);
}

void TDBGrid::ZColumnsChanged()
{
    updateGeometries();
    viewport()->update();
}

void TDBGrid::showEvent(QShowEvent *event)
{
    if (!FLoaded)
        Loaded();
    QTableView::showEvent(event);
    if (FGeometriesPending)
        updateGeometries();
}

void TDBGrid::SetColumnSetup(std::function<void()> ASetup)
{
    delete FColumnSetup;
    FColumnSetup = new TZWhenShown(this, ASetup);
    ASetup();
}

void TDBGrid::ColumnsReset()
{
    if (FColumnSetup)
        FColumnSetup->Request();
}

// A hidden grid (on another page of its form, or of a form not shown yet)
// lays out its headers and scroll bars when it shows, not at every reload.
void TDBGrid::updateGeometries()
{
    FGeometriesPending = !isVisible();
    if (!FGeometriesPending)
        QTableView::updateGeometries();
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
