/*
 * Holds a small coded list of items, each with a text, an ID and an out code, and serves it to
 * forms. The items come from a master tree node's VL bytes, from records or from a whole tree.
 * CommitItems replaces them, drops the display texts and the cached width, and rebuilds the
 * out-code index FQuickItems. LoadItems must then run to sort the items and build FStrings and
 * FObjects, which LoadItemsToComboBoxs copies into the bound combo boxes. Lookups by out code go
 * either through FQuickItems, where the last item of a code wins, or by a linear search, where the
 * first wins.
 */
#include "foundation/TZSVoc.h"
#include "codec/ZStringProc.h"
#include "codec/ZSystem.h"
#include "foundation/TZComboBox.h"
#include "foundation/TZVocTree.h"
#include "platform/core/AnsiText.h"
#include "platform/core/ScopeGuard.h"
#include "platform/dataset/TextCollation.h"
#include <algorithm>
#include <optional>

namespace {

// Line break placed between texts when isReturn is set.
const QString CRLF = QStringLiteral("\r\n");

// The decimal number of an ID for the numeric orders.
qint64 idNumber(const QByteArray &id)
{
    bool ok = false;
    // toLongLong fails on text that is not an integer and on values out of range, for example " 12
    // " gives 12 after trimming, while "1a" raises the error below.
    const qint64 value = id.trimmed().toLongLong(&ok);
    if (!ok)
        throw EZRuntimeError(
            QStringLiteral("Идентификатор пункта \"%1\" не является целым числом!").arg(UnicodeFromAnsi(id)));
    return value;
}

int compareBytes(const QByteArray &a, const QByteArray &b)
{
    // Plain byte order with no locale; returns a negative number, zero or a positive number, as
    // the sort's comparisons expect.
    return a.compare(b, Qt::CaseSensitive);
}

void joinText(QString &result, const QString &text, bool isComma, bool isReturn)
{
    // A separator goes only between texts, so the first text gets none; with both flags "A" then
    // "B" gives "A, \r\nB". An empty first text leaves result empty, so the next text also gets no
    // separator.
    if (!result.isEmpty()) {
        if (isComma)
            result += QStringLiteral(", ");
        if (isReturn)
            result += CRLF;
    }
    result += text;
}

} // namespace

TZSVoc::TZSVoc(bool zIsID, TZSeparatorId separatorId, bool sorted, TZSortType defaultSortType, bool sortOutCdAsLast)
    : ZSorted(sorted), ZDefaultSortType(defaultSortType), FZIsID(zIsID), FSortOutCdAsLast(sortOutCdAsLast)
{
    // Sets the separator text together with the id, so FZStrSeparatorId matches from the start.
    SetZSeparatorId(separatorId);
}

TZSVoc::~TZSVoc() = default;

const TZLVocItemData *TZSVoc::Item(int index) const
{
    // Out-of-range positions give nullptr; CdToIndex_ZData, IndexToCd and IndexToCd_ZData rely on
    // this instead of checking bounds themselves.
    return index >= 0 && index < ItemCount() ? FItems[size_t(index)].get() : nullptr;
}

quint16 TZSVoc::OutCdOf(const TZLVocItemData *item)
{
    const TZLVocRefCBItemInfo *info = ZRefCBInfo(item);
    // Items without ref-CB info count as code 0, so they share a slot and a search with items
    // whose real code is 0.
    return info ? info->OutCD() : 0;
}

void TZSVoc::SetZSeparatorId(TZSeparatorId value)
{
    FZSeparatorId = value;
    // The cached bytes are what DisplayText and SetItemText put between ID and text.
    FZStrSeparatorId = ZSeparatorIdText(value);
}

// ---- loading

void TZSVoc::Clear()
{
    // Only the list data goes; ZCaption, the node, its caption and the bound boxes are left as
    // they are.
    FItems.clear();
    FQuickItems.clear();
    FStrings.clear();
    FObjects.clear();
    FDataVL.clear();
    Clear_MaxDataSize();
}

void TZSVoc::CommitItems(TItems items)
{
    FItems = std::move(items);
    // The old display texts and codes would no longer line up with the new items, so they are
    // emptied until LoadItems runs.
    FStrings.clear();
    FObjects.clear();
    Clear_MaxDataSize();
    MakeQuickItems();
}

