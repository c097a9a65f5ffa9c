#pragma once
// The model of a tree vocabulary, free of widgets: the nodes with their
// items, the vocabulary tree string (load and save), the code index with the
// user part, captions, moves and the activation of the host form. The view
// TZTreeVoc shows one model and follows its changes through
// IZVocTreeListener.
#include "foundation/IZVocHost.h"
#include "foundation/TZVocItemData.h"
#include "foundation/ZEditModes.h"
#include <QByteArray>
#include <QList>
#include <QSet>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

class QObject;
class TZData;
class TZDataList;
class TZID;
class TZVocTree;

// One node of the tree: its item, its caption and image, its place.
class TZVocNode
{
public:
    TZVocItemData *Data() const { return FData.get(); }
    const std::shared_ptr<TZVocItemData> &SharedData() const { return FData; }

    QString Caption() const { return FCaption; }
    int ImageIndex() const { return FImageIndex; }

    // nullptr for a root.
    TZVocNode *Parent() const;
    int Count() const { return int(FChildren.size()); }
    TZVocNode *Child(int index) const { return FChildren[size_t(index)].get(); }
    bool HasChildren() const { return !FChildren.empty(); }
    TZVocNode *FirstChild() const { return FChildren.empty() ? nullptr : FChildren.front().get(); }
    TZVocNode *LastChild() const { return FChildren.empty() ? nullptr : FChildren.back().get(); }
    TZVocNode *NextSibling() const;
    TZVocNode *PrevSibling() const;
    // Position among its siblings (the roots for a root).
    int Index() const { return FIndex; }
    // 0 for a root.
    int Level() const;
    bool HasAsParent(const TZVocNode *ancestor) const;

private:
    friend class TZVocTree;

    std::shared_ptr<TZVocItemData> FData;
    QString FCaption;
    int FImageIndex = -1;
    TZVocNode *FParent = nullptr; // the tree's hidden top node for a root
    std::vector<std::unique_ptr<TZVocNode>> FChildren;
    int FIndex = 0;
};

// Follows the changes of a model; the view's item model implements it.
class IZVocTreeListener
{
public:
    virtual ~IZVocTreeListener() = default;
    virtual void TreeAboutToBeReset() = 0;
    virtual void TreeReset() = 0;
    virtual void NodeAboutToBeInserted(TZVocNode *parent, int row) = 0;
    virtual void NodeInserted() = 0;
    virtual void NodeAboutToBeMoved(TZVocNode *node, TZVocNode *newParent, int newRow) = 0;
    virtual void NodeMoved() = 0;
    virtual void NodeAboutToBeRemoved(TZVocNode *node) = 0;
    virtual void NodeRemoved() = 0;
    // Captions or images changed: of one node, or of all (nullptr).
    virtual void NodesChanged(TZVocNode *node) = 0;
    virtual void SelectionChanged(TZVocNode *node) = 0;
    virtual void ModeChanged(TZVocMode) {}
};

// Depth-first walk over the tree or over one subtree.
class TZTreeWalker
{
public:
    explicit TZTreeWalker(const TZVocTree &tree) : FTree(tree) {}

    void Start(TZVocNode *startNode, TZVocNode *barrier);
    // No caller in this program; these are kept as part of the unit's named interface.
    // One step; False when the walk is over.
    bool PassToNext();
    bool IsReturn() const { return GoToState == wsGoToIn; }

    TZWalkerState GoToState = wsGoToNull;
    TZVocNode *StartNode = nullptr;
    TZVocNode *CurrNode = nullptr;
    TZVocNode *Barrier = nullptr;

private:
    const TZVocTree &FTree;
};

class TZVocTree
{
public:
    using TFunction_GetData = std::function<QByteArray(qint32 dtcd, qint32 cd)>;
    using TProcedure_SaveData = std::function<void(qint32 dtcd, qint32 cd, const QByteArray &data)>;
    using TProcedureLoadOut = std::function<void()>;

    TZVocTree();
    virtual ~TZVocTree();
    TZVocTree(const TZVocTree &) = delete;
    TZVocTree &operator=(const TZVocTree &) = delete;

    void SetListener(IZVocTreeListener *listener) { FListener = listener; }

