#include "platform/dataset/ClientDataSet.h"
#include "platform/core/AnsiText.h"
#include "platform/core/ScopeGuard.h"
#include "platform/dataset/FilterExpr.h"
#include "platform/dataset/PacketChecks.h"
#include "platform/dataset/TextCollation.h"
#include "platform/remote/IAppServer.h"
#include <QDateTime>
#include <QHash>
#include <algorithm>
#include <cstring>

namespace {

// A stored value takes one 64-bit cell: integers and booleans as qint64,
// floats and date-times as the bits of a double, texts as offset and length
// in the dataset's text arena, blobs as an index into its blob list.
using TCell = quint64;

constexpr int TextLengthBits = 24;
constexpr qsizetype MaxTextLength = (qsizetype(1) << TextLengthBits) - 1;

enum TSlotFlag : quint8 {
    sfInserted = 0x01, // created on the client, not fetched
    sfDeleted = 0x02,
    sfRemoved = 0x04, // an insert that was undone: gone for good
};

bool IsIntegerType(TFieldType t)
{
    return t == ftSmallint || t == ftInteger || t == ftLargeint || t == ftBoolean;
}
bool IsFloatType(TFieldType t)
{
    return t == ftFloat || t == ftDateTime;
}
bool IsNumericType(TFieldType t)
{
    return IsIntegerType(t) || IsFloatType(t);
}

bool TypesCompatible(TFieldType declared, TFieldType packet)
{
    return declared == packet || (IsNumericType(declared) && IsNumericType(packet));
}

double CellDouble(TCell c)
{
    double d;
    std::memcpy(&d, &c, sizeof d);
    return d;
}

TCell DoubleCell(double d)
{
    TCell c;
    std::memcpy(&c, &d, sizeof c);
    return c;
}

[[noreturn]] void Raise(const QString &text)
{
    throw EDatabaseError(text);
}

QString FieldNotFoundText(const QString &name)
{
    return QStringLiteral("Поле '%1' не найдено").arg(name);
}

QString DateTimeText(double days)
{
    static const QDateTime base(QDate(1899, 12, 30), QTime(0, 0));
    const qint64 ms = qRound64(days * 86400000.0);
    const QDateTime dt = base.addMSecs(ms);
    if (dt.time() == QTime(0, 0))
        return dt.toString(QStringLiteral("dd.MM.yyyy"));
    return dt.toString(QStringLiteral("dd.MM.yyyy H:mm:ss"));
}

QString DisplayText(TFieldType type, const QVariant &v)
{
    if (v.isNull())
        return {};
    switch (type) {
    case ftBoolean:
        return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case ftFloat:
        return QString::number(v.toDouble(), 'g', 15);
    case ftDateTime:
        return DateTimeText(v.toDouble());
    case ftBlob:
        return UnicodeFromAnsi(v.toByteArray());
    default:
        return v.toString();
    }
}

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

QStringList SplitNames(const QString &names)
{
    QStringList out;
    for (const QString &n : names.split(u';', Qt::SkipEmptyParts)) {
        const QString t = n.trimmed();
        if (!t.isEmpty())
            out.append(t);
    }
    return out;
}

} // namespace

// ====================================================================== data

class TClientDataSetData
{
public:
    struct TLogEntry
    {
        quint32 Slot;
        TDeltaKind Kind;
        std::vector<TCell> Before; // modify: the row before the post
    };

    explicit TClientDataSetData(TClientDataSet *owner) : q(owner) {}

    TClientDataSet *q;
    IAppServer *Server = nullptr;
    QString Provider;

    std::vector<std::unique_ptr<TField>> Fields;
    QList<TPacketField> Defs;
    bool AutoCalc = true;
    bool IsActive = false;
    TDataSetState State = dsInactive;

    // Row store: Stride cells per slot, the stored columns then the null bits.
    int Columns = 0;
    int CalcCount = 0;
    int Stride = 0;
    std::vector<TCell> Rows;
    std::vector<quint8> SlotFlags;
    std::vector<quint32> ModCount;
    std::vector<char16_t> Text;
    std::vector<QByteArray> Blobs;
    std::vector<quint32> Order; // natural order: arrival, inserts in place
    std::vector<quint32> View;  // rows shown: filtered, sorted
    quint32 OpenSerial = 0;

    qsizetype Cur = -1; // position in View
    bool AtBof = true;
    bool AtEof = true;

    std::vector<TCell> Buffer; // the row being edited or inserted
    quint32 EditSlot = 0;
    qsizetype InsertOrderPos = 0;
    qsizetype InsertViewPos = 0;

    std::vector<TLogEntry> Log;

    QString FilterText;
    TFilterExpr Filter;
    bool FilterBound = false;
    bool IsFiltered = false;
    bool IsFound = false;

    QString IndexNames;
    std::vector<const TField *> IndexFields;

    // Calculated values, computed on demand and kept until the view or the
    // data change.
    std::vector<std::vector<QVariant>> CalcCache;
    std::vector<quint32> CalcGen;
    quint32 Generation = 1;
    const TCell *CalcRow = nullptr;
    int CalcRecNo = 0;
    std::vector<QVariant> *CalcOut = nullptr;

    int DisableCount = 0;

    // ---- store
    quint32 SlotCount() const { return quint32(SlotFlags.size()); }
    TCell *Row(quint32 slot) { return Rows.data() + size_t(slot) * size_t(Stride); }
    const TCell *Row(quint32 slot) const { return Rows.data() + size_t(slot) * size_t(Stride); }

    bool IsNullCell(const TCell *row, int col) const { return (row[Columns + col / 64] >> (col % 64)) & 1; }
    void SetNullCell(TCell *row, int col, bool null)
    {
        const TCell bit = TCell(1) << (col % 64);
        if (null)
            row[Columns + col / 64] |= bit;
        else
            row[Columns + col / 64] &= ~bit;
    }

