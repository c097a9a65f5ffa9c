#pragma once
// The pivot grid's model: one row per shown member of the row area (a
// member's own row holds its totals; its children follow while it is
// expanded; the grand total comes last), one column per shown member of
// the column area and fact. Calculated facts are evaluated by the slice
// the first time their cell is shown.
#include "olap/ZPivot.h"
#include <QAbstractTableModel>
#include <QSet>
#include <QVariantMap>

class TZPivotModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    // Roles of the row headers beside the grid's text (expand sign and
    // indentation): the member's own name and its level, 0 for the total.
    enum { MemberNameRole = Qt::UserRole + 1, MemberDepthRole };

    TZPivotModel(const TZPivot *pivot, const TfcSlice *slice, QObject *parent = nullptr);

    // Rebuilds the rows and columns after the pivot was built again; every
    // member starts expanded.
    void Reload();

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    // The decimals the grid shows a cell's value (its edit role) with: two
    // for a figure with a fraction, none for any other.
    static int ShownDecimals(const QVariant &value);
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // Collapses or expands the member of the row or column section.
    void ToggleRow(int row);
    void ToggleColumn(int column);
    bool RowExpanded(int row) const;

    int RowNode(int row) const { return FRowNodes.value(row, -1); }
    int ColumnNode(int column) const;
    // The fact of a column: the pivot's facts first, then the calculated ones.
    int FactOf(int column) const;
    int FactCount() const;
    QString FactCaption(int fact) const;
    // The caption path of a column's member ("2001 / мужской").
    QString ColumnCaption(int column) const;
    QString RowCaption(int row) const;

private:
    QList<int> Shown(const QList<TZPivotNode> &nodes, const QSet<int> &collapsed) const;
    QVariant Calculated(int rowNode, int columnNode, int fact) const;

    const TZPivot *FPivot;
    const TfcSlice *FSlice;
    QList<int> FRowNodes;
    QList<int> FColumnNodes;
    QSet<int> FCollapsedRows;
    QSet<int> FCollapsedColumns;
    mutable QHash<quint64, QVariantMap> FCalculated;
};
