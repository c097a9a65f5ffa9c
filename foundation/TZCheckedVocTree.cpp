/*
 * Keeps the check state of a vocabulary tree and turns it into, and builds it from, codes, byte
 * strings, bit words, filter texts and display texts. It also loads the tree from datasets, from
 * other trees and from small string vocabularies, pastes clipboard text, and searches the tree.
 * The shared state is FCheckedObjects, the ordered list of checked nodes used by the choice modes,
 * and FChecked, the single node checked in vmRadioChoice. SetImage reads both, so after they
 * change the affected nodes, or the whole tree through FullUpdate, must be redrawn. Loaders wrap
 * their changes in BeginUpdate/EndUpdate and call MakeQuickItems before EndUpdate, so lookups by
 * code see the new nodes.
 */
#include "foundation/TZCheckedVocTree.h"
#include "codec/ZStringProc.h"
#include "codec/ZSystem.h"
#include "foundation/TZID.h"
#include "foundation/TZSVoc.h"
#include "foundation/ZDataArray.h"
#include "platform/core/AnsiText.h"
#include "platform/core/ScopeGuard.h"
#include "platform/dataset/ClientDataSet.h"
#include <QHash>
#include <QRegularExpression>
#include <QStringList>
#include <algorithm>

TZCheckedVocTree::TZCheckedVocTree() = default;

TZCheckedVocTree::~TZCheckedVocTree() = default;

// SetImage uses this to give check images to nodes whose MI is false as well, but only in the
// full-choice modes.
bool TZCheckedVocTree::IsFullChoiceMode(TZVocMode mode)
{
    return mode == vmFullChoice || mode == vmExtFullChoice || mode == vmFullChoiceNoChildren
           || mode == vmFullChoiceAndFirstIsRadioItem;
}

// Given nodes are dropped from both the checked list and the radio check, so that neither keeps a
// pointer to them.
void TZCheckedVocTree::ForgetNodes(const QSet<const TZVocNode *> &nodes)
{
    FCheckedObjects.removeIf([&nodes](TZVocNode *node) { return nodes.contains(node); });
    if (nodes.contains(FChecked))
        FChecked = nullptr;
}

void TZCheckedVocTree::Clear()
{
    // The check state is emptied before the base Clear removes the nodes, so no checked pointer
    // outlives its node.
    ClearChecked_();
    ZTag = 0;
    TZVocTree::Clear();
}

// ---- check state

TZResult TZCheckedVocTree::ChooseSelected()
{
    // The user's choice is applied to the selected node by mode. The choice is then reported
    // through SendCheckedChangeNotificationMessage, and the descriptor's answer is returned.
    // Outside a choice mode, or with nothing selected, an empty result comes back and nothing
    // changes.
    const TZVocMode mode = ZVocMode();
    TZVocNode *node = Selected();
    if (!ZIsChoiceMode(mode) || !node)
        return {};
    // The descriptor's refusal, or what it tells about a node it lets be chosen.
    TZResult allowed;
    // Only vmFullChoice, vmExtFullChoice and vmFullChoiceAndFirstIsRadioItem skip the handler and
    // the descriptor; vmFullChoiceNoChildren and the other choice modes ask both. The handler
    // cancels by setting 0; any other value, including an untouched -1, lets the choice go on.
    if (mode != vmFullChoice && mode != vmExtFullChoice && mode != vmFullChoiceAndFirstIsRadioItem) {
        if (OnZBefore_TreeNodeChoice) {
            int handlerChoice = -1;
            OnZBefore_TreeNodeChoice(node, handlerChoice);
            if (handlerChoice == 0)
                return {};
        }
        if (ZID()) {
            // The descriptor is loaded with the node before AllowChoice, so its answer is about
            // this node.
            ZID()->Load(node);
            allowed = ZID()->AllowChoice(*this);
            if (!allowed)
                return allowed;
        }
    }
    // Nodes with MI false can be chosen only in the full-choice modes. PasteText clears MI on a
    // node once it receives children.
    const bool isItem = node->Data()->MI;
    switch (mode) {
    case vmChoice:
    case vmChoiceAndRadioItem:
        if (!isItem)
            return allowed;
        CheckSelected();
        break;
    case vmFullChoice:
    case vmExtFullChoice:
    case vmFullChoiceNoChildren:
    case vmFullChoiceAndFirstIsRadioItem:
        CheckSelected();
        break;
    case vmRadioChoice: {
        if (!isItem)
            return allowed;
        // FChecked is cleared before the old node is redrawn, so it loses its mark. Choosing the
        // checked node again leaves FChecked null, which unchecks it.
        TZVocNode *previous = FChecked;
        FChecked = nullptr;
        if (previous)
            SetImage(previous);
        if (previous != node) {
            FChecked = node;
            SetImage(node);
        }
        break;
    }
    // These modes return without changing anything or sending a notification.
    case vmNone:
    case vmEdit:
    case vmView:
        return allowed;
    }
    SendCheckedChangeNotificationMessage();
    return allowed;
}

