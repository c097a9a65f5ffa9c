#pragma once
// The model of the checked vocabulary, free of widgets: the checked items
// and the choice rules of every mode, the images that show the check state,
// the texts, code lists, bit sets, filter texts and binary form of the
// checked items, paste of tree strings and text lines, and text search.
#include "foundation/TZVocTree.h"
#include "foundation/ZEditModes.h"
#include <functional>

class TClientDataSet;
class TZDataArray;
class TZSVoc;

// Makes the Info of each item a small-vocabulary loader adds.
using TZVocItemInfoClass = std::function<std::unique_ptr<TZVocItemInfo>()>;

// How the choice from a small vocabulary reads and gives its value outside
// vmRadioChoice: not at all, as a 16-bit or as a 32-bit set of out codes
// (bit N for out code N).
enum TZSVocValueKind { svkNone, svkWordSet, svkLongSet };

// One user item to add: from a dataset row or a user-reference item.
struct TZVocOutRow
{
    quint16 CD = 0;
    QByteArray Text;
    QByteArray ID;
    qint32 Group = 0;
    // The row or item it came from, handed to the descriptor's LoadFromOut.
    const void *Source = nullptr;
};

class TZCheckedVocTree : public TZVocTree
{
public:
    TZCheckedVocTree();
    ~TZCheckedVocTree() override;

    // ---- check state
    // The checked items in check order (every mode but vmRadioChoice).
    const QList<TZVocNode *> &CheckedObjects() const { return FCheckedObjects; }
    // The single checked node of vmRadioChoice.
    TZVocNode *Checked() const { return FChecked; }

    // The Space key on the selected node in a choice mode (nothing without
    // one or without a selection): refused with the descriptor's reason
    // when the node may not be chosen; what the descriptor tells about a
    // node it lets be chosen comes with the done result.
    TZResult ChooseSelected();
    // Toggles a node by the rules of the mode.
    void CheckNode(TZVocNode *node);
    void CheckSelected();
    void ClearChecked_();
    void ClearChecked();
    void SelectAll();
    void ClearAll();
    bool IsChecked() const { return !FCheckedObjects.isEmpty(); }
    bool CheckedOfNode(const TZVocNode *node) const;
    bool CheckedOfCd(qint32 cd) const;
    quint16 GetFirstCheckedCD() const;
    // No caller in this program; kept as part of the unit's named interface.
    quint16 GetCheckedCD(int index) const;
    using TZVocTree::SetSelected;
    void SetChecked(qint32 checkedCD);
    void SetSelected(qint32 nodeCD);
    bool AddCodeToCheckedObjects(qint32 checkedCD);
    bool AddCodeToCheckedObjects(const QList<qint32> &codes);
    bool DeleteCodeFromCheckedObjects(qint32 checkedCD);
    bool DeleteCodeFromCheckedObjects(const QList<qint32> &codes);
    // Appends a node to the checked list without any rule (descriptors use it).
    void AppendChecked(TZVocNode *node);
    // Fires OnZBefore_SendCheckedChange, then tells the host.
    void SendCheckedChangeNotificationMessage();

