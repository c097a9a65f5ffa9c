/*
 * Builds a two-axis pivot over a cube's dataset. Build resolves every field the layout names, then
 * walks the records that pass the layout's filters. For each record it grows a tree of members on
 * each axis, with node 0 as the total. It then adds the record's facts into the cell of every pair
 * of nodes on its row path and column path, so subtotals and grand totals come out of the same
 * pass. Value reads a cell's sum or distinct count, and Members turns a pair of nodes back into
 * field and value pairs.
 */
#include "olap/ZPivot.h"
#include "codec/ZSystem.h"
#include "platform/cube/TfcCube.h"
#include "platform/cube/TfcSlice.h"
#include "platform/dataset/ClientDataSet.h"
#include <QSet>
#include <algorithm>
#include <unordered_map>

// Only the field and the aggregate are compared; two facts that differ in nothing else count as
// equal.
bool operator==(const TZPivotFact &a, const TZPivotFact &b)
{
    return a.Field == b.Field && a.Aggregate == b.Aggregate;
}

namespace {

// A field of an area read straight from the dataset: its base field for
// grouping, its own field for the caption.
struct TAreaField
{
    QString Name;
    const TField *Base = nullptr;
    const TField *Caption = nullptr;
};

TAreaField Resolve(const TfcSlice &slice, const QString &name)
{
    TClientDataSet *dataSet = slice.Cube()->DataSet();
    const TField *own = dataSet->FindField(name);
    const QString baseName = slice.Cube()->BaseField(name);
    // When the cube names no base field, the field's own values serve for both grouping and
    // caption. A name missing from the dataset throws, with the fixed text followed by the name.
    const TField *base = baseName.isEmpty() ? own : dataSet->FindField(baseName);
    if (!own || !base)
        throw EZRuntimeError(QStringLiteral("В аналитической таблице нет поля ") + name);
    return {name, base, own};
}

// Member values compare as numbers when both are numbers.
bool Less(const QVariant &a, const QVariant &b)
{
    // A null sorts before any non-null value.
    if (a.isNull() != b.isNull())
        return a.isNull();
    bool okA = false, okB = false;
    const double x = a.toDouble(&okA), y = b.toDouble(&okB);
    // For example, "9" and "10" compare as 9 < 10. As texts they would order "10" before "9". If
    // either value is not a number, both compare as text.
    if (okA && okB)
        return x < y;
    return a.toString() < b.toString();
}

// A member under its parent: integers by value, other values by their text.
struct TNumberKeyHash
{
    size_t operator()(const std::pair<int, qint64> &key) const
    {
        // Both the parent and the value feed the hash, so the same value under different parents
        // lands in different buckets.
        return std::hash<quint64>()(quint64(key.second) * 0x9E3779B97F4A7C15ull ^ quint64(key.first));
    }
};

struct TMemberIndex
{
    std::unordered_map<std::pair<int, qint64>, int, TNumberKeyHash> Numbers;
    QHash<QPair<int, QString>, int> Texts;
};

} // namespace

struct TZPivot::TAxis
{
    QList<TAreaField> Fields;
    // A reference to the pivot's own node list. The axis lives only inside Build.
    QList<TZPivotNode> &Nodes;
    TMemberIndex Index;

    // The node of the value under the parent, created on first sight.
    int Child(int parent, const QVariant &value, int recNo, const TAreaField &field, TClientDataSet *dataSet)
    {
        const int type = value.typeId();
        // Only Int, LongLong and Short are keyed by number. A double 2.0 therefore goes by its
        // text and gets a different node from an int 2.
        const bool integral = type == QMetaType::Int || type == QMetaType::LongLong || type == QMetaType::Short;
        int *slot = nullptr;
        if (integral) {
            // A placeholder of -1 is inserted and overwritten once the node exists. The slot stays
            // valid because nothing else is inserted in between.
            const auto [it, added] = Index.Numbers.try_emplace({parent, value.toLongLong()}, -1);
            if (!added)
                return it->second;
            slot = &it->second;
        } else {
            // Nulls are keyed by a fixed one-character text, so every null under a parent shares
            // one node.
            const QPair<int, QString> key{parent, value.isNull() ? QStringLiteral("\x1E") : value.toString()};
            const auto it = Index.Texts.constFind(key);
            if (it != Index.Texts.cend())
                return it.value();
            slot = &Index.Texts[key];
        }
        TZPivotNode node;
        node.Parent = parent;
        node.Depth = Nodes.at(parent).Depth + 1;
        node.Value = value;
        // The caption comes from the record's caption field. When that is empty, it falls back to
        // the value's text, or a single space for a null.
        node.Caption = dataSet->RecordValue(recNo, field.Caption).toString();
        if (node.Caption.isEmpty())
            node.Caption = value.isNull() ? QStringLiteral(" ") : value.toString();
        Nodes.append(node);
        *slot = int(Nodes.size() - 1);
        Nodes[parent].Children.append(*slot);
        return *slot;
    }

    // The nodes of the row's path: the total first.
    void Path(int recNo, TClientDataSet *dataSet, QList<int> &path)
    {
        // The path buffer is reused from record to record. It always starts at the total and ends
        // with one node per area field.
        path.resize(1);
        path[0] = 0;
        for (const TAreaField &field : Fields)
            path.append(Child(path.last(), dataSet->RecordValue(recNo, field.Base), recNo, field, dataSet));
    }