    // ---- nodes
    int Count() const { return FCount; }
    bool IsEmpty() const { return FCount == 0; }
    int RootCount() const { return FTop->Count(); }
    TZVocNode *Root(int index) const { return FTop->Child(index); }
    TZVocNode *FirstNode() const { return FTop->FirstChild(); }
    TZVocNode *LastNode() const;
    // Tree order (pre-order over all roots).
    TZVocNode *NextNode(const TZVocNode *node) const;
    TZVocNode *PrevNode(const TZVocNode *node) const;
    // -1, 0 or 1 by tree order.
    static int ZCompareNodesByAbsIndex(const TZVocNode *a, const TZVocNode *b);
    int AbsoluteIndex(const TZVocNode *node) const;
    // Every node in tree order.
    QList<TZVocNode *> Nodes() const;

    // A new node with a new owned item, the last child of parent (a root for nullptr).
    TZVocNode *AddChild(TZVocNode *parent);
    // A new node sharing an existing item.
    TZVocNode *AddChild(TZVocNode *parent, std::shared_ptr<TZVocItemData> data);
    // A new node with a new item of these fields, the last child of parent.
    TZVocNode *AddItem(TZVocNode *parent, quint16 cd, const QByteArray &text, const QByteArray &id, bool mi);
    // Moves a node under newParent at a row counted after the node left its
    // old place; refused (False) for a move into its own subtree.
    bool MoveNode(TZVocNode *node, TZVocNode *newParent, int row);
    // Removes a node with its subtree (the tree view's delete).
    void Delete(TZVocNode *node);
    void SetNodeCaption(TZVocNode *node, const QString &caption);
    void SetNodeImage(TZVocNode *node, int imageIndex);

    // Batches changes: the listener sees one reset.
    void BeginUpdate();
    void EndUpdate();

    TZVocNode *Selected() const { return FSelected; }
    void SetSelected(TZVocNode *node);
    // Deselects and reselects the selected node.
    void RefreshSelected();

    // ---- binding and loading
    void Load(qint32 dtcd, qint32 cd, TZGetAlgId getAlgId, bool isDataForAll, IZVocHost *formOwner, QObject *formNd,
              IZVocHost *formFind, TZID *zid, TProcedureLoadOut procedureLoadOut, TFunction_GetData functionGetData,
              TProcedure_SaveData procedureSaveData);
    // Takes a string in its stored form and keeps it as the tree string.
    void LoadData(const QByteArray &storedForm);
    // Builds the tree from the tree string. A damaged string raises
    // EZRuntimeError and leaves the tree as it was.
    virtual void LoadFromString();
    // Writes the tree into the tree string; on failure the string keeps
    // its previous contents.
    void LoadToString();
    void LoadOut();
    void LoadAll();
    void Save();
    void UnLoad();
    // One root per pair (text, code), MI on.
    void LoadFromItems(const QList<QPair<QString, quint16>> &items);
    // One root per row of a reference (text, code, identifier), MI on.
    struct TRootItem
    {
        QString Text;
        quint16 CD = 0;
        QString ID;
    };
    void LoadFromItems(const QList<TRootItem> &items);
    // One root per record, code = position + 1, text = the record's text;
    // the item's Info refers to the record, which the list keeps owning.
    void LoadFromZDataList(const TZDataList &list);

    // The tree string of a subtree (nullptr: the whole forest), count first.
    QByteArray WriteTreeString(TZVocNode *node);
    // Parses a tree string and adds its items under anchor (roots for
    // nullptr); returns the new top nodes. Nothing is added when the string
    // is damaged (EZRuntimeError).
    QList<TZVocNode *> ReadTreeString(const QByteArray &data, TZVocNode *anchor);

    QByteArray DataVL() const { return FDataVL; }
    void SetDataVL(const QByteArray &data) { FDataVL = data; }
    qint32 DTCD() const { return FDTCD; }
    qint32 CD() const { return FCD; }

    virtual void Clear();

    // ---- code index
    void MakeQuickItems();
    int QuickItemsCount() const { return int(FQuickItems.size()); }
    bool ZIsOutLoaded() const { return FMaxOutCD != 0; }
    bool ZHasLoadOut() const { return bool(FProcedureLoadOut); }
    quint16 ZStartOutCD() const { return FZStartOutCD; }
    void SetZStartOutCD(quint16 code) { FZStartOutCD = code; }

