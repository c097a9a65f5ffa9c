/*
 * Implements the vocabulary model: a tree of TZVocNode under a hidden top node, the binary tree
 * string it is loaded from and saved to, a code index from item codes to nodes, captions, and the
 * activation of the host form. Structural changes go through InsertNode, TakeNode, MoveNode and
 * Delete, which keep child indices numbered and notify the listener before and after each change.
 * Inside a BeginUpdate/EndUpdate bracket those notices are held back and one reset is sent at the
 * end. Loading parses into a separate TParsed tree, then clears this tree, attaches the result,
 * and rebuilds captions, images and the code index.
 */
#include "foundation/TZVocTree.h"
#include "codec/ZStringProc.h"
#include "codec/ZSystem.h"
#include "codec/ZVocStoredForm.h"
#include "foundation/TZID.h"
#include "foundation/ZDataList.h"
#include "platform/core/AnsiText.h"
#include <QFile>
#include <QSet>
#include <QStringList>
#include <algorithm>
#include <typeinfo>

// The smallest item of a tree string: levels-up byte, empty Z1 text, code,
// MI byte, empty Z1 ID, empty Z2 data.
static constexpr int MinItemSize = 8;
// The count of a tree string is 16 bits wide.
static constexpr int MaxTreeNodes = 0xFFFF;

// ---- TZVocNode

TZVocNode *TZVocNode::Parent() const
{
    // Children of the hidden top node report no parent: their FParent is the top node, whose own
    // FParent is null, so top-level nodes get nullptr and Level counts 0 for them.
    return FParent && FParent->FParent ? FParent : nullptr;
}

TZVocNode *TZVocNode::NextSibling() const
{
    // Siblings come from the parent's child list by the cached FIndex, which Renumber keeps equal
    // to the node's row.
    if (!FParent || FIndex + 1 >= FParent->Count())
        return nullptr;
    return FParent->Child(FIndex + 1);
}

TZVocNode *TZVocNode::PrevSibling() const
{
    if (!FParent || FIndex == 0)
        return nullptr;
    return FParent->Child(FIndex - 1);
}

int TZVocNode::Level() const
{
    int level = 0;
    for (const TZVocNode *p = Parent(); p; p = p->Parent())
        ++level;
    return level;
}

bool TZVocNode::HasAsParent(const TZVocNode *ancestor) const
{
    for (const TZVocNode *p = Parent(); p; p = p->Parent())
        if (p == ancestor)
            return true;
    return false;
}

// ---- TZTreeWalker

void TZTreeWalker::Start(TZVocNode *startNode, TZVocNode *barrier)
{
    // GoToState starts at wsGoToNull, so the first step may descend into the start node's
    // children.
    StartNode = startNode;
    CurrNode = startNode;
    Barrier = barrier;
    GoToState = wsGoToNull;
}

// Steps one node in depth-first order: into the first child unless it has just climbed out of this
// node, else to the next sibling, else up to the parent. It never enters Barrier and gives false
// when it cannot climb from StartNode. After a climb, wsGoToIn keeps the next call from descending
// again into children already walked.
bool TZTreeWalker::PassToNext()
{
    if (!CurrNode)
        return false;
    if (GoToState != wsGoToIn) {
        TZVocNode *child = CurrNode->FirstChild();
        if (child && child != Barrier) {
            CurrNode = child;
            GoToState = wsGoToFirstOut;
            return true;
        }
    }
    TZVocNode *next = CurrNode->NextSibling();
    if (next && next != Barrier) {
        CurrNode = next;
        GoToState = wsGoToNext;
        return true;
    }
    if (CurrNode != StartNode && CurrNode->Parent()) {
        CurrNode = CurrNode->Parent();
        GoToState = wsGoToIn;
        return true;
    }
    return false;
}

// ---- TZVocTree: nodes

TZVocTree::TZVocTree() : FTop(std::make_unique<TZVocNode>()) {}

TZVocTree::~TZVocTree() = default;

TZVocNode *TZVocTree::LastNode() const
{
    // The last node in preorder is the deepest last descendant of the last top-level node; it is
    // null on an empty tree.
    TZVocNode *node = FTop->LastChild();
    while (node && node->HasChildren())
        node = node->LastChild();
    return node;
}

TZVocNode *TZVocTree::NextNode(const TZVocNode *node) const
{
    // Preorder successor: the first child, else the next sibling of the node or of its nearest
    // ancestor that has one; null after the last node.
    if (!node)
        return nullptr;
    if (node->HasChildren())
        return node->FirstChild();
    for (; node; node = node->Parent())
        if (TZVocNode *next = node->NextSibling())
            return next;
    return nullptr;
}

TZVocNode *TZVocTree::PrevNode(const TZVocNode *node) const
{
    // Reverse of NextNode: the deepest last descendant of the previous sibling, or the parent when
    // there is no previous sibling (null for the first top-level node).
    if (!node)
        return nullptr;
    TZVocNode *prev = node->PrevSibling();
    if (!prev)
        return node->Parent();
    while (prev->HasChildren())
        prev = prev->LastChild();
    return prev;
}

int TZVocTree::ZCompareNodesByAbsIndex(const TZVocNode *a, const TZVocNode *b)
{
    // Orders two nodes as they appear in preorder by comparing their row paths from the top. Path
    // (0,2) comes before (1) and before (0,2,0), since a prefix sorts first. Equal pointers give
    // 0; otherwise the result is -1 or 1, never 0.
    if (a == b)
        return 0;
    auto path = [](const TZVocNode *node) {
        std::vector<int> rows;
        for (; node; node = node->Parent())
            rows.push_back(node->Index());
        std::reverse(rows.begin(), rows.end());
        return rows;
    };
    const std::vector<int> pa = path(a), pb = path(b);
    const int c = std::lexicographical_compare(pa.begin(), pa.end(), pb.begin(), pb.end()) ? -1 : 1;
    return c;
}

