/*
 * Evaluates a slice's calculated facts for one cell. EvaluateCell gathers the dataset rows that
 * pass every filter and match the cell's members, then runs the facts in ascending calculated
 * order over a TfcCellContext. Field names resolve through the cube's base fields, so a caption
 * field filters, splits and compares by its base field's values. Member values compare as numbers
 * when both convert, otherwise as text. Distinct values per field are cached in FDistinct, which
 * filter changes clear.
 */
#include "platform/cube/TfcSlice.h"
#include "platform/cube/TfcCube.h"
#include "platform/dataset/ClientDataSet.h"
#include <algorithm>

namespace {

// Members match by value whatever numeric type the dataset field has.
bool SameMember(const QVariant &a, const QVariant &b)
{
    // Null equals only null, so a null cell never matches 0 or an empty text.
    if (a.isNull() || b.isNull())
        return a.isNull() && b.isNull();
    bool okA = false, okB = false;
    const double x = a.toDouble(&okA);
    const double y = b.toDouble(&okB);
    // An int 1, a double 1.0 and the text "1" all compare equal here, while texts that are not
    // numbers fall back to a plain text comparison.
    if (okA && okB)
        return x == y;
    return a.toString() == b.toString();
}

// A fact that fails for one cell leaves that cell blank and the others run.
QVariant EvaluateFact(const TfcCalculatedFact &fact, const TfcCellContext &context)
{
    if (!fact.Evaluate)
        return {};
    try {
        return fact.Evaluate(context);
    } catch (const std::exception &) {
        return {};
    }
}

} // namespace

QVariant TfcCellContext::DetailValue(int row, const QString &fieldName) const
{
    // row indexes FRows, which holds 1-based dataset positions, so row 0 is the cell's first
    // detail row.
    if (!FSlice || row < 0 || row >= FRows.size())
        return {};
    return FSlice->RowValue(FRows.at(row), fieldName);
}

QString TfcCellContext::CurrentCaption(const QString &fieldName) const
{
    for (const auto &member : FMembers) {
        if (member.first.compare(fieldName, Qt::CaseInsensitive) != 0)
            continue;
        // The caption comes from the caption field itself, not its base, in the cell's first
        // detail row; a cell with no rows falls back to the member's value.
        if (!FRows.isEmpty() && FSlice) {
            const QString caption = FSlice->RowCaption(FRows.first(), fieldName);
            if (!caption.isEmpty())
                return caption;
        }
        // A blank or null member gives a single space, so a split cell never answers with the
        // empty text that means the cell is not split by the field.
        return member.second.toString().isEmpty() ? QStringLiteral(" ") : member.second.toString();
    }
    return {};
}

std::optional<QVariant> TfcCellContext::Member(const QString &fieldName) const
{
    // Through SameField, asking for Sex finds a member given as Z_Sex when Z_Sex has base field
    // Sex; without a slice, only the same name, ignoring case, matches.
    for (const auto &member : FMembers)
        if (FSlice ? FSlice->SameField(member.first, fieldName)
                   : member.first.compare(fieldName, Qt::CaseInsensitive) == 0)
            return member.second;
    return std::nullopt;
}

QVariantList TfcCellContext::SliceValues(const QString &fieldName) const
{
    return FSlice ? FSlice->DistinctValues(fieldName) : QVariantList();
}

bool TfcCellContext::IsFiltered(const QString &fieldName) const
{
    return FSlice && FSlice->IsFiltered(fieldName);
}

std::optional<QVariantList> TfcCellContext::FilterValues(const QString &fieldName) const
{
    return FSlice ? FSlice->FilterValues(fieldName) : std::nullopt;
}

bool TfcCellContext::HasField(const QString &fieldName) const
{
    return FSlice && FSlice->HasField(fieldName);
}

QVariant TfcCellContext::CurrentValue(const QString &factName) const
{
    return FValues.value(factName);
}

TfcSlice::TfcSlice(TfcCube *cube, QObject *parent) : QObject(parent), FCube(cube) {}

TfcSlice::~TfcSlice() = default;

bool TfcSlice::AddCalculatedFact(const TfcCalculatedFact &fact)
{
    // Only the calculated order is checked for duplicates; the name is not.
    if (FindCalculatedFact(fact.CalculatedOrder))
        return false;
    FFacts.append(fact);
    return true;
}

const TfcCalculatedFact *TfcSlice::FindCalculatedFact(int calculatedOrder) const
{
    for (const TfcCalculatedFact &fact : FFacts)
        if (fact.CalculatedOrder == calculatedOrder)
            return &fact;
    return nullptr;
}

const TfcCalculatedFact *TfcSlice::FindCalculatedFact(const QString &name) const
{
    for (const TfcCalculatedFact &fact : FFacts)
        if (fact.Name.compare(name, Qt::CaseInsensitive) == 0)
            return &fact;
    return nullptr;
}

void TfcSlice::SetFilter(const QString &fieldName, const QVariantList &values)
{
    // A field keeps at most one filter, because an earlier filter under the same name, ignoring
    // case, is removed first.
    ClearFilter(fieldName);
    FDistinct.clear();
    FFilters.append({fieldName, values});
}

void TfcSlice::ClearFilter(const QString &fieldName)
{
    FFilters.removeIf([&](const auto &filter) { return filter.first.compare(fieldName, Qt::CaseInsensitive) == 0; });
    FDistinct.clear();
}

bool TfcSlice::IsFiltered(const QString &fieldName) const
{
    // Matches the filter's name as given, ignoring case, unlike FilterValues, which also matches
    // through base fields.
    return std::any_of(FFilters.cbegin(), FFilters.cend(),
                       [&](const auto &filter) { return filter.first.compare(fieldName, Qt::CaseInsensitive) == 0; });
}

