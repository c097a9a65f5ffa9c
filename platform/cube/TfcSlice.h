#pragma once
// A slice of the analytic cube: the fields that split it into cells, value
// filters on fields, and calculated facts evaluated for one cell at a time
// over the detail rows that fall into that cell, in dataset order.
#include <QHash>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <QVariant>
#include <QVariantMap>
#include <functional>
#include <optional>

class TfcCube;
class TfcSlice;

// What a calculated fact sees of the cell it is evaluated for.
class TfcCellContext
{
public:
    int RecordCount() const { return FRows.size(); }
    // The value of a field in a detail row (0-based); a caption field gives
    // the value of its base field. Null outside the rows or for an unknown field.
    QVariant DetailValue(int row, const QString &fieldName) const;
    // The caption of the cell's member of the field; empty when the cell is
    // not split by that field.
    QString CurrentCaption(const QString &fieldName) const;
    // The cell's member of the field (its base value), the field named by
    // itself or by its base field; none when the cell is not split by it.
    std::optional<QVariant> Member(const QString &fieldName) const;
    // The values the field takes in the slice, whatever the cell: over
    // every row, within the field's own filter.
    QVariantList SliceValues(const QString &fieldName) const;
    bool IsFiltered(const QString &fieldName) const;
    // The values the field's filter keeps, whether rows have them or not;
    // none when the field is not filtered.
    std::optional<QVariantList> FilterValues(const QString &fieldName) const;
    // Whether the rows have the field (by itself or its base field).
    bool HasField(const QString &fieldName) const;
    // The value of another calculated fact of the same cell evaluated
    // before this one; null when the slice has no such fact.
    QVariant CurrentValue(const QString &factName) const;

private:
    friend class TfcSlice;
    const TfcSlice *FSlice = nullptr;
    QList<int> FRows; // 1-based dataset positions
    QList<QPair<QString, QVariant>> FMembers;
    QVariantMap FValues;
};

using TfcFactEvaluator = std::function<QVariant(const TfcCellContext &)>;

// A calculated fact: its formula text is kept for display and storage, the
// evaluator computes the value. The calculated order identifies the fact.
struct TfcCalculatedFact
{
    QString Name;
    QString Caption;
    int CalculatedOrder = 0;
    QString Formula;
    TfcFactEvaluator Evaluate;
};

class TfcSlice : public QObject
{
    Q_OBJECT

public:
    explicit TfcSlice(TfcCube *cube, QObject *parent = nullptr);
    ~TfcSlice() override;

    TfcCube *Cube() const { return FCube; }

    // Adds the fact unless one with the same calculated order is there;
    // answers whether it was added.
    bool AddCalculatedFact(const TfcCalculatedFact &fact);
    const QList<TfcCalculatedFact> &CalculatedFacts() const { return FFacts; }
    const TfcCalculatedFact *FindCalculatedFact(int calculatedOrder) const;
    const TfcCalculatedFact *FindCalculatedFact(const QString &name) const;

    // Keeps only the rows whose field (by its base value) is one of the values.
    void SetFilter(const QString &fieldName, const QVariantList &values);
    void ClearFilter(const QString &fieldName);
    bool IsFiltered(const QString &fieldName) const;
    // The values of the filter of the field (by itself or its base field);
    // none when it has no filter.
    std::optional<QVariantList> FilterValues(const QString &fieldName) const;

    // Removes every calculated fact and filter.
    void Clear();

    // The values of every calculated fact, by name, for the cell whose split
    // fields have the given members (base values); fields not named are
    // totalled. Facts run in ascending calculated order.
    QVariantMap EvaluateCell(const QList<QPair<QString, QVariant>> &members) const;

    // The value of a field in a dataset row (1-based), through its base field.
    QVariant RowValue(int recNo, const QString &fieldName) const;
    QString RowCaption(int recNo, const QString &fieldName) const;
    // The distinct values of a field over the rows, within its filter when
    // it has one; kept until the filters or the number of rows change.
    QVariantList DistinctValues(const QString &fieldName) const;
    // Whether a dataset row (1-based) passes the filters and has the members.
    bool RowPasses(int recNo, const QList<QPair<QString, QVariant>> &members) const;
    // Whether two names are one field or a field and its base field.
    bool SameField(const QString &a, const QString &b) const;
    // Whether the rows have the field (by itself or its base field).
    bool HasField(const QString &fieldName) const;

private:
    TfcCube *FCube;
    QList<TfcCalculatedFact> FFacts;
    QList<QPair<QString, QVariantList>> FFilters;
    struct TDistinct
    {
        int RecordCount = -1;
        QVariantList Values;
    };
    mutable QHash<QString, TDistinct> FDistinct;
};