int TZVocTree::AbsoluteIndex(const TZVocNode *node) const
{
    // A linear preorder walk, so the cost grows with the tree; -1 for a node not in it.
    int index = 0;
    for (TZVocNode *n = FirstNode(); n; n = NextNode(n), ++index)
        if (n == node)
            return index;
    return -1;
}

QList<TZVocNode *> TZVocTree::Nodes() const
{
    QList<TZVocNode *> nodes;
    nodes.reserve(FCount);
    for (TZVocNode *n = FirstNode(); n; n = NextNode(n))
        nodes.append(n);
    return nodes;
}

void TZVocTree::Renumber(TZVocNode *parent, int from)
{
    // Rewrites FIndex for every child from row on, which covers every child that an insertion or
    // removal at row can shift.
    for (int i = from; i < parent->Count(); ++i)
        parent->FChildren[size_t(i)]->FIndex = i;
}

void TZVocTree::InsertNode(TZVocNode *parent, std::unique_ptr<TZVocNode> node, int row)
{
    TZVocNode *p = ParentOrTop(parent);
    // While an update bracket is open no per-node notices go out, because EndUpdate's reset covers
    // the change. parent is passed on as given, so nullptr stands for the top level.
    const bool notify = FListener && FUpdateCount == 0;
    if (notify)
        FListener->NodeAboutToBeInserted(parent, row);
    node->FParent = p;
    // row must lie between 0 and the child count of p.
    p->FChildren.insert(p->FChildren.begin() + row, std::move(node));
    Renumber(p, row);
    if (notify)
        FListener->NodeInserted();
}

std::unique_ptr<TZVocNode> TZVocTree::TakeNode(TZVocNode *node)
{
    // Detaches a node with its subtree and hands ownership to the caller; it sends no notices and
    // leaves FCount, the code index and the selection to the caller.
    TZVocNode *p = node->FParent;
    const int row = node->FIndex;
    std::unique_ptr<TZVocNode> taken = std::move(p->FChildren[size_t(row)]);
    p->FChildren.erase(p->FChildren.begin() + row);
    Renumber(p, row);
    taken->FParent = nullptr;
    return taken;
}

TZVocNode *TZVocTree::AddChild(TZVocNode *parent)
{
    return AddChild(parent, std::make_shared<TZVocItemData>());
}

TZVocNode *TZVocTree::AddItem(TZVocNode *parent, quint16 cd, const QByteArray &text, const QByteArray &id, bool mi)
{
    TZVocNode *node = AddChild(parent);
    TZVocItemData *item = node->Data();
    item->CD = cd;
    item->Text = text;
    item->ID = id;
    item->MI = mi;
    return node;
}

TZVocNode *TZVocTree::AddChild(TZVocNode *parent, std::shared_ptr<TZVocItemData> data)
{
    auto node = std::make_unique<TZVocNode>();
    node->FData = std::move(data);
    TZVocNode *added = node.get();
    // The node is always appended as the last child; the count grows by one because the new node
    // has no children.
    InsertNode(parent, std::move(node), ParentOrTop(parent)->Count());
    ++FCount;
    return added;
}

bool TZVocTree::MoveNode(TZVocNode *node, TZVocNode *newParent, int row)
{
    // Refuses a move onto the node itself or into one of its own descendants, which would detach
    // the subtree from the tree.
    if (!node || newParent == node || (newParent && newParent->HasAsParent(node)))
        return false;
    const bool notify = FListener && FUpdateCount == 0;
    if (notify)
        FListener->NodeAboutToBeMoved(node, newParent, row);
    // The node is taken out before row is clamped, so row counts positions among the remaining
    // children: moving the first of three children to row 2 puts it last.
    std::unique_ptr<TZVocNode> taken = TakeNode(node);
    TZVocNode *p = ParentOrTop(newParent);
    row = std::clamp(row, 0, p->Count());
    taken->FParent = p;
    p->FChildren.insert(p->FChildren.begin() + row, std::move(taken));
    Renumber(p, row);
    if (notify)
        FListener->NodeMoved();
    return true;
}

void TZVocTree::Delete(TZVocNode *node)
{
    if (!node)
        return;
    QSet<const TZVocNode *> doomed;
    int size = 0;
    // Collects the node and its whole subtree in preorder, stopping at the first node that is not
    // a descendant; size ends as the number of nodes removed.
    for (TZVocNode *n = node; n && (n == node || n->HasAsParent(node)); n = NextNode(n), ++size)
        doomed.insert(n);
    // Code-index slots and the selection must not keep pointers to nodes that are about to be
    // freed.
    for (TZVocNode *&slot : FQuickItems)
        if (doomed.contains(slot))
            slot = nullptr;
    ForgetNodes(doomed);
    if (doomed.contains(FSelected))
        FSelected = nullptr;
    const bool notify = FListener && FUpdateCount == 0;
    if (notify)
        FListener->NodeAboutToBeRemoved(node);
    // The unique_ptr returned by TakeNode is dropped at once, which frees the subtree after the
    // code index and the selection were cleared.
    TakeNode(node);
    FCount -= size;
    if (notify)
        FListener->NodeRemoved();
}