    TZVocNode *GetNodeOfCd(qint32 cd) const;
    static quint16 GetCdOfNode(const TZVocNode *node);
    static QByteArray GetNodeId(const TZVocNode *node);
    QByteArray GetNodeIdOfCD(qint32 cd) const;
    QString GetNodeTextOfCD(qint32 cd, TZTypeVisibleId typeVisibleId) const;
    QString GetNodeTextOfCD_(qint32 cd) const;
    TZVocNode *FindNodeID(const QByteArray &id) const;
    TZVocNode *FindNodeText(const QByteArray &text) const;
    quint16 GetNewVocItemCD();
    TZMaxCodes GetMaxCodes();
    // No caller in this program; kept as part of the unit's named interface.
    static quint16 GetLastChildCd(const TZVocNode *node);

    // ---- changes
    TZVocNode *AddSpecialNode(const QByteArray &parentNodeId, const QString &nodeText, const QByteArray &nodeId,
                              quint16 cd);
    void ReplaceNodeText(const QByteArray &nodeId, const QByteArray &newNodeText);
    void LoadIdFromCD(bool isSupplementZero);
    static QByteArray GetNodeVL(const TZVocNode *node);
    static void SetNodeVL(TZVocNode *node, const QByteArray &vl);
    // Takes every item's Info back without freeing it.
    void ClearDataInfoRef();
    // Drag-and-drop move of node onto target; True when the tree changed.
    virtual bool ZMoveNode(TZVocNode *node, TZVocNode *target);

    // ---- lists of codes
    static void AddCodesOfChildrenToList(const TZVocNode *node, QList<qint32> &list);
    static void AddCodesOfChildrenToList_Ext(const TZVocNode *node, bool isOnlyLeaves, QList<qint32> &list);
    static QString GetChildrenCdOfNode(const TZVocNode *node, bool isOnlyLeaves, const QString &fieldName,
                                       bool isMinLength);

    // ---- captions
    virtual QString GetNodeText(const TZVocNode *node) const;
    QString GetNodeText_(const TZVocNode *node) const;
    QString GetNodeText_(const TZVocNode *node, TZTypeVisibleId typeVisibleId) const;
    void Load_MaxDataSize();
    void Clear_MaxDataSize();
    // No caller in this program; these are kept as part of the unit's named interface.
    int ZMaxDataSize() const { return FMaxDataSize; }
    int ZMaxDataSize_Text() const { return FMaxDataSize_Text; }
    int ZMaxDataSize_Id() const { return FMaxDataSize_Id; }

    // Image of a node; the checked vocabulary decides.
    virtual void SetImage(TZVocNode *node);
    // New captions and images for every node.
    virtual void FullUpdate();

    // ---- activation
    TModalResult DoActivate(TZVocMode mode);
    TModalResult DoActivate(TZVocMode mode, bool controlsVisible, bool checkNontypeClose);
    TModalResult DoActivate_Ext(TZVocMode mode, quint32 suppInfo);

    // Text dump of the tree (UTF-16LE without BOM).
    void LoadToFile(const QString &fileName) const;

    // ---- settings
    TZVocMode ZVocMode() const { return FZVocMode; }
    void SetZVocMode(TZVocMode mode);
    QByteArray ZVocName() const { return FZVocName; }
    void SetZVocName(const QByteArray &name) { FZVocName = name; }
    // The name used in messages about this vocabulary.
    QString Name() const { return FName; }
    void SetName(const QString &name) { FName = name; }
    TZGetAlgId ZGetAlgId() const { return FZGetAlgId; }
    void SetZGetAlgId(TZGetAlgId value) { FZGetAlgId = value; }
    TZTypeVisibleId ZTypeVisibleId() const { return FZTypeVisibleId; }
    void SetZTypeVisibleId(TZTypeVisibleId value) { FZTypeVisibleId = value; }
    // No caller in this program; these are kept as part of the unit's named interface.
    TZSeparatorId ZSeparatorId() const { return FZSeparatorId; }
    QByteArray ZStrSeparatorId() const { return FZStrSeparatorId; }
    void SetZSeparatorId(TZSeparatorId value);
    bool ZIsDataForAll() const { return FZIsDataForAll; }
    TZID *ZID() const { return FZID; }
    void SetZID(TZID *zid);
    bool ZReturnForData() const { return FZReturnForData; }
    void SetZReturnForData(bool value) { FZReturnForData = value && FZID; }
    bool ZIDWriteReload() const { return FZIDWriteReload; }
    void SetZIDWriteReload(bool value) { FZIDWriteReload = value; }
    TZID *ZID_Ext() const { return FZID_Ext; }
    void SetZID_Ext(TZID *zid) { FZID_Ext = zid; }
    int ZLengthId() const { return FZLengthId; }
    void SetZLengthId(int value) { FZLengthId = value; }