// Toggles one node. A node already in the list is removed, redrawn and the selection refreshed.
// Otherwise it is appended after the mode's exclusion rules run. No notification is sent here, so
// callers such as ChooseSelected send it.
void TZCheckedVocTree::CheckNode(TZVocNode *node)
{
    if (!node)
        return;
    if (FCheckedObjects.removeOne(node)) {
        SetImage(node);
        RefreshSelected();
        return;
    }
    bool emptied = false;
    switch (ZVocMode()) {
    // A radio item is checked alone. Checking a radio item, or checking anything while a radio
    // item is the only checked node, empties the list first. Example: with {R} checked and R a
    // radio item, checking B leaves {B}.
    case vmChoiceAndRadioItem:
        if (ZID() && !FCheckedObjects.isEmpty()
            && (ZID()->IsRadioItem(node)
                || (FCheckedObjects.size() == 1 && ZID()->IsRadioItem(FCheckedObjects.first())))) {
            FCheckedObjects.clear();
            emptied = true;
        }
        break;
    case vmFullChoiceNoChildren: {
        // A node is never checked together with its ancestors or descendants.
        auto ancestor = std::find_if(FCheckedObjects.begin(), FCheckedObjects.end(),
                                     [node](TZVocNode *checked) { return node->HasAsParent(checked); });
        // Because ancestors and descendants are never checked together, at most one checked node
        // can be an ancestor of the new node.
        if (ancestor != FCheckedObjects.end()) {
            TZVocNode *removed = *ancestor;
            FCheckedObjects.erase(ancestor);
            SetImage(removed);
        }
        // The loop runs over a copy because it removes entries from FCheckedObjects.
        const QList<TZVocNode *> checked = FCheckedObjects;
        for (TZVocNode *other : checked)
            if (other->HasAsParent(node)) {
                FCheckedObjects.removeOne(other);
                SetImage(other);
            }
        break;
    }
    case vmFullChoiceAndFirstIsRadioItem:
        // The first node is exclusive. Checking it clears every other check, and checking anything
        // while it is checked clears it.
        if (!FCheckedObjects.isEmpty() && (node == FirstNode() || FCheckedObjects.contains(FirstNode()))) {
            FCheckedObjects.clear();
            emptied = true;
        }
        break;
    default:
        break;
    }
    FCheckedObjects.append(node);
    // In vmExtFullChoice the node's data takes an info object that records the current
    // ZExtChoiceType.
    if (ZVocMode() == vmExtFullChoice)
        node->Data()->SetInfo(new TZVocChoiceTypeInfo(ZExtChoiceType));
    // After an emptying, many nodes lost their mark, so the whole tree is redrawn instead of one
    // node.
    if (emptied) {
        FullUpdate();
    } else {
        SetImage(node);
        RefreshSelected();
    }
}

void TZCheckedVocTree::CheckSelected()
{
    CheckNode(Selected());
}

// Empties the state without redrawing, for callers that rebuild or redraw anyway; ClearChecked
// redraws.
void TZCheckedVocTree::ClearChecked_()
{
    FCheckedObjects.clear();
    FChecked = nullptr;
}

void TZCheckedVocTree::ClearChecked()
{
    ClearChecked_();
    FullUpdate();
}

void TZCheckedVocTree::SelectAll()
{
    const TZVocMode mode = ZVocMode();
    // Only these two modes support select-all and clear-all; other modes leave the state
    // untouched.
    if (mode != vmFullChoice && mode != vmFullChoiceNoChildren)
        return;
    FCheckedObjects.clear();
    for (TZVocNode *n = FirstNode(); n; n = NextNode(n))
        if (mode == vmFullChoice || !n->HasChildren())
            FCheckedObjects.append(n);
    FullUpdate();
    SendCheckedChangeNotificationMessage();
}

void TZCheckedVocTree::ClearAll()
{
    const TZVocMode mode = ZVocMode();
    if (mode != vmFullChoice && mode != vmFullChoiceNoChildren)
        return;
    ClearChecked_();
    FullUpdate();
    SendCheckedChangeNotificationMessage();
}

bool TZCheckedVocTree::CheckedOfNode(const TZVocNode *node) const
{
    return node && FCheckedObjects.contains(node);
}

bool TZCheckedVocTree::CheckedOfCd(qint32 cd) const
{
    return CheckedOfNode(GetNodeOfCd(cd));
}

quint16 TZCheckedVocTree::GetFirstCheckedCD() const
{
    // Each mode reads its own store: the list head for the item-choice modes, FChecked for radio.
    // Other modes give 0 even when nodes are checked.
    switch (ZVocMode()) {
    case vmChoice:
    case vmChoiceAndRadioItem:
        return FCheckedObjects.isEmpty() ? 0 : GetCdOfNode(FCheckedObjects.first());
    case vmRadioChoice:
        return GetCdOfNode(FChecked);
    default:
        return 0;
    }
}

quint16 TZCheckedVocTree::GetCheckedCD(int index) const
{
    // An index outside the list gives 0 instead of failing.
    return index >= 0 && index < FCheckedObjects.size() ? GetCdOfNode(FCheckedObjects[index]) : 0;
}

void TZCheckedVocTree::SetChecked(qint32 checkedCD)
{
    // An unknown code leaves FChecked null and selects the first node. No image is redrawn here.
    TZVocNode *node = GetNodeOfCd(checkedCD);
    FChecked = node;
    SetSelected(node ? node : FirstNode());
}

void TZCheckedVocTree::SetSelected(qint32 nodeCD)
{
    TZVocNode *node = GetNodeOfCd(nodeCD);
    SetSelected(node ? node : FirstNode());
}

// Nodes are added without redraw or notification. False means the code is unknown or already
// checked.
bool TZCheckedVocTree::AddCodeToCheckedObjects(qint32 checkedCD)
{
    TZVocNode *node = GetNodeOfCd(checkedCD);
    if (!node || FCheckedObjects.contains(node))
        return false;
    FCheckedObjects.append(node);
    return true;
}

bool TZCheckedVocTree::AddCodeToCheckedObjects(const QList<qint32> &codes)
{
    bool added = false;
    for (qint32 cd : codes)
        added = AddCodeToCheckedObjects(cd) || added;
    return added;
}

bool TZCheckedVocTree::DeleteCodeFromCheckedObjects(qint32 checkedCD)
{
    TZVocNode *node = GetNodeOfCd(checkedCD);
    return node && FCheckedObjects.removeOne(node);
}

bool TZCheckedVocTree::DeleteCodeFromCheckedObjects(const QList<qint32> &codes)
{
    bool removed = false;
    for (qint32 cd : codes)
        removed = DeleteCodeFromCheckedObjects(cd) || removed;
    return removed;
}

void TZCheckedVocTree::AppendChecked(TZVocNode *node)
{
    if (node && !FCheckedObjects.contains(node))
        FCheckedObjects.append(node);
}

void TZCheckedVocTree::SendCheckedChangeNotificationMessage()
{
    // The handler runs before the owner form hears of the change.
    if (OnZBefore_SendCheckedChange)
        OnZBefore_SendCheckedChange();
    if (FormOwner())
        FormOwner()->ZCheckedChanged(*this);
}

// ---- sorting

