/*
 * Presents a built TZPivot as a flat Qt table. A row maps to a row node through FRowNodes. A
 * column maps to a column node and a fact by dividing by FactCount and taking the remainder. The
 * collapse sets decide which nodes Shown lists, and each toggle rebuilds that list under a model
 * reset. Calculated facts come from the slice and are cached per pair of nodes in FCalculated. The
 * pivot is dereferenced unchecked; a null slice only drops the calculated facts.
 */
#include "olap/ZPivotModel.h"
#include "platform/cube/TfcCube.h"
#include "platform/cube/TfcSlice.h"
#include "platform/dataset/ClientDataSet.h"
#include <QLocale>

TZPivotModel::TZPivotModel(const TZPivot *pivot, const TfcSlice *slice, QObject *parent)
    : QAbstractTableModel(parent), FPivot(pivot), FSlice(slice)
{
    // Builds the shown rows and columns at once, so a view gets a complete model from the start.
    Reload();
}

void TZPivotModel::Reload()
{
    // The reset drops every index views hold. The collapse sets and the cache are keyed by node
    // numbers, which a rebuilt pivot may number differently, so they are cleared too.
    beginResetModel();
    FCollapsedRows.clear();
    FCollapsedColumns.clear();
    FCalculated.clear();
    FRowNodes = Shown(FPivot->RowNodes(), FCollapsedRows);
    FColumnNodes = Shown(FPivot->ColumnNodes(), FCollapsedColumns);
    endResetModel();
}

// The members in tree order, children after their parent, the total last.
QList<int> TZPivotModel::Shown(const QList<TZPivotNode> &nodes, const QSet<int> &collapsed) const
{
    // Preorder walk: each child is appended before its own children, so a member's row precedes
    // its descendants. A collapsed child is listed but not entered. Example: total 0 with children
    // 1 (children 3, 4) and 2 gives 1, 3, 4, 2, 0; with 1 collapsed it gives 1, 2, 0.
    QList<int> shown;
    std::function<void(int)> walk = [&](int node) {
        for (int child : nodes.at(node).Children) {
            shown.append(child);
            if (!collapsed.contains(child))
                walk(child);
        }
    };
    walk(0);
    shown.append(0);
    return shown;
}

int TZPivotModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(FRowNodes.size());
}

int TZPivotModel::columnCount(const QModelIndex &parent) const
{
    // Each shown column node gets one adjacent column per fact.
    return parent.isValid() ? 0 : int(FColumnNodes.size()) * FactCount();
}

int TZPivotModel::FactCount() const
{
    const int calculated = FSlice ? int(FSlice->CalculatedFacts().size()) : 0;
    // Never below 1, so ColumnNode and FactOf never divide by zero and each column node keeps a
    // column.
    return qMax(1, int(FPivot->Layout().Facts.size()) + calculated);
}

int TZPivotModel::ColumnNode(int column) const
{
    // Example: with 3 facts, column 7 is fact 1 of the third shown column node. Out of range gives
    // -1.
    return FColumnNodes.value(column / FactCount(), -1);
}

int TZPivotModel::FactOf(int column) const
{
    return column % FactCount();
}

QString TZPivotModel::FactCaption(int fact) const
{
    const QList<TZPivotFact> &facts = FPivot->Layout().Facts;
    if (fact < facts.size()) {
        // A plain fact shows its field's display label from the cube's dataset. It falls back to
        // the field name when the slice, cube or field is missing.
        const TClientDataSet *dataSet = FSlice && FSlice->Cube() ? FSlice->Cube()->DataSet() : nullptr;
        const TField *field = dataSet ? dataSet->FindField(facts.at(fact).Field) : nullptr;
        return field ? field->DisplayLabel() : facts.at(fact).Field;
    }
    const int calculated = fact - int(facts.size());
    // Indices past the plain facts count into the slice's calculated facts, whose caption falls
    // back to their name.
    if (FSlice && calculated < FSlice->CalculatedFacts().size()) {
        const TfcCalculatedFact &f = FSlice->CalculatedFacts().at(calculated);
        return f.Caption.isEmpty() ? f.Name : f.Caption;
    }
    return {};
}

QString TZPivotModel::ColumnCaption(int column) const
{
    QStringList parts;
    // Climbs parents up to, but not including, node 0, prepending each caption, so the path reads
    // from the outermost field down.
    for (int n = ColumnNode(column); n > 0; n = FPivot->ColumnNodes().at(n).Parent)
        parts.prepend(FPivot->ColumnNodes().at(n).Caption);
    return parts.isEmpty() ? QStringLiteral("Итого") : parts.join(QStringLiteral(" / "));
}