    QStringView TextOf(TCell c) const
    {
        return QStringView(Text.data() + (c >> TextLengthBits), qsizetype(c & MaxTextLength));
    }

    TCell StoreText(const char16_t *chars, qsizetype length)
    {
        if (length > MaxTextLength)
            Raise(QStringLiteral("Слишком длинная строка в наборе данных"));
        const size_t off = Text.size();
        Text.resize(off + size_t(length));
        if (length)
            std::memcpy(Text.data() + off, chars, size_t(length) * 2);
        return (TCell(off) << TextLengthBits) | TCell(length);
    }

    quint32 NewSlot(quint8 flags)
    {
        const quint32 slot = SlotCount();
        Rows.resize(Rows.size() + size_t(Stride), 0);
        SlotFlags.push_back(flags);
        ModCount.push_back(0);
        return slot;
    }

    void ResetStore()
    {
        Rows.clear();
        SlotFlags.clear();
        ModCount.clear();
        Text.clear();
        Blobs.clear();
        Order.clear();
        View.clear();
        Log.clear();
        CalcCache.clear();
        CalcGen.clear();
        Buffer.clear();
        Cur = -1;
        AtBof = AtEof = true;
        ++OpenSerial;
    }

    std::vector<TCell> EmptyRow() const
    {
        std::vector<TCell> row(size_t(Stride), 0);
        for (int c = 0; c < Columns; ++c)
            row[size_t(Columns + c / 64)] |= TCell(1) << (c % 64);
        return row;
    }

    QVariant CellValue(const TCell *row, const TField *f) const
    {
        if (IsNullCell(row, f->FColumn))
            return {};
        const TCell c = row[f->FColumn];
        switch (f->FDataType) {
        case ftSmallint:
        case ftInteger:
            return int(qint64(c));
        case ftLargeint:
            return qint64(c);
        case ftBoolean:
            return c != 0;
        case ftFloat:
        case ftDateTime:
            return CellDouble(c);
        case ftString:
            return TextOf(c).toString();
        case ftBlob:
            return Blobs[size_t(c)];
        case ftUnknown:
            break;
        }
        return {};
    }

    // Writes a value already converted to the field's type.
    void WriteCell(TCell *row, const TField *f, const QVariant &v)
    {
        const int col = f->FColumn;
        SetNullCell(row, col, v.isNull());
        if (v.isNull()) {
            row[col] = 0;
            return;
        }
        switch (f->FDataType) {
        case ftSmallint:
        case ftInteger:
        case ftLargeint:
            row[col] = TCell(v.toLongLong());
            break;
        case ftBoolean:
            row[col] = v.toBool() ? 1 : 0;
            break;
        case ftFloat:
        case ftDateTime:
            row[col] = DoubleCell(v.toDouble());
            break;
        case ftString: {
            QString s = v.toString();
            if (f->FSize > 0 && s.size() > f->FSize)
                s.truncate(f->FSize);
            row[col] = StoreText(reinterpret_cast<const char16_t *>(s.utf16()), s.size());
            break;
        }
        case ftBlob:
            Blobs.push_back(v.toByteArray());
            row[col] = TCell(Blobs.size() - 1);
            break;
        case ftUnknown:
            break;
        }
    }

    bool CellsEqual(const TCell *a, const TCell *b, const TField *f) const
    {
        const int col = f->FColumn;
        const bool na = IsNullCell(a, col), nb = IsNullCell(b, col);
        if (na || nb)
            return na == nb;
        switch (f->FDataType) {
        case ftString:
            return TextOf(a[col]) == TextOf(b[col]);
        case ftBlob:
            return Blobs[size_t(a[col])] == Blobs[size_t(b[col])];
        case ftFloat:
        case ftDateTime:
            return CellDouble(a[col]) == CellDouble(b[col]);
        default:
            return a[col] == b[col];
        }
    }

    // Index order of two cells: nulls first, texts by the fixed collation.
    int CompareCells(const TCell *a, const TCell *b, const TField *f) const
    {
        const int col = f->FColumn;
        const bool na = IsNullCell(a, col), nb = IsNullCell(b, col);
        if (na || nb)
            return int(nb) - int(na);
        const TCell x = a[col], y = b[col];
        switch (f->FDataType) {
        case ftString: {
            const QStringView s = TextOf(x), t = TextOf(y);
            return CompareText(s.utf16(), s.size(), t.utf16(), t.size());
        }
        case ftBlob: {
            const QByteArray &s = Blobs[size_t(x)], &t = Blobs[size_t(y)];
            return s < t ? -1 : (t < s ? 1 : 0);
        }
        case ftFloat:
        case ftDateTime: {
            const double s = CellDouble(x), t = CellDouble(y);
            return (s > t) - (s < t);
        }
        default:
            return (qint64(x) > qint64(y)) - (qint64(x) < qint64(y));
        }
    }

    // ---- fields
    bool IsStored(const TField *f) const { return f->FFieldKind != fkCalculated; }

    TField *FindField(const QString &name) const
    {
        for (const auto &f : Fields)
            if (f->FFieldName.compare(name, Qt::CaseInsensitive) == 0)
                return f.get();
        return nullptr;
    }

    TField *FieldByName(const QString &name) const
    {
        TField *f = FindField(name);
        if (!f)
            Raise(FieldNotFoundText(name));
        return f;
    }

    bool HasDataFields() const
    {
        return std::any_of(Fields.begin(), Fields.end(), [](const auto &f) { return f->FFieldKind == fkData; });
    }

    void Layout()
    {
        Columns = 0;
        CalcCount = 0;
        for (const auto &f : Fields)
            f->FColumn = f->FFieldKind == fkCalculated ? CalcCount++ : Columns++;
        Stride = Columns + (Columns + 63) / 64;
    }