static qint32 idAsNumber(const TZVocNode *node)
{
    bool ok = false;
    // Surrounding blanks are trimmed, so " 12 " reads as 12. Text that is not a whole integer
    // throws with the ID in the message.
    const qint32 value = node->Data()->ID.trimmed().toInt(&ok);
    if (!ok)
        throw EZRuntimeError(QStringLiteral("\"%1\" не является целым числом!").arg(UnicodeFromAnsi(node->Data()->ID)));
    return value;
}

// Reorders FCheckedObjects in place; stable sorts keep equal keys in their earlier order. IDs
// compare as byte strings, so "10" sorts before "9"; zstIdNumber_Text compares them as numbers.
void TZCheckedVocTree::SortCheckedObjects(TZSortType sortType)
{
    auto byText = [](const TZVocNode *a, const TZVocNode *b) { return a->Data()->Text < b->Data()->Text; };
    auto byId = [](const TZVocNode *a, const TZVocNode *b) { return a->Data()->ID < b->Data()->ID; };
    auto byTextId = [](const TZVocNode *a, const TZVocNode *b) {
        return std::tie(a->Data()->Text, a->Data()->ID) < std::tie(b->Data()->Text, b->Data()->ID);
    };
    QList<TZVocNode *> &list = FCheckedObjects;
    switch (sortType) {
    case zstNone:
        break;
    case zstCD:
        std::stable_sort(list.begin(), list.end(),
                         [](const TZVocNode *a, const TZVocNode *b) { return a->Data()->CD < b->Data()->CD; });
        break;
    case zstID:
        std::stable_sort(list.begin(), list.end(), byId);
        break;
    case zstText:
        std::stable_sort(list.begin(), list.end(), byText);
        break;
    case zstID_Text:
        std::stable_sort(list.begin(), list.end(), [](const TZVocNode *a, const TZVocNode *b) {
            return std::tie(a->Data()->ID, a->Data()->Text) < std::tie(b->Data()->ID, b->Data()->Text);
        });
        break;
    case zstText_ID:
        std::stable_sort(list.begin(), list.end(), byTextId);
        break;
    case zstParent_Text_ID: {
        std::stable_sort(list.begin(), list.end(), byTextId);
        // Then every ancestor moves in front of its first descendant.
        for (qsizetype i = 0; i < list.size(); ++i)
            for (qsizetype j = i + 1; j < list.size(); ++j)
                if (list[i]->HasAsParent(list[j])) {
                    // The ancestor is moved to position i. Example: [B, A] with B under A becomes
                    // [A, B].
                    list.move(j, i);
                    // The scan restarts after position i because the ancestor just moved there may
                    // itself have an ancestor further down the list.
                    j = i;
                }
        break;
    }
    case zstIdNumber_Text:
        SortCheckedObjects_Id_As_Number();
        break;
    }
}

void TZCheckedVocTree::SortCheckedObjects_Id_As_Number()
{
    // Every ID is read before anything moves, so a bad one leaves the order.
    QHash<const TZVocNode *, qint32> numbers;
    for (const TZVocNode *node : std::as_const(FCheckedObjects))
        numbers.insert(node, idAsNumber(node));
    // Equal numbers are ordered by text, so IDs "07" and "7" fall back to their texts.
    std::stable_sort(FCheckedObjects.begin(), FCheckedObjects.end(),
                     [&numbers](const TZVocNode *a, const TZVocNode *b) {
                         const qint32 na = numbers.value(a), nb = numbers.value(b);
                         return na != nb ? na < nb : a->Data()->Text < b->Data()->Text;
                     });
}

// ---- lists, strings and texts

void TZCheckedVocTree::LoadCheckedObjectsToList(QList<qint32> &list, TZSortType sortType)
{
    // The sort changes the order of the checked list itself, not only the output.
    SortCheckedObjects(sortType);
    list.clear();
    for (const TZVocNode *node : std::as_const(FCheckedObjects))
        list.append(node->Data()->CD);
}

void TZCheckedVocTree::LoadCheckedObjectsFromList(const QList<qint32> &list)
{
    FCheckedObjects.clear();
    for (qint32 cd : list)
        AddCodeToCheckedObjects(cd);
    // The first listed code picks the selection when the tree has quick items; otherwise, or when
    // that code is unknown, the first node is selected.
    TZVocNode *first = !list.isEmpty() && QuickItemsCount() > 0 ? GetNodeOfCd(list.first()) : nullptr;
    SetSelected(first ? first : FirstNode());
}

bool TZCheckedVocTree::LoadCheckedObjectsFromIdsList(const QList<qint32> &ids)
{
    FCheckedObjects.clear();
    bool all = true;
    for (qint32 id : ids) {
        // Each number is looked up as its decimal text ID. Nodes that are found stay checked even
        // when the result is false.
        TZVocNode *node = FindNodeID(QByteArray::number(id));
        if (node)
            AppendChecked(node);
        else
            all = false;
    }
    return all;
}

QByteArray TZCheckedVocTree::LoadCheckedObjectsToString()
{
    SortCheckedObjects(zstID);
    QByteArray data;
    // The layout is a 2-byte count followed by one 2-byte CD per node, in ID order. Example: two
    // checked nodes give 6 bytes.
    ZAppendValueBytes(data, quint32(FCheckedObjects.size()), 2);
    for (const TZVocNode *node : std::as_const(FCheckedObjects))
        ZAppendValueBytes(data, node->Data()->CD, 2);
    return data;
}

void TZCheckedVocTree::LoadCheckedObjectsFromString(const QByteArray &data)
{
    QList<qint32> codes;
    // Codes are read into a local list before the check state is cleared, so a read that throws
    // leaves the checks as they were. Empty data just clears them.
    if (!data.isEmpty()) {
        qint32 position = 1;
        quint32 count = 0;
        ZReadBytes(data, position, count, 2);
        ZCheckCount(data, position, count, 2, "LoadCheckedObjectsFromString");
        for (quint32 i = 0; i < count; ++i) {
            quint32 cd = 0;
            ZReadBytes(data, position, cd, 2);
            codes.append(qint32(cd));
        }
    }
    FCheckedObjects.clear();
    for (qint32 cd : std::as_const(codes))
        AddCodeToCheckedObjects(cd);
}