    // ---- lists, strings and texts of the checked items
    void SortCheckedObjects(TZSortType sortType);
    void SortCheckedObjects_Text() { SortCheckedObjects(zstText); }
    void SortCheckedObjects_Id_As_Number();
    // No caller in this program; kept as part of the unit's named interface.
    void Sort_CheckedObjects_CD() { SortCheckedObjects(zstCD); }
    virtual void LoadCheckedObjectsToList(QList<qint32> &list, TZSortType sortType);
    virtual void LoadCheckedObjectsFromList(const QList<qint32> &list);
    // No caller in this program; kept as part of the unit's named interface.
    bool LoadCheckedObjectsFromIdsList(const QList<qint32> &ids);
    // count:2, then code:2 per checked item in the order of their IDs.
    QByteArray LoadCheckedObjectsToString();
    void LoadCheckedObjectsFromString(const QByteArray &data);
    void Load_CheckedCds_To_ZDataArray(TZDataArray &dataArray) const;
    void LoadCheckedObjectsToSVocList(QList<qint32> &list);
    void LoadCheckedObjectsFromSVocList(const QList<qint32> &list);
    QString GetTextOfCheckedObjects(TZTypeVisibleId typeVisibleId, bool isComma, bool isReturn, int begSpaceCount,
                                    bool useDataText);
    virtual QString GetTextOfCodes(const QList<qint32> &codes, TZTypeVisibleId typeVisibleId, bool isComma,
                                   bool isReturn, int begSpaceCount, bool useDataText);
    QString GetIdTextOfCheckedObjects() const;
    QString GetIdTextOfCodes(const QList<qint32> &codes) const;
    QString GetCodesOfCheckedObjectsAsString(bool isSort, const QString &separator);
    QString GetIdsOfCheckedObjectsAsString(bool isSort, const QString &separator);
    // "((F=a))OR(F=b)...": no outer parentheses, so a caller that combines
    // it with other conditions must put it in parentheses.
    QString GetCodesOfCheckedObjectsAsFilter(const QString &fieldName, int offset) const;
    // Bit N for each code N; codes of 32 and above raise.
    quint32 GetWValueOfCodes(const QList<qint32> &codes) const;
    QString GetTextOfWValue(quint32 wValue, TZTypeVisibleId typeVisibleId, bool isComma, bool isReturn,
                            int begSpaceCount);
    QString GetTextOfWValue_(quint32 wValue, TZTypeVisibleId typeVisibleId, bool isComma, bool isReturn,
                             int begSpaceCount) const;
    // One line per node in tree order: caption and code.
    // No caller in this program; kept as part of the unit's named interface.
    QList<QPair<QString, quint16>> LoadToStringList() const;

    // ---- lookups
    TZVocNode *GetNodeOfID(const QByteArray &id) const { return FindNodeID(id); }
    quint16 GetCdOfId(const QByteArray &id) const { return GetCdOfNode(FindNodeID(id)); }
    // No caller in this program; kept as part of the unit's named interface.
    quint16 GetParentCd(qint32 cd) const;
    QString GetDataTextOfCd(qint32 cd) const;
    QString GetDataTextExtOfCd(qint32 cd) const;

    // ---- changes
    void ChangeData(TZVocNode *node1, TZVocNode *node2, bool isChangeId);
    // No caller in this program; kept as part of the unit's named interface.
    void ChangeNodeData(qint32 cd, const QByteArray &dataVL);

    // ---- loaders
    // One root per row: code, text and (when a third field is named) ID.
    // The rows are read first, so a failing dataset leaves the tree.
    void LoadFromRUDataSet(TClientDataSet &dataSet, const QStringList &fields, TZTypeVisibleId typeVisibleId,
                           TZSeparatorId separatorId);
    // Adds user items from the rows of an open dataset (fields: code, text,
    // ID, group) under the parents paired with the group values.
    void LoadRUDataSetToZVoc(TClientDataSet &dataSet, const QStringList &fields, const QList<qint32> &groupValues,
                             const QList<QByteArray> &parentIds);
    // The common body of the user-part loaders: each row whose group is the
    // k-th group value becomes the last child of the node whose ID is the
    // k-th parent ID (a root when there are fewer IDs), MI and OutLoaded on,
    // VL from the descriptor after LoadFromOut(row).
    void LoadOutFromRows(const QList<TZVocOutRow> &rows, const QList<qint32> &groupValues,
                         const QList<QByteArray> &parentIds);
    // A copy of the source's nodes sharing its items.
    void LoadZVocFromZVoc(const TZVocTree &source);
    // Copies of the subtrees of the given root codes of the source.
    void LoadZVocFromZVocExt(const TZVocTree &source, const QList<qint32> &codes);