    void CheckInactive() const
    {
        if (IsActive)
            Raise(QStringLiteral("Операция невозможна на открытом наборе данных"));
    }

    void CheckActive() const
    {
        if (!IsActive)
            Raise(QStringLiteral("Операция невозможна на закрытом наборе данных"));
    }

    // ---- cursor
    bool HasCurrent() const { return Cur >= 0 && Cur < qsizetype(View.size()); }
    quint32 CurrentSlot() const { return View[size_t(Cur)]; }

    // The row that field reads go to.
    const TCell *ReadRow() const
    {
        if (CalcRow)
            return CalcRow;
        if (State == dsEdit || State == dsInsert)
            return Buffer.data();
        return HasCurrent() ? Row(CurrentSlot()) : nullptr;
    }

    // ---- calculated fields
    std::vector<QVariant> Calculate(const TCell *row, int recNo)
    {
        std::vector<QVariant> values(static_cast<size_t>(CalcCount));
        if (!AutoCalc || !q->OnCalcFields || CalcCount == 0)
            return values;
        const TCell *savedRow = CalcRow;
        const int savedRecNo = CalcRecNo;
        std::vector<QVariant> *savedOut = CalcOut;
        const TDataSetState savedState = State;
        CalcRow = row;
        CalcRecNo = recNo;
        CalcOut = &values;
        State = dsCalcFields;
        const auto restore = ZFinally([=, this] {
            CalcRow = savedRow;
            CalcRecNo = savedRecNo;
            CalcOut = savedOut;
            State = savedState;
        });
        q->OnCalcFields(q);
        return values;
    }

    const std::vector<QVariant> &CalcValues(qsizetype viewPos)
    {
        const quint32 slot = View[size_t(viewPos)];
        if (CalcCache.size() < SlotCount()) {
            CalcCache.resize(SlotCount());
            CalcGen.resize(SlotCount(), 0);
        }
        if (CalcGen[slot] != Generation) {
            CalcCache[slot] = Calculate(Row(slot), int(viewPos + 1));
            CalcGen[slot] = Generation;
        }
        return CalcCache[slot];
    }

    QVariant CalcValue(const TField *f)
    {
        if (CalcOut)
            return (*CalcOut)[size_t(f->FColumn)];
        if (State == dsEdit || State == dsInsert)
            return Calculate(Buffer.data(), int(Cur + 1))[size_t(f->FColumn)];
        if (!HasCurrent())
            return {};
        return CalcValues(Cur)[size_t(f->FColumn)];
    }

    void InvalidateCalc() { ++Generation; }

    // ---- value of a field in a given view row, for readers that must not
    // move the cursor
    QVariant ViewValue(qsizetype viewPos, const TField *f)
    {
        if (f->FFieldKind == fkCalculated)
            return CalcValues(viewPos)[size_t(f->FColumn)];
        return CellValue(Row(View[size_t(viewPos)]), f);
    }

    // ---- notifications
    void NotifyData()
    {
        InvalidateCalc();
        if (DisableCount == 0)
            emit q->DataSetChanged();
    }

    void NotifyScroll()
    {
        if (DisableCount == 0)
            emit q->Scrolled();
    }

    void SetState(TDataSetState state)
    {
        if (State == state)
            return;
        State = state;
        if (DisableCount == 0)
            emit q->StateChanged();
    }

    // ---- view
    class TRowFilter : public TFilterRow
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
                v.Integer = qint64(c);
            }
            return v;
        }

    private:
        const TClientDataSetData &D;
        const TCell *R;
    };

    bool PassesFilter(quint32 slot) const { return Filter.Matches(TRowFilter(*this, Row(slot))); }

    int ResolveStored(const QString &name) const
    {
        const TField *f = FindField(name);
        if (!f || !IsStored(f))
            return -1;
        for (size_t i = 0; i < Fields.size(); ++i)
            if (Fields[i].get() == f)
                return int(i);
        return -1;
    }

    void BindFilter()
    {
        Filter.Bind([this](const QString &name) { return ResolveStored(name); });
        FilterBound = true;
    }

    void BindIndex()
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

    bool Sorted() const { return !IndexFields.empty(); }

    // Rebuilds the view and keeps the cursor on its row where it can.
    void RebuildView()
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
    void SortView()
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

    void FillSortKeys(const TField *f, size_t j, size_t k, std::vector<quint64> &keys, std::vector<quint8> &nulls) const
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

    qsizetype ViewPosOf(quint32 slot) const
    {
        const auto it = std::find(View.begin(), View.end(), slot);
        return it == View.end() ? -1 : qsizetype(it - View.begin());
    }

    bool MoveToSlot(quint32 slot)
    {
        const qsizetype pos = ViewPosOf(slot);
        if (pos < 0)
            return false;
        Cur = pos;
        return true;
    }

    void GoFirst()
    {
        Cur = View.empty() ? -1 : 0;
        AtBof = true;
        AtEof = View.empty();
    }

    void GoTo(qsizetype pos)
    {
        Cur = pos;
        AtBof = AtEof = false;
    }

    // ---- editing
    void CheckBrowseMode()
    {
        if (State == dsEdit || State == dsInsert)
            q->Post();
    }

    void CheckEditing() const
    {
        if (State != dsEdit && State != dsInsert)
            Raise(QStringLiteral("Набор данных не в режиме правки или вставки"));
    }

    void CheckNotEmpty() const
    {
        if (!HasCurrent())
            Raise(QStringLiteral("Операция невозможна на пустом наборе данных"));
    }

    QVariantList DataValues(const TCell *row) const
    {
        QVariantList values;
        for (const auto &f : Fields)
            if (f->FFieldKind == fkData)
                values.append(CellValue(row, f.get()));
        return values;
    }

    bool DataDiffers(const TCell *a, const TCell *b) const
    {
        for (const auto &f : Fields)
            if (f->FFieldKind == fkData && !CellsEqual(a, b, f.get()))
                return true;
        return false;
    }

    void CopyColumns(TCell *to, const TCell *from, TFieldKind kind)
    {
        for (const auto &f : Fields) {
            if (f->FFieldKind != kind)
                continue;
            to[f->FColumn] = from[f->FColumn];
            SetNullCell(to, f->FColumn, IsNullCell(from, f->FColumn));
        }
    }

    // Takes back one log entry; the view is rebuilt by the caller.
    quint32 Undo()
    {
        TLogEntry e = std::move(Log.back());
        Log.pop_back();
        switch (e.Kind) {
        case dkInsert:
            SlotFlags[e.Slot] |= sfRemoved | sfDeleted;
            Order.erase(std::find(Order.begin(), Order.end(), e.Slot));
            break;
        case dkModify:
            CopyColumns(Row(e.Slot), e.Before.data(), fkData);
            --ModCount[e.Slot];
            break;
        case dkDelete:
            SlotFlags[e.Slot] &= quint8(~sfDeleted);
            break;
        }
        return e.Slot;
    }

    // ---- packets
    void LoadPacket(const QByteArray &bytes);
    void OpenStore();
    void CloseStore();
    QByteArray BuildDelta() const;
    void OpenFromPacket(const QByteArray &packet);
};