QString TZPivotModel::RowCaption(int row) const
{
    const int node = RowNode(row);
    // Also catches -1, a row out of range.
    if (node <= 0)
        return QStringLiteral("Итого");
    const TZPivotNode &n = FPivot->RowNodes().at(node);
    // A leaf gets two spaces where others get "+ " or "− ", so captions line up. Each level past
    // the first adds four spaces.
    const QString mark = n.Children.isEmpty()            ? QStringLiteral("  ")
                         : FCollapsedRows.contains(node) ? QStringLiteral("+ ")
                                                         : QStringLiteral("− ");
    return QString(4 * (n.Depth - 1), QLatin1Char(' ')) + mark + n.Caption;
}

QVariant TZPivotModel::Calculated(int rowNode, int columnNode, int fact) const
{
    // The row node goes in the high 32 bits and the column node in the low ones. One EvaluateCell
    // call returns every calculated fact of the pair, so the cell's other facts are served from
    // the cache.
    const quint64 key = (quint64(quint32(rowNode)) << 32) | quint32(columnNode);
    auto it = FCalculated.find(key);
    if (it == FCalculated.end())
        it = FCalculated.insert(key, FSlice->EvaluateCell(FPivot->Members(rowNode, columnNode)));
    return it->value(FSlice->CalculatedFacts().at(fact).Name);
}

QVariant TZPivotModel::data(const QModelIndex &index, int role) const
{
    // Only the display, edit and alignment roles are answered; every cell is right-aligned.
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole && role != Qt::TextAlignmentRole))
        return {};
    if (role == Qt::TextAlignmentRole)
        return int(Qt::AlignRight | Qt::AlignVCenter);
    const int rowNode = RowNode(index.row());
    const int columnNode = ColumnNode(index.column());
    const int fact = FactOf(index.column());
    const int plain = int(FPivot->Layout().Facts.size());
    const QVariant value = fact < plain ? FPivot->Value(rowNode, columnNode, fact)
                           : FSlice     ? Calculated(rowNode, columnNode, fact - plain)
                                        : QVariant();
    // EditRole and non-double values pass unchanged. A double shows as an integer when whole (12.0
    // → 12), else as a locale string with two decimals (3.14159 → 3.14 in the locale's notation).
    if (role == Qt::EditRole || value.typeId() != QMetaType::Double)
        return value;
    const int decimals = ShownDecimals(value);
    return decimals == 0 ? QVariant(qint64(value.toDouble()))
                         : QVariant(QLocale().toString(value.toDouble(), 'f', decimals));
}

int TZPivotModel::ShownDecimals(const QVariant &value)
{
    if (value.typeId() != QMetaType::Double)
        return 0;
    const double v = value.toDouble();
    return v == qint64(v) ? 0 : 2;
}

QVariant TZPivotModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // These roles give the bare caption and depth, without the sign and spaces RowCaption adds;
    // the total has depth 0.
    if (orientation == Qt::Vertical && (role == MemberNameRole || role == MemberDepthRole)) {
        const int node = RowNode(section);
        if (node <= 0)
            return role == MemberNameRole ? QVariant(QStringLiteral("Итого")) : QVariant(0);
        const TZPivotNode &n = FPivot->RowNodes().at(node);
        return role == MemberNameRole ? QVariant(n.Caption) : QVariant(n.Depth);
    }
    if (role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    if (orientation == Qt::Vertical)
        return RowCaption(section);
    const QString fact = FactCaption(FactOf(section));
    // With several facts the caption gets a second line naming the fact; a single named fact shows
    // only the node's path.
    return FactCount() > 1 || fact.isEmpty() ? ColumnCaption(section) + QLatin1Char('\n') + fact
                                             : ColumnCaption(section);
}

bool TZPivotModel::RowExpanded(int row) const
{
    // Leaves and the total are never in the set, so they always report expanded.
    return !FCollapsedRows.contains(RowNode(row));
}

void TZPivotModel::ToggleRow(int row)
{
    const int node = RowNode(row);
    // The total, out-of-range rows and leaves cannot toggle. When remove finds nothing, the node
    // is inserted, so each call flips the state.
    if (node <= 0 || FPivot->RowNodes().at(node).Children.isEmpty())
        return;
    beginResetModel();
    if (!FCollapsedRows.remove(node))
        FCollapsedRows.insert(node);
    FRowNodes = Shown(FPivot->RowNodes(), FCollapsedRows);
    endResetModel();
}

void TZPivotModel::ToggleColumn(int column)
{
    const int node = ColumnNode(column);
    // Every fact column of one node toggles that same node.
    if (node <= 0 || FPivot->ColumnNodes().at(node).Children.isEmpty())
        return;
    beginResetModel();
    if (!FCollapsedColumns.remove(node))
        FCollapsedColumns.insert(node);
    FColumnNodes = Shown(FPivot->ColumnNodes(), FCollapsedColumns);
    endResetModel();
}