void TZVocTree::ForgetNodes(const QSet<const TZVocNode *> &) {}

void TZVocTree::SetNodeCaption(TZVocNode *node, const QString &caption)
{
    if (!node || node->FCaption == caption)
        return;
    node->FCaption = caption;
    NotifyChanged(node);
}

void TZVocTree::SetNodeImage(TZVocNode *node, int imageIndex)
{
    if (!node || node->FImageIndex == imageIndex)
        return;
    node->FImageIndex = imageIndex;
    NotifyChanged(node);
}

void TZVocTree::NotifyChanged(TZVocNode *node)
{
    // Change notices are dropped inside an update bracket and while FNotifyBlock is raised; code
    // that raises the block sends one NotifyChanged(nullptr) afterwards.
    if (FListener && FUpdateCount == 0 && FNotifyBlock == 0)
        FListener->NodesChanged(node);
}

void TZVocTree::BeginUpdate()
{
    // Brackets nest: only the outermost BeginUpdate sends TreeAboutToBeReset, and only the last
    // matching EndUpdate sends TreeReset, so the Clear inside LoadFromString adds no second reset.
    if (FUpdateCount++ == 0 && FListener)
        FListener->TreeAboutToBeReset();
}

void TZVocTree::EndUpdate()
{
    // An unmatched EndUpdate at count 0 does nothing.
    if (FUpdateCount > 0 && --FUpdateCount == 0 && FListener)
        FListener->TreeReset();
}

void TZVocTree::SetSelected(TZVocNode *node)
{
    FSelected = node;
    if (FListener && FUpdateCount == 0)
        FListener->SelectionChanged(node);
}

void TZVocTree::RefreshSelected()
{
    // Clearing the selection and then restoring it makes the listener see a change even when the
    // node stays the same.
    TZVocNode *node = FSelected;
    SetSelected(nullptr);
    SetSelected(node);
}

// ---- binding and loading

void TZVocTree::Load(qint32 dtcd, qint32 cd, TZGetAlgId getAlgId, bool isDataForAll, IZVocHost *formOwner,
                     QObject *formNd, IZVocHost *formFind, TZID *zid, TProcedureLoadOut procedureLoadOut,
                     TFunction_GetData functionGetData, TProcedure_SaveData procedureSaveData)
{
    FDTCD = dtcd;
    FCD = cd;
    FZGetAlgId = getAlgId;
    FZIsDataForAll = isDataForAll;
    FFormOwner = formOwner;
    FFormNd = formNd;
    FFormFind = formFind;
    SetZID(zid);
    FProcedureLoadOut = std::move(procedureLoadOut);
    FFunction_GetData = std::move(functionGetData);
    FProcedure_SaveData = std::move(procedureSaveData);
    // Without a data getter, the string already held in FDataVL is parsed again.
    if (FFunction_GetData)
        LoadData(FFunction_GetData(FDTCD, FCD));
    LoadFromString();
}

void TZVocTree::LoadData(const QByteArray &storedForm)
{
    FDataVL = ZVocDataFromStoredForm(storedForm);
}

[[noreturn]] void TZVocTree::RaiseBroken() const
{
    // The message names the vocabulary when FName, or else FZVocName, is set.
    const QString name = FName.isEmpty() ? UnicodeFromAnsi(FZVocName) : FName;
    if (name.isEmpty())
        throw EZRuntimeError(QStringLiteral("Строка данных справочника повреждена!"));
    throw EZRuntimeError(QStringLiteral("Строка данных справочника \"%1\" повреждена!").arg(name));
}

void TZVocTree::ParseTreeString(const QByteArray &data, TParsed &parsed) const
{
    if (data.isEmpty())
        return;
    try {
        // The first two bytes hold the item count. Positions are 1-based, so the items start at 3,
        // and a fully consumed string leaves position at size + 1.
        const quint32 count = ZGetNBytes(data, 1, 2);
        qint32 position = 3;
        // Each item takes at least MinItemSize bytes, so a count too large for the data is refused
        // before anything is read: count 2 with 10 bytes gives 16 > 8.
        if (qint64(count) * MinItemSize > data.size() - 2)
            RaiseBroken();
        TZVocNode *current = nullptr;
        for (quint32 i = 0; i < count; ++i) {
            quint32 levelsUp = 0;
            ZReadBytes(data, position, levelsUp, 1);
            // The levels-up byte says how far to climb from the previous item before adding: 0
            // makes the new item its child, 1 its sibling, 2 a sibling of its parent. Climbing
            // past a top-level node lands on the hidden top.
            for (; levelsUp > 0 && current; --levelsUp)
                current = current->FParent == parsed.Top.get() ? nullptr : current->FParent;
            TZVocNode *parent = current ? current : parsed.Top.get();
            auto node = std::make_unique<TZVocNode>();
            node->FData = std::make_shared<TZVocItemData>();
            TZVocItemData *item = node->FData.get();
            item->Text = ZReadZNString(data, position, 1);
            quint32 value = 0;
            ZReadBytes(data, position, value, 2);
            item->CD = quint16(value);
            value = 0;
            ZReadBytes(data, position, value, 1);
            item->MI = value != 0;
            item->ID = ZReadZNString(data, position, 1);
            item->VL = ZReadZNString(data, position, 2);
            node->FParent = parent;
            node->FIndex = parent->Count();
            current = node.get();
            parent->FChildren.push_back(std::move(node));
            ++parsed.Count;
        }
        // Bytes left over after the last item mean a damaged string.
        if (position != data.size() + 1)
            RaiseBroken();
    } catch (const EZRuntimeError &) {
        // Any read error from the byte readers is reported as the same broken-string error.
        RaiseBroken();
    }
}

