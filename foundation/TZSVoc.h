#pragma once
// A small string vocabulary: a short closed list (sex, stage, kind of
// treatment, ...) kept as the item data of one node of a master tree
// vocabulary, the node whose ID names the list ("01/08"). It holds the items
// with their out codes (the values stored in records), builds the display
// texts, fills coded combo boxes and translates between out codes, list
// positions and texts.
//
// Small-vocabulary string (the node's VL; written by TZLVocRefCB):
//   count:2, per item CD:2 Text:Z1 ID:Z1 OutCD:2 flags:1 (bit 0 radio item),
//   then an optional caption Z1, present when bytes remain.
#include "foundation/TZLVocItemData.h"
#include "foundation/TZVocItemData.h"
#include <QByteArray>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

class TZComboBox;
class TZVocNode;
class TZVocTree;

class TZSVoc
{
public:
    // With sortOutCdAsLast, items of out code 0 sort after all others.
    TZSVoc(bool zIsID, TZSeparatorId separatorId, bool sorted, TZSortType defaultSortType, bool sortOutCdAsLast);
    virtual ~TZSVoc();
    TZSVoc(const TZSVoc &) = delete;
    TZSVoc &operator=(const TZSVoc &) = delete;

    // ---- items and display texts
    int ItemCount() const { return int(FItems.size()); }
    const TZLVocItemData *Item(int index) const;
    // Out code of an item (0 for an item without line data).
    static quint16 OutCdOf(const TZLVocItemData *item);
    // The display texts (empty after a load until LoadItems runs) and the
    // out code beside each.
    const QStringList &Strings() const { return FStrings; }
    const QList<qint32> &Objects() const { return FObjects; }
    int Count() const { return int(FStrings.size()); }

    // ---- loading
    // Frees the items, empties the strings and DataVL; the caption and the
    // bound combo boxes stay.
    virtual void Clear();
    // The list of the master node whose ID is svocID; refused, with an
    // empty list, when there is none. A damaged string raises
    // EZRuntimeError and changes nothing.
    TZResult Load(const TZVocTree &master, const QByteArray &svocID);
    // The list in a node's VL (nothing for an empty VL).
    // No caller in this program; kept as part of the unit's named interface.
    void LoadFromNode(const TZVocNode *node);
    // Reads DataVL, replacing the items; a damaged string raises
    // EZRuntimeError and leaves the list as it was.
    virtual void LoadFromDataVL();
    // One item per record: its text and ID, the record's code as out code.
    void LoadFromArrOfVocItemDataAsRec(const QList<TZVocItemDataAsRec> &records);
    // One item per node in tree order, the node's code as out code.
    void LoadFromZVoc(const TZVocTree &voc);
    // Sorts the items and builds the display texts for a visibility.
    virtual void LoadItems(TZTypeVisibleId typeVisibleId);
    virtual void LoadObjectsAsCodes();

    // ---- combo boxes
    void LoadComboBoxs(const QList<TZComboBox *> &boxes);
    void UnLoadComboBoxs(const QList<TZComboBox *> &boxes);
    // One more box refilled with the others, once however often it is added.
    void AddComboBox(TZComboBox *box);
    void LoadItemsToComboBoxs();
    void LoadItemsToComboBoxs(const QList<TZComboBox *> &boxes) const;
    void LoadComboBoxsAndTheirItems(const QList<TZComboBox *> &boxes);

    // ---- translation
    // Position of the first item with the out code; -1 when none.
    int CdToIndex(qint32 outCD) const;
    // Out code at a position; -1 outside the list.
    qint32 IndexToCd(int index) const;
    int CdToIndex_ZData(const TZOutCD_Ext &outCD) const;
    int CdToIndex_ZData(quint16 outCD, quint16 parentOutCD) const;
    TZOutCD_Ext IndexToCd_ZData(int index) const;
    // Out code of the first item with exactly that text; refused, naming
    // the list, when none.
    TZValueResult<qint32> TextToCd(const QString &text) const;