    void SortChildren()
    {
        // Only the children lists are reordered. The node indices stay the same, so the cell keys
        // built earlier still hold.
        for (TZPivotNode &node : Nodes)
            std::sort(node.Children.begin(), node.Children.end(),
                      [this](int a, int b) { return Less(Nodes.at(a).Value, Nodes.at(b).Value); });
    }
};

void TZPivot::Build(const TfcSlice &slice, const TZPivotLayout &layout)
{
    // Without a cube, or with an inactive dataset, the pivot keeps the new layout but has only the
    // two total nodes and no cells.
    TClientDataSet *dataSet = slice.Cube() ? slice.Cube()->DataSet() : nullptr;
    const bool active = dataSet && dataSet->Active();
    // Every field is resolved before anything changes: a layout naming a
    // field the cube lacks is refused and the pivot stays as it was.
    QList<TAreaField> rowFields, columnFields;
    QList<QPair<TAreaField, QVariantList>> filters;
    QList<const TField *> facts;
    if (active) {
        for (const QString &name : layout.RowFields)
            rowFields.append(Resolve(slice, name));
        for (const QString &name : layout.ColumnFields)
            columnFields.append(Resolve(slice, name));
        for (auto it = layout.Filters.cbegin(); it != layout.Filters.cend(); ++it)
            filters.append({Resolve(slice, it.key()), it.value()});
        for (const TZPivotFact &fact : layout.Facts)
            facts.append(Resolve(slice, fact.Field).Caption);
    }
    FLayout = layout;
    FRows = {TotalNode()};
    FColumns = {TotalNode()};
    FCells.clear();
    FRowCount = 0;
    if (!active)
        return;

    // The axes write straight into FRows and FColumns.
    TAxis rows{rowFields, FRows, {}};
    TAxis columns{columnFields, FColumns, {}};

    QList<int> rowPath, columnPath;
    QList<QVariant> factValues(facts.size());
    const int count = dataSet->RecordCount();
    for (int recNo = 1; recNo <= count; ++recNo) {
        // A record passes when, for every filter, its base value equals some kept value under
        // Less. With no filters every record passes; a filter with an empty list passes none.
        const bool passes = std::all_of(filters.cbegin(), filters.cend(), [&](const auto &filter) {
            const QVariant value = dataSet->RecordValue(recNo, filter.first.Base);
            return std::any_of(filter.second.cbegin(), filter.second.cend(),
                               [&](const QVariant &kept) { return !Less(value, kept) && !Less(kept, value); });
        });
        if (!passes)
            continue;
        ++FRowCount;
        rows.Path(recNo, dataSet, rowPath);
        columns.Path(recNo, dataSet, columnPath);
        for (int f = 0; f < facts.size(); ++f)
            factValues[f] = dataSet->RecordValue(recNo, facts.at(f));
        // A record with a path of three row nodes and two column nodes adds to 3 × 2 = 6 cells,
        // the grand total (0,0) among them.
        for (int r : rowPath) {
            for (int c : columnPath) {
                // The row node goes in the high 32 bits and the column node in the low 32 bits.
                TCell &cell = FCells[(quint64(quint32(r)) << 32) | quint32(c)];
                if (cell.Sums.isEmpty()) {
                    cell.Sums.resize(facts.size());
                    cell.Distinct.resize(facts.size());
                }
                for (int f = 0; f < facts.size(); ++f) {
                    // Null facts are skipped, so a sum over nulls only stays 0 and a distinct
                    // count ignores them.
                    if (factValues.at(f).isNull())
                        continue;
                    if (layout.Facts.at(f).Aggregate == TZPivotAggregate::Sum)
                        cell.Sums[f] += factValues.at(f).toDouble();
                    else
                        cell.Distinct[f].insert(factValues.at(f).toString());
                }
            }
        }
    }
    rows.SortChildren();
    columns.SortChildren();
}

QVariant TZPivot::Value(int rowNode, int columnNode, int fact) const
{
    const auto it = FCells.constFind((quint64(quint32(rowNode)) << 32) | quint32(columnNode));
    // A pair of nodes that no passing record reached, or a fact index out of range, gives an
    // invalid QVariant.
    if (it == FCells.cend() || fact < 0 || fact >= FLayout.Facts.size())
        return {};
    if (FLayout.Facts.at(fact).Aggregate == TZPivotAggregate::DistinctCount)
        return qint64(it->Distinct.at(fact).size());
    return it->Sums.at(fact);
}

QList<QPair<QString, QVariant>> TZPivot::Members(int rowNode, int columnNode) const
{
    QList<QPair<QString, QVariant>> members;
    // Walks up to the total, not including it, prepending so the outermost field comes first.
    // Depth − 1 indexes the layout's field list. Row members come before column members.
    for (int n = rowNode; n > 0; n = FRows.at(n).Parent)
        members.prepend({FLayout.RowFields.at(FRows.at(n).Depth - 1), FRows.at(n).Value});
    for (int n = columnNode; n > 0; n = FColumns.at(n).Parent)
        members.append({FLayout.ColumnFields.at(FColumns.at(n).Depth - 1), FColumns.at(n).Value});
    return members;
}