QList<TZVocNode *> TZVocTree::AttachParsed(TParsed &parsed, TZVocNode *anchor)
{
    // Moves the parsed top-level nodes, with their subtrees, to the end of anchor's children (the
    // top level when anchor is null), with one insert notice each. FCount grows by every parsed
    // node, descendants included, while the returned list holds only the top-level nodes.
    QList<TZVocNode *> added;
    while (parsed.Top->HasChildren()) {
        std::unique_ptr<TZVocNode> node = TakeNode(parsed.Top->FirstChild());
        added.append(node.get());
        InsertNode(anchor, std::move(node), ParentOrTop(anchor)->Count());
    }
    FCount += parsed.Count;
    return added;
}

QList<TZVocNode *> TZVocTree::ReadTreeString(const QByteArray &data, TZVocNode *anchor)
{
    TParsed parsed;
    ParseTreeString(data, parsed);
    return AttachParsed(parsed, anchor);
}

void TZVocTree::LoadFromString()
{
    TParsed parsed;
    // Parsing happens before Clear, so a broken string throws while the current tree is still
    // intact.
    ParseTreeString(FDataVL, parsed);
    BeginUpdate();
    Clear();
    ZModified = false;
    AttachParsed(parsed, nullptr);
    for (TZVocNode *n = FirstNode(); n; n = NextNode(n)) {
        // Captions are set directly; the reset sent by EndUpdate brings them to the view.
        n->FCaption = GetNodeText(n);
        SetImage(n);
    }
    // The code index is rebuilt from the freshly loaded codes; until then GetNodeOfCd would return
    // nodes of the old tree.
    MakeQuickItems();
    EndUpdate();
}

void TZVocTree::WriteItem(TZVocItemData *item, QByteArray &text) const
{
    // With a TZID bound and FZIDWriteReload on, the item's VL goes through the TZID before it is
    // written, so the item itself is rewritten in the form that TZID produces.
    if (FZID && FZIDWriteReload) {
        FZID->LoadFromString(item->VL);
        item->VL = FZID->GetDataAsString();
    }
    // Fields go out in the order ParseTreeString reads them: Text, a 2-byte CD with the low byte
    // first, the MI byte, ID, then VL as a Z2 string.
    text += StringToZString(item->Text);
    ZAppendValueBytes(text, item->CD, 2);
    text += char(item->MI ? 1 : 0);
    text += StringToZString(item->ID);
    text += StringToZ2String(item->VL);
}

QByteArray TZVocTree::WriteTreeString(TZVocNode *node)
{
    QList<TZVocNode *> nodes;
    if (node) {
        // With a node, only that node and its subtree are written, in preorder; otherwise the
        // whole tree is written.
        for (TZVocNode *n = node; n && (n == node || n->HasAsParent(node)); n = NextNode(n))
            nodes.append(n);
    } else {
        nodes = Nodes();
    }
    if (nodes.isEmpty())
        return QByteArray();
    // The count field is 16 bits wide, so more than MaxTreeNodes items cannot be stored.
    if (nodes.size() > MaxTreeNodes)
        throw EZRuntimeError(
            QStringLiteral("В справочнике больше %1 пунктов: сохранить его нельзя!").arg(MaxTreeNodes));
    QByteArray text;
    ZAppendValueBytes(text, quint32(nodes.size()), 2);
    int previousLevel = 0;
    bool first = true;
    for (TZVocNode *n : nodes) {
        const int level = n->Level();
        // The levels-up byte is the inverse of the climb in ParseTreeString. Going from level 2 to
        // level 0 gives 3: up to the level-1 parent, to the level-0 grandparent, then to the top.
        // A child of the previous item gets 0.
        text += char(first ? 0 : previousLevel - level + 1);
        WriteItem(n->Data(), text);
        previousLevel = level;
        first = false;
    }
    return text;
}

void TZVocTree::LoadToString()
{
    FDataVL = WriteTreeString(nullptr);
}

void TZVocTree::LoadOut()
{
    // Runs the out-loading callback only when it is set and the out items are not yet loaded.
    if (FProcedureLoadOut && !ZIsOutLoaded())
        FProcedureLoadOut();
}

void TZVocTree::LoadAll()
{
    LoadFromString();
    LoadOut();
}

void TZVocTree::Save()
{
    // Without a save callback the data has nowhere to go, so Save refuses before FDataVL is
    // rebuilt.
    if (!FProcedure_SaveData)
        throw EZRuntimeError(QStringLiteral("Ошибка в процедуре TZTreeVoc.Save!"));
    LoadToString();
    // The tree string is rebuilt from the current nodes, converted to the stored form and handed
    // to the callback with the vocabulary's two codes.
    FProcedure_SaveData(FDTCD, FCD, ZVocDataToStoredForm(FDataVL));
    ZModified = false;
}

void TZVocTree::UnLoad()
{
    // Clear leaves the bindings in place; UnLoad also drops the forms, the get algorithm and the
    // held data string.
    Clear();
    FZGetAlgId = gaNone;
    FFormOwner = nullptr;
    FFormNd = nullptr;
    FFormFind = nullptr;
    FDataVL.clear();
}

void TZVocTree::LoadFromItems(const QList<QPair<QString, quint16>> &items)
{
    QList<TRootItem> roots;
    // Each pair becomes a top-level item with an empty ID.
    for (const auto &[text, cd] : items)
        roots.append({text, cd, QString()});
    LoadFromItems(roots);
}