std::optional<QVariantList> TfcSlice::FilterValues(const QString &fieldName) const
{
    const auto filter =
        std::find_if(FFilters.cbegin(), FFilters.cend(), [&](const auto &f) { return SameField(f.first, fieldName); });
    if (filter == FFilters.cend())
        return std::nullopt;
    return filter->second;
}

void TfcSlice::Clear()
{
    FFacts.clear();
    FFilters.clear();
    FDistinct.clear();
}

QVariant TfcSlice::RowValue(int recNo, const QString &fieldName) const
{
    TClientDataSet *dataSet = FCube ? FCube->DataSet() : nullptr;
    if (!dataSet || !dataSet->Active())
        return {};
    // A caption field reads its base field's column, so Z_Sex gives the Sex code 1 rather than its
    // caption.
    const QString base = FCube->BaseField(fieldName);
    const TField *field = dataSet->FindField(base.isEmpty() ? fieldName : base);
    return field ? dataSet->RecordValue(recNo, field) : QVariant();
}

bool TfcSlice::HasField(const QString &fieldName) const
{
    TClientDataSet *dataSet = FCube ? FCube->DataSet() : nullptr;
    const QString base = FCube ? FCube->BaseField(fieldName) : QString();
    return dataSet && dataSet->FindField(base.isEmpty() ? fieldName : base);
}

QString TfcSlice::RowCaption(int recNo, const QString &fieldName) const
{
    TClientDataSet *dataSet = FCube ? FCube->DataSet() : nullptr;
    // Reads the named field's own column, with no base-field resolution, and returns it as caption
    // text.
    const TField *field = dataSet && dataSet->Active() ? dataSet->FindField(fieldName) : nullptr;
    return field ? dataSet->RecordValue(recNo, field).toString() : QString();
}

QVariantList TfcSlice::DistinctValues(const QString &fieldName) const
{
    TClientDataSet *dataSet = FCube ? FCube->DataSet() : nullptr;
    if (!dataSet || !dataSet->Active())
        return {};
    // The entry is keyed by lower-case name, so Z_Sex and Sex are cached separately; RowValue
    // never touches FDistinct, so this reference stays valid through the loop.
    TDistinct &distinct = FDistinct[fieldName.toLower()];
    // A new entry starts with a count of -1, so the first call always scans.
    if (distinct.RecordCount == dataSet->RecordCount())
        return distinct.Values;
    distinct = {dataSet->RecordCount(), {}};
    const auto filter =
        std::find_if(FFilters.cbegin(), FFilters.cend(), [&](const auto &f) { return SameField(f.first, fieldName); });
    // Only the field's own filter, found through SameField, restricts the values; filters on other
    // fields do not.
    const auto kept = [&](const QVariant &value) {
        return filter == FFilters.cend()
               || std::any_of(filter->second.cbegin(), filter->second.cend(),
                              [&](const QVariant &a) { return SameMember(value, a); });
    };
    // Values are kept in first-seen order, so rows with Sex 1, 2, 1 give 1, 2.
    for (int recNo = 1; recNo <= dataSet->RecordCount(); ++recNo) {
        const QVariant value = RowValue(recNo, fieldName);
        if (kept(value) && std::none_of(distinct.Values.cbegin(), distinct.Values.cend(), [&](const QVariant &known) {
                return SameMember(known, value);
            }))
            distinct.Values.append(value);
    }
    return distinct.Values;
}

bool TfcSlice::SameField(const QString &a, const QString &b) const
{
    // Each name resolves to its base field, or to itself when it has none, so Z_Sex and sex count
    // as one field, as do two caption fields sharing a base.
    const auto base = [this](const QString &name) {
        const QString found = FCube ? FCube->BaseField(name) : QString();
        return found.isEmpty() ? name : found;
    };
    return base(a).compare(base(b), Qt::CaseInsensitive) == 0;
}

bool TfcSlice::RowPasses(int recNo, const QList<QPair<QString, QVariant>> &members) const
{
    // Filters combine with "and" across fields and "or" within one field's values; a filter with
    // an empty value list rejects every row.
    for (const auto &filter : FFilters) {
        const QVariant value = RowValue(recNo, filter.first);
        if (std::none_of(filter.second.cbegin(), filter.second.cend(),
                         [&](const QVariant &allowed) { return SameMember(value, allowed); }))
            return false;
    }
    // A member of an unknown field reads as null, so it matches only a null member.
    for (const auto &member : members)
        if (!SameMember(RowValue(recNo, member.first), member.second))
            return false;
    return true;
}

QVariantMap TfcSlice::EvaluateCell(const QList<QPair<QString, QVariant>> &members) const
{
    TfcCellContext context;
    context.FSlice = this;
    context.FMembers = members;
    TClientDataSet *dataSet = FCube ? FCube->DataSet() : nullptr;
    if (dataSet && dataSet->Active())
        for (int recNo = 1; recNo <= dataSet->RecordCount(); ++recNo)
            if (RowPasses(recNo, members))
                context.FRows.append(recNo);

    QList<const TfcCalculatedFact *> ordered;
    for (const TfcCalculatedFact &fact : FFacts)
        ordered.append(&fact);
    std::stable_sort(ordered.begin(), ordered.end(),
                     [](auto a, auto b) { return a->CalculatedOrder < b->CalculatedOrder; });
    // Each result is stored before the next fact runs, so a later fact can read an earlier one
    // through CurrentValue: TWICE at order 20 reads COUNT at order 10.
    for (const TfcCalculatedFact *fact : ordered)
        context.FValues.insert(fact->Name, EvaluateFact(*fact, context));
    return context.FValues;
}
