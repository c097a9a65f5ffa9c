#pragma once
// List vocabularies: a flat, ordered list of items with codes, stored as one
// binary string (the list string), edited by the user in a report-style
// list. This is the model, free of widgets; TZLVocView shows it and follows
// its changes through IZLVocListener.
//
// List string: count:2 (little-endian), then the items in list order in the
// line layout of the descendant. An empty list is the empty string.
//   TZLVocRTmp   report-template lines
//   TZLVocRefCB  sub-vocabulary lines, then an optional caption (Z1) that
//                is present when bytes remain behind the last item
#include "foundation/IZLVocHost.h"
#include "foundation/TZLVocItemData.h"
#include "foundation/TZVocItemData.h"
#include "foundation/ZEditModes.h"
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

class QClipboard;
class TClientDataSet;

// One item of a list: its caption and column texts as shown, and its data.
class TZLVocItem
{
public:
    TZLVocItemData *Data() const { return FData.get(); }
    int Index() const { return FIndex; }

    QString Caption;
    QStringList SubItems;

private:
    friend class TZLVoc;
    std::unique_ptr<TZLVocItemData> FData;
    int FIndex = 0;
};

// Follows the changes of a list; the view implements it.
class IZLVocListener
{
public:
    virtual ~IZLVocListener() = default;
    // Items, their order or their texts changed.
    virtual void ListChanged() = 0;
    virtual void SelectionChanged(TZLVocItem *item) = 0;
    virtual void ModeChanged(TZLVocMode) {}
};

class TZLVoc
{
public:
    using TBeforeDelete = std::function<void(TZLVoc &sender, TZDeleteMode deleteMode, bool &canDelete)>;
    using TBeforeClear = std::function<void(TZLVoc &sender, bool &canClear)>;

    TZLVoc();
    virtual ~TZLVoc();
    TZLVoc(const TZLVoc &) = delete;
    TZLVoc &operator=(const TZLVoc &) = delete;

    void SetListener(IZLVocListener *listener) { FListener = listener; }

    // ---- items
    int Count() const { return int(FItems.size()); }
    bool IsEmpty() const { return FItems.empty(); }
    TZLVocItem *Item(int index) const;
    TZLVocItem *Selected() const { return FSelected; }
    void SetSelected(TZLVocItem *item);
    // Deselects and reselects the selected item.
    void RefreshSelected();

    // ---- binding, loading and saving
    // Clears the list and binds it; reads nothing.
    void Load(TClientDataSet *dataSet, TZGetAlgId getAlgId, IZLVocHost *formOwner, IZLVocHost *formNd,
              IZLVocHost *formFind, QClipboard *clipboard);
    // Code, name and list string of the dataset's current row, then
    // LoadFromString; nothing without an open dataset on a row.
    void LoadFromDataSet();
    // Writes the list string into the field "DataVL" of the current row.
    void Save();
    // The list into DataVL. A text over 255 bytes raises the Z1 error and
    // DataVL keeps what it held.
    virtual void LoadToString();
    // DataVL into the list, which it replaces. A damaged string raises
    // EZRuntimeError and leaves the list as it was.
    virtual void LoadFromString();
    // Raises EZRuntimeError when LoadFromString could not read the string.
    virtual void CheckListString(const QByteArray &data) const;
    QByteArray DataVL() const { return FDataVL; }
    void SetDataVL(const QByteArray &data) { FDataVL = data; }

    // ---- lookups
    TZLVocItem *GetItemOfCd(qint32 cd) const;
    TZLVocItem *GetFirstItem() const { return Item(0); }
    TZLVocItem *GetLastItem() const { return Item(Count() - 1); }
    TZLVocItem *GetPrev(const TZLVocItem *item) const { return item ? Item(item->Index() - 1) : nullptr; }
    TZLVocItem *GetNext(const TZLVocItem *item) const { return item ? Item(item->Index() + 1) : nullptr; }
    // No caller in this program; kept as part of the unit's named interface.
    TZLVocItem *GetItemOfID(const QByteArray &id) const;
    quint16 GetNewVocItemCD() const;
    int QuickItemsCount() const { return int(FQuickItems.size()); }

