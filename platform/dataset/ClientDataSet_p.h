/*
 * Holds the private state of a client dataset. Rows live in a store where each slot is a fixed run
 * of 64-bit cells followed by null bits, with texts in one append-only arena and blobs in a list.
 * Around the store sit the Order and View index vectors, the cursor, the edit buffer and the
 * change log. Layout fixes the cell columns and Stride, so it has to run before any slot is made.
 * Reads go through ReadRow, which picks the calculated-fields row, the edit buffer or the current
 * view row, in that order. Calculated values are cached per slot and dropped by raising
 * Generation, which NotifyData does on every data change.
 */
#pragma once
// The private side of TClientDataSet: the row store, the view and the change
// log that its units share. The dataset's public members live in
// ClientDataSet.cpp; loading a packet, ordering the view, filtering and
// locating, and the change log each have a unit of their own.
#include "platform/core/ScopeGuard.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/FilterExpr.h"
#include "platform/dataset/TextCollation.h"
#include <QString>
#include <QStringList>
#include <QVariant>
#include <cstring>
#include <vector>

class IAppServer;

namespace ZDataSetStore {

// A stored value takes one 64-bit cell: integers and booleans as qint64,
// floats and date-times as the bits of a double, texts as offset and length
// in the dataset's text arena, blobs as an index into its blob list.
using TCell = quint64;

// A text cell keeps its length in the low 24 bits and its arena offset in the bits above them, so
// one text holds at most 16777215 UTF-16 units.
constexpr int TextLengthBits = 24;
constexpr qsizetype MaxTextLength = (qsizetype(1) << TextLengthBits) - 1;

// Bits kept per slot in SlotFlags; a slot can carry more than one of them at once.
enum TSlotFlag : quint8 {
    sfInserted = 0x01, // created on the client, not fetched
    sfDeleted = 0x02,
    sfRemoved = 0x04, // an insert that was undone: gone for good
};

// Booleans are stored as 0 or 1 in an integer cell, so they count as integers here and compare as
// integers.
inline bool IsIntegerType(TFieldType t)
{
    return t == ftSmallint || t == ftInteger || t == ftLargeint || t == ftBoolean;
}
inline bool IsFloatType(TFieldType t)
{
    return t == ftFloat || t == ftDateTime;
}
inline bool IsNumericType(TFieldType t)
{
    return IsIntegerType(t) || IsFloatType(t);
}

// Any numeric type is accepted for any other numeric type, so a field declared ftInteger takes an
// ftFloat packet column, while ftString and ftBlob must match exactly.
inline bool TypesCompatible(TFieldType declared, TFieldType packet)
{
    return declared == packet || (IsNumericType(declared) && IsNumericType(packet));
}

// The memcpy reads the cell's bits as a double without breaking aliasing rules, and DoubleCell
// turns them back into the same bits, so the round trip is exact.
inline double CellDouble(TCell c)
{
    double d;
    std::memcpy(&d, &c, sizeof d);
    return d;
}

inline TCell DoubleCell(double d)
{
    TCell c;
    std::memcpy(&c, &d, sizeof c);
    return c;
}

[[noreturn]] inline void Raise(const QString &text)
{
    throw EDatabaseError(text);
}

inline QString FieldNotFoundText(const QString &name)
{
    return QStringLiteral("Поле '%1' не найдено").arg(name);
}

// Splits on semicolons, trims each name and drops empty ones, so "A; ;B;" gives the two names A
// and B.
inline QStringList SplitNames(const QString &names)
{
    QStringList out;
    for (const QString &n : names.split(u';', Qt::SkipEmptyParts)) {
        const QString t = n.trimmed();
        if (!t.isEmpty())
            out.append(t);
    }
    return out;
}

} // namespace ZDataSetStore

using namespace ZDataSetStore;

// Private side of TClientDataSet that its units share. A slot number picks the same index in Rows
// (times Stride), SlotFlags, ModCount, CalcCache and CalcGen, while Order and View hold slot
// numbers rather than row copies.
class TClientDataSetData
{
public:
    // One change held in the log. Slot names the row it touched, and Before holds Stride cells so
    // that the row can be put back as it was.
    struct TLogEntry
    {
        quint32 Slot;
        TDeltaKind Kind;
        std::vector<TCell> Before; // modify: the row before the post
    };

    // q is the public dataset that this data belongs to; signals and the OnCalcFields handler are
    // reached through it.
    explicit TClientDataSetData(TClientDataSet *owner) : q(owner) {}

    TClientDataSet *q;
    IAppServer *Server = nullptr;
    QString Provider;