// ---------------------------------------------------------------- loading

void TClientDataSetData::LoadPacket(const QByteArray &bytes)
{
    TPacketReader r(bytes);
    r.ReadHeader(DataPacketMagic);
    const QList<TPacketField> defs = r.ReadFields();

    if (!HasDataFields()) {
        // Dynamic fields, one per column, in front of any calculated field.
        const auto firstCalc =
            std::find_if(Fields.begin(), Fields.end(), [](const auto &f) { return f->FFieldKind == fkCalculated; });
        qsizetype at = firstCalc - Fields.begin();
        for (const TPacketField &def : defs) {
            if (FindField(def.Name))
                Raise(QStringLiteral("Поле '%1' уже есть в наборе данных").arg(def.Name));
            auto field = std::unique_ptr<TField>(new TField(q, def.Name, def.DataType, def.Size, fkData));
            field->FDynamic = true;
            Fields.insert(Fields.begin() + at++, std::move(field));
        }
    }
    Layout();

    // Column of the packet -> field, nullptr for columns no field names.
    std::vector<const TField *> target(size_t(defs.size()), nullptr);
    for (const auto &f : Fields) {
        if (f->FFieldKind != fkData)
            continue;
        const auto it = std::find_if(defs.begin(), defs.end(), [&](const TPacketField &def) {
            return def.Name.compare(f->FFieldName, Qt::CaseInsensitive) == 0;
        });
        if (it == defs.end())
            Raise(FieldNotFoundText(f->FFieldName));
        if (!TypesCompatible(f->FDataType, it->DataType))
            Raise(QStringLiteral("Тип поля '%1' не совпадает с типом столбца пакета данных").arg(f->FFieldName));
        target[size_t(it - defs.begin())] = f.get();
    }

    ResetStore();
    const qsizetype bitBytes = PacketBitBytes(defs.size());
    const qint32 rowCount = r.ReadCount(bitBytes);
    Rows.reserve(size_t(rowCount) * size_t(Stride));
    SlotFlags.reserve(size_t(rowCount));
    ModCount.reserve(size_t(rowCount));
    Order.reserve(size_t(rowCount));
    Text.reserve(size_t(r.Remaining() / 2));

    for (qint32 n = 0; n < rowCount; ++n) {
        const quint32 slot = NewSlot(0);
        TCell *row = Row(slot);
        for (int c = 0; c < Columns; ++c)
            row[Columns + c / 64] |= TCell(1) << (c % 64);
        const uchar *nulls = r.ReadRaw(bitBytes);
        if (!ZPacketBitsCanonical(nulls, defs.size()))
            RaisePacketFormatError();
        for (qsizetype i = 0; i < defs.size(); ++i) {
            if (nulls[i / 8] & (1u << (i % 8)))
                continue;
            const TField *f = target[size_t(i)];
            const TFieldType type = defs[i].DataType;
            TCell cell = 0;
            switch (type) {
            case ftSmallint:
                cell = TCell(qint64(r.ReadInt16()));
                break;
            case ftInteger:
                cell = TCell(qint64(r.ReadInt32()));
                break;
            case ftLargeint:
                cell = TCell(r.ReadInt64());
                break;
            case ftBoolean: {
                const quint8 b = r.ReadUInt8();
                if (!ZPacketBooleanCanonical(b))
                    RaisePacketFormatError();
                cell = b != 0 ? 1 : 0;
                break;
            }
            case ftFloat:
            case ftDateTime:
                cell = DoubleCell(r.ReadDouble());
                break;
            case ftString: {
                const TPacketText t = r.ReadString();
                if (!f)
                    continue;
                if (t.Length > MaxTextLength)
                    Raise(QStringLiteral("Слишком длинная строка в наборе данных"));
                const size_t off = Text.size();
                Text.resize(off + size_t(t.Length));
                t.CopyTo(Text.data() + off);
                cell = (TCell(off) << TextLengthBits) | TCell(t.Length);
                break;
            }
            case ftBlob: {
                const QByteArrayView b = r.ReadBytes();
                if (!f)
                    continue;
                Blobs.emplace_back(b.data(), b.size());
                cell = TCell(Blobs.size() - 1);
                break;
            }
            case ftUnknown:
                RaisePacketFormatError();
            }
            if (!f)
                continue;
            row = Row(slot);
            if (type != f->FDataType) {
                // Numeric columns of another width or kind: convert with
                // the range checks of an assignment.
                const QVariant v = IsFloatType(type) ? QVariant(CellDouble(cell)) : QVariant(qint64(cell));
                WriteCell(row, f, PacketValue(f->FDataType, v));
            } else {
                row[f->FColumn] = cell;
                SetNullCell(row, f->FColumn, false);
            }
        }
        Order.push_back(slot);
    }
    if (!r.AtEnd())
        RaisePacketFormatError();
    Text.shrink_to_fit(); // the reserve counted every byte of the packet
    Defs = defs;
}