void TZCheckedVocTree::Load_CheckedCds_To_ZDataArray(TZDataArray &dataArray) const
{
    dataArray.ZClear();
    // Each checked CD is stored as a boolean true.
    for (const TZVocNode *node : FCheckedObjects)
        dataArray.AddData_Boolean(node->Data()->CD, true);
}

void TZCheckedVocTree::LoadCheckedObjectsToSVocList(QList<qint32> &list)
{
    SortCheckedObjects(zstID);
    list.clear();
    for (const TZVocNode *node : std::as_const(FCheckedObjects))
        list.append(ZID() ? ZID()->GetSVocCD(node) : 0);
}

void TZCheckedVocTree::LoadCheckedObjectsFromSVocList(const QList<qint32> &list)
{
    FCheckedObjects.clear();
    if (list.isEmpty() || !ZID())
        return;
    // The tree is walked, so the resulting check order follows the tree, not the list.
    for (TZVocNode *n = FirstNode(); n; n = NextNode(n))
        if (list.contains(ZID()->GetSVocCD(n)))
            FCheckedObjects.append(n);
}

// Separators go between items only: ", " when isComma, CRLF when isReturn, both when both are set.
// The leading spaces go before every item, the first included. Example: texts A and B, comma, 2
// spaces gives "  A,   B".
QString TZCheckedVocTree::TextOfNodes(const QList<TZVocNode *> &nodes, TZTypeVisibleId typeVisibleId, bool isComma,
                                      bool isReturn, int begSpaceCount, bool useDataText) const
{
    QString result;
    bool first = true;
    for (const TZVocNode *node : nodes) {
        QString text = GetNodeText_(node, typeVisibleId);
        if (useDataText && ZID())
            text += ZID()->GetDataText(node);
        if (begSpaceCount > 0)
            text.prepend(QString(begSpaceCount, QLatin1Char(' ')));
        if (!first) {
            if (isComma)
                result += QStringLiteral(", ");
            if (isReturn)
                result += QStringLiteral("\r\n");
        }
        result += text;
        first = false;
    }
    return result;
}

QString TZCheckedVocTree::GetTextOfCheckedObjects(TZTypeVisibleId typeVisibleId, bool isComma, bool isReturn,
                                                  int begSpaceCount, bool useDataText)
{
    // tvDefault resolves to the tree's own setting. tvBegin sorts the checked list by ID, changing
    // its order.
    const TZTypeVisibleId visible = typeVisibleId == tvDefault ? ZTypeVisibleId() : typeVisibleId;
    if (visible == tvBegin)
        SortCheckedObjects(zstID);
    return TextOfNodes(FCheckedObjects, visible, isComma, isReturn, begSpaceCount, useDataText);
}

QString TZCheckedVocTree::GetTextOfCodes(const QList<qint32> &codes, TZTypeVisibleId typeVisibleId, bool isComma,
                                         bool isReturn, int begSpaceCount, bool useDataText)
{
    // The checked list is used as scratch: the former check state is lost, the list is left empty,
    // and the selection moves.
    LoadCheckedObjectsFromList(codes);
    const QString text = GetTextOfCheckedObjects(typeVisibleId, isComma, isReturn, begSpaceCount, useDataText);
    FCheckedObjects.clear();
    return text;
}

QString TZCheckedVocTree::GetIdTextOfCheckedObjects() const
{
    QStringList ids;
    for (const TZVocNode *node : FCheckedObjects)
        ids.append(UnicodeFromAnsi(node->Data()->ID));
    return ids.join(QStringLiteral(", "));
}

QString TZCheckedVocTree::GetIdTextOfCodes(const QList<qint32> &codes) const
{
    QStringList ids;
    for (qint32 cd : codes)
        if (const TZVocNode *node = GetNodeOfCd(cd))
            ids.append(UnicodeFromAnsi(node->Data()->ID));
    return ids.join(QStringLiteral(", "));
}

QString TZCheckedVocTree::GetCodesOfCheckedObjectsAsString(bool isSort, const QString &separator)
{
    // isSort reorders the checked list by CD in place; the ID variant below does the same.
    if (isSort)
        SortCheckedObjects(zstCD);
    QStringList codes;
    for (const TZVocNode *node : std::as_const(FCheckedObjects))
        codes.append(QString::number(node->Data()->CD));
    return codes.join(separator);
}

QString TZCheckedVocTree::GetIdsOfCheckedObjectsAsString(bool isSort, const QString &separator)
{
    if (isSort)
        SortCheckedObjects(zstCD);
    QStringList ids;
    for (const TZVocNode *node : std::as_const(FCheckedObjects))
        ids.append(UnicodeFromAnsi(node->Data()->ID));
    return ids.join(separator);
}

QString TZCheckedVocTree::GetCodesOfCheckedObjectsAsFilter(const QString &fieldName, int offset) const
{
    QString filter;
    for (const TZVocNode *node : FCheckedObjects) {
        // 64-bit, so that a shifted code never wraps into another value.
        const qint64 value = qint64(node->Data()->CD) << std::clamp(offset, 0, 47);
        const QString part = QStringLiteral("(%1=%2)").arg(fieldName).arg(value);
        filter += filter.isEmpty() ? QLatin1Char('(') + part + QLatin1Char(')') : QStringLiteral("OR") + part;
    }
    return filter;
}

quint32 TZCheckedVocTree::GetWValueOfCodes(const QList<qint32> &codes) const
{
    quint32 value = 0;
    for (qint32 cd : codes) {
        // Each code sets one bit, so only 0 to 31 fit; anything else throws. Example: codes {0, 3}
        // give 9.
        if (cd < 0 || cd >= 32)
            throw EZRuntimeError(
                QStringLiteral("Ошибка в процедуре TVocabulary.GetWValueOfCodes - внешний код пункта превосходит 31!"));
        value |= 1u << cd;
    }
    return value;
}

