// The change log: its entries, taking them back, and the delta packet that
// sends them to the server.
#include "platform/dataset/ClientDataSet_p.h"
#include "platform/dataset/DataPacket.h"
#include <algorithm>

// Takes back the newest log entry and returns its slot; the log must not be empty, which both
// callers check first. An undone insert keeps its slot but flags it removed and deleted and drops
// it from Order, so no rebuilt view shows it again; an undone edit copies back the data columns
// saved before it; an undone delete only clears the deleted flag.
quint32 TClientDataSetData::Undo()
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

// Only data fields go into the packet. Each takes the attributes of the packet column with the
// same name (case ignored), and only text fields carry a size.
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
    // A row's first edit entry holds its values as fetched, because later edits saved values that
    // were already changed.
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
        // A row with no logged edit, such as one deleted without being edited, still holds its
        // fetched values.
        const TCell *orig = firstEdit[slot] ? firstEdit[slot]->Before.data() : cur;
        TDeltaChange c;
        if (flags & sfInserted) {
            // A row inserted and then deleted on the client has no net change, so it is not sent.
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
            // Edits that restore every value send nothing: A set 1→2 and then 2→1 leaves two log
            // entries, but all of Changed is false.
            if (!any)
                continue;
            c.Orig = values(orig);
            c.Cur = values(cur);
        }
        packet.Changes.append(c);
    }
    return packet.Encode();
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
    // A pending edit or insert is cancelled first, so the entry undone is always a posted change.
    Cancel();
    const quint32 slot = d->Log.back().Slot;
    // The position is taken before the undo because an undone insert leaves the view. Example:
    // five rows, the insert at position 4 is undone, four remain, and the cursor is clamped to 3.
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
    // The entries are undone newest first, so each edit's saved values are written back in the
    // reverse order they were taken.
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
