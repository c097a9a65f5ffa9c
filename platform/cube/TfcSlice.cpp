#include "platform/cube/TfcSlice.h"
#include "platform/cube/TfcCube.h"
#include "platform/dataset/ClientDataSet.h"
#include <algorithm>

namespace {

// Members match by value whatever numeric type the dataset field has.
bool SameMember(const QVariant &a, const QVariant &b)
{
    if (a.isNull() || b.isNull())
        return a.isNull() && b.isNull();
    bool okA = false, okB = false;
    const double x = a.toDouble(&okA);
    const double y = b.toDouble(&okB);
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
    if (!FSlice || row < 0 || row >= FRows.size())
        return {};
    return FSlice->RowValue(FRows.at(row), fieldName);
}

QString TfcCellContext::CurrentCaption(const QString &fieldName) const
{
    for (const auto &member : FMembers) {
        if (member.first.compare(fieldName, Qt::CaseInsensitive) != 0)
            continue;
        if (!FRows.isEmpty() && FSlice) {
            const QString caption = FSlice->RowCaption(FRows.first(), fieldName);
            if (!caption.isEmpty())
                return caption;
        }
        return member.second.toString().isEmpty() ? QStringLiteral(" ") : member.second.toString();
    }
    return {};
}

bool TfcCellContext::IsFiltered(const QString &fieldName) const
{
    return FSlice && FSlice->IsFiltered(fieldName);
}

QVariant TfcCellContext::CurrentValue(const QString &factName) const
{
    return FValues.value(factName);
}

TfcSlice::TfcSlice(TfcCube *cube, QObject *parent) : QObject(parent), FCube(cube) {}

TfcSlice::~TfcSlice() = default;

bool TfcSlice::AddCalculatedFact(const TfcCalculatedFact &fact)
{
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
    ClearFilter(fieldName);
    FFilters.append({fieldName, values});
}

void TfcSlice::ClearFilter(const QString &fieldName)
{
    FFilters.removeIf([&](const auto &filter) { return filter.first.compare(fieldName, Qt::CaseInsensitive) == 0; });
}

bool TfcSlice::IsFiltered(const QString &fieldName) const
{
    return std::any_of(FFilters.cbegin(), FFilters.cend(),
                       [&](const auto &filter) { return filter.first.compare(fieldName, Qt::CaseInsensitive) == 0; });
}

void TfcSlice::Clear()
{
    FFacts.clear();
    FFilters.clear();
}

QVariant TfcSlice::RowValue(int recNo, const QString &fieldName) const
{
    TClientDataSet *dataSet = FCube ? FCube->DataSet() : nullptr;
    if (!dataSet || !dataSet->Active())
        return {};
    const QString base = FCube->BaseField(fieldName);
    const TField *field = dataSet->FindField(base.isEmpty() ? fieldName : base);
    return field ? dataSet->RecordValue(recNo, field) : QVariant();
}

QString TfcSlice::RowCaption(int recNo, const QString &fieldName) const
{
    TClientDataSet *dataSet = FCube ? FCube->DataSet() : nullptr;
    const TField *field = dataSet && dataSet->Active() ? dataSet->FindField(fieldName) : nullptr;
    return field ? dataSet->RecordValue(recNo, field).toString() : QString();
}

bool TfcSlice::RowPasses(int recNo, const QList<QPair<QString, QVariant>> &members) const
{
    for (const auto &filter : FFilters) {
        const QVariant value = RowValue(recNo, filter.first);
        if (std::none_of(filter.second.cbegin(), filter.second.cend(),
                         [&](const QVariant &allowed) { return SameMember(value, allowed); }))
            return false;
    }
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
    for (const TfcCalculatedFact *fact : ordered)
        context.FValues.insert(fact->Name, EvaluateFact(*fact, context));
    return context.FValues;
}
