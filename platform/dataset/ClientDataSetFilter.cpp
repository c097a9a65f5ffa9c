// The rows shown by the filter, the filter's own search and Locate.
#include "platform/dataset/ClientDataSet_p.h"

// Gives the filter the values of one stored row. fieldIndex is an index into Fields, as returned
// by ResolveStored. A null cell, and any blob, yields a default-constructed value.
class TClientDataSetData::TRowFilter : public TFilterRow
{
public:
    TRowFilter(const TClientDataSetData &d, const TCell *row) : D(d), R(row) {}
    TFilterValue FieldValue(int fieldIndex) const override
    {
        const TField *f = D.Fields[size_t(fieldIndex)].get();
        TFilterValue v;
        if (D.IsNullCell(R, f->FColumn))
            return v;
        const TCell c = R[f->FColumn];
        switch (f->FDataType) {
        case ftString:
            v.Kind = TFilterValue::fvText;
            v.Text = D.TextOf(c);
            break;
        case ftFloat:
        case ftDateTime:
            v.Kind = TFilterValue::fvFloat;
            v.Float = CellDouble(c);
            break;
        case ftBlob:
            break;
        default:
            v.Kind = TFilterValue::fvInteger;
            // Integer, small, large and boolean cells are read as the cell's signed 64-bit value.
            v.Integer = qint64(c);
        }
        return v;
    }

private:
    const TClientDataSetData &D;
    const TCell *R;
};

bool TClientDataSetData::PassesFilter(quint32 slot) const
{
    return Filter.Matches(TRowFilter(*this, Row(slot)));
}

// Returns the field's index in Fields, or -1 when the name is unknown or the field is not stored.
// A filter therefore cannot name a calculated field.
int TClientDataSetData::ResolveStored(const QString &name) const
{
    const TField *f = FindField(name);
    if (!f || !IsStored(f))
        return -1;
    for (size_t i = 0; i < Fields.size(); ++i)
        if (Fields[i].get() == f)
            return int(i);
    return -1;
}

void TClientDataSetData::BindFilter()
{
    Filter.Bind([this](const QString &name) { return ResolveStored(name); });
    FilterBound = true;
}

// ---------------------------------------------------------------- filter

QString TClientDataSet::Filter() const
{
    return d->FilterText;
}

void TClientDataSet::SetFilter(const QString &filter)
{
    TFilterExpr expr = TFilterExpr::Parse(filter);
    // With no fields yet the expression stays unbound, and OpenStore binds it once Open has made
    // the fields. The text is kept even while Filtered is off, because FindFirst and FindNext use
    // it.
    const bool canBind = !d->Fields.empty();
    if (canBind)
        expr.Bind([this](const QString &name) { return d->ResolveStored(name); });
    d->Filter = std::move(expr);
    d->FilterBound = canBind;
    d->FilterText = filter;
    // The view is rebuilt only when the filter is in force; otherwise the new text matters only to
    // the find operations.
    if (d->IsActive && d->IsFiltered) {
        d->CheckBrowseMode();
        d->RebuildView();
        d->GoFirst();
        d->NotifyData();
        d->NotifyScroll();
    }
}

bool TClientDataSet::Filtered() const
{
    return d->IsFiltered;
}

void TClientDataSet::SetFiltered(bool filtered)
{
    // Setting the same value leaves the view and cursor untouched and sends no signals.
    if (d->IsFiltered == filtered)
        return;
    d->IsFiltered = filtered;
    if (d->IsActive) {
        d->CheckBrowseMode();
        d->RebuildView();
        d->GoFirst();
        d->NotifyData();
        d->NotifyScroll();
    }
}

namespace {

// Moves to the first row from AStart on that passes the filter.
bool FindFrom(TClientDataSetData *d, size_t AStart)
{
    // Each row of the view from AStart on is tested against the filter here, so the search works
    // with Filtered off. IsFound is reset first, so Found reports this search alone.
    d->CheckActive();
    d->CheckBrowseMode();
    d->IsFound = false;
    for (size_t pos = AStart; pos < d->View.size(); ++pos) {
        if (d->PassesFilter(d->View[pos])) {
            d->GoTo(qsizetype(pos));
            d->IsFound = true;
            d->NotifyScroll();
            break;
        }
    }
    return d->IsFound;
}

} // namespace

bool TClientDataSet::FindFirst()
{
    return FindFrom(d.get(), 0);
}

bool TClientDataSet::FindNext()
{
    // With no current row Cur is -1, so the search starts at position 0.
    return FindFrom(d.get(), size_t(d->Cur + 1));
}

bool TClientDataSet::Found() const
{
    return d->IsFound;
}

bool TClientDataSet::Locate(const QString &keyFields, const QVariant &keyValues)
{
    d->CheckActive();
    d->CheckBrowseMode();
    std::vector<const TField *> fields;
    for (const QString &name : SplitNames(keyFields))
        fields.push_back(d->FieldByName(name));
    QVariantList values;
    if (keyValues.typeId() == QMetaType::QVariantList)
        values = keyValues.toList();
    else
        values.append(keyValues);
    // Example: "ID;NAME" with QVariantList{5, "A"} gives two fields and two values; "ID;NAME" with
    // a single 5 raises.
    if (fields.empty() || size_t(values.size()) != fields.size())
        Raise(QStringLiteral("Число значений поиска не совпадает с числом полей"));

    // The key as a row of cells, so that each row is compared cell by cell.
    std::vector<TCell> key = d->EmptyRow();
    // Calculated fields have no stored cell, so their typed values are kept apart and compared
    // with the value the view calculates at each position.
    std::vector<QVariant> calcKey(fields.size());
    for (size_t i = 0; i < fields.size(); ++i) {
        QVariant typed;
        try {
            typed = PacketValue(fields[i]->FDataType, values[qsizetype(i)]);
        } catch (const EDatabaseError &) {
            return false; // a value of another kind equals no row
        }
        if (fields[i]->FFieldKind == fkCalculated)
            calcKey[i] = typed;
        else
            d->WriteCell(key.data(), fields[i], typed);
    }

    // A linear scan in view order, so the first match nearest the top of the view wins.
    for (size_t pos = 0; pos < d->View.size(); ++pos) {
        const TCell *row = d->Row(d->View[pos]);
        bool match = true;
        for (size_t i = 0; i < fields.size() && match; ++i) {
            if (fields[i]->FFieldKind == fkCalculated)
                match = d->ViewValue(qsizetype(pos), fields[i]) == calcKey[i];
            else
                match = d->CellsEqual(row, key.data(), fields[i]);
        }
        if (match) {
            d->GoTo(qsizetype(pos));
            d->NotifyScroll();
            return true;
        }
    }
    return false;
}