    // ---- texts by out code
    // Through the out-code index; "не введено" or empty when absent.
    QString GetItemCaption(qint32 outCD, bool noValueMsg) const;
    QString GetItemID(qint32 outCD) const;
    // By a linear search.
    QString GetItemCaption_(qint32 outCD) const;
    QString GetItemID_(qint32 outCD) const;
    // As GetItemCaption, with "не проводилось" for -32767.
    QString GetItemCaption_OLAP(qint32 outCD, bool noValueMsg) const;
    QString GetItemTextOfOutCd(qint32 outCD) const;
    QString GetItemTextOfOutCd(qint32 outCD, TZTypeVisibleId typeVisibleId) const;

    // ---- texts of sets and lists of out codes
    QString GetTextOfWValue(quint16 wValue, TZTypeVisibleId typeVisibleId, bool isComma, bool isReturn) const;
    QString GetTextOfLValue(qint32 lValue, TZTypeVisibleId typeVisibleId, bool isComma, bool isReturn) const;
    QString GetTextOfCodes(const QList<qint32> &codes, TZTypeVisibleId typeVisibleId, bool isComma, bool isReturn,
                           int begSpaceCount) const;

    // ---- widths
    void Clear_MaxDataSize();
    void Load_MaxDataSize();
    // Length of the longest Text, computed once.
    int Get_MaxDataSize();
    // The column width of OLAP dimension members.
    int Get_MaxDataSize_OLAP() { return Get_MaxDataSize() + 10; }

    // ---- settings
    TZTypeVisibleId ZTypeVisibleId() const { return FZTypeVisibleId; }
    void SetZTypeVisibleId(TZTypeVisibleId value) { FZTypeVisibleId = value; }
    // No caller in this program; these are kept as part of the unit's named interface.
    TZSeparatorId ZSeparatorId() const { return FZSeparatorId; }
    QByteArray ZStrSeparatorId() const { return FZStrSeparatorId; }
    void SetZSeparatorId(TZSeparatorId value);
    // No caller in this program; kept as part of the unit's named interface.
    bool ZIsID() const { return FZIsID; }
    const TZVocNode *ZVocNode() const { return FZVocNode; }
    QByteArray DataVL() const { return FDataVL; }
    void SetDataVL(const QByteArray &data) { FDataVL = data; }

    bool ZSorted = false;
    TZSortType ZDefaultSortType = zstNone;
    // In the orders by ID, IDs are codes: those that are whole numbers go by
    // their numbers ("2" before "12", "04" beside "4"), as CompareCodes
    // (platform/dataset/TextCollation.h) orders them.
    bool ZIdsByNumber = false;
    QByteArray ZCaption;

protected:
    using TItems = std::vector<std::unique_ptr<TZLVocItemData>>;
    // Replaces the items; the display texts wait for LoadItems.
    void CommitItems(TItems items);
    TItems &Items() { return FItems; }

private:
    void MakeQuickItems();
    void SortItems(TZSortType sortType);
    // The text of an item in the texts of sets and lists.
    QString SetItemText(const TZLVocItemData *item, TZTypeVisibleId typeVisibleId) const;
    QString DisplayText(const TZLVocItemData *item, TZTypeVisibleId typeVisibleId) const;
    const TZLVocItemData *QuickItem(qint32 outCD) const;
    const TZLVocItemData *FirstOfOutCd(qint32 outCD) const;
    TZTypeVisibleId Effective(TZTypeVisibleId typeVisibleId) const;

    TItems FItems;
    std::vector<const TZLVocItemData *> FQuickItems;
    QStringList FStrings;
    QList<qint32> FObjects;
    TZTypeVisibleId FZTypeVisibleId = tvNone;
    TZSeparatorId FZSeparatorId = siPointAndSpace;
    QByteArray FZStrSeparatorId;
    bool FZIsID = false;
    bool FSortOutCdAsLast = false;
    const TZVocNode *FZVocNode = nullptr;
    QString FZVocNodeCaption;
    int FMaxDataSize = 0;
    bool FMaxDataSize_Loaded = false;
    QList<QPointer<TZComboBox>> FComboBoxs;
    QByteArray FDataVL;
};