    // ---- small string vocabularies
    // One root per item of svoc in its list order, only the items whose out
    // code is in codes (all for an empty list). A node's code is the item's
    // out code with useOutCodes, else the item's own code; tvDefault takes
    // the small vocabulary's visibility.
    void LoadZSVocToZVoc(const TZSVoc &svoc, TZTypeVisibleId typeVisibleId, bool useOutCodes,
                         const QList<qint32> &codes, const TZVocItemInfoClass &itemInfo = {});
    // As LoadZSVocToZVoc; with addRoot the items become the children of one
    // new root of code 0 with that text and ID.
    void LoadZSVocToZVocAndAddRoot(const TZSVoc &svoc, TZTypeVisibleId typeVisibleId, bool useOutCodes,
                                   const QList<qint32> &codes, const TZVocItemInfoClass &itemInfo,
                                   const QByteArray &rootText, const QByteArray &rootId, bool addRoot);
    // Every item as a root with its own code; its VL holds the out code and
    // the flags in the form TZID_STVoc reads.
    void LoadZSVocToZSTVoc(const TZSVoc &svoc, TZTypeVisibleId typeVisibleId, const TZVocItemInfoClass &itemInfo = {});
    // Lets the user choose from svoc through the host and clears the tree
    // afterwards. Needs a TZID_STVoc descriptor. value is the checked code
    // in vmRadioChoice, else a set of out codes read by valueKind; on mrOk
    // onChoice gets the new value in the same form. Returns the host's modal
    // result, mrNone for an empty small vocabulary.
    TModalResult DoActivateZSVocAsZSTVocForChoice(const TZSVoc &svoc, TZVocMode mode, qint32 value,
                                                  const std::function<void(qint32)> &onChoice, bool isOwnTypeVisibleId,
                                                  TZSVocValueKind valueKind, bool isNoId);

    // ---- clipboard bodies
    // The tree string of a subtree, or of the whole forest for nullptr.
    QByteArray CopyToTreeString(TZVocNode *node) { return WriteTreeString(node); }
    // Pastes a tree string where ZAddMode says, with fresh codes.
    void PasteTreeString(const QByteArray &data);
    // Pastes text lines as new items, ID and text split by ZGetAlgId.
    void PasteText(const QString &text);
    // Splits one pasted line into ID and text.
    static void SplitPastedLine(const QByteArray &line, TZGetAlgId getAlgId, QByteArray &id, QByteArray &text);

    // ---- search: each selects the node found, else it is refused with
    // the reason as information.
    // Asks the find form for the parameters; a cancelled form searches nothing.
    TZResult ZShowFind();
    // By FindName and FindID: from 0 the first node on, from 1 the node
    // after the selected one.
    TZResult ZFindByNameId(int from);
    TZResult ZFindByParams(const TZFindParams &params);

    // ---- view hooks
    void SetImage(TZVocNode *node) override;
    void Clear() override;

    int ZTag = 0;
    TZAddMode ZAddMode = amNone;
    // The choice type the extended full choice gives a newly checked item.
    int ZExtChoiceType = 0;
    std::function<void()> OnZBefore_SendCheckedChange;
    // Asked before a node is checked by the keyboard; 0 refuses.
    std::function<void(TZVocNode *node, int &handlerChoice)> OnZBefore_TreeNodeChoice;

protected:
    void ForgetNodes(const QSet<const TZVocNode *> &nodes) override;

private:
    static bool IsFullChoiceMode(TZVocMode mode);
    struct TSVocLoad;
    void LoadZSVoc(const TZSVoc &svoc, TZTypeVisibleId typeVisibleId, const TZVocItemInfoClass &itemInfo,
                   const TSVocLoad &how);
    // The out codes of the checked items as a set of valueKind.
    qint32 CheckedOutCodesAsSet(TZSVocValueKind valueKind) const;
    QString TextOfNodes(const QList<TZVocNode *> &nodes, TZTypeVisibleId typeVisibleId, bool isComma, bool isReturn,
                        int begSpaceCount, bool useDataText) const;
    TZVocNode *PasteAnchor() const;
    void CopySubtree(const TZVocNode *source, TZVocNode *parent);

    QList<TZVocNode *> FCheckedObjects;
    TZVocNode *FChecked = nullptr;
};