void TClientDataSetData::OpenFromPacket(const QByteArray &packet)
{
    q->Close();
    const auto close = ZOnFailure([this] { q->Close(); });
    LoadPacket(packet);
    OpenStore();
}

void TClientDataSetData::OpenStore()
{
    if (!FilterBound)
        BindFilter();
    BindIndex();
    IsActive = true;
    RebuildView();
    GoFirst();
    SetState(dsBrowse);
    NotifyData();
    NotifyScroll();
}

void TClientDataSetData::CloseStore()
{
    ResetStore();
    IsActive = false;
    // Fields that Open made from the packet go with the rows.
    const auto dynamic = std::remove_if(Fields.begin(), Fields.end(), [](const auto &f) { return f->FDynamic; });
    if (dynamic != Fields.end()) {
        Fields.erase(dynamic, Fields.end());
        FilterBound = false;
    }
}

// ---------------------------------------------------------------- delta

QByteArray TClientDataSetData::BuildDelta() const
{
    TDeltaPacket packet;
    std::vector<const TField *> dataFields;
    for (const auto &f : Fields) {
        if (f->FFieldKind != fkData)
            continue;
        dataFields.push_back(f.get());
        TPacketField desc{f->FFieldName, f->FDataType, f->FDataType == ftString ? f->FSize : 0, 0};
        for (const TPacketField &def : Defs)
            if (def.Name.compare(f->FFieldName, Qt::CaseInsensitive) == 0)
                desc.Attrs = def.Attrs;
        packet.Fields.append(desc);
    }

    // Records in the order of their first log entry; the original values
    // are those before their first logged edit.
    std::vector<quint32> records;
    std::vector<const TLogEntry *> firstEdit(SlotCount(), nullptr);
    std::vector<bool> seen(SlotCount(), false);
    for (const TLogEntry &e : Log) {
        if (!seen[e.Slot]) {
            seen[e.Slot] = true;
            records.push_back(e.Slot);
        }
        if (e.Kind == dkModify && !firstEdit[e.Slot])
            firstEdit[e.Slot] = &e;
    }

    auto values = [&](const TCell *row) {
        QVariantList v;
        for (const TField *f : dataFields)
            v.append(CellValue(row, f));
        return v;
    };

    for (quint32 slot : records) {
        const quint8 flags = SlotFlags[slot];
        const TCell *cur = Row(slot);
        const TCell *orig = firstEdit[slot] ? firstEdit[slot]->Before.data() : cur;
        TDeltaChange c;
        if (flags & sfInserted) {
            if (flags & sfDeleted)
                continue;
            c.Kind = dkInsert;
            c.Cur = values(cur);
            c.Changed = QList<bool>(qsizetype(dataFields.size()), true);
        } else if (flags & sfDeleted) {
            c.Kind = dkDelete;
            c.Orig = values(orig);
        } else {
            c.Kind = dkModify;
            bool any = false;
            for (const TField *f : dataFields) {
                const bool changed = !CellsEqual(orig, cur, f);
                c.Changed.append(changed);
                any = any || changed;
            }
            if (!any)
                continue;
            c.Orig = values(orig);
            c.Cur = values(cur);
        }
        packet.Changes.append(c);
    }
    return packet.Encode();
}

// ===================================================================== TField

TField::TField(TClientDataSet *dataSet, const QString &name, TFieldType type, int size, TFieldKind kind)
    : FDataSet(dataSet), FFieldName(name), FDataType(type), FFieldKind(kind), FSize(type == ftString ? size : 0)
{}

int TField::Index() const
{
    const auto &fields = FDataSet->d->Fields;
    for (size_t i = 0; i < fields.size(); ++i)
        if (fields[i].get() == this)
            return int(i);
    return -1;
}

QVariant TField::Value() const
{
    TClientDataSetData *d = FDataSet->d.get();
    if (FFieldKind == fkCalculated)
        return d->CalcValue(this);
    const quint64 *row = d->ReadRow();
    return row ? d->CellValue(row, this) : QVariant();
}

void TField::SetValue(const QVariant &value)
{
    TClientDataSetData *d = FDataSet->d.get();
    if (FFieldKind == fkCalculated) {
        if (!d->CalcOut)
            Raise(QStringLiteral("Вычисляемое поле '%1' можно задать только при расчете полей").arg(FFieldName));
        (*d->CalcOut)[size_t(FColumn)] = PacketValue(FDataType, value);
        return;
    }
    if (d->CalcOut)
        Raise(QStringLiteral("Поле '%1' нельзя изменить при расчете полей").arg(FFieldName));
    d->CheckEditing();
    QVariant typed;
    try {
        typed = PacketValue(FDataType, value);
    } catch (const EDatabaseError &e) {
        Raise(QStringLiteral("Поле '%1': %2").arg(FFieldName, e.Message()));
    }
    d->WriteCell(d->Buffer.data(), this, typed);
}

bool TField::IsNull() const
{
    return Value().isNull();
}
void TField::Clear()
{
    SetValue(QVariant());
}

qint32 TField::AsInteger() const
{
    const QVariant v = Value();
    return v.isNull() ? 0 : PacketValue(ftInteger, v).toInt();
}

qint64 TField::AsLargeInt() const
{
    const QVariant v = Value();
    return v.isNull() ? 0 : PacketValue(ftLargeint, v).toLongLong();
}

double TField::AsFloat() const
{
    const QVariant v = Value();
    return v.isNull() ? 0.0 : PacketValue(ftFloat, v).toDouble();
}