QString TZCheckedVocTree::GetTextOfWValue(quint32 wValue, TZTypeVisibleId typeVisibleId, bool isComma, bool isReturn,
                                          int begSpaceCount)
{
    // The checked list is used as scratch and left empty. Bit n selects the item whose out code is
    // n.
    FCheckedObjects.clear();
    if (ZID())
        for (TZVocNode *n = FirstNode(); n; n = NextNode(n)) {
            const quint16 cd = ZID()->GetSVocCD(n);
            if (cd < 32 && (wValue >> cd) & 1)
                FCheckedObjects.append(n);
        }
    const QString text = GetTextOfCheckedObjects(typeVisibleId, isComma, isReturn, begSpaceCount, false);
    FCheckedObjects.clear();
    return text;
}

QString TZCheckedVocTree::GetTextOfWValue_(quint32 wValue, TZTypeVisibleId typeVisibleId, bool isComma, bool isReturn,
                                           int begSpaceCount) const
{
    QList<TZVocNode *> nodes;
    if (ZID())
        for (TZVocNode *n = FirstNode(); n; n = NextNode(n)) {
            const quint16 cd = ZID()->GetSVocCD(n);
            // Here bit n+1 selects out code n, so bit 0 is never read and out code 31 cannot be
            // named. Example: 6 (bits 1 and 2) gives out codes 0 and 1. The check state is not
            // touched.
            if (cd + 1 < 32 && (wValue >> (cd + 1)) & 1)
                nodes.append(n);
        }
    const TZTypeVisibleId visible = typeVisibleId == tvDefault ? ZTypeVisibleId() : typeVisibleId;
    return TextOfNodes(nodes, visible, isComma, isReturn, begSpaceCount, false);
}

QList<QPair<QString, quint16>> TZCheckedVocTree::LoadToStringList() const
{
    QList<QPair<QString, quint16>> lines;
    // Pairs come in tree order, each with the node's display text.
    for (TZVocNode *n = FirstNode(); n; n = NextNode(n))
        lines.append({GetNodeText(n), n->Data()->CD});
    return lines;
}

// ---- lookups

quint16 TZCheckedVocTree::GetParentCd(qint32 cd) const
{
    const TZVocNode *node = GetNodeOfCd(cd);
    // An unknown code gives 0. A top-level node gives whatever GetCdOfNode returns for no parent.
    return node ? GetCdOfNode(node->Parent()) : 0;
}

QString TZCheckedVocTree::GetDataTextOfCd(qint32 cd) const
{
    const TZVocNode *node = GetNodeOfCd(cd);
    return node && ZID() ? ZID()->GetDataText(node) : QString();
}

QString TZCheckedVocTree::GetDataTextExtOfCd(qint32 cd) const
{
    const TZVocNode *node = GetNodeOfCd(cd);
    return node && ZID() ? ZID()->GetDataTextExt(node) : QString();
}

// ---- changes

void TZCheckedVocTree::ChangeData(TZVocNode *node1, TZVocNode *node2, bool isChangeId)
{
    // The nodes keep their places and CDs while their contents trade places. The ID is swapped
    // only on request. When just one of them is checked, the check moves with the data to the
    // other node; when both or neither are checked, nothing moves. Nothing is redrawn.
    if (!node1 || !node2 || node1 == node2)
        return;
    TZVocItemData *a = node1->Data();
    TZVocItemData *b = node2->Data();
    std::swap(a->Text, b->Text);
    std::swap(a->MI, b->MI);
    std::swap(a->VL, b->VL);
    std::swap(a->OutLoaded, b->OutLoaded);
    a->SwapInfo(*b);
    if (isChangeId)
        std::swap(a->ID, b->ID);
    const qsizetype i1 = FCheckedObjects.indexOf(node1);
    const qsizetype i2 = FCheckedObjects.indexOf(node2);
    if (i1 >= 0 && i2 < 0)
        FCheckedObjects[i1] = node2;
    else if (i2 >= 0 && i1 < 0)
        FCheckedObjects[i2] = node1;
}

void TZCheckedVocTree::ChangeNodeData(qint32 cd, const QByteArray &dataVL)
{
    SetNodeVL(GetNodeOfCd(cd), dataVL);
}

// ---- loaders

void TZCheckedVocTree::CopySubtree(const TZVocNode *source, TZVocNode *parent)
{
    // Depth-first and recursive, so child order is kept. The new node is built from the source's
    // shared data.
    TZVocNode *node = AddChild(parent, source->SharedData());
    SetNodeCaption(node, source->Caption());
    SetImage(node);
    for (int i = 0; i < source->Count(); ++i)
        CopySubtree(source->Child(i), node);
}

void TZCheckedVocTree::LoadFromRUDataSet(TClientDataSet &dataSet, const QStringList &fields,
                                         TZTypeVisibleId typeVisibleId, TZSeparatorId separatorId)
{
    // fields[0] holds the code, fields[1] the text and an optional non-empty fields[2] the ID. All
    // rows become top-level items; codes are cut to 16 bits.
    SetZTypeVisibleId(typeVisibleId);
    SetZSeparatorId(separatorId);
    QList<TZVocOutRow> rows;
    dataSet.Open();
    {
        // The dataset is closed when reading ends, even if it throws, and that happens before
        // Clear, so a failed read leaves the tree.
        const auto close = ZFinally([&dataSet] { dataSet.Close(); });
        const TField *code = dataSet.FieldByName(fields.value(0));
        const TField *text = dataSet.FieldByName(fields.value(1));
        const TField *id = fields.size() > 2 && !fields[2].isEmpty() ? dataSet.FieldByName(fields[2]) : nullptr;
        for (dataSet.First(); !dataSet.Eof(); dataSet.Next()) {
            TZVocOutRow row;
            row.CD = quint16(code->AsInteger());
            row.Text = AnsiFromUnicode(text->AsString());
            if (id)
                row.ID = AnsiFromUnicode(id->AsString());
            rows.append(row);
        }
    }
    BeginUpdate();
    Clear();
    for (const TZVocOutRow &row : std::as_const(rows)) {
        TZVocNode *node = AddItem(nullptr, row.CD, row.Text, row.ID, true);
        SetNodeCaption(node, GetNodeText(node));
        SetImage(node);
    }
    MakeQuickItems();
    EndUpdate();
}