    // ---- captions
    virtual QString GetItemText(const TZLVocItem *item) const;
    // Caption and columns from the item's data (after an edit of it).
    void LoadDataToItem(TZLVocItem *item);

    // ---- changes
    // A new item beside the selected one as ZAddMode says (amLast, amPrev,
    // amNext), selected; any other mode is a fault of the caller and raises
    // EZRuntimeError.
    virtual TZLVocItem *ZAdd();
    // Renumbers the items 1, 2, 3, ... in list order.
    void RebuildItemsCodes();
    void Delete(TZLVocItem *item);
    // Deletes the selected item and selects its neighbour (the previous
    // one, or the next one for the first item).
    void DeleteSelected();
    virtual void Clear();
    // Moves item behind target when it stands before it, else before it.
    // False when target is nullptr or the item itself.
    virtual bool ZMoveListItem(TZLVocItem *item, TZLVocItem *target);
    // A drop of the selected item on target (edit mode only).
    bool ZDropOn(TZLVocItem *target);

    // ---- forms
    TModalResult DoActivate(TZLVocMode mode);
    // Hands the selected item (or the new one) to the item editor form.
    void ZActivateItemEditor(TZFormMode formMode, TZAddMode addMode);
    // Asks the find form for the name and ID, then finds from the first
    // item; a cancelled form searches nothing.
    TZResult ZShowListFind();
    // Finds by FindName and FindID: from 0 the first item on, from 1 the
    // item after the selected one. The item found is selected, else the
    // search is refused with the reason as information.
    TZResult ZFindListByNameId(int from);

    // ---- commands of the shared list menu
    // "Удалить": the selected item, when OnZBeforeDelete lets it.
    void ZDeleteCommand();
    // "Очистить": the whole list, when OnZBeforeClear lets it.
    void ZClearCommand();

    // ---- settings
    TZLVocMode ZVocMode() const { return FZVocMode; }
    void SetZVocMode(TZLVocMode mode);
    QByteArray ZVocName() const { return FZVocName; }
    void SetZVocName(const QByteArray &name) { FZVocName = name; }
    int ZLengthId() const { return FZLengthId; }
    void SetZLengthId(int value) { FZLengthId = value; }
    // No caller in this program; kept as part of the unit's named interface.
    bool ZIsID() const { return FZIsID; }
    TZGetAlgId ZGetAlgId() const { return FZGetAlgId; }
    TZTypeVisibleId ZTypeVisibleId() const { return FZTypeVisibleId; }
    void SetZTypeVisibleId(TZTypeVisibleId value) { FZTypeVisibleId = value; }
    bool ZIsSetReadOnly() const { return FZIsSetReadOnly; }
    // No caller in this program; these are kept as part of the unit's named interface.
    void SetZIsSetReadOnly(bool value) { FZIsSetReadOnly = value; }
    TZSeparatorId ZSeparatorId() const { return FZSeparatorId; }
    QByteArray ZStrSeparatorId() const { return FZStrSeparatorId; }
    void SetZSeparatorId(TZSeparatorId value);
    bool ZIsPopupMenu() const { return FZIsPopupMenu; }
    // No caller in this program; kept as part of the unit's named interface.
    void SetZIsPopupMenu(bool value) { FZIsPopupMenu = value; }
    // Editable in lvmEdit (only with ZIsSetReadOnly; otherwise read-only).
    bool ReadOnly() const { return FReadOnly; }
    qint32 ZCD() const { return FZCD; }
    QByteArray ZName() const { return FZName; }
    TClientDataSet *DataSet() const { return FDataSet; }
    IZLVocHost *FormOwner() const { return FFormOwner; }
    IZLVocHost *FormNd() const { return FFormNd; }
    IZLVocHost *FormFind() const { return FFormFind; }
    // No caller in this program; kept as part of the unit's named interface.
    QClipboard *ZClipboard() const { return FZClipboard; }

