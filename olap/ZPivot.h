#pragma once
// The pivot of an analytic table: the slice's rows split by the fields of
// the row and column areas into two trees of members (each with its
// totals), and the facts of every pair of members: sums and counts of
// unique values taken in one pass over the rows, calculated facts
// evaluated by the slice for the cells that are shown.
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

class TfcSlice;
class TField;

enum class TZPivotAggregate { Sum, DistinctCount };

struct TZPivotFact
{
    QString Field;
    TZPivotAggregate Aggregate = TZPivotAggregate::Sum;
};

// Where the fields of a table go. The facts' own dimension always comes
// last in the row area and is not listed here.
struct TZPivotLayout
{
    QStringList PageFields;
    QStringList RowFields;
    QStringList ColumnFields;
    QList<TZPivotFact> Facts;
    QHash<QString, QVariantList> Filters; // field -> the base values kept

    bool operator==(const TZPivotLayout &other) const = default;
};

bool operator==(const TZPivotFact &a, const TZPivotFact &b);

// One member of an axis: node 0 is the grand total of its axis.
struct TZPivotNode
{
    int Parent = -1;
    int Depth = 0;       // 0 the total, 1 the first field's members, ...
    QVariant Value;      // the base value of the member
    QString Caption;     // as the cube shows it
    QList<int> Children; // in ascending order of the base values
};

class TZPivot
{
public:
    // Splits the slice's rows; raises EZRuntimeError for a field the cube
    // does not have.
    void Build(const TfcSlice &slice, const TZPivotLayout &layout);

    const TZPivotLayout &Layout() const { return FLayout; }
    const QList<TZPivotNode> &RowNodes() const { return FRows; }
    const QList<TZPivotNode> &ColumnNodes() const { return FColumns; }
    // The fact's value for the pair of members; null for an empty cell.
    QVariant Value(int rowNode, int columnNode, int fact) const;
    // The members along the path of both nodes, for the slice's cell of a
    // calculated fact.
    QList<QPair<QString, QVariant>> Members(int rowNode, int columnNode) const;
    int RowCount() const { return FRowCount; }

private:
    struct TAxis;
    static TZPivotNode TotalNode() { return {-1, 0, {}, QStringLiteral("Итого"), {}}; }
    struct TCell
    {
        QList<double> Sums;
        QList<QSet<QString>> Distinct;
    };

    TZPivotLayout FLayout;
    QList<TZPivotNode> FRows{TotalNode()};
    QList<TZPivotNode> FColumns{TotalNode()};
    QHash<quint64, TCell> FCells;
    int FRowCount = 0;
};
