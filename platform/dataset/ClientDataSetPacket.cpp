// Loading a data packet into the dataset's row store, every byte checked.
#include "platform/core/ScopeGuard.h"
#include "platform/dataset/ClientDataSet_p.h"
#include "platform/dataset/PacketChecks.h"

// Reuses the parsed columns when the packet's column section begins with the same bytes as the
// last one read, so packets of the same provider skip the parse.
QList<TPacketField> TClientDataSetData::ReadFields(TPacketReader &r)
{
    if (!LastFieldBytes.isEmpty() && r.Ahead().startsWith(LastFieldBytes)) {
        r.ReadRaw(LastFieldBytes.size());
        return LastFields;
    }
    const QByteArrayView ahead = r.Ahead();
    LastFields = r.ReadFields();
    // Keeps exactly the bytes ReadFields consumed. Example: with 1000 bytes ahead and 880 left
    // afterwards, the first 120 are kept.
    LastFieldBytes = ahead.first(ahead.size() - r.Remaining()).toByteArray();
    return LastFields;
}

void TClientDataSetData::LoadPacket(const QByteArray &bytes)
{
    TPacketReader r(bytes);
    r.ReadHeader(DataPacketMagic);
    const QList<TPacketField> defs = ReadFields(r);

    if (!HasDataFields()) {
        // Dynamic fields, one per column, in front of any calculated field.
        const auto firstCalc =
            std::find_if(Fields.begin(), Fields.end(), [](const auto &f) { return f->FFieldKind == fkCalculated; });
        // Dynamic fields are inserted in packet order at the first calculated field, or at the end
        // when there is none.
        qsizetype at = firstCalc - Fields.begin();
        for (const TPacketField &def : defs) {
            // A name that an existing field already has, such as an internal calc field, raises
            // rather than making a second field.
            if (FindField(def.Name))
                Raise(QStringLiteral("Поле '%1' уже есть в наборе данных").arg(def.Name));
            auto field = std::unique_ptr<TField>(new TField(q, def.Name, def.DataType, def.Size, fkData));
            field->FDynamic = true;
            Fields.insert(Fields.begin() + at++, std::move(field));
        }
    }
    // Layout runs once the field list is final, before any row is built from the column
    // assignments.
    Layout();

    // Column of the packet -> field, nullptr for columns no field names.
    std::vector<const TField *> target(size_t(defs.size()), nullptr);
    // Every data field must name a packet column of a compatible type. Packet columns that no
    // field names keep a null target; their values are still read, to move past them, and then
    // dropped.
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
        // Every column starts null. The null bits follow the Columns cells, 64 to a word. Example:
        // column 69 is bit 5 of row[Columns + 1].
        for (int c = 0; c < Columns; ++c)
            row[Columns + c / 64] |= TCell(1) << (c % 64);
        const uchar *nulls = r.ReadRaw(bitBytes);
        if (!ZPacketBitsCanonical(nulls, defs.size()))
            RaisePacketFormatError();
        for (qsizetype i = 0; i < defs.size(); ++i) {
            // A set bit marks a null column of the packet; its cell stays null.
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
                // A text cell packs the offset into the text arena above TextLengthBits and the
                // length below it. Example: offset 100 and length 5 give (100 << TextLengthBits) |
                // 5.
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
            // A column of another numeric width or kind goes through PacketValue, so a value that
            // does not fit the field's type raises, as an assignment would.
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
    // Bytes left after the last row make the packet invalid.
    if (!r.AtEnd())
        RaisePacketFormatError();
    Text.shrink_to_fit(); // the reserve counted every byte of the packet
    // The column descriptions are kept for FieldDefs and for the attributes that BuildDelta sends.
    Defs = defs;
}

void TClientDataSetData::OpenFromPacket(const QByteArray &packet)
{
    q->Close();
    // If loading or opening fails, Close runs again, so the half-loaded rows and any dynamic
    // fields are dropped.
    const auto close = ZOnFailure([this] { q->Close(); });
    LoadPacket(packet);
    OpenStore();
}

void TClientDataSetData::OpenStore()
{
    // The filter is bound here when SetFilter ran before any field existed, or after Close removed
    // the fields it had resolved.
    if (!FilterBound)
        BindFilter();
    // BindIndex raises on an index field that is unknown or not stored, and this happens before
    // the dataset becomes active.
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
