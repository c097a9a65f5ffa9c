/*
 * Keeps a flat list vocabulary: the items it owns in row order, an index from code to item, the
 * selected item, and a listener that is told of list, selection and mode changes. The list's text
 * lives in FDataVL of a bound dataset row. LoadFromDataSet parses that text into items and commits
 * them, and Save writes the items back into the row. Row changes keep Index() right through
 * Renumber and keep lookups right through EnterInIndex, RemoveFromIndex or MakeQuickItems.
 * TZLVocRTmp and TZLVocRefCB supply their own line format and sub-item columns; the first also
 * numbers blocks, and the second keeps a caption after the lines.
 */
#include "foundation/TZLVoc.h"
#include "codec/ZStringProc.h"
#include "platform/core/AnsiText.h"
#include "platform/core/ScopeGuard.h"
#include "platform/dataset/ClientDataSet.h"

TZLVoc::TZLVoc() = default;
TZLVoc::~TZLVoc() = default;

// ---- items

TZLVocItem *TZLVoc::Item(int index) const
{
    // An index out of range gives nullptr instead of failing.
    return index >= 0 && index < Count() ? FItems[size_t(index)].get() : nullptr;
}

void TZLVoc::SetSelected(TZLVocItem *item)
{
    FSelected = item;
    // The listener is told on every call, even when the item has not changed.
    if (FListener)
        FListener->SelectionChanged(item);
}

void TZLVoc::RefreshSelected()
{
    // Passing through nullptr makes the listener see two changes, so it refreshes even when the
    // selection stays the same.
    TZLVocItem *item = FSelected;
    SetSelected(nullptr);
    SetSelected(item);
}

void TZLVoc::Renumber(int from)
{
    // Only the rows from `from` on have moved, so earlier rows keep their index.
    for (int i = from; i < Count(); ++i)
        FItems[size_t(i)]->FIndex = i;
}

void TZLVoc::NotifyChanged()
{
    if (FListener)
        FListener->ListChanged();
}

// ---- code index

void TZLVoc::MakeQuickItems()
{
    // Slot n holds the item with code n. Codes 3 and 7 give 8 slots with only 3 and 7 filled, and
    // when two items share a code the later one wins.
    int maxCD = 0;
    for (const auto &item : FItems)
        maxCD = qMax(maxCD, int(item->Data()->CD));
    FQuickItems.assign(FItems.empty() ? 0 : size_t(maxCD) + 1, nullptr);
    for (const auto &item : FItems)
        FQuickItems[item->Data()->CD] = item.get();
}

void TZLVoc::EnterInIndex(TZLVocItem *item)
{
    const size_t cd = item->Data()->CD;
    // The index grows when a code lies past its end, and any earlier occupant of the slot is
    // replaced.
    if (FQuickItems.size() <= cd)
        FQuickItems.resize(cd + 1, nullptr);
    FQuickItems[cd] = item;
}

void TZLVoc::RemoveFromIndex(const TZLVocItem *item)
{
    const size_t cd = item->Data()->CD;
    // The slot is cleared only if it still points at this item, so another item entered under the
    // same code stays findable.
    if (cd < FQuickItems.size() && FQuickItems[cd] == item)
        FQuickItems[cd] = nullptr;
}

TZLVocItem *TZLVoc::GetItemOfCd(qint32 cd) const
{
    // A negative or too large code gives nullptr.
    return cd >= 0 && size_t(cd) < FQuickItems.size() ? FQuickItems[size_t(cd)] : nullptr;
}

TZLVocItem *TZLVoc::GetItemOfID(const QByteArray &id) const
{
    // Linear search, in which the first item with that ID wins.
    for (const auto &item : FItems)
        if (item->Data()->ID == id)
            return item.get();
    return nullptr;
}