void TZVocTree::LoadFromItems(const QList<TRootItem> &items)
{
    BeginUpdate();
    Clear();
    // The caption style is forced to text only.
    FZTypeVisibleId = tvNone;
    for (const TRootItem &item : items) {
        TZVocNode *node = AddChild(nullptr);
        node->Data()->CD = item.CD;
        node->Data()->Text = AnsiFromUnicode(item.Text);
        node->Data()->ID = AnsiFromUnicode(item.ID);
        // Every item is a leaf (MI true), as no item here gets children.
        node->Data()->MI = true;
        node->FCaption = GetNodeText(node);
        SetImage(node);
    }
    MakeQuickItems();
    EndUpdate();
}

void TZVocTree::LoadFromZDataList(const TZDataList &list)
{
    BeginUpdate();
    Clear();
    FZTypeVisibleId = tvNone;
    for (qsizetype i = 0; i < list.Count(); ++i) {
        TZVocNode *node = AddChild(nullptr);
        TZVocItemData *item = node->Data();
        // Codes are the 1-based list positions, so the code index has no gaps: record i gets code
        // i + 1.
        item->CD = quint16(i + 1);
        item->Text = AnsiFromUnicode(list.Items(i)->GetDataAsText());
        item->MI = true;
        // The item owns the TZVocDataRef wrapper and frees it; the wrapped record stays the
        // list's.
        item->SetInfo(new TZVocDataRef(list.Items(i)));
        node->FCaption = GetNodeText(node);
        SetImage(node);
    }
    MakeQuickItems();
    EndUpdate();
}

void TZVocTree::Clear()
{
    // Clear has its own update bracket, so a Clear on its own sends one reset, while inside
    // another bracket it stays silent.
    BeginUpdate();
    FTop->FChildren.clear();
    FCount = 0;
    FSelected = nullptr;
    FQuickItems.clear();
    FMaxCD = 0;
    FMaxOutCD = 0;
    FindName.clear();
    FindID.clear();
    // The cached size maxima describe the removed items, so they are marked for recomputation.
    Clear_MaxDataSize();
    EndUpdate();
}

// ---- code index

void TZVocTree::ComputeMaxCodes()
{
    FMaxCD = 0;
    FMaxOutCD = 0;
    for (TZVocNode *n = FirstNode(); n; n = NextNode(n)) {
        const TZVocItemData *item = n->Data();
        // Out-loaded items and base items keep separate maxima, because MakeQuickItems maps their
        // codes from separate ranges.
        qint32 &max = item->OutLoaded ? FMaxOutCD : FMaxCD;
        max = std::max<qint32>(max, item->CD);
    }
}

void TZVocTree::MakeQuickItems()
{
    ComputeMaxCodes();
    // Out-loaded codes are shifted so that FZStartOutCD lands right after the last base code.
    // FMaxCD 10 and FZStartOutCD 1000 give offset 989, so code 1000 goes to slot 11, and FMaxOutCD
    // 1003 makes 15 slots (0 to 14).
    const qint32 offset = qint32(FZStartOutCD) - FMaxCD - 1;
    const qint32 slotCount = FMaxOutCD == 0 ? FMaxCD + 1 : FMaxOutCD - offset + 1;
    std::vector<TZVocNode *> quick(size_t(std::max(slotCount, 1)), nullptr);
    for (TZVocNode *n = FirstNode(); n; n = NextNode(n)) {
        const TZVocItemData *item = n->Data();
        const qint32 slot = item->OutLoaded ? item->CD - offset : item->CD;
        // A code outside the computed range, such as an out-loaded code below FZStartOutCD,
        // throws. FQuickItems is swapped in only after every node fits, so a failure keeps the old
        // index.
        if (slot < 0 || slot >= qint32(quick.size()))
            throw EZRuntimeError(QStringLiteral("Нарушение целостности справочника: %1").arg(FName));
        quick[size_t(slot)] = n;
    }
    FQuickItems.swap(quick);
}

TZVocNode *TZVocTree::GetNodeOfCd(qint32 cd) const
{
    if (FQuickItems.empty() || cd < 0)
        return nullptr;
    // Codes above the largest code in use are rejected before the slot arithmetic; ZIsOutLoaded
    // decides which maximum applies.
    if (cd > (ZIsOutLoaded() ? FMaxOutCD : FMaxCD))
        return nullptr;
    qint32 slot = cd;
    // Codes at or above FZStartOutCD use the same shift as MakeQuickItems; with FZStartOutCD 0,
    // every code is a base code.
    if (FZStartOutCD != 0 && cd >= FZStartOutCD)
        slot = cd - (qint32(FZStartOutCD) - FMaxCD - 1);
    else if (cd > FMaxCD)
        return nullptr; // between the base part and the user part: no such code
    if (slot >= qint32(FQuickItems.size()))
        return nullptr;
    // A slot holds null when no node has that code.
    return FQuickItems[size_t(slot)];
}

quint16 TZVocTree::GetCdOfNode(const TZVocNode *node)
{
    return node ? node->Data()->CD : 0;
}

QByteArray TZVocTree::GetNodeId(const TZVocNode *node)
{
    return node ? node->Data()->ID : QByteArray();
}

QByteArray TZVocTree::GetNodeIdOfCD(qint32 cd) const
{
    return GetNodeId(GetNodeOfCd(cd));
}