void TZCheckedVocTree::LoadRUDataSetToZVoc(TClientDataSet &dataSet, const QStringList &fields,
                                           const QList<qint32> &groupValues, const QList<QByteArray> &parentIds)
{
    QList<TZVocOutRow> rows;
    // This needs four fields: code, text, ID, group. It adds to the tree without clearing it. An
    // inactive or empty dataset adds nothing.
    if (dataSet.Active() && !dataSet.IsEmpty()) {
        const TField *code = dataSet.FieldByName(fields.value(0));
        const TField *text = dataSet.FieldByName(fields.value(1));
        const TField *id = dataSet.FieldByName(fields.value(2));
        const TField *group = dataSet.FieldByName(fields.value(3));
        for (dataSet.First(); !dataSet.Eof(); dataSet.Next()) {
            TZVocOutRow row;
            row.CD = quint16(code->AsInteger());
            row.Text = AnsiFromUnicode(text->AsString());
            row.ID = AnsiFromUnicode(id->AsString());
            row.Group = group->AsInteger();
            row.Source = &dataSet;
            rows.append(row);
        }
    }
    LoadOutFromRows(rows, groupValues, parentIds);
}

void TZCheckedVocTree::LoadOutFromRows(const QList<TZVocOutRow> &rows, const QList<qint32> &groupValues,
                                       const QList<QByteArray> &parentIds)
{
    QList<TZVocNode *> parents;
    // groupValues[k] pairs with parentIds[k]. A missing or unknown parent ID places that group at
    // the top level. Example: groups {1, 2}, parents {"A"}: group 1 goes under the node with ID
    // "A", group 2 to the top.
    for (qsizetype k = 0; k < groupValues.size(); ++k)
        parents.append(k < parentIds.size() ? FindNodeID(parentIds[k]) : nullptr);
    BeginUpdate();
    for (const TZVocOutRow &row : rows) {
        // Rows of groups not listed are skipped. A repeated group value uses its first position.
        const qsizetype k = groupValues.indexOf(row.Group);
        if (k < 0)
            continue;
        TZVocNode *node = AddItem(parents[k], row.CD, row.Text, row.ID, true);
        TZVocItemData *item = node->Data();
        item->OutLoaded = true;
        if (ZID()) {
            // The descriptor reads the row and then writes the node's VL from it.
            ZID()->LoadFromOut(&row);
            item->VL = ZID()->GetDataAsString();
        }
        SetNodeCaption(node, GetNodeText(node));
        SetImage(node);
    }
    const auto endUpdate = ZFinally([this] { EndUpdate(); });
    MakeQuickItems();
}

void TZCheckedVocTree::LoadZVocFromZVoc(const TZVocTree &source)
{
    BeginUpdate();
    Clear();
    // The source's out-code start is copied so new codes keep to the same range.
    SetZStartOutCD(source.ZStartOutCD());
    for (int i = 0; i < source.RootCount(); ++i)
        CopySubtree(source.Root(i), nullptr);
    MakeQuickItems();
    EndUpdate();
}

void TZCheckedVocTree::LoadZVocFromZVocExt(const TZVocTree &source, const QList<qint32> &codes)
{
    QList<const TZVocNode *> roots;
    for (qint32 cd : codes) {
        const TZVocNode *node = source.GetNodeOfCd(cd);
        // Every code must name a top-level node of the source; otherwise this throws before the
        // tree is cleared. Roots are copied in the order of the codes.
        if (!node || node->Parent())
            throw EZRuntimeError(QStringLiteral("TZVocabulary.LoadZVocFromZVocExt: Некорректный вызов функции!"));
        roots.append(node);
    }
    BeginUpdate();
    Clear();
    SetZStartOutCD(source.ZStartOutCD());
    for (const TZVocNode *root : std::as_const(roots))
        CopySubtree(root, nullptr);
    MakeQuickItems();
    EndUpdate();
}

// ---- small string vocabularies

// Which items of a small vocabulary a loader takes and how.
struct TZCheckedVocTree::TSVocLoad
{
    // Nodes take the item's out code as their CD instead of the item's own CD.
    bool UseOutCodes = false;
    bool WithItemData = false; // VL := out code and flags
    QList<qint32> Codes;       // the out codes taken; all for an empty list
    // All items go under one new top-level node with code 0 and the given text and ID.
    bool AddRoot = false;
    QByteArray RootText;
    QByteArray RootId;
};

void TZCheckedVocTree::LoadZSVoc(const TZSVoc &svoc, TZTypeVisibleId typeVisibleId, const TZVocItemInfoClass &itemInfo,
                                 const TSVocLoad &how)
{
    // Everything that can fail comes first, so a failure leaves the tree.
    struct TNew
    {
        const TZLVocItemData *Item;
        quint16 CD;
        std::unique_ptr<TZVocItemInfo> Info;
    };
    std::vector<TNew> items;
    // itemInfo is called once per item taken. unique_ptr frees those infos if a later step throws.
    for (int i = 0; i < svoc.ItemCount(); ++i) {
        const TZLVocItemData *item = svoc.Item(i);
        const quint16 outCD = TZSVoc::OutCdOf(item);
        if (!how.Codes.isEmpty() && !how.Codes.contains(outCD))
            continue;
        items.push_back({item, how.UseOutCodes ? outCD : item->CD, itemInfo ? itemInfo() : nullptr});
    }
    BeginUpdate();
    Clear();
    SetZVocName(svoc.ZCaption);
    SetZTypeVisibleId(typeVisibleId == tvDefault ? svoc.ZTypeVisibleId() : typeVisibleId);
    TZVocNode *root = how.AddRoot ? AddItem(nullptr, 0, how.RootText, how.RootId, true) : nullptr;
    for (TNew &n : items) {
        TZVocNode *node = AddItem(root, n.CD, n.Item->Text, n.Item->ID, true);
        if (how.WithItemData)
            if (const TZLVocRefCBItemInfo *info = ZRefCBInfo(n.Item))
                node->Data()->VL = info->GetDataAsStringForZSTVoc();
        if (n.Info)
            node->Data()->SetInfo(n.Info.release());
    }
    // Captions and images are set in a second pass over the whole tree, the added root included.
    for (TZVocNode *n = FirstNode(); n; n = NextNode(n)) {
        SetNodeCaption(n, GetNodeText(n));
        SetImage(n);
    }
    MakeQuickItems();
    EndUpdate();
}