void TZSVoc::MakeQuickItems()
{
    // The index has one slot per code from 0 to the largest one. Codes 0, 3 and 5 give six slots,
    // with 1, 2 and 4 null. An empty list gives zero slots, so every QuickItem lookup then returns
    // nullptr.
    int maxOutCD = -1;
    for (const auto &item : FItems)
        maxOutCD = qMax(maxOutCD, int(OutCdOf(item.get())));
    FQuickItems.assign(size_t(maxOutCD + 1), nullptr);
    // In list order: a later item with the same out code takes the slot.
    for (const auto &item : FItems)
        FQuickItems[OutCdOf(item.get())] = item.get();
}

void TZSVoc::LoadFromDataVL()
{
    // An empty string gives an empty list but keeps ZCaption.
    if (FDataVL.isEmpty()) {
        CommitItems(TItems());
        return;
    }
    TItems items;
    QByteArray caption;
    try {
        // The same position variable goes to both readers, lines first and then the caption, which
        // is read from whatever bytes remain.
        qint32 position = 1;
        items = ZReadListLines(FDataVL, position, TZLVocRefCBItemInfo::ReadLine);
        caption = ZReadListCaption(FDataVL, position);
    } catch (const EZRuntimeError &) {
        // Any read error is replaced by a message naming the node's ID, or by the small-vocabulary
        // message when there is no node or its ID is empty.
        const QByteArray id = FZVocNode ? FZVocNode->Data()->ID : QByteArray();
        if (id.isEmpty())
            throw EZRuntimeError(QStringLiteral("Строка данных малого справочника повреждена!"));
        throw EZRuntimeError(
            QStringLiteral("Строка данных справочника с идентификатором %1 повреждена!").arg(UnicodeFromAnsi(id)));
    }
    // Items are committed only after both reads succeed, so a damaged string leaves the current
    // list untouched.
    CommitItems(std::move(items));
    ZCaption = caption;
}

TZResult TZSVoc::Load(const TZVocTree &master, const QByteArray &svocID)
{
    const TZVocNode *node = master.FindNodeID(svocID);
    if (!node) {
        // A missing node empties the list and forgets the node and its caption. The failure is
        // returned as a refusal rather than thrown.
        Clear();
        FZVocNode = nullptr;
        FZVocNodeCaption.clear();
        return TZResult::Refused(
            QStringLiteral("Не найден справочник с идентификатором %1!").arg(UnicodeFromAnsi(svocID)));
    }
    const QByteArray previousData = FDataVL;
    const TZVocNode *previousNode = FZVocNode;
    // FDataVL and FZVocNode are set before the read because LoadFromDataVL reads the one and names
    // the other in its error.
    FDataVL = node->Data()->VL;
    FZVocNode = node;
    {
        // If LoadFromDataVL throws, the guard puts back the old data and node, so a failed load
        // changes nothing.
        const auto restore = ZOnFailure([&] {
            FDataVL = previousData;
            FZVocNode = previousNode;
        });
        LoadFromDataVL();
    }
    // The caption is set only after a successful read; TextToCd names the list by it.
    FZVocNodeCaption = node->Caption();
    return {};
}

void TZSVoc::LoadFromNode(const TZVocNode *node)
{
    if (!node || node->Data()->VL.isEmpty()) {
        Clear();
        return;
    }
    const QByteArray previousData = FDataVL;
    FDataVL = node->Data()->VL;
    // Only FDataVL is restored on failure; this path never changes FZVocNode.
    const auto restore = ZOnFailure([this, &previousData] { FDataVL = previousData; });
    LoadFromDataVL();
}

void TZSVoc::LoadFromArrOfVocItemDataAsRec(const QList<TZVocItemDataAsRec> &records)
{
    // Unlike Load, this also clears ZCaption, because records carry no caption.
    Clear();
    ZCaption.clear();
    TItems items;
    for (const TZVocItemDataAsRec &record : records) {
        auto item = std::make_unique<TZLVocItemData>();
        item->Text = record.Text;
        item->ID = record.ID;
        auto info = std::make_unique<TZLVocRefCBItemInfo>();
        info->SetOutCD(record.CD);
        item->Info = std::move(info);
        items.push_back(std::move(item));
    }
    CommitItems(std::move(items));
}