QString TZVocTree::GetNodeTextOfCD(qint32 cd, TZTypeVisibleId typeVisibleId) const
{
    const TZVocNode *node = GetNodeOfCd(cd);
    return node ? GetNodeText_(node, typeVisibleId) : QString();
}

QString TZVocTree::GetNodeTextOfCD_(qint32 cd) const
{
    const TZVocNode *node = GetNodeOfCd(cd);
    return node ? GetNodeText_(node) : QString();
}

TZVocNode *TZVocTree::FindNodeID(const QByteArray &id) const
{
    // A linear preorder search in which the first match wins when IDs repeat; FindNodeText works
    // the same way on Text.
    for (TZVocNode *n = FirstNode(); n; n = NextNode(n))
        if (n->Data()->ID == id)
            return n;
    return nullptr;
}

TZVocNode *TZVocTree::FindNodeText(const QByteArray &text) const
{
    for (TZVocNode *n = FirstNode(); n; n = NextNode(n))
        if (n->Data()->Text == text)
            return n;
    return nullptr;
}

quint16 TZVocTree::GetNewVocItemCD()
{
    // Returns the lowest code from 1 that has no node in the code index, so codes 1, 2 and 4 give
    // 3. With no gap it gives FMaxCD + 1, and an empty vocabulary gives 1.
    ComputeMaxCodes();
    if (FMaxCD == 0)
        return 1;
    for (qint32 cd = 1; cd <= FMaxCD; ++cd)
        if (cd >= qint32(FQuickItems.size()) || !FQuickItems[size_t(cd)])
            return quint16(cd);
    const qint32 next = FMaxCD + 1;
    // The next code must fit in 16 bits and stay below the out-loaded range when one is set.
    if (next > 0xFFFF || (FZStartOutCD != 0 && next >= FZStartOutCD))
        throw EZRuntimeError(QStringLiteral("В справочнике не осталось свободных кодов!"));
    return quint16(next);
}

TZMaxCodes TZVocTree::GetMaxCodes()
{
    ComputeMaxCodes();
    TZMaxCodes codes;
    codes.CD = quint16(FMaxCD);
    codes.OutCD = quint16(FMaxOutCD);
    return codes;
}

quint16 TZVocTree::GetLastChildCd(const TZVocNode *node)
{
    // The code of the node's last child; 0 for a null node or for a node without children, since
    // GetCdOfNode returns 0 for null.
    return node ? GetCdOfNode(node->LastChild()) : 0;
}

// ---- changes

static QString notFoundMessage(const QByteArray &id)
{
    return QStringLiteral("Не найден пункт справочника с кодом \"%1\"").arg(UnicodeFromAnsi(id));
}

TZVocNode *TZVocTree::AddSpecialNode(const QByteArray &parentNodeId, const QString &nodeText, const QByteArray &nodeId,
                                     quint16 cd)
{
    TZVocNode *parent = nullptr;
    // An empty parentNodeId adds the node at the top level; a non-empty one must name an existing
    // node.
    if (!parentNodeId.isEmpty()) {
        parent = FindNodeID(parentNodeId);
        if (!parent)
            throw EZRuntimeError(notFoundMessage(parentNodeId));
    }
    // A zero cd asks GetNewVocItemCD for a fresh code.
    const quint16 code = cd != 0 ? cd : GetNewVocItemCD();
    TZVocNode *node = AddChild(parent);
    TZVocItemData *item = node->Data();
    item->CD = code;
    item->Text = AnsiFromUnicode(nodeText);
    item->ID = nodeId;
    item->MI = true;
    // The parent now has a child, so it becomes a heading (MI false), and its image is refreshed
    // below.
    if (parent)
        parent->Data()->MI = false;
    SetNodeCaption(node, nodeText);
    SetImage(node);
    if (parent)
        SetImage(parent);
    // The new code must be indexed before GetNodeOfCd can find it.
    MakeQuickItems();
    return node;
}

void TZVocTree::ReplaceNodeText(const QByteArray &nodeId, const QByteArray &newNodeText)
{
    TZVocNode *node = FindNodeID(nodeId);
    if (!node)
        throw EZRuntimeError(notFoundMessage(nodeId));
    // Only the stored text changes; the caption is not rebuilt here.
    node->Data()->Text = newNodeText;
    SetImage(node);
}

void TZVocTree::LoadIdFromCD(bool isSupplementZero)
{
    qint32 maxCd = 0;
    for (TZVocNode *n = FirstNode(); n; n = NextNode(n))
        maxCd = std::max<qint32>(maxCd, n->Data()->CD);
    // Width is the digit count of the largest code: a largest code of 123 gives 3, so code 7
    // becomes 007 when zero padding is asked for. A single-digit maximum never pads.
    const int width = int(QByteArray::number(maxCd).size());
    // Notices raised while the block is up are dropped and replaced by one NotifyChanged(nullptr)
    // at the end.
    ++FNotifyBlock;
    for (TZVocNode *n = FirstNode(); n; n = NextNode(n)) {
        QByteArray id = QByteArray::number(n->Data()->CD);
        if (isSupplementZero && width >= 2)
            id = id.rightJustified(width, '0');
        n->Data()->ID = id;
        n->FCaption = GetNodeText(n);
        SetImage(n);
    }
    --FNotifyBlock;
    NotifyChanged(nullptr);
}

QByteArray TZVocTree::GetNodeVL(const TZVocNode *node)
{
    return node ? node->Data()->VL : QByteArray();
}