quint16 TZLVoc::GetNewVocItemCD() const
{
    if (FQuickItems.empty())
        return 1;
    // Slot 0 is never handed out. With codes 1, 2 and 4 (5 slots) the answer is 3; with codes 1 to
    // 3 it is 4, the first slot past the end.
    for (size_t slot = 1; slot < FQuickItems.size(); ++slot)
        if (!FQuickItems[slot])
            return quint16(slot);
    // A full index of 65536 slots leaves no code that fits in 16 bits.
    if (FQuickItems.size() > 0xFFFF)
        throw EZRuntimeError(
            QStringLiteral("Ошибка в процедуре TZLVoc.GetNewVocItemCD: исчерпаны коды пунктов списка!"));
    return quint16(FQuickItems.size());
}

// ---- binding, loading and saving

void TZLVoc::Load(TClientDataSet *dataSet, TZGetAlgId getAlgId, IZLVocHost *formOwner, IZLVocHost *formNd,
                  IZLVocHost *formFind, QClipboard *clipboard)
{
    // Binding drops the old items, and no row is read until LoadFromDataSet.
    Clear();
    FDataSet = dataSet;
    FZGetAlgId = getAlgId;
    FFormOwner = formOwner;
    FFormNd = formNd;
    FFormFind = formFind;
    FZClipboard = clipboard;
    FZCD = 0;
    FZName.clear();
}

void TZLVoc::LoadFromDataSet()
{
    // A freshly opened dataset stands on its first row: that row counts.
    if (!FDataSet || FDataSet->IsEmpty() || FDataSet->Eof())
        return;
    // FDataVL is set before parsing because LoadFromString reads it. The guard is there to put
    // back the previous text if parsing throws, and the error still reaches the caller.
    const QByteArray dataVL = FDataSet->FieldByName(QStringLiteral("DataVL"))->AsBytes();
    const QByteArray previous = FDataVL;
    FDataVL = dataVL;
    {
        const auto restore = ZOnFailure([this, &previous] { FDataVL = previous; });
        LoadFromString();
    }
    // The code and name are taken only after a successful parse.
    FZCD = FDataSet->FieldByName(QStringLiteral("CD"))->AsInteger();
    FZName = AnsiFromUnicode(FDataSet->FieldByName(QStringLiteral("Name"))->AsString());
}

void TZLVoc::Save()
{
    if (!FDataSet)
        throw EZRuntimeError(QStringLiteral("Ошибка в процедуре TZLVoc.Save!"));
    // The items are serialized into FDataVL first. ZModified is cleared only after Post returns.
    LoadToString();
    FDataSet->Edit();
    FDataSet->FieldByName(QStringLiteral("DataVL"))->SetAsBytes(FDataVL);
    FDataSet->Post();
    ZModified = false;
}

QByteArray TZLVoc::WriteItems() const
{
    std::vector<const TZLVocItemData *> data;
    data.reserve(FItems.size());
    for (const auto &item : FItems)
        data.push_back(item->Data());
    // Lines are written in row order through the ZWriteListItem of the actual class.
    return ZWriteListLines(data, [this](const TZLVocItemData &item, QByteArray &text) { ZWriteListItem(item, text); });
}

void TZLVoc::LoadToString()
{
    FDataVL = WriteItems();
    if (!FItems.empty())
        SetSelected(FItems.front().get());
}

[[noreturn]] void TZLVoc::RaiseBroken() const
{
    // Refused like bad input: the window that reads them stays usable.
    const QString name = UnicodeFromAnsi(FZVocName.isEmpty() ? FZName : FZVocName);
    // FZVocName is preferred over the row's name; with neither, the message names no list.
    if (name.isEmpty())
        throw EZInputError(QStringLiteral("Строка данных списка повреждена!"));
    throw EZInputError(QStringLiteral("Строка данных списка \"%1\" повреждена!").arg(name));
}

TZLVoc::TItems TZLVoc::ParseItems(const QByteArray &data, qint32 &position) const
{
    TItems items;
    // The position is reset here, so callers learn where parsing stopped. Empty data give no items
    // and position 1, which the leftover check accepts.
    position = 1;
    if (data.isEmpty())
        return items;
    TZLVocItems lines;
    try {
        lines = ZReadListLines(data, position, [this](const QByteArray &bytes, qint32 &at, TZLVocItemData &item) {
            ZReadListItem(bytes, at, item);
        });
    } catch (const EZRuntimeError &) {
        // Any read error becomes the broken-list error, and nothing is committed.
        RaiseBroken();
    }
    items.reserve(lines.size());
    for (auto &line : lines) {
        auto item = std::make_unique<TZLVocItem>();
        item->FData = std::move(line);
        items.push_back(std::move(item));
    }
    return items;
}