    TZAddMode ZAddMode = amNone;
    TZDeleteMode ZDeleteMode = dmNone;
    bool ZModified = false;
    TZFormMode ZFormMode = fmView;
    QByteArray FormNdCaption;
    QByteArray FindName;
    QByteArray FindID;
    TBeforeDelete OnZBeforeDelete;
    TBeforeClear OnZBeforeClear;

protected:
    using TItems = std::vector<std::unique_ptr<TZLVocItem>>;

    // Sets caption and columns of an item from its data.
    virtual void FillItemTexts(TZLVocItem *item);
    // One item at the position, advancing it; raises on a short string.
    virtual void ZReadListItem(const QByteArray &data, qint32 &position, TZLVocItemData &item) const = 0;
    virtual void ZWriteListItem(const TZLVocItemData &item, QByteArray &text) const = 0;
    // The items of a list string; position ends behind the last one.
    TItems ParseItems(const QByteArray &data, qint32 &position) const;
    // The count and the items of the list.
    QByteArray WriteItems() const;
    // Replaces the list with parsed items and rebuilds the code index.
    void CommitItems(TItems items);
    // A new item at a row, with data and the caption "...".
    TZLVocItem *InsertNewItem(int row);
    [[noreturn]] void RaiseBroken() const;
    void NotifyChanged();
    void MakeQuickItems();

private:
    void Renumber(int from);
    void EnterInIndex(TZLVocItem *item);
    void RemoveFromIndex(const TZLVocItem *item);

    TItems FItems;
    TZLVocItem *FSelected = nullptr;
    std::vector<TZLVocItem *> FQuickItems;
    IZLVocListener *FListener = nullptr;

    TZLVocMode FZVocMode = lvmView;
    QByteArray FZVocName;
    int FZLengthId = 0;
    bool FZIsID = false;
    TZGetAlgId FZGetAlgId = gaNone;
    TZTypeVisibleId FZTypeVisibleId = tvBegin;
    bool FZIsSetReadOnly = false;
    bool FReadOnly = true;
    TZSeparatorId FZSeparatorId = siPointAndSpace;
    QByteArray FZStrSeparatorId = ". ";
    bool FZIsPopupMenu = true;
    qint32 FZCD = 0;
    QByteArray FZName;
    TClientDataSet *FDataSet = nullptr;
    QByteArray FDataVL;
    IZLVocHost *FFormOwner = nullptr;
    IZLVocHost *FFormNd = nullptr;
    IZLVocHost *FFormFind = nullptr;
    QClipboard *FZClipboard = nullptr;
};

// The lines of a report template. A block is a run of at most five
// consecutive lines with equal Codes; leading lines with empty Codes fall
// into block 0.
class TZLVocRTmp : public TZLVoc
{
public:
    void LoadFromString() override;
    TZLVocItem *ZAdd() override;
    bool ZMoveListItem(TZLVocItem *item, TZLVocItem *target) override;

    void LoadBlockNumbers();
    static qint16 GetBlockNumber(const TZLVocItem *item);
    bool IsFirstItem(qint32 itemCD) const;
    bool IsLastItem(qint32 itemCD) const;

protected:
    void FillItemTexts(TZLVocItem *item) override;
    void ZReadListItem(const QByteArray &data, qint32 &position, TZLVocItemData &item) const override;
    void ZWriteListItem(const TZLVocItemData &item, QByteArray &text) const override;
};

// The editor list of a sub-vocabulary: its list string is the string a
// small string vocabulary reads, with the caption behind the items.
class TZLVocRefCB : public TZLVoc
{
public:
    // The caption is written only when the list has items: an empty list
    // is the empty string.
    void LoadToString() override;
    void LoadFromString() override;
    void CheckListString(const QByteArray &data) const override;
    TZLVocItem *ZAdd() override;

    QByteArray ZCaption;

protected:
    void FillItemTexts(TZLVocItem *item) override;
    void ZReadListItem(const QByteArray &data, qint32 &position, TZLVocItemData &item) const override;
    void ZWriteListItem(const TZLVocItemData &item, QByteArray &text) const override;

private:
    QByteArray ReadCaption(const QByteArray &data, qint32 &position) const;
};