void TZVocTree::SetNodeVL(TZVocNode *node, const QByteArray &vl)
{
    if (node)
        node->Data()->VL = vl;
}

void TZVocTree::ClearDataInfoRef()
{
    // Every item forgets its Info without freeing it, so the owner can free or keep those objects
    // itself.
    for (TZVocNode *n = FirstNode(); n; n = NextNode(n))
        n->Data()->ReleaseInfo();
}

bool TZVocTree::ZMoveNode(TZVocNode *node, TZVocNode *target)
{
    if (!node || !target || node == target)
        return false;
    TZVocNode *parent = node->Parent();
    if (parent == target->Parent()) {
        // Before the target: to just behind it; after it: to just before it.
        // Counted after the node left its place, the target's old row is
        // just behind the target when the node stood before it, and just
        // before it otherwise.
        return MoveNode(node, parent, target->Index());
    }
    // A move into the node's current parent or into its own subtree is refused.
    if (target == parent || target->HasAsParent(node))
        return false;
    // Otherwise the node becomes the last child of the target.
    if (!MoveNode(node, target, target->Count()))
        return false;
    // A former heading that lost its last child becomes an item again.
    if (parent && !parent->HasChildren()) {
        parent->Data()->MI = true;
        SetImage(parent);
    }
    // The target now has children, so it turns into a heading.
    target->Data()->MI = false;
    SetImage(target);
    return true;
}

// ---- lists of codes

void TZVocTree::AddCodesOfChildrenToList(const TZVocNode *node, QList<qint32> &list)
{
    AddCodesOfChildrenToList_Ext(node, true, list);
}

void TZVocTree::AddCodesOfChildrenToList_Ext(const TZVocNode *node, bool isOnlyLeaves, QList<qint32> &list)
{
    // With isOnlyLeaves the node's own code is skipped and only childless descendants are listed;
    // without it the node and every descendant are listed in preorder.
    if (!node)
        return;
    if (!isOnlyLeaves)
        list.append(node->Data()->CD);
    for (int i = 0; i < node->Count(); ++i) {
        const TZVocNode *child = node->Child(i);
        if (isOnlyLeaves && !child->HasChildren())
            list.append(child->Data()->CD);
        AddCodesOfChildrenToList_Ext(child, isOnlyLeaves, list);
    }
}

QString TZVocTree::GetChildrenCdOfNode(const TZVocNode *node, bool isOnlyLeaves, const QString &fieldName,
                                       bool isMinLength)
{
    QList<qint32> codes;
    AddCodesOfChildrenToList_Ext(node, isOnlyLeaves, codes);
    if (codes.isEmpty())
        return QString();
    // The codes are sorted so that runs of consecutive codes can be merged.
    std::sort(codes.begin(), codes.end());
    QStringList parts;
    if (!isMinLength) {
        for (qint32 cd : codes)
            parts.append(QString::number(cd));
        return QLatin1Char('(') + parts.join(QLatin1Char(',')) + QLatin1Char(')');
    }
    // Runs of consecutive codes become range tests: codes 3, 4, 5 and 8 with field CD give
    // ((CD>=3)AND(CD<=5)OR(CD=8)), and without isMinLength they give (3,4,5,8). A duplicate code
    // ends a run, since only a step of exactly 1 extends it.
    for (qsizetype i = 0; i < codes.size();) {
        qsizetype j = i;
        while (j + 1 < codes.size() && codes[j + 1] == codes[j] + 1)
            ++j;
        if (j == i)
            parts.append(QStringLiteral("(%1=%2)").arg(fieldName).arg(codes[i]));
        else
            parts.append(QStringLiteral("(%1>=%2)AND(%1<=%3)").arg(fieldName).arg(codes[i]).arg(codes[j]));
        i = j + 1;
    }
    return QLatin1Char('(') + parts.join(QStringLiteral("OR")) + QLatin1Char(')');
}

// ---- captions

QString TZVocTree::GetNodeText_(const TZVocNode *node, TZTypeVisibleId typeVisibleId) const
{
    if (!node)
        return QString();
    const TZVocItemData *item = node->Data();
    switch (typeVisibleId) {
    case tvBegin:
        // tvBegin joins ID, the separator text and Text, so ID 12 with separator ". " gives "12.
        // Name". tvEnd appends the ID in brackets only when there is one, and the other styles
        // show Text alone.
        return UnicodeFromAnsi(item->ID + FZStrSeparatorId + item->Text);
    case tvEnd:
        if (!item->ID.isEmpty())
            return UnicodeFromAnsi(item->Text + " (" + item->ID + ")");
        break;
    case tvNone:
    case tvDefault:
    case tvBegin_Id_As_Number:
        break;
    }
    return UnicodeFromAnsi(item->Text);
}

QString TZVocTree::GetNodeText_(const TZVocNode *node) const
{
    return GetNodeText_(node, FZTypeVisibleId);
}

QString TZVocTree::GetNodeText(const TZVocNode *node) const
{
    QString text = GetNodeText_(node);
    // The data text from TZID is added in edit mode, or in every mode when the TZID's
    // FAlwaysUseDataText is set.
    if (node && FZID && (FZVocMode == vmEdit || FZID->FAlwaysUseDataText))
        text += FZID->GetDataText(node);
    return text;
}