void TZSVoc::LoadFromZVoc(const TZVocTree &voc)
{
    Clear();
    // The list takes the tree's name as its caption.
    ZCaption = voc.ZVocName();
    TItems items;
    for (const TZVocNode *node : voc.Nodes()) {
        auto item = std::make_unique<TZLVocItemData>();
        item->Text = node->Data()->Text;
        item->ID = node->Data()->ID;
        auto info = std::make_unique<TZLVocRefCBItemInfo>();
        info->SetOutCD(node->Data()->CD);
        item->Info = std::move(info);
        items.push_back(std::move(item));
    }
    CommitItems(std::move(items));
}

// ---- display texts

void TZSVoc::SortItems(TZSortType sortType)
{
    // Any other sort type keeps the order in which the items were loaded.
    if (sortType != zstID_Text && sortType != zstText_ID && sortType != zstIdNumber_Text)
        return;
    // Numeric IDs are checked before anything moves.
    std::vector<qint64> numbers;
    // Numbers are taken before sorting, so a non-integer ID throws while the list is still in its
    // old order.
    if (sortType == zstIdNumber_Text)
        for (const auto &item : FItems)
            numbers.push_back(idNumber(item->ID));
    // IDs by number are compared as the code indexes of datasets compare them.
    std::vector<QString> codes;
    // Codes are converted once per item rather than in every comparison.
    if (ZIdsByNumber)
        for (const auto &item : FItems)
            codes.push_back(UnicodeFromAnsi(item->ID));
    // Positions are sorted instead of the owning pointers, so the comparisons can index numbers
    // and codes by original position.
    std::vector<size_t> order(FItems.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    const auto compareIds = [&](size_t a, size_t b) {
        return ZIdsByNumber ? CompareCodes(codes[a], codes[b]) : compareBytes(FItems[a]->ID, FItems[b]->ID);
    };
    auto less = [&](size_t a, size_t b) {
        const TZLVocItemData *x = FItems[a].get();
        const TZLVocItemData *y = FItems[b].get();
        if (FSortOutCdAsLast) {
            const bool xLast = OutCdOf(x) == 0;
            const bool yLast = OutCdOf(y) == 0;
            // Exactly one of the two has code 0: x comes first only when y is the one with code 0.
            // Two code-0 items fall through to the normal order.
            if (xLast != yLast)
                return yLast;
        }
        int c = 0;
        switch (sortType) {
        case zstID_Text:
            // For example, in ID order, items with IDs "2" and "12" compare as bytes, so "12"
            // comes first, unless ZIdsByNumber makes CompareCodes put "2" first. Equal IDs fall
            // back to the text.
            c = compareIds(a, b);
            if (c == 0)
                c = compareBytes(x->Text, y->Text);
            break;
        case zstText_ID:
            c = compareBytes(x->Text, y->Text);
            if (c == 0)
                c = compareIds(a, b);
            break;
        default:
            // IDs "04" and "4" both give 4, so their texts decide their order.
            c = numbers[a] < numbers[b] ? -1 : numbers[a] > numbers[b] ? 1 : compareBytes(x->Text, y->Text);
            break;
        }
        return c < 0;
    };
    // A stable sort keeps items that compare equal in their loaded order.
    std::stable_sort(order.begin(), order.end(), less);
    TItems sorted;
    sorted.reserve(FItems.size());
    // Each item is moved once into the new vector, in sorted order.
    for (size_t i : order)
        sorted.push_back(std::move(FItems[i]));
    FItems = std::move(sorted);
}

void TZSVoc::LoadItems(TZTypeVisibleId typeVisibleId)
{
    TZSortType sortType = zstNone;
    // When ZSorted is set, the visibility chooses the order: ID first for tvBegin, text first for
    // tvEnd and tvNone, numeric IDs for tvBegin_Id_As_Number, and no sorting for tvDefault.
    // Otherwise ZDefaultSortType chooses it and the visibility is ignored.
    if (ZSorted) {
        switch (typeVisibleId) {
        case tvBegin:
            sortType = zstID_Text;
            break;
        case tvEnd:
        case tvNone:
            sortType = zstText_ID;
            break;
        case tvBegin_Id_As_Number:
            sortType = zstIdNumber_Text;
            break;
        case tvDefault:
            break;
        }
    } else if (ZDefaultSortType == zstID) {
        sortType = zstID_Text;
    } else if (ZDefaultSortType == zstText) {
        sortType = zstText_ID;
    } else if (ZDefaultSortType == zstIdNumber_Text) {
        sortType = zstIdNumber_Text;
    }
    SortItems(sortType);
    // Remembered so that later calls passing tvDefault use this visibility.
    FZTypeVisibleId = typeVisibleId;
    FStrings.clear();
    for (const auto &item : FItems)
        FStrings.append(DisplayText(item.get(), typeVisibleId));
    // The codes are rebuilt after the texts so the two lists pair up by position.
    LoadObjectsAsCodes();
}

void TZSVoc::LoadObjectsAsCodes()
{
    FObjects.clear();
    for (int i = 0; i < FStrings.size(); ++i)
        FObjects.append(OutCdOf(Item(i)));
}

QString TZSVoc::DisplayText(const TZLVocItemData *item, TZTypeVisibleId typeVisibleId) const
{
    // tvBegin with an empty ID shows the text alone, while tvEnd always appends " <ID>", even when
    // the ID is empty.
    if (typeVisibleId == tvBegin && !item->ID.isEmpty())
        return UnicodeFromAnsi(item->ID + FZStrSeparatorId + item->Text);
    if (typeVisibleId == tvEnd)
        return UnicodeFromAnsi(item->Text + " <" + item->ID + ">");
    return UnicodeFromAnsi(item->Text);
}

QString TZSVoc::SetItemText(const TZLVocItemData *item, TZTypeVisibleId typeVisibleId) const
{
    // This is the reverse of DisplayText: tvBegin always prefixes the ID and separator, and tvEnd
    // appends the ID only when there is one, for example Text "Male" with ID "1" gives "Male (1)".
    if (typeVisibleId == tvBegin)
        return UnicodeFromAnsi(item->ID + FZStrSeparatorId + item->Text);
    if (typeVisibleId == tvEnd && !item->ID.isEmpty())
        return UnicodeFromAnsi(item->Text + " (" + item->ID + ")");
    return UnicodeFromAnsi(item->Text);
}

TZTypeVisibleId TZSVoc::Effective(TZTypeVisibleId typeVisibleId) const
{
    // Resolves tvDefault to the visibility of the last LoadItems or SetZTypeVisibleId.
    return typeVisibleId == tvDefault ? FZTypeVisibleId : typeVisibleId;
}

// ---- combo boxes

void TZSVoc::LoadComboBoxs(const QList<TZComboBox *> &boxes)
{
    // Replaces the whole bound set. The QPointer entries become null when a box is destroyed.
    FComboBoxs.clear();
    for (TZComboBox *box : boxes)
        FComboBoxs.append(box);
}

void TZSVoc::UnLoadComboBoxs(const QList<TZComboBox *> &boxes)
{
    // removeAll also drops any duplicates added through LoadComboBoxs.
    for (TZComboBox *box : boxes)
        FComboBoxs.removeAll(box);
}

void TZSVoc::AddComboBox(TZComboBox *box)
{
    if (box && !FComboBoxs.contains(box))
        FComboBoxs.append(box);
}

void TZSVoc::LoadItemsToComboBoxs()
{
    QList<TZComboBox *> boxes;
    // Boxes destroyed since binding have null pointers and are skipped.
    for (const QPointer<TZComboBox> &box : std::as_const(FComboBoxs))
        if (box)
            boxes.append(box.data());
    LoadItemsToComboBoxs(boxes);
}

// A box refilled (a reference reloaded while a form shows it) keeps the code
// it showed, or shows none when the list no longer has it: a reload never
// puts another item in its place. A box filled for the first time takes the
// list's first item as before.
void TZSVoc::LoadItemsToComboBoxs(const QList<TZComboBox *> &boxes) const
{
    for (TZComboBox *box : boxes) {
        if (!box)
            continue;
        // Both the refill test and the shown code are taken before Clear empties the box.
        const bool refill = box->count() > 0;
        const std::optional<qint32> shown = box->ZItemObject();
        const bool updates = box->updatesEnabled();
        // Repainting is off while the items go in and is then restored to its earlier state rather
        // than forced on.
        box->setUpdatesEnabled(false);
        box->Clear();
        for (int i = 0; i < FStrings.size(); ++i)
            box->AddItem(FStrings[i], FObjects.value(i));
        if (refill)
            box->setCurrentIndex(shown ? box->ZIndexOfObject(*shown) : -1);
        box->setUpdatesEnabled(updates);
    }
}

void TZSVoc::LoadComboBoxsAndTheirItems(const QList<TZComboBox *> &boxes)
{
    LoadComboBoxs(boxes);
    LoadItemsToComboBoxs(boxes);
}

// ---- translation

int TZSVoc::CdToIndex(qint32 outCD) const
{
    // This is a linear search that returns the first match. Items without info match code 0.
    for (int i = 0; i < ItemCount(); ++i)
        if (OutCdOf(Item(i)) == outCD)
            return i;
    return -1;
}

qint32 TZSVoc::IndexToCd(int index) const
{
    const TZLVocItemData *item = Item(index);
    return item ? OutCdOf(item) : -1;
}

int TZSVoc::CdToIndex_ZData(const TZOutCD_Ext &outCD) const
{
    return CdToIndex_ZData(outCD.OutCD, outCD.ParentOutCD);
}

int TZSVoc::CdToIndex_ZData(quint16 outCD, quint16 parentOutCD) const
{
    // Items without ref-CB info never match here, not even for 0 and 0, unlike CdToIndex.
    for (int i = 0; i < ItemCount(); ++i) {
        const TZLVocRefCBItemInfo *info = ZRefCBInfo(Item(i));
        if (info && info->OutCD() == outCD && info->ParentOutCD() == parentOutCD)
            return i;
    }
    return -1;
}

TZOutCD_Ext TZSVoc::IndexToCd_ZData(int index) const
{
    TZOutCD_Ext result;
    // A position outside the list, or an item without info, gives a default-constructed
    // TZOutCD_Ext.
    if (const TZLVocRefCBItemInfo *info = ZRefCBInfo(Item(index)))
        result.Load(info->OutCD(), info->ParentOutCD());
    return result;
}

TZValueResult<qint32> TZSVoc::TextToCd(const QString &text) const
{
    // The comparison is exact and case-sensitive, on ANSI bytes.
    const QByteArray ansi = AnsiFromUnicode(text);
    for (const auto &item : FItems)
        if (item->Text == ansi)
            return qint32(OutCdOf(item.get()));
    return TZResult::Refused(QStringLiteral("Не найдена строка \"%1\" справочника %2!").arg(text, FZVocNodeCaption));
}

// ---- texts by out code

const TZLVocItemData *TZSVoc::QuickItem(qint32 outCD) const
{
    // Negative codes and codes above the largest loaded code give nullptr.
    return outCD >= 0 && size_t(outCD) < FQuickItems.size() ? FQuickItems[size_t(outCD)] : nullptr;
}

const TZLVocItemData *TZSVoc::FirstOfOutCd(qint32 outCD) const
{
    const int index = CdToIndex(outCD);
    return index >= 0 ? Item(index) : nullptr;
}

QString TZSVoc::GetItemCaption(qint32 outCD, bool noValueMsg) const
{
    // Goes through the index, so when several items share the code the last one in list order
    // answers.
    if (const TZLVocItemData *item = QuickItem(outCD))
        return UnicodeFromAnsi(item->Text);
    return noValueMsg ? QStringLiteral("не введено") : QString();
}

QString TZSVoc::GetItemID(qint32 outCD) const
{
    const TZLVocItemData *item = QuickItem(outCD);
    return item ? UnicodeFromAnsi(item->ID) : QString();
}

QString TZSVoc::GetItemCaption_(qint32 outCD) const
{
    const TZLVocItemData *item = FirstOfOutCd(outCD);
    return item ? UnicodeFromAnsi(item->Text) : QString();
}

QString TZSVoc::GetItemID_(qint32 outCD) const
{
    const TZLVocItemData *item = FirstOfOutCd(outCD);
    return item ? UnicodeFromAnsi(item->ID) : QString();
}

QString TZSVoc::GetItemCaption_OLAP(qint32 outCD, bool noValueMsg) const
{
    if (const TZLVocItemData *item = QuickItem(outCD))
        return UnicodeFromAnsi(item->Text);
    if (!noValueMsg)
        return QString();
    // These negative markers can never be in the index, so they are reached only when noValueMsg
    // is set.
    if (outCD == -1)
        return QStringLiteral("не введено");
    if (outCD == -32767)
        return QStringLiteral("не проводилось");
    return QString();
}

QString TZSVoc::GetItemTextOfOutCd(qint32 outCD) const
{
    // Uses the visibility of the last LoadItems.
    return GetItemTextOfOutCd(outCD, FZTypeVisibleId);
}

QString TZSVoc::GetItemTextOfOutCd(qint32 outCD, TZTypeVisibleId typeVisibleId) const
{
    const TZLVocItemData *item = FirstOfOutCd(outCD);
    return item ? DisplayText(item, Effective(typeVisibleId)) : QString();
}

// ---- texts of sets and lists

QString TZSVoc::GetTextOfWValue(quint16 wValue, TZTypeVisibleId typeVisibleId, bool isComma, bool isReturn) const
{
    // The 16-bit set is widened and read as bits 0 to 15 of the 32-bit form.
    return GetTextOfLValue(qint32(wValue), typeVisibleId, isComma, isReturn);
}

QString TZSVoc::GetTextOfLValue(qint32 lValue, TZTypeVisibleId typeVisibleId, bool isComma, bool isReturn) const
{
    const TZTypeVisibleId visibility = Effective(typeVisibleId);
    QString result;
    for (const auto &item : FItems) {
        const quint16 outCD = OutCdOf(item.get());
        // Bit n of lValue selects the items with out code n, and codes of 32 and over are never
        // selected. For example, 5 (bits 0 and 2) gives the items coded 0 and 2, in list order.
        // The unsigned cast keeps the shift well defined for negative values.
        if (outCD < 32 && (quint32(lValue) >> outCD) & 1)
            joinText(result, SetItemText(item.get(), visibility), isComma, isReturn);
    }
    return result;
}

QString TZSVoc::GetTextOfCodes(const QList<qint32> &codes, TZTypeVisibleId typeVisibleId, bool isComma, bool isReturn,
                               int begSpaceCount) const
{
    const TZTypeVisibleId visibility = Effective(typeVisibleId);
    const QString indent(qMax(begSpaceCount, 0), QLatin1Char(' '));
    QString result;
    bool first = true;
    // Items follow list order, not the order of codes. A code repeated in codes still yields its
    // items once.
    for (const auto &item : FItems) {
        if (!codes.contains(OutCdOf(item.get())))
            continue;
        const QString text = SetItemText(item.get(), visibility);
        // With isReturn every line is indented, for example codes {1, 3} with a comma and two
        // spaces give "  A, \r\n  C". Without isReturn only the start is indented.
        if (isReturn) {
            if (!first)
                result += (isComma ? QStringLiteral(", ") : QString()) + CRLF;
            result += indent + text;
        } else {
            if (first)
                result += indent;
            else if (isComma)
                result += QStringLiteral(", ");
            result += text;
        }
        first = false;
    }
    return result;
}

// ---- widths

void TZSVoc::Clear_MaxDataSize()
{
    // The next Get_MaxDataSize recomputes; Clear and CommitItems call this.
    FMaxDataSize = 0;
    FMaxDataSize_Loaded = false;
}

void TZSVoc::Load_MaxDataSize()
{
    // The width stays cached until Clear_MaxDataSize resets the flag.
    if (FMaxDataSize_Loaded)
        return;
    FMaxDataSize = 0;
    for (const auto &item : FItems)
        FMaxDataSize = qMax(FMaxDataSize, int(item->Text.size()));
    FMaxDataSize_Loaded = true;
}

int TZSVoc::Get_MaxDataSize()
{
    Load_MaxDataSize();
    return FMaxDataSize;
}
