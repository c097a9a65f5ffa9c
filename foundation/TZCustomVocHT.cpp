/*
 * Provides hash-indexed vocabularies. TZCustomVocHT keeps an integer hash table over its nodes. It
 * fills the table in tree order through the overridable ZAddToHashTable and drops it before the
 * tree is cleared, so the table must be loaded again once the nodes change. TZVocRU indexes each
 * node by its region code and unit code, and builds a two-level tree of territories and their
 * region units from a dataset. It exchanges checked items as mixed codes, which GetNodeFromMixCd
 * reads as region in the high 16 bits and unit in the low 16. TZVoc_RU_ZRef records its reference
 * and location codes.
 */
#include "foundation/TZCustomVocHT.h"
#include "foundation/ZNumberTexts.h"
#include "platform/core/AnsiText.h"
#include "platform/core/ScopeGuard.h"
#include "platform/dataset/ClientDataSet.h"
#include <QHash>

// ---- hash-indexed base

TZCustomVocHT::TZCustomVocHT() = default;

TZCustomVocHT::~TZCustomVocHT() = default;

void TZCustomVocHT::Load_HashTable()
{
    // Nodes added after this call are not in the table until ReLoad_HashTable runs.
    FZHashTable = std::make_unique<TZIntegerHashTable>(ZGetHashCapacity() * 4, 0, false);
    for (TZVocNode *node = FirstNode(); node; node = NextNode(node))
        ZAddToHashTable(node);
}

void TZCustomVocHT::UnLoad_HashTable()
{
    FZHashTable.reset();
}

void TZCustomVocHT::ReLoad_HashTable()
{
    UnLoad_HashTable();
    Load_HashTable();
}

TZVocItemInfo *TZCustomVocHT::ZGetHashInfo(const TZVocNode *node)
{
    // Gives null for a null node or a node without data, so subclasses skip such nodes.
    return node && node->Data() ? node->Data()->Info() : nullptr;
}

void TZCustomVocHT::Clear()
{
    // The table holds node pointers, so it is dropped before the nodes go.
    UnLoad_HashTable();
    TZCheckedVocTree::Clear();
}

// ---- region units

void TZItemInfo_RU::Clear()
{
    RegionCD = 0;
    RUItem_CD = 0;
    RUItem_ID_Counter = 0;
}

void TZVocRU::ZAddToHashTable(TZVocNode *node)
{
    // Only nodes carrying TZItemInfo_RU are indexed. Territory roots have unit code 0.
    if (const auto *info = dynamic_cast<TZItemInfo_RU *>(ZGetHashInfo(node)))
        ZHashTable()->Add(node, info->RegionCD, info->RUItem_CD);
}

TZVocNode *TZVocRU::AddRegionUnitNode(TZVocNode *parent, quint16 cd, const QByteArray &text, const QByteArray &id,
                                      bool mi, qint32 regionCD, quint16 ruItemCD)
{
    TZVocNode *node = AddItem(parent, cd, text, id, mi);
    auto *info = new TZItemInfo_RU;
    info->RegionCD = regionCD;
    info->RUItem_CD = ruItemCD;
    node->Data()->SetInfo(info);
    // Caption and image are worked out again now that the node carries its region info.
    SetNodeCaption(node, GetNodeText(node));
    SetImage(node);
    return node;
}