bool TField::AsBoolean() const
{
    const QVariant v = Value();
    return !v.isNull() && PacketValue(ftBoolean, v).toBool();
}

QString TField::AsString() const
{
    return ::DisplayText(FDataType, Value());
}
QString TField::DisplayText(const QVariant &value) const
{
    return ::DisplayText(FDataType, value);
}

void TField::SetAsString(const QString &value)
{
    if (value.isEmpty() && FDataType != ftString && FDataType != ftBlob)
        SetValue(QVariant());
    else
        SetValue(value);
}

QByteArray TField::AsBytes() const
{
    const QVariant v = Value();
    return v.isNull() ? QByteArray() : PacketValue(ftBlob, v).toByteArray();
}

double TField::AsDateTime() const
{
    return AsFloat();
}

// ============================================================ TClientDataSet

TClientDataSet::TClientDataSet(QObject *parent) : QObject(parent), d(std::make_unique<TClientDataSetData>(this)) {}

TClientDataSet::~TClientDataSet() = default;

IAppServer *TClientDataSet::RemoteServer() const
{
    return d->Server;
}
void TClientDataSet::SetRemoteServer(IAppServer *server)
{
    d->Server = server;
}
QString TClientDataSet::ProviderName() const
{
    return d->Provider;
}
void TClientDataSet::SetProviderName(const QString &name)
{
    d->Provider = name;
}

TField *TClientDataSet::AddField(const QString &name, TFieldType type, int size, TFieldKind kind, int index)
{
    d->CheckInactive();
    if (name.trimmed().isEmpty() || type == ftUnknown)
        Raise(QStringLiteral("Неверное описание поля '%1'").arg(name));
    if (d->FindField(name))
        Raise(QStringLiteral("Поле '%1' уже есть в наборе данных").arg(name));
    auto field = std::unique_ptr<TField>(new TField(this, name, type, size, kind));
    TField *f = field.get();
    const size_t at = index < 0 || size_t(index) > d->Fields.size() ? d->Fields.size() : size_t(index);
    d->Fields.insert(d->Fields.begin() + qsizetype(at), std::move(field));
    d->FilterBound = false;
    return f;
}

void TClientDataSet::RemoveField(TField *field)
{
    d->CheckInactive();
    auto it = std::find_if(d->Fields.begin(), d->Fields.end(), [&](const auto &f) { return f.get() == field; });
    if (it != d->Fields.end())
        d->Fields.erase(it);
    d->FilterBound = false;
}

void TClientDataSet::RemoveAllFields()
{
    d->CheckInactive();
    d->Fields.clear();
    d->FilterBound = false;
}

int TClientDataSet::FieldCount() const
{
    return int(d->Fields.size());
}

TField *TClientDataSet::Fields(int index) const
{
    if (index < 0 || size_t(index) >= d->Fields.size())
        Raise(QStringLiteral("Номер поля %1 вне допустимого диапазона").arg(index));
    return d->Fields[size_t(index)].get();
}

TField *TClientDataSet::FindField(const QString &name) const
{
    return d->FindField(name);
}
TField *TClientDataSet::FieldByName(const QString &name) const
{
    return d->FieldByName(name);
}
const QList<TPacketField> &TClientDataSet::FieldDefs() const
{
    return d->Defs;
}

void TClientDataSet::UpdateFieldDefs()
{
    if (d->IsActive)
        return;
    QByteArray packet = DoGetRecords(0);
    DecodeReceived(packet);
    TPacketReader r(packet);
    r.ReadHeader(DataPacketMagic);
    d->Defs = r.ReadFields();
}

bool TClientDataSet::AutoCalcFields() const
{
    return d->AutoCalc;
}

void TClientDataSet::SetAutoCalcFields(bool on)
{
    d->AutoCalc = on;
    d->InvalidateCalc();
}

QByteArray TClientDataSet::DoGetRecords(qint32 maxRecords)
{
    if (!d->Server || d->Provider.isEmpty())
        Raise(QStringLiteral("Не задан поставщик данных или пакет данных"));
    return d->Server->GetRecords(d->Provider, maxRecords, PacketsEnciphered());
}

void TClientDataSet::Open()
{
    if (d->IsActive)
        return;
    OpenReceived(DoGetRecords(-1));
}

void TClientDataSet::OpenReceived(const QByteArray &packet)
{
    QByteArray decoded = packet;
    DecodeReceived(decoded);
    d->OpenFromPacket(decoded);
}

void TClientDataSet::SetData(const QByteArray &packet)
{
    d->Provider.clear();
    d->OpenFromPacket(packet);
}

void TClientDataSet::CreateDataSet()
{
    Close();
    if (!d->HasDataFields())
        Raise(QStringLiteral("Нет полей для создания набора данных"));
    d->Layout();
    d->ResetStore();
    d->Defs.clear();
    for (const auto &f : d->Fields)
        if (f->FFieldKind == fkData)
            d->Defs.append(TPacketField{f->FFieldName, f->FDataType, f->FSize, 0});
    const auto close = ZOnFailure([this] { Close(); });
    d->OpenStore();
}

void TClientDataSet::Close()
{
    if (!d->IsActive && d->Rows.empty()
        && std::none_of(d->Fields.begin(), d->Fields.end(), [](const auto &f) { return f->FDynamic; }))
        return;
    d->CloseStore();
    d->SetState(dsInactive);
    d->NotifyData();
    d->NotifyScroll();
}

bool TClientDataSet::Active() const
{
    return d->IsActive;
}

void TClientDataSet::SetActive(bool active)
{
    if (active)
        Open();
    else
        Close();
}