void TZCheckedVocTree::LoadZSVocToZVoc(const TZSVoc &svoc, TZTypeVisibleId typeVisibleId, bool useOutCodes,
                                       const QList<qint32> &codes, const TZVocItemInfoClass &itemInfo)
{
    // This and the next two loaders only fill a TSVocLoad and run LoadZSVoc.
    TSVocLoad how;
    how.UseOutCodes = useOutCodes;
    how.Codes = codes;
    LoadZSVoc(svoc, typeVisibleId, itemInfo, how);
}

void TZCheckedVocTree::LoadZSVocToZVocAndAddRoot(const TZSVoc &svoc, TZTypeVisibleId typeVisibleId, bool useOutCodes,
                                                 const QList<qint32> &codes, const TZVocItemInfoClass &itemInfo,
                                                 const QByteArray &rootText, const QByteArray &rootId, bool addRoot)
{
    TSVocLoad how;
    how.UseOutCodes = useOutCodes;
    how.Codes = codes;
    how.AddRoot = addRoot;
    how.RootText = rootText;
    how.RootId = rootId;
    LoadZSVoc(svoc, typeVisibleId, itemInfo, how);
}

void TZCheckedVocTree::LoadZSVocToZSTVoc(const TZSVoc &svoc, TZTypeVisibleId typeVisibleId,
                                         const TZVocItemInfoClass &itemInfo)
{
    TSVocLoad how;
    how.WithItemData = true;
    LoadZSVoc(svoc, typeVisibleId, itemInfo, how);
}

static bool hasBit(qint32 value, quint16 bit, TZSVocValueKind valueKind)
{
    // Word sets hold 16 bits and long sets 32; other kinds test no bit. Example: value 5 in a word
    // set marks out codes 0 and 2.
    const int width = valueKind == svkWordSet ? 16 : valueKind == svkLongSet ? 32 : 0;
    return bit < width && (quint32(value) >> bit) & 1;
}

qint32 TZCheckedVocTree::CheckedOutCodesAsSet(TZSVocValueKind valueKind) const
{
    QList<qint32> outCodes;
    for (const TZVocNode *node : FCheckedObjects) {
        // The caller has already checked the descriptor. In a long set, codes of 32 or more are
        // refused by GetWValueOfCodes.
        const quint16 outCD = ZID()->GetSVocCD(node);
        // A 16-bit set cannot hold it: refused rather than dropped.
        if (valueKind == svkWordSet && outCD >= 16)
            throw EZRuntimeError(QStringLiteral("Ошибка при вызове функции "
                                                "TZVocabulary.DoActivateZSVocAsZSTVocForChoice! Внешний код "
                                                "пункта %1 превосходит 15")
                                     .arg(outCD));
        outCodes.append(outCD);
    }
    return qint32(GetWValueOfCodes(outCodes));
}

TModalResult TZCheckedVocTree::DoActivateZSVocAsZSTVocForChoice(const TZSVoc &svoc, TZVocMode mode, qint32 value,
                                                                const std::function<void(qint32)> &onChoice,
                                                                bool isOwnTypeVisibleId, TZSVocValueKind valueKind,
                                                                bool isNoId)
{
    const QString where = QStringLiteral("Ошибка при вызове функции TZVocabulary.DoActivateZSVocAsZSTVocForChoice! ");
    // Shows a small vocabulary for one choice. The value seeds the checks and the result goes to
    // onChoice. The mode and the descriptor type are checked before anything is loaded.
    if (mode != vmChoice && mode != vmRadioChoice && mode != vmChoiceAndRadioItem && mode != vmFullChoiceNoChildren)
        throw EZRuntimeError(where + QStringLiteral("Недопустимый режим справочника"));
    if (!dynamic_cast<TZID_STVoc *>(ZID()))
        throw EZRuntimeError(where + QStringLiteral("Справочнику не назначен описатель пунктов малого справочника"));
    TZTypeVisibleId typeVisibleId = ZTypeVisibleId();
    // isNoId overrides isOwnTypeVisibleId.
    if (isNoId)
        typeVisibleId = tvNone;
    else if (isOwnTypeVisibleId)
        typeVisibleId = svoc.ZTypeVisibleId();
    LoadZSVocToZSTVoc(svoc, typeVisibleId);

    // The tree lives only for this choice.
    const auto clearAtEnd = ZFinally([this] { Clear(); });

    if (mode == vmRadioChoice) {
        // In radio mode the value is a code, not a bit set.
        SetChecked(value);
    } else {
        for (TZVocNode *n = FirstNode(); n; n = NextNode(n))
            if (hasBit(value, ZID()->GetSVocCD(n), valueKind))
                FCheckedObjects.append(n);
        // The checks were set directly, so the whole tree is redrawn.
        FullUpdate();
    }
    const TModalResult result = DoActivate(mode);
    // onChoice runs only after OK. In a non-radio mode with svkNone it is not called.
    if (result == mrOk && onChoice) {
        if (mode == vmRadioChoice)
            onChoice(GetCdOfNode(FChecked));
        else if (valueKind != svkNone)
            onChoice(CheckedOutCodesAsSet(valueKind));
    }
    return result;
}

// ---- clipboard bodies

TZVocNode *TZCheckedVocTree::PasteAnchor() const
{
    // amLast pastes next to the selected node (top level when that node is top level), and
    // amLastOut pastes under it. Other modes, or no selection, paste at the top level.
    TZVocNode *selected = Selected();
    if (!selected)
        return nullptr;
    if (ZAddMode == amLast)
        return selected->Parent();
    if (ZAddMode == amLastOut)
        return selected;
    return nullptr;
}