    std::vector<std::unique_ptr<TField>> Fields;
    QList<TPacketField> Defs;
    // When false, Calculate skips the handler and gives every calculated field a null value.
    bool AutoCalc = true;
    bool IsActive = false;
    TDataSetState State = dsInactive;

    // Row store: Stride cells per slot, the stored columns then the null bits.
    int Columns = 0;
    // Number of calculated fields. Their FColumn indexes the value vectors made by Calculate, not
    // the cells of a row.
    int CalcCount = 0;
    // Set by Layout to the stored columns plus one 64-bit null word for every 64 of them.
    int Stride = 0;
    std::vector<TCell> Rows;
    // Its size is the slot count, so NewSlot must grow it together with Rows and ModCount.
    std::vector<quint8> SlotFlags;
    std::vector<quint32> ModCount;
    // Append only: StoreText adds to the end and nothing is taken out until ResetStore, so
    // rewriting a text leaves its old copy in place.
    std::vector<char16_t> Text;
    // Append only like Text: each blob written gets a new index, and old entries stay until
    // ResetStore.
    std::vector<QByteArray> Blobs;
    std::vector<quint32> Order; // natural order: arrival, inserts in place
    std::vector<quint32> View;  // rows shown: filtered, sorted
    // Raised by ResetStore on every reset, so it tells one opening of the store from the next.
    quint32 OpenSerial = 0;

    // -1 means no current row; HasCurrent also rejects a position at or past the end of View.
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
    // A non-empty list means the view is sorted, which is what Sorted reports.
    std::vector<const TField *> IndexFields;

    // Calculated values, computed on demand and kept until the view or the
    // data change.
    std::vector<std::vector<QVariant>> CalcCache;
    // The Generation at which each slot's cache entry was computed; the entry is reused only while
    // the two are equal.
    std::vector<quint32> CalcGen;
    // Starts at 1 so that the zeros CalcCache growth puts into CalcGen never match, and a new slot
    // is always calculated on first read.
    quint32 Generation = 1;
    // Non-null only while OnCalcFields runs; ReadRow then sends field reads to this row.
    const TCell *CalcRow = nullptr;
    int CalcRecNo = 0;
    std::vector<QVariant> *CalcOut = nullptr;

    // While above zero, the Notify methods and SetState emit no signals, but NotifyData still
    // drops the calculated cache.
    int DisableCount = 0;

    // ---- store
    quint32 SlotCount() const { return quint32(SlotFlags.size()); }
    // The offset is multiplied in size_t, so a large slot times Stride cannot overflow an int.
    TCell *Row(quint32 slot) { return Rows.data() + size_t(slot) * size_t(Stride); }
    const TCell *Row(quint32 slot) const { return Rows.data() + size_t(slot) * size_t(Stride); }

    // The null bit of column col sits in word Columns + col / 64 at bit col % 64; with Columns =
    // 70, column 65 is bit 1 of word 71.
    bool IsNullCell(const TCell *row, int col) const { return (row[Columns + col / 64] >> (col % 64)) & 1; }
    void SetNullCell(TCell *row, int col, bool null)
    {
        const TCell bit = TCell(1) << (col % 64);
        if (null)
            row[Columns + col / 64] |= bit;
        else
            row[Columns + col / 64] &= ~bit;
    }

    // The view points into Text, so a later StoreText that grows the vector can leave it dangling;
    // copy it before storing another text.
    QStringView TextOf(TCell c) const
    {
        return QStringView(Text.data() + (c >> TextLengthBits), qsizetype(c & MaxTextLength));
    }

    // Appends the characters and packs offset and length into one cell: offset 100 and length 5
    // give (100 << 24) | 5.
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

    // The new row is all zero cells with every null bit clear, so each column reads as a non-null
    // zero until the caller fills it or sets its nulls.
    quint32 NewSlot(quint8 flags)
    {
        const quint32 slot = SlotCount();
        Rows.resize(Rows.size() + size_t(Stride), 0);
        SlotFlags.push_back(flags);
        ModCount.push_back(0);
        return slot;
    }

    // Empties the store, the view, the log, the cache and the buffer, but keeps Fields and the
    // layout, so the dataset can be filled again without a new Layout.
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

    // A row with every stored column marked null and zero in every value cell, ready for an
    // insert.
    std::vector<TCell> EmptyRow() const
    {
        std::vector<TCell> row(size_t(Stride), 0);
        for (int c = 0; c < Columns; ++c)
            row[size_t(Columns + c / 64)] |= TCell(1) << (c % 64);
        return row;
    }

    // f must be a stored field, because its FColumn is read as a cell index. Smallint and integer
    // come back as int, and texts and blobs are copied out of the arena and the blob list.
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