void TZLVoc::CommitItems(TItems items)
{
    // The selection is dropped before the old items are destroyed, so it never points at a freed
    // item.
    FSelected = nullptr;
    FItems = std::move(items);
    Renumber(0);
    ZModified = false;
    // Captions and the index are finished before the listener hears of the change, so it sees the
    // complete list.
    for (const auto &item : FItems)
        FillItemTexts(item.get());
    MakeQuickItems();
    NotifyChanged();
    SetSelected(nullptr);
}

void TZLVoc::CheckListString(const QByteArray &data) const
{
    qint32 position = 1;
    ParseItems(data, position);
    // Bytes left after the last line count as damage. With 10 bytes and parsing stopped at
    // position 9, the string is refused. Nothing is committed either way.
    if (position <= data.size())
        RaiseBroken();
}

void TZLVoc::LoadFromString()
{
    qint32 position = 1;
    TItems items = ParseItems(FDataVL, position);
    // On refusal the current items stay as they are.
    if (position <= FDataVL.size())
        RaiseBroken();
    CommitItems(std::move(items));
}

// ---- captions

QString TZLVoc::GetItemText(const TZLVocItem *item) const
{
    if (!item)
        return QString();
    const TZLVocItemData *data = item->Data();
    switch (FZTypeVisibleId) {
    case tvBegin:
        // tvBegin puts the ID in front, joined by the separator text; tvEnd puts it behind in
        // angle brackets; any other mode shows the text only.
        return UnicodeFromAnsi(data->ID + FZStrSeparatorId + data->Text);
    case tvEnd:
        return UnicodeFromAnsi(data->Text + " <" + data->ID + ">");
    default:
        return UnicodeFromAnsi(data->Text);
    }
}

void TZLVoc::LoadDataToItem(TZLVocItem *item)
{
    if (!item)
        return;
    // Called after an item's data change, so its caption is rebuilt from the new data.
    FillItemTexts(item);
    NotifyChanged();
}

void TZLVoc::FillItemTexts(TZLVocItem *item)
{
    item->Caption = GetItemText(item);
}

// ---- changes

TZLVocItem *TZLVoc::InsertNewItem(int row)
{
    auto item = std::make_unique<TZLVocItem>();
    item->FData = std::make_unique<TZLVocItemData>();
    // The new item gets the lowest free code and a placeholder caption until its data are filled
    // in.
    item->FData->CD = GetNewVocItemCD();
    item->Caption = QStringLiteral("...");
    TZLVocItem *added = item.get();
    FItems.insert(FItems.begin() + row, std::move(item));
    // Rows from the insertion point on shift down by one, so they are renumbered.
    Renumber(row);
    EnterInIndex(added);
    ZModified = true;
    NotifyChanged();
    SetSelected(added);
    return added;
}

TZLVocItem *TZLVoc::ZAdd()
{
    switch (ZAddMode) {
    case amLast:
        // amPrev inserts in the selected item's row and pushes it down, and amNext inserts behind
        // it. With nothing selected, both append.
        return InsertNewItem(Count());
    case amPrev:
        return InsertNewItem(FSelected ? FSelected->Index() : Count());
    case amNext:
        return InsertNewItem(FSelected ? FSelected->Index() + 1 : Count());
    default:
        throw EZRuntimeError(QStringLiteral("Ошибка при вызове метода TZLVoc.ZAddTo!"));
    }
}

void TZLVoc::RebuildItemsCodes()
{
    // Codes become the row numbers 1 to n, so gaps and duplicate codes disappear.
    for (int i = 0; i < Count(); ++i)
        FItems[size_t(i)]->Data()->CD = quint16(i + 1);
    // The index follows the new codes at once, so lookups stay right.
    MakeQuickItems();
    for (const auto &item : FItems)
        FillItemTexts(item.get());
    NotifyChanged();
}