void TClientDataSet::Refresh()
{
    d->CheckActive();
    d->CheckBrowseMode();
    if (!d->Log.empty())
        Raise(QStringLiteral("Перед обновлением данных нужно сохранить или отменить изменения"));
    QStringList keys;
    for (const TPacketField &def : d->Defs)
        if ((def.Attrs & pfaKey) && d->FindField(def.Name))
            keys.append(def.Name);
    QVariantList keyValues;
    for (const QString &k : keys)
        keyValues.append(FieldByName(k)->Value());
    const int recNo = RecNo();

    DisableControls();
    struct Enable
    {
        TClientDataSet *ds;
        ~Enable() { ds->EnableControls(); }
    } enable{this};
    Close();
    Open();
    if (recNo > 0 && (keys.isEmpty() || !Locate(keys.join(u';'), keyValues)))
        SetRecNo(qMin(recNo, RecordCount()));
}

// ---------------------------------------------------------------- navigation

void TClientDataSet::First()
{
    d->CheckActive();
    d->CheckBrowseMode();
    d->GoFirst();
    d->NotifyScroll();
}

void TClientDataSet::Last()
{
    d->CheckActive();
    d->CheckBrowseMode();
    d->Cur = qsizetype(d->View.size()) - 1;
    d->AtEof = true;
    d->AtBof = d->View.empty();
    d->NotifyScroll();
}

void TClientDataSet::Next()
{
    d->CheckActive();
    d->CheckBrowseMode();
    if (d->Cur + 1 < qsizetype(d->View.size())) {
        ++d->Cur;
        d->AtBof = false;
        d->NotifyScroll();
    } else {
        d->AtEof = true;
    }
}

void TClientDataSet::Prior()
{
    d->CheckActive();
    d->CheckBrowseMode();
    if (d->Cur > 0) {
        --d->Cur;
        d->AtEof = false;
        d->NotifyScroll();
    } else {
        d->AtBof = true;
    }
}

bool TClientDataSet::Eof() const
{
    return !d->IsActive || d->AtEof || d->View.empty();
}
bool TClientDataSet::Bof() const
{
    return !d->IsActive || d->AtBof || d->View.empty();
}
bool TClientDataSet::IsEmpty() const
{
    return !d->IsActive || d->View.empty();
}
int TClientDataSet::RecordCount() const
{
    return d->IsActive ? int(d->View.size()) : 0;
}

int TClientDataSet::RecNo() const
{
    if (d->CalcOut)
        return d->CalcRecNo;
    return d->HasCurrent() ? int(d->Cur + 1) : 0;
}

void TClientDataSet::SetRecNo(int recNo)
{
    d->CheckActive();
    d->CheckBrowseMode();
    if (d->View.empty())
        return;
    d->GoTo(qBound(qsizetype(1), qsizetype(recNo), qsizetype(d->View.size())) - 1);
    d->NotifyScroll();
}

TBookmark TClientDataSet::GetBookmark() const
{
    if (!d->HasCurrent())
        return 0;
    return (TBookmark(d->OpenSerial) << 32) | (TBookmark(d->CurrentSlot()) + 1);
}

bool TClientDataSet::BookmarkValid(TBookmark bookmark) const
{
    if (!d->IsActive || quint32(bookmark >> 32) != d->OpenSerial)
        return false;
    const quint32 slotPlusOne = quint32(bookmark);
    return slotPlusOne > 0 && slotPlusOne <= d->SlotCount() && d->ViewPosOf(slotPlusOne - 1) >= 0;
}