void TZVocRU::LoadFromRUDataSet_As_Tree(TClientDataSet *dataSet, const TZVocTree &territories, const QString &fieldDBCD,
                                        const QString &fieldCD, const QString &fieldText, TZTypeVisibleId typeVisibleId,
                                        TZSeparatorId separatorId)
{
    BeginUpdate();
    Clear();
    SetZTypeVisibleId(typeVisibleId);
    SetZSeparatorId(separatorId);
    // Roots by territory code (kept here, so the territory items stay untouched).
    QHash<quint16, TZVocNode *> roots;
    // Roots take codes 1 to N in the territories' tree order, and units continue from N+1, so
    // codes are unique across the tree.
    quint16 code = 0;
    for (TZVocNode *territory = territories.FirstNode(); territory; territory = territories.NextNode(territory)) {
        const TZVocItemData *item = territory->Data();
        // A repeated territory code keeps the later root in the map.
        roots.insert(item->CD, AddRegionUnitNode(nullptr, ++code, item->Text, item->ID, false, item->CD, 0));
    }
    const auto endUpdate = ZFinally([this] { EndUpdate(); });
    // Declared after endUpdate, so on failure the tree is cleared before EndUpdate runs.
    const auto discard = ZOnFailure([this, dataSet] {
        dataSet->Close();
        Clear();
    });
    dataSet->Open();
    TField *dbcd = dataSet->FieldByName(fieldDBCD);
    TField *cd = dataSet->FieldByName(fieldCD);
    TField *text = dataSet->FieldByName(fieldText);
    for (dataSet->First(); !dataSet->Eof(); dataSet->Next()) {
        // The region is the top 8 bits of the database code. Example: 0x05001234 gives region 5.
        // Rows whose region has no root are skipped.
        TZVocNode *root = roots.value(quint16(quint32(dbcd->AsInteger()) >> 24));
        if (!root)
            continue;
        auto *rootInfo = static_cast<TZItemInfo_RU *>(root->Data()->Info());
        ++rootInfo->RUItem_ID_Counter;
        // Example: the third unit under a root with ID 12 gets the ID "12. 03".
        const QByteArray id =
            root->Data()->ID + ". " + AnsiFromUnicode(ZIntToStrPad(rootInfo->RUItem_ID_Counter, 2, QLatin1Char('0')));
        AddRegionUnitNode(root, ++code, AnsiFromUnicode(text->AsString()), id, true, rootInfo->RegionCD,
                          quint16(cd->AsInteger()));
    }
    dataSet->Close();
    MakeQuickItems();
    // The table is built only after all rows, so lookups by mixed code work once loading succeeds.
    Load_HashTable();
}

TZVocNode *TZVocRU::GetNodeFromMixCd(quint32 mixCd) const
{
    if (!ZHashTable())
        return nullptr;
    // Example: 0x00050003 looks up region 5, unit 3. It gives null before Load_HashTable.
    return static_cast<TZVocNode *>(ZHashTable()->Get_Object(qint32(mixCd >> 16), qint32(mixCd & 0xFFFF)));
}

QString TZVocRU::GetNodeTextFromMixCd(qint32 regionCd, quint16 ruItemCd, TZTypeVisibleId typeVisibleId) const
{
    const TZVocNode *node = GetNodeFromMixCd(ZRegionUnitMixCd(regionCd, ruItemCd));
    return node ? GetNodeText_(node, typeVisibleId) : QString();
}

QString TZVocRU::GetNodeTextFromMixCd_(qint32 regionCd, quint16 ruItemCd) const
{
    return GetNodeTextFromMixCd(regionCd, ruItemCd, ZTypeVisibleId());
}

quint32 TZVocRU::GetMixCdOfNode(const TZVocNode *node)
{
    const auto *info = dynamic_cast<TZItemInfo_RU *>(ZGetHashInfo(node));
    // A node without region info gives 0.
    return info ? ZRegionUnitMixCd(info->RegionCD, info->RUItem_CD) : 0;
}

void TZVocRU::LoadCheckedObjectsToList(QList<qint32> &list, TZSortType sortType)
{
    // This reorders the checked list itself, not just the output.
    SortCheckedObjects(sortType);
    list.clear();
    for (const TZVocNode *node : CheckedObjects())
        list.append(qint32(GetMixCdOfNode(node)));
}

void TZVocRU::LoadCheckedObjectsFromList(const QList<qint32> &list)
{
    ClearChecked_();
    for (qint32 mixCd : list) {
        // Unknown mixed codes and codes already checked are skipped, so duplicates count once.
        TZVocNode *node = GetNodeFromMixCd(quint32(mixCd));
        if (node && !CheckedOfNode(node))
            AppendChecked(node);
    }
    // If the first code names no node, the selection stays as it was.
    if (list.isEmpty())
        SetSelected(FirstNode());
    else if (TZVocNode *first = GetNodeFromMixCd(quint32(list.first())))
        SetSelected(first);
}

// ---- vocabulary of a user reference

void TZVoc_RU_ZRef::Load_ZRefInfo(qint16 zrefCD, qint16 zlocDBCD)
{
    FZRefCD = zrefCD;
    FZLocDBCD = zlocDBCD;
}