void TZLVoc::Delete(TZLVocItem *item)
{
    if (!item)
        return;
    // The index entry is removed first, while the item still exists; erase then destroys it.
    RemoveFromIndex(item);
    if (FSelected == item)
        FSelected = nullptr;
    const int row = item->Index();
    FItems.erase(FItems.begin() + row);
    Renumber(row);
    NotifyChanged();
}

void TZLVoc::DeleteSelected()
{
    TZLVocItem *item = FSelected;
    if (!item)
        return;
    // The neighbour is picked before deletion: the item above, or for the first row the one below,
    // which then becomes row 0.
    TZLVocItem *next = item->Index() > 0 ? GetPrev(item) : GetNext(item);
    Delete(item);
    SetSelected(next);
}

void TZLVoc::Clear()
{
    // ZModified is not changed here; ZClearCommand sets it.
    FItems.clear();
    FQuickItems.clear();
    FSelected = nullptr;
    NotifyChanged();
    SetSelected(nullptr);
}

bool TZLVoc::ZMoveListItem(TZLVocItem *item, TZLVocItem *target)
{
    if (!item || !target || item == target)
        return false;
    const int from = item->Index();
    const int to = target->Index();
    std::unique_ptr<TZLVocItem> moving = std::move(FItems[size_t(from)]);
    FItems.erase(FItems.begin() + from);
    // Behind the target when coming from before it, else in front of it:
    // with the item taken out, both places are the target's old row.
    const int row = to;
    FItems.insert(FItems.begin() + row, std::move(moving));
    // For example, moving row 1 onto row 4 erases row 1, so the target shifts to 3 and the item
    // lands at 4, behind it. Moving row 4 onto row 1 lands the item at 1, in front of the target.
    // Rows are renumbered from the lower of the two.
    Renumber(qMin(from, row));
    ZModified = true;
    NotifyChanged();
    SetSelected(item);
    return true;
}

bool TZLVoc::ZDropOn(TZLVocItem *target)
{
    // Drops move items only in edit mode.
    if (FZVocMode != lvmEdit)
        return false;
    // A drop that moves nothing keeps earlier unsaved changes flagged.
    const bool moved = ZMoveListItem(FSelected, target);
    ZModified = ZModified || moved;
    return moved;
}

// ---- forms

TModalResult TZLVoc::DoActivate(TZLVocMode mode)
{
    // Without an owner window nothing opens, and mrNone is returned.
    return FFormOwner ? FFormOwner->ZActivate(*this, mode) : mrNone;
}

void TZLVoc::ZActivateItemEditor(TZFormMode formMode, TZAddMode addMode)
{
    // The modes are set before the editor opens so that it can read them.
    ZFormMode = formMode;
    ZAddMode = addMode;
    if (FFormNd)
        FFormNd->ZActivate(*this, FZVocMode);
}

TZResult TZLVoc::ZShowListFind()
{
    // No window, an empty list or a cancelled search ends with an empty result and the selection
    // unchanged.
    if (!FFormFind || IsEmpty() || FFormFind->ZActivate(*this, FZVocMode) != mrOk)
        return {};
    return ZFindListByNameId(0);
}

TZResult TZLVoc::ZFindListByNameId(int from)
{
    // When both criteria are empty the search is handled separately.
    if (FindName.isEmpty() && FindID.isEmpty())
        return ZSearchWithoutParams();
    const QString name = UnicodeFromAnsi(FindName);
    const QString id = UnicodeFromAnsi(FindID);
    // A from of 1 continues after the selected item; any other value starts at row 0. The search
    // does not wrap around.
    int start = from == 1 && FSelected ? FSelected->Index() + 1 : 0;
    for (int i = start; i < Count(); ++i) {
        const TZLVocItemData *data = FItems[size_t(i)]->Data();
        // A case-insensitive substring match on both fields, where an empty criterion matches
        // every item.
        if ((name.isEmpty() || UnicodeFromAnsi(data->Text).contains(name, Qt::CaseInsensitive))
            && (id.isEmpty() || UnicodeFromAnsi(data->ID).contains(id, Qt::CaseInsensitive))) {
            SetSelected(FItems[size_t(i)].get());
            return {};
        }
    }
    return ZItemNotFound();
}