bool TClientDataSet::GotoBookmark(TBookmark bookmark)
{
    if (!BookmarkValid(bookmark))
        return false;
    d->CheckBrowseMode();
    d->GoTo(d->ViewPosOf(quint32(bookmark) - 1));
    d->NotifyScroll();
    return true;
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
    if (fields.empty() || size_t(values.size()) != fields.size())
        Raise(QStringLiteral("Число значений поиска не совпадает с числом полей"));

    // The key as a row of cells, so that each row is compared cell by cell.
    std::vector<TCell> key = d->EmptyRow();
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

QVariant TClientDataSet::RecordValue(int recNo, const TField *field) const
{
    if (!d->IsActive || !field || field->FDataSet != this || recNo < 1 || size_t(recNo) > d->View.size())
        return {};
    return d->ViewValue(recNo - 1, field);
}

// ---------------------------------------------------------------- filter

QString TClientDataSet::Filter() const
{
    return d->FilterText;
}

void TClientDataSet::SetFilter(const QString &filter)
{
    TFilterExpr expr = TFilterExpr::Parse(filter);
    const bool canBind = !d->Fields.empty();
    if (canBind)
        expr.Bind([this](const QString &name) { return d->ResolveStored(name); });
    d->Filter = std::move(expr);
    d->FilterBound = canBind;
    d->FilterText = filter;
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

bool TClientDataSet::FindFirst()
{
    d->CheckActive();
    d->CheckBrowseMode();
    d->IsFound = false;
    for (size_t pos = 0; pos < d->View.size(); ++pos) {
        if (d->PassesFilter(d->View[pos])) {
            d->GoTo(qsizetype(pos));
            d->IsFound = true;
            d->NotifyScroll();
            break;
        }
    }
    return d->IsFound;
}

bool TClientDataSet::FindNext()
{
    d->CheckActive();
    d->CheckBrowseMode();
    d->IsFound = false;
    for (size_t pos = size_t(d->Cur + 1); pos < d->View.size(); ++pos) {
        if (d->PassesFilter(d->View[pos])) {
            d->GoTo(qsizetype(pos));
            d->IsFound = true;
            d->NotifyScroll();
            break;
        }
    }
    return d->IsFound;
}

bool TClientDataSet::Found() const
{
    return d->IsFound;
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

// ---------------------------------------------------------------- editing

void TClientDataSet::Edit()
{
    d->CheckActive();
    if (d->State == dsEdit || d->State == dsInsert)
        return;
    d->CheckNotEmpty();
    d->EditSlot = d->CurrentSlot();
    const TCell *row = d->Row(d->EditSlot);
    d->Buffer.assign(row, row + d->Stride);
    d->SetState(dsEdit);
}

void TClientDataSet::Insert()
{
    d->CheckActive();
    d->CheckBrowseMode();
    if (d->HasCurrent()) {
        const quint32 slot = d->CurrentSlot();
        d->InsertOrderPos = std::find(d->Order.begin(), d->Order.end(), slot) - d->Order.begin();
        d->InsertViewPos = d->Cur;
    } else {
        d->InsertOrderPos = qsizetype(d->Order.size());
        d->InsertViewPos = qsizetype(d->View.size());
    }
    d->Buffer = d->EmptyRow();
    d->SetState(dsInsert);
}

void TClientDataSet::Append()
{
    d->CheckActive();
    d->CheckBrowseMode();
    d->InsertOrderPos = qsizetype(d->Order.size());
    d->InsertViewPos = qsizetype(d->View.size());
    d->Buffer = d->EmptyRow();
    d->SetState(dsInsert);
}

void TClientDataSet::Post()
{
    d->CheckEditing();
    if (d->State == dsEdit) {
        TCell *row = d->Row(d->EditSlot);
        if (d->DataDiffers(row, d->Buffer.data())) {
            d->Log.push_back({d->EditSlot, dkModify, std::vector<TCell>(row, row + d->Stride)});
            ++d->ModCount[d->EditSlot];
            d->CopyColumns(row, d->Buffer.data(), fkData);
        }
        d->CopyColumns(row, d->Buffer.data(), fkInternalCalc);
        d->Buffer.clear();
        d->SetState(dsBrowse);
        if (d->Sorted() || d->IsFiltered)
            d->RebuildView();
    } else {
        const quint32 slot = d->NewSlot(sfInserted);
        std::copy(d->Buffer.begin(), d->Buffer.end(), d->Row(slot));
        d->Buffer.clear();
        d->Order.insert(d->Order.begin() + d->InsertOrderPos, slot);
        d->Log.push_back({slot, dkInsert, {}});
        d->SetState(dsBrowse);
        if (d->Sorted() || d->IsFiltered) {
            d->RebuildView();
            d->MoveToSlot(slot);
        } else {
            d->View.insert(d->View.begin() + d->InsertViewPos, slot);
            d->Cur = d->InsertViewPos;
        }
    }
    d->AtBof = d->AtEof = false;
    d->NotifyData();
    d->NotifyScroll();
}

void TClientDataSet::Cancel()
{
    if (d->State != dsEdit && d->State != dsInsert)
        return;
    d->Buffer.clear();
    d->SetState(dsBrowse);
    d->InvalidateCalc();
    d->NotifyData();
}

void TClientDataSet::Delete()
{
    d->CheckActive();
    if (d->State == dsInsert) {
        Cancel();
        return;
    }
    Cancel();
    d->CheckNotEmpty();
    const quint32 slot = d->CurrentSlot();
    d->SlotFlags[slot] |= sfDeleted;
    d->Log.push_back({slot, dkDelete, {}});
    d->View.erase(d->View.begin() + d->Cur);
    if (d->Cur >= qsizetype(d->View.size()))
        d->Cur = qsizetype(d->View.size()) - 1;
    d->AtBof = d->AtEof = d->View.empty();
    d->NotifyData();
    d->NotifyScroll();
}

void TClientDataSet::InsertRecord(const QVariantList &values)
{
    Insert();
    const auto cancel = ZOnFailure([this] { Cancel(); });
    qsizetype i = 0;
    for (const auto &f : d->Fields)
        if (f->FFieldKind == fkData && i < values.size())
            f->SetValue(values[i++]);
    Post();
}

TDataSetState TClientDataSet::State() const
{
    return d->State;
}

TUpdateStatus TClientDataSet::UpdateStatus() const
{
    if (d->State == dsInsert)
        return usInserted;
    if (!d->HasCurrent())
        return usUnmodified;
    const quint32 slot = d->CurrentSlot();
    const quint8 flags = d->SlotFlags[slot];
    if (flags & sfDeleted)
        return usDeleted;
    if (flags & sfInserted)
        return usInserted;
    return d->ModCount[slot] > 0 ? usModified : usUnmodified;
}

// ---------------------------------------------------------------- change log

int TClientDataSet::ChangeCount() const
{
    return int(d->Log.size());
}

bool TClientDataSet::UndoLastChange(bool followChange)
{
    if (!d->IsActive || d->Log.empty())
        return false;
    Cancel();
    const quint32 slot = d->Log.back().Slot;
    const qsizetype oldPos = d->ViewPosOf(slot);
    const qsizetype curPos = d->Cur;
    d->Undo();
    d->RebuildView();
    if (followChange && !d->MoveToSlot(slot)) {
        const qsizetype near = oldPos >= 0 ? oldPos : curPos;
        d->Cur = d->View.empty() ? -1 : qMin(near, qsizetype(d->View.size()) - 1);
    }
    d->AtBof = d->AtEof = d->View.empty();
    d->NotifyData();
    d->NotifyScroll();
    return true;
}

void TClientDataSet::CancelUpdates()
{
    if (!d->IsActive)
        return;
    Cancel();
    while (!d->Log.empty())
        d->Undo();
    d->RebuildView();
    d->GoFirst();
    d->NotifyData();
    d->NotifyScroll();
}

QByteArray TClientDataSet::Delta() const
{
    d->CheckActive();
    return d->BuildDelta();
}

// ---------------------------------------------------------------- controls

void TClientDataSet::DisableControls()
{
    ++d->DisableCount;
}

void TClientDataSet::EnableControls()
{
    if (d->DisableCount == 0)
        return;
    if (--d->DisableCount == 0) {
        emit DataSetChanged();
        emit Scrolled();
    }
}

bool TClientDataSet::ControlsDisabled() const
{
    return d->DisableCount > 0;
}