    IZVocHost *FormOwner() const { return FFormOwner; }
    void SetFormOwner(IZVocHost *host) { FFormOwner = host; }
    IZVocHost *FormFind() const { return FFormFind; }
    void SetFormFind(IZVocHost *host) { FFormFind = host; }
    QObject *FormNd() const { return FFormNd; }

    // fmEdit in vmEdit, else fmView.
    TZFormMode ZVocModeToZFormMode() const { return FZVocMode == vmEdit ? fmEdit : fmView; }

    bool ZModified = false;
    // Mode and caption handed to the item editor form.
    TZFormMode ZFormMode = fmView;
    QByteArray FormNdCaption;
    // Asked by the delete and clear commands before they change anything.
    std::function<void(TZVocTree &sender, TZDeleteMode deleteMode, bool &canDelete)> OnZBeforeDelete;
    std::function<void(TZVocTree &sender, bool &canClear)> OnZBeforeClear;
    QByteArray FindName;
    QByteArray FindID;
    TZFindParams FindParams;

protected:
    void NotifyChanged(TZVocNode *node);
    // Fresh nodes of a parse, not yet in the tree.
    struct TParsed
    {
        std::unique_ptr<TZVocNode> Top = std::make_unique<TZVocNode>();
        int Count = 0;
    };
    void ParseTreeString(const QByteArray &data, TParsed &parsed) const;
    void WriteItem(TZVocItemData *item, QByteArray &text) const;
    // Attaches parsed top nodes under anchor.
    QList<TZVocNode *> AttachParsed(TParsed &parsed, TZVocNode *anchor);
    [[noreturn]] void RaiseBroken() const;
    // The nodes of a subtree are about to go: drop every reference to them.
    virtual void ForgetNodes(const QSet<const TZVocNode *> &nodes);
    int MaxCD() const { return FMaxCD; }
    void ComputeMaxCodes();

private:
    void InsertNode(TZVocNode *parent, std::unique_ptr<TZVocNode> node, int row);
    std::unique_ptr<TZVocNode> TakeNode(TZVocNode *node);
    void Renumber(TZVocNode *parent, int from);
    TZVocNode *ParentOrTop(TZVocNode *parent) const { return parent ? parent : FTop.get(); }
    TModalResult FinishActivation(TZVocMode mode, TModalResult result) const;

    std::unique_ptr<TZVocNode> FTop;
    int FCount = 0;
    int FUpdateCount = 0;
    int FNotifyBlock = 0; // captions and images change quietly, one notice follows
    IZVocTreeListener *FListener = nullptr;
    TZVocNode *FSelected = nullptr;

    std::vector<TZVocNode *> FQuickItems;
    quint16 FZStartOutCD = 0;
    qint32 FMaxCD = 0;
    qint32 FMaxOutCD = 0;

    TZVocMode FZVocMode = vmNone;
    QByteArray FZVocName;
    QString FName;
    int FZLengthId = 0;
    TZGetAlgId FZGetAlgId = gaNone;
    TZTypeVisibleId FZTypeVisibleId = tvBegin;
    TZSeparatorId FZSeparatorId = siPointAndSpace;
    QByteArray FZStrSeparatorId = ". ";
    bool FZIsDataForAll = false;
    TZID *FZID = nullptr;
    TZID *FZID_Ext = nullptr;
    bool FZReturnForData = false;
    bool FZIDWriteReload = false;

    qint32 FDTCD = 0;
    qint32 FCD = 0;
    QByteArray FDataVL;
    TFunction_GetData FFunction_GetData;
    TProcedure_SaveData FProcedure_SaveData;
    TProcedureLoadOut FProcedureLoadOut;
    IZVocHost *FFormOwner = nullptr;
    IZVocHost *FFormFind = nullptr;
    QObject *FFormNd = nullptr;

    int FMaxDataSize = 0;
    int FMaxDataSize_Text = 0;
    int FMaxDataSize_Id = 0;
    bool FMaxDataSize_Loaded = false;
};