// ---- menu commands

void TZLVoc::ZDeleteCommand()
{
    // The mode is set while the handler runs so it can see what is being deleted, and it is reset
    // afterwards.
    ZDeleteMode = dmSelected;
    // Without a handler deletion is allowed; a handler can refuse by setting canDelete to false.
    bool canDelete = !OnZBeforeDelete;
    if (OnZBeforeDelete)
        OnZBeforeDelete(*this, ZDeleteMode, canDelete);
    if (canDelete && FSelected) {
        DeleteSelected();
        ZModified = true;
    }
    ZDeleteMode = dmNone;
}

void TZLVoc::ZClearCommand()
{
    // As with deletion, clearing is allowed without a handler, and a handler can refuse it.
    bool canClear = !OnZBeforeClear;
    if (OnZBeforeClear)
        OnZBeforeClear(*this, canClear);
    if (!canClear)
        return;
    Clear();
    ZModified = true;
}

// ---- settings

void TZLVoc::SetZVocMode(TZLVocMode mode)
{
    // Setting the current mode again sends no notice.
    if (mode == FZVocMode)
        return;
    FZVocMode = mode;
    // ReadOnly follows the mode only when FZIsSetReadOnly is set.
    if (FZIsSetReadOnly)
        FReadOnly = mode != lvmEdit;
    if (FListener)
        FListener->ModeChanged(mode);
}

void TZLVoc::SetZSeparatorId(TZSeparatorId value)
{
    FZSeparatorId = value;
    // The separator text is cached for GetItemText. Captions already filled keep the old separator
    // until they are refilled.
    FZStrSeparatorId = ZSeparatorIdText(value);
}

// ---- report-template lines

void TZLVocRTmp::ZReadListItem(const QByteArray &data, qint32 &position, TZLVocItemData &item) const
{
    TZLVocRTmpItemInfo::ReadLine(data, position, item);
}

void TZLVocRTmp::ZWriteListItem(const TZLVocItemData &item, QByteArray &text) const
{
    TZLVocRTmpItemInfo::WriteLine(item, text);
}

void TZLVocRTmp::LoadFromString()
{
    TZLVoc::LoadFromString();
    // Block numbers need the committed items, so they are set after the load.
    LoadBlockNumbers();
}

TZLVocItem *TZLVocRTmp::ZAdd()
{
    TZLVocItem *item = TZLVoc::ZAdd();
    if (item) {
        // Seven empty columns, matching what FillItemTexts fills; column 6 holds the block number.
        item->SubItems = QStringList(7, QString());
        item->Data()->Info = std::make_unique<TZLVocRTmpItemInfo>();
    }
    return item;
}

void TZLVocRTmp::FillItemTexts(TZLVocItem *item)
{
    TZLVoc::FillItemTexts(item);
    const TZLVocRTmpItemInfo *info = ZRTmpInfo(item->Data());
    if (!info)
        return;
    item->SubItems = {UnicodeFromAnsi(info->SexID),      UnicodeFromAnsi(info->Top), UnicodeFromAnsi(info->MKB_9),
                      UnicodeFromAnsi(info->MKB_10),     info->AgeRange(),           info->NoCalcAsString(),
                      QString::number(info->BlockNumber)};
}

void TZLVocRTmp::LoadBlockNumbers()
{
    qint16 block = 0;
    int run = 1;
    QByteArray previousCodes;
    for (int i = 0; i < Count(); ++i) {
        TZLVocItem *item = Item(i);
        TZLVocRTmpItemInfo *info = ZRTmpInfo(item->Data());
        if (!info)
            continue;
        // Consecutive items with equal Codes share a block of at most five. Six equal rows get
        // blocks 1, 1, 1, 1, 1, 2, and a row with other codes starts a new block. Items without
        // info are skipped and do not break a run.
        if (info->Codes == previousCodes && run <= 4) {
            ++run;
        } else {
            ++block;
            run = 1;
        }
        previousCodes = info->Codes;
        info->BlockNumber = block;
        // Only rows that already have seven columns show the number.
        if (item->SubItems.size() >= 7)
            item->SubItems[6] = QString::number(block);
    }
    NotifyChanged();
}

