// The order of the rows shown: the index fields and the stable sort by them.
#include "platform/dataset/ClientDataSet_p.h"
#include <QHash>
#include <algorithm>

namespace {

// Numbers the distinct texts of a column in order of first appearance: an
// open-addressing table over views into the text arena.
class TTextIds
{
public:
    explicit TTextIds(size_t expected)
    {
        size_t capacity = 16;
        while (capacity < expected * 2)
            capacity *= 2;
        FSlots.assign(expected ? capacity : 0, Empty);
        FMask = capacity - 1;
    }

    // The id of the text; a new text gets the next id and its slot is
    // remembered in distinct.
    quint32 IdOf(QStringView text, quint32 slot, std::vector<quint32> &distinct)
    {
        size_t h = Hash(text) & FMask;
        for (;;) {
            const quint32 id = FSlots[h];
            if (id == Empty) {
                FSlots[h] = quint32(FTexts.size());
                FTexts.push_back(text);
                distinct.push_back(slot);
                return FSlots[h];
            }
            if (FTexts[id] == text)
                return id;
            h = (h + 1) & FMask;
        }
    }

private:
    static constexpr quint32 Empty = 0xFFFFFFFFu;

    static size_t Hash(QStringView text)
    {
        quint64 h = 14695981039346656037ull;
        for (QChar ch : text)
            h = (h ^ ch.unicode()) * 1099511628211ull;
        return size_t(h ^ (h >> 29));
    }

    std::vector<quint32> FSlots;
    std::vector<QStringView> FTexts;
    size_t FMask = 0;
};

} // namespace

void TClientDataSetData::BindIndex()
{
    std::vector<const TField *> fields;
    for (const QString &name : SplitNames(IndexNames)) {
        const TField *f = FindField(name);
        if (!f || !IsStored(f))
            Raise(FieldNotFoundText(name));
        fields.push_back(f);
    }
    IndexFields = std::move(fields);
}

void TClientDataSetData::RebuildView()
{
    const bool had = HasCurrent();
    const quint32 curSlot = had ? CurrentSlot() : 0;
    View.clear();
    View.reserve(Order.size());
    const bool filtering = IsFiltered && !Filter.IsEmpty();
    for (quint32 slot : Order)
        if (!(SlotFlags[slot] & sfDeleted) && (!filtering || PassesFilter(slot)))
            View.push_back(slot);
    if (Sorted())
        SortView();
    Cur = View.empty() ? -1 : 0;
    if (had)
        MoveToSlot(curSlot);
    InvalidateCalc();
}

// Orders the view by the index fields, stably. Each field's values are
// first turned into integers that sort the same way (texts and blobs by
// their rank among the distinct values), so that the sort itself only
// compares integers.
void TClientDataSetData::SortView()
{
    const size_t n = View.size(), k = IndexFields.size();
    std::vector<quint64> keys(n * k);
    std::vector<quint8> nulls(n * k);
    for (size_t j = 0; j < k; ++j)
        FillSortKeys(IndexFields[j], j, k, keys, nulls);
    std::vector<quint32> perm(n);
    for (size_t i = 0; i < n; ++i)
        perm[i] = quint32(i);
    std::stable_sort(perm.begin(), perm.end(), [&](quint32 a, quint32 b) {
        const size_t x = size_t(a) * k, y = size_t(b) * k;
        for (size_t j = 0; j < k; ++j) {
            if (nulls[x + j] != nulls[y + j])
                return nulls[x + j] > nulls[y + j];
            if (keys[x + j] != keys[y + j])
                return keys[x + j] < keys[y + j];
        }
        return false;
    });
    std::vector<quint32> sorted(n);
    for (size_t i = 0; i < n; ++i)
        sorted[i] = View[perm[i]];
    View = std::move(sorted);
}

void TClientDataSetData::FillSortKeys(const TField *f, size_t j, size_t k, std::vector<quint64> &keys,
                                      std::vector<quint8> &nulls) const
{
    const size_t n = View.size();
    const int col = f->FColumn;
    constexpr quint64 SignBit = quint64(1) << 63;
    std::vector<quint32> distinct; // slots holding the first of each distinct text or blob
    TTextIds texts(f->FDataType == ftString ? n : 0);
    QHash<QByteArray, quint32> blobs;
    for (size_t i = 0; i < n; ++i) {
        const TCell *row = Row(View[i]);
        quint64 &key = keys[i * k + j];
        if (IsNullCell(row, col)) {
            nulls[i * k + j] = 1;
            continue;
        }
        const TCell c = row[col];
        switch (f->FDataType) {
        case ftString:
            key = texts.IdOf(TextOf(c), View[i], distinct);
            break;
        case ftBlob: {
            auto it = blobs.find(Blobs[size_t(c)]);
            if (it == blobs.end()) {
                it = blobs.insert(Blobs[size_t(c)], quint32(distinct.size()));
                distinct.push_back(View[i]);
            }
            key = *it;
            break;
        }
        case ftFloat:
        case ftDateTime:
            key = (c & SignBit) ? ~c : (c | SignBit);
            break;
        default:
            key = c ^ SignBit;
        }
    }
    if (distinct.empty())
        return;
    // Ids in order of first appearance -> ranks in index order.
    std::vector<quint32> order(distinct.size());
    for (size_t r = 0; r < order.size(); ++r)
        order[r] = quint32(r);
    std::sort(order.begin(), order.end(),
              [&](quint32 a, quint32 b) { return CompareCells(Row(distinct[a]), Row(distinct[b]), f) < 0; });
    std::vector<quint64> rank(distinct.size());
    for (size_t r = 0; r < order.size(); ++r)
        rank[order[r]] = r;
    for (size_t i = 0; i < n; ++i)
        if (!nulls[i * k + j])
            keys[i * k + j] = rank[size_t(keys[i * k + j])];
}

QString TClientDataSet::IndexFieldNames() const
{
    return d->IndexNames;
}

void TClientDataSet::SetIndexFieldNames(const QString &names)
{
    const QString previous = d->IndexNames;
    d->IndexNames = names;
    if (!d->IsActive)
        return;
    {
        const auto restore = ZOnFailure([this, &previous] { d->IndexNames = previous; });
        d->BindIndex();
    }
    d->CheckBrowseMode();
    d->RebuildView();
    d->NotifyData();
    d->NotifyScroll();
}