void TZVocTree::Load_MaxDataSize()
{
    // The maxima are computed once and cached until Clear_MaxDataSize resets them.
    if (FMaxDataSize_Loaded)
        return;
    for (TZVocNode *n = FirstNode(); n; n = NextNode(n)) {
        const TZVocItemData *item = n->Data();
        // The full width counts ID, separator and text together, as a tvBegin caption lays them
        // out.
        FMaxDataSize = std::max(FMaxDataSize, int(item->ID.size() + FZStrSeparatorId.size() + item->Text.size()));
        FMaxDataSize_Text = std::max(FMaxDataSize_Text, int(item->Text.size()));
        FMaxDataSize_Id = std::max(FMaxDataSize_Id, int(item->ID.size()));
    }
    FMaxDataSize_Loaded = true;
}

void TZVocTree::Clear_MaxDataSize()
{
    FMaxDataSize = 0;
    FMaxDataSize_Text = 0;
    FMaxDataSize_Id = 0;
    FMaxDataSize_Loaded = false;
}

void TZVocTree::SetImage(TZVocNode *) {}

void TZVocTree::FullUpdate()
{
    // Rebuilds every caption and image with notices blocked, then sends one change notice for the
    // whole tree.
    ++FNotifyBlock;
    for (TZVocNode *n = FirstNode(); n; n = NextNode(n)) {
        n->FCaption = GetNodeText(n);
        SetImage(n);
    }
    --FNotifyBlock;
    NotifyChanged(nullptr);
}

// ---- activation

TModalResult TZVocTree::FinishActivation(TZVocMode mode, TModalResult result) const
{
    // A choice made in an empty vocabulary counts as no choice, whatever the form returned.
    return ZIsChoiceMode(mode) && IsEmpty() ? mrNone : result;
}

TModalResult TZVocTree::DoActivate(TZVocMode mode)
{
    // With vmNone, or without a host form, nothing is shown and mrNone comes back.
    if (mode == vmNone || !FFormOwner)
        return mrNone;
    return FinishActivation(mode, FFormOwner->ZActivate(*this, mode));
}

TModalResult TZVocTree::DoActivate(TZVocMode mode, bool controlsVisible, bool checkNontypeClose)
{
    if (mode == vmNone)
        return mrNone;
    // With both switches off the plain activation is used; otherwise they travel, with the mode,
    // in the activation word.
    if (!controlsVisible && !checkNontypeClose)
        return DoActivate(mode);
    return DoActivate_Ext(mode, TZID_QT_SuppInfo::GetSuppInfo(false, false, false, false, false, mode, false,
                                                              controlsVisible, checkNontypeClose));
}

TModalResult TZVocTree::DoActivate_Ext(TZVocMode mode, quint32 suppInfo)
{
    if (mode == vmNone || !FFormOwner)
        return mrNone;
    return FinishActivation(mode, FFormOwner->ZActivateExt(*this, suppInfo));
}

// ---- dump

void TZVocTree::LoadToFile(const QString &fileName) const
{
    // An empty vocabulary writes no file at all, not even the header line.
    if (IsEmpty())
        return;
    QString text = QStringLiteral("|Номер| Код |Раздел| Название\r\n");
    int number = 0;
    for (TZVocNode *n = FirstNode(); n; n = NextNode(n)) {
        const TZVocItemData *item = n->Data();
        text += QLatin1Char('|') + QString::number(++number).rightJustified(5, QLatin1Char(' ')) + QLatin1Char('|')
                + QString::number(item->CD).rightJustified(5, QLatin1Char(' ')) + QLatin1Char('|')
                + (n->HasChildren() ? QStringLiteral("++++++") : QString(6, QLatin1Char(' '))) + QLatin1Char('|')
                + UnicodeFromAnsi(item->ID) + QLatin1Char('.') + UnicodeFromAnsi(item->Text) + QStringLiteral("\r\n");
    }
    QFile file(fileName);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw EZRuntimeError(QStringLiteral("Не удалось создать файл \"%1\": %2").arg(fileName, file.errorString()));
    // The text is written as UTF-16 little-endian with no byte-order mark; on big-endian hosts
    // each byte pair is swapped first.
    QByteArray bytes(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
    if (QSysInfo::ByteOrder == QSysInfo::BigEndian)
        for (qsizetype i = 0; i + 1 < bytes.size(); i += 2)
            std::swap(bytes[i], bytes[i + 1]);
    // A short write counts as a failure and throws.
    if (file.write(bytes) != bytes.size())
        throw EZRuntimeError(QStringLiteral("Не удалось записать файл \"%1\": %2").arg(fileName, file.errorString()));
}

// ---- settings

void TZVocTree::SetZVocMode(TZVocMode mode)
{
    // Setting the current mode again does nothing and sends no notice.
    if (mode == FZVocMode)
        return;
    // Refused before the mode is taken, so the vocabulary keeps a mode it supports.
    if (mode == vmChoiceAndRadioItem && FZID && typeid(*FZID) != typeid(TZID_STVoc))
        throw EZRuntimeError(
            QStringLiteral("TZTreeVoc.SetZVocMode! Попытка установить неподерживаемый режим активизации справочника."));
    FZVocMode = mode;
    if (FListener)
        FListener->ModeChanged(mode);
    // Captions depend on the mode (vmEdit adds the TZID data text), so every caption is rebuilt.
    FullUpdate();
}

void TZVocTree::SetZSeparatorId(TZSeparatorId value)
{
    FZSeparatorId = value;
    // The text form is kept next to the kind, so captions and size maxima use it directly.
    FZStrSeparatorId = ZSeparatorIdText(value);
}

void TZVocTree::SetZID(TZID *zid)
{
    FZID = zid;
    // Unbinding the TZID also switches FZReturnForData off.
    if (!zid)
        FZReturnForData = false;
}