qint16 TZLVocRTmp::GetBlockNumber(const TZLVocItem *item)
{
    const TZLVocRTmpItemInfo *info = item ? ZRTmpInfo(item->Data()) : nullptr;
    // Returns 0 for nullptr or for an item without this info.
    return info ? info->BlockNumber : 0;
}

bool TZLVocRTmp::IsFirstItem(qint32 itemCD) const
{
    // An unknown code is neither the first item nor the last.
    TZLVocItem *item = GetItemOfCd(itemCD);
    return item && item == GetFirstItem();
}

bool TZLVocRTmp::IsLastItem(qint32 itemCD) const
{
    TZLVocItem *item = GetItemOfCd(itemCD);
    return item && item == GetLastItem();
}

bool TZLVocRTmp::ZMoveListItem(TZLVocItem *item, TZLVocItem *target)
{
    const bool moved = TZLVoc::ZMoveListItem(item, target);
    // The order has changed, so the blocks are renumbered.
    if (moved)
        LoadBlockNumbers();
    return moved;
}

// ---- sub-vocabulary lines

void TZLVocRefCB::ZReadListItem(const QByteArray &data, qint32 &position, TZLVocItemData &item) const
{
    TZLVocRefCBItemInfo::ReadLine(data, position, item);
}

void TZLVocRefCB::ZWriteListItem(const TZLVocItemData &item, QByteArray &text) const
{
    TZLVocRefCBItemInfo::WriteLine(item, text);
}

void TZLVocRefCB::LoadToString()
{
    QByteArray text = WriteItems();
    // The caption follows the lines only when there are lines and a caption, so an empty list
    // writes nothing.
    if (!text.isEmpty() && !ZCaption.isEmpty())
        text += StringToZString(ZCaption);
    SetDataVL(text);
    if (!IsEmpty())
        SetSelected(GetFirstItem());
}

void TZLVocRefCB::LoadFromString()
{
    const QByteArray data = DataVL();
    qint32 position = 1;
    TItems items = ParseItems(data, position);
    // Both the lines and the caption are read before anything is committed, so a broken string
    // leaves the list unchanged.
    const QByteArray caption = ReadCaption(data, position);
    CommitItems(std::move(items));
    // ZCaption is set after CommitItems.
    ZCaption = caption;
}

void TZLVocRefCB::CheckListString(const QByteArray &data) const
{
    qint32 position = 1;
    // Checks the lines and the caption as LoadFromString reads them, without committing anything.
    ParseItems(data, position);
    ReadCaption(data, position);
}

QByteArray TZLVocRefCB::ReadCaption(const QByteArray &data, qint32 &position) const
{
    try {
        return ZReadListCaption(data, position);
    } catch (const EZRuntimeError &) {
        // RaiseBroken never returns, so no value is needed after it.
        RaiseBroken();
    }
}

TZLVocItem *TZLVocRefCB::ZAdd()
{
    TZLVocItem *item = TZLVoc::ZAdd();
    if (item) {
        // Three empty columns, filled by FillItemTexts: ID, out code and radio mark.
        item->SubItems = QStringList(3, QString());
        item->Data()->Info = std::make_unique<TZLVocRefCBItemInfo>();
    }
    return item;
}

void TZLVocRefCB::FillItemTexts(TZLVocItem *item)
{
    TZLVoc::FillItemTexts(item);
    const TZLVocRefCBItemInfo *info = ZRefCBInfo(item->Data());
    if (!info)
        return;
    // A radio item shows "!" in its third column; any other item leaves it empty.
    item->SubItems = {UnicodeFromAnsi(item->Data()->ID), info->OutCdAsText(),
                      info->RadioItem() ? QStringLiteral("!") : QString()};
}