    // Two nulls are equal and a null never equals a value. Texts and blobs compare by content,
    // floats as doubles, and other types by their raw cell bits.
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

    // Index order of two cells: nulls first, texts by the fixed collation
    // (as codes where the field asks it).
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
            return f->FCodesByNumber ? CompareCodes(s, t) : CompareText(s.utf16(), s.size(), t.utf16(), t.size());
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
            // Integers are compared as signed qint64, so -1 sorts before 0 even though its raw
            // bits are larger.
            return (qint64(x) > qint64(y)) - (qint64(x) < qint64(y));
        }
    }

    // ---- fields
    bool IsStored(const TField *f) const { return f->FFieldKind != fkCalculated; }

    // A linear, case-insensitive search that returns the first field with the name, or nullptr.
    TField *FindField(const QString &name) const
    {
        for (const auto &f : Fields)
            if (f->FFieldName.compare(name, Qt::CaseInsensitive) == 0)
                return f.get();
        return nullptr;
    }

    // Like FindField, but raises EDatabaseError instead of returning nullptr.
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

    // Numbers the stored fields from 0 and the calculated fields from 0 separately, both in Fields
    // order. For example, 3 data fields and 1 calculated field give Columns 3 and Stride 4, 64
    // columns give Stride 65, and 65 give 67.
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

    // The cache vectors grow to the slot count the first time they are needed. The record number
    // given to the handler is the view position plus one.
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

    // Inside the handler it reads the values set so far. During an edit it runs the handler again
    // for the buffer on every call, without caching; otherwise it uses the cached values of the
    // current row.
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

    // Nothing is emitted when the state does not change.
    void SetState(TDataSetState state)
    {
        if (State == state)
            return;
        State = state;
        if (DisableCount == 0)
            emit q->StateChanged();
    }

    // ---- view: the order (ClientDataSetOrder.cpp) and the filter
    // (ClientDataSetFilter.cpp) of the rows shown
    class TRowFilter;
    bool PassesFilter(quint32 slot) const;
    int ResolveStored(const QString &name) const;
    void BindFilter();
    void BindIndex();
    bool Sorted() const { return !IndexFields.empty(); }
    // Rebuilds the view and keeps the cursor on its row where it can.
    void RebuildView();
    void SortView();
    void FillSortKeys(const TField *f, size_t j, size_t k, std::vector<quint64> &keys,
                      std::vector<quint8> &nulls) const;

    // A linear search of View: -1 when the slot is filtered out or not shown.
    qsizetype ViewPosOf(quint32 slot) const
    {
        const auto it = std::find(View.begin(), View.end(), slot);
        return it == View.end() ? -1 : qsizetype(it - View.begin());
    }

    // Cur stays where it was when the slot is not in the view, and AtBof and AtEof are never
    // touched.
    bool MoveToSlot(quint32 slot)
    {
        const qsizetype pos = ViewPosOf(slot);
        if (pos < 0)
            return false;
        Cur = pos;
        return true;
    }

    // On an empty view, Cur is -1 and both AtBof and AtEof are true.
    void GoFirst()
    {
        Cur = View.empty() ? -1 : 0;
        AtBof = true;
        AtEof = View.empty();
    }

    // The caller must pass a valid view position; both end flags are cleared.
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

    // Only fkData fields are compared; calculated and other kinds are ignored.
    bool DataDiffers(const TCell *a, const TCell *b) const
    {
        for (const auto &f : Fields)
            if (f->FFieldKind == fkData && !CellsEqual(a, b, f.get()))
                return true;
        return false;
    }

    // Copies both the cell and its null bit for each field of the given kind.
    void CopyColumns(TCell *to, const TCell *from, TFieldKind kind)
    {
        for (const auto &f : Fields) {
            if (f->FFieldKind != kind)
                continue;
            to[f->FColumn] = from[f->FColumn];
            SetNullCell(to, f->FColumn, IsNullCell(from, f->FColumn));
        }
    }

    // ---- change log (ClientDataSetChangeLog.cpp)
    // Takes back one log entry; the view is rebuilt by the caller.
    quint32 Undo();
    QByteArray BuildDelta() const;

    // ---- packets (ClientDataSetPacket.cpp)
    void LoadPacket(const QByteArray &bytes);
    // The field descriptions at the reader: those of the last packet read
    // when the bytes are the same, without reading them again.
    QList<TPacketField> ReadFields(TPacketReader &r);
    // Bytes of the field list last read, compared with the next one so that ReadFields can return
    // LastFields without reading again.
    QByteArray LastFieldBytes;
    QList<TPacketField> LastFields;
    void OpenStore();
    void CloseStore();
    void OpenFromPacket(const QByteArray &packet);
};