void TZCheckedVocTree::PasteTreeString(const QByteArray &data)
{
    if (data.isEmpty())
        return;
    TParsed parsed;
    ParseTreeString(data, parsed);
    // The parse comes first, then the capacity check, so a full tree refuses before any change.
    // Example: MaxCD 65530 plus 10 nodes is 65540 > 65535, which throws. A non-zero ZStartOutCD
    // keeps new codes below it.
    ComputeMaxCodes();
    if (MaxCD() + parsed.Count > 0xFFFF || (ZStartOutCD() != 0 && MaxCD() + parsed.Count >= ZStartOutCD()))
        throw EZRuntimeError(QStringLiteral("В справочнике не осталось свободных кодов!"));
    ZModified = true;
    BeginUpdate();
    qint32 next = MaxCD();
    for (TZVocNode *top : AttachParsed(parsed, PasteAnchor()))
        for (TZVocNode *n = top; n && (n == top || n->HasAsParent(top)); n = NextNode(n)) {
            n->Data()->CD = quint16(++next);
            n->Data()->OutLoaded = false;
            SetNodeCaption(n, GetNodeText(n));
            SetImage(n);
        }
    MakeQuickItems();
    EndUpdate();
}

void TZCheckedVocTree::SplitPastedLine(const QByteArray &line, TZGetAlgId getAlgId, QByteArray &id, QByteArray &text)
{
    id.clear();
    text = line;
    if (getAlgId == gaNone)
        return;
    // gaFromBeginBeforeSpace: "12. Apple" gives ID "12" and text "Apple", with trailing dots
    // dropped. gaFromEndAfterTab: "Apple\t12" gives ID "12". Other values split at a tab and take
    // the head as the ID. Without a separator the whole line is the text.
    const char separator = getAlgId == gaFromBeginBeforeSpace ? ' ' : '\t';
    const qsizetype at = line.indexOf(separator);
    if (at < 0)
        return;
    QByteArray head = line.left(at).trimmed();
    const QByteArray tail = line.mid(at + 1).trimmed();
    if (getAlgId == gaFromEndAfterTab) {
        id = tail;
        text = head;
        return;
    }
    while (head.endsWith('.'))
        head.chop(1);
    id = head;
    text = tail;
}

void TZCheckedVocTree::PasteText(const QString &text)
{
    QList<QByteArray> lines;
    // Blank lines are dropped, and each remaining line becomes one new item with a fresh code.
    for (const QString &line : text.split(QRegularExpression(QStringLiteral("\r\n|\n|\r"))))
        if (!ZIsBlank(line))
            lines.append(AnsiFromUnicode(line));
    if (lines.isEmpty())
        return;
    ZModified = true;
    TZVocNode *parent = PasteAnchor();
    BeginUpdate();
    for (const QByteArray &line : std::as_const(lines)) {
        const quint16 cd = GetNewVocItemCD();
        TZVocNode *node = AddChild(parent);
        TZVocItemData *item = node->Data();
        item->CD = cd;
        item->MI = true;
        SplitPastedLine(line, ZGetAlgId(), item->ID, item->Text);
        SetNodeCaption(node, GetNodeText(node));
        SetImage(node);
        MakeQuickItems();
    }
    if (parent) {
        // The anchor now holds children, so it stops being an item.
        parent->Data()->MI = false;
        SetImage(parent);
    }
    EndUpdate();
}

// ---- search

TZResult TZCheckedVocTree::ZShowFind()
{
    // There is no search without a find form, with an empty tree, or when the form does not return
    // OK.
    if (!FormFind() || IsEmpty() || FormFind()->ZActivate(*this, ZVocMode()) != mrOk)
        return {};
    return ZFindByParams(FindParams);
}

TZResult TZCheckedVocTree::ZFindByParams(const TZFindParams &params)
{
    if (params.Text.isEmpty())
        return ZSearchWithoutParams();
    TZVocNode *node = nullptr;
    // A next-search starts beside the selection; otherwise it starts at the end for upward
    // searches and at the start for others. It does not wrap. Matching is a substring test on the
    // node's text.
    if (params.IsNextSearch && Selected())
        node = params.IsUpDirection ? PrevNode(Selected()) : NextNode(Selected());
    else
        node = params.IsUpDirection ? LastNode() : FirstNode();
    const Qt::CaseSensitivity cs = params.IsCaseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive;
    const QString needle = UnicodeFromAnsi(params.Text);
    for (; node; node = params.IsUpDirection ? PrevNode(node) : NextNode(node))
        if (GetNodeText_(node).contains(needle, cs)) {
            SetSelected(node);
            return {};
        }
    return TZResult::Refused(QStringLiteral("Строка \"%1\" не найдена!").arg(needle), TZNote::nkInfo);
}

TZResult TZCheckedVocTree::ZFindByNameId(int from)
{
    if (FindName.isEmpty() && FindID.isEmpty())
        return ZSearchWithoutParams();
    // from 1 continues after the selection. When both name and ID are given, both must match,
    // ignoring case.
    TZVocNode *node = from == 1 && Selected() ? NextNode(Selected()) : FirstNode();
    const QString name = UnicodeFromAnsi(FindName);
    const QString id = UnicodeFromAnsi(FindID);
    for (; node; node = NextNode(node)) {
        const TZVocItemData *item = node->Data();
        if ((name.isEmpty() || UnicodeFromAnsi(item->Text).contains(name, Qt::CaseInsensitive))
            && (id.isEmpty() || UnicodeFromAnsi(item->ID).contains(id, Qt::CaseInsensitive))) {
            SetSelected(node);
            return {};
        }
    }
    return ZItemNotFound();
}

// ---- images

void TZCheckedVocTree::SetImage(TZVocNode *node)
{
    if (!node)
        return;
    const TZVocMode mode = ZVocMode();
    // Image indexes: -1 in vmNone, 0 for a node with MI false outside the full-choice modes, 1
    // plain, 9 for the radio check and 8 for a checked node. The test order matters: in vmEdit and
    // vmView even checked nodes show 1.
    int image = 1;
    if (mode == vmNone) {
        image = -1;
    } else if (!node->Data()->MI && !IsFullChoiceMode(mode)) {
        image = 0;
    } else if (mode == vmEdit || mode == vmView) {
        image = 1;
    } else if (mode == vmRadioChoice) {
        image = node == FChecked ? 9 : 1;
    } else if (FCheckedObjects.contains(node)) {
        image = 8;
        if (mode == vmExtFullChoice && ZID_Ext()) {
            int selectedImage = 8;
            // In vmExtFullChoice the extended descriptor may replace the checked image.
            ZID_Ext()->GetCheckedImageIndex(node, image, selectedImage);
        }
    }
    SetNodeImage(node, image);
}
