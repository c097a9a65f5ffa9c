#pragma once
// Vocabularies looked up by a pair of numbers rather than by their own item
// code: a hash table from the pair to the node, built after each load.
//   TZVocRU         the region units: a root per territory, the units of each
//                   territory under it, found by the mixed code
//                   RegionCD << 16 | RUItem_CD
//   TZVoc_RU_ZRef   a checked vocabulary that remembers the user reference
//                   and the district database it was loaded from
#include "foundation/TZCheckedVocTree.h"
#include "foundation/ZHashProc.h"
#include <QString>
#include <memory>

class TClientDataSet;

class TZCustomVocHT : public TZCheckedVocTree
{
public:
    TZCustomVocHT();
    ~TZCustomVocHT() override;

    // Builds a new table, four times the capacity, from every node in tree order.
    virtual void Load_HashTable();
    void UnLoad_HashTable();
    // No caller in this program; kept as part of the unit's named interface.
    void ReLoad_HashTable();
    bool IsHashTableLoaded() const { return FZHashTable != nullptr; }

    // The Info of a node's item; nullptr for a nil node.
    static TZVocItemInfo *ZGetHashInfo(const TZVocNode *node);

    void Clear() override;

protected:
    // Enters a node under its key pair.
    virtual void ZAddToHashTable(TZVocNode *node) = 0;
    // How many entries to expect.
    virtual qint32 ZGetHashCapacity() const { return Count(); }
    TZIntegerHashTable *ZHashTable() const { return FZHashTable.get(); }

private:
    std::unique_ptr<TZIntegerHashTable> FZHashTable;
};

// Item info of a region-unit vocabulary.
class TZItemInfo_RU : public TZVocItemInfo
{
public:
    void Clear();

    qint32 RegionCD = 0;           // the territory the node belongs to
    quint16 RUItem_CD = 0;         // the unit within it; 0 for the territory node
    quint16 RUItem_ID_Counter = 0; // on a territory node: units added under it
};

// The mixed code of a region unit: the territory in the high half.
inline quint32 ZRegionUnitMixCd(qint32 regionCD, quint16 ruItemCD)
{
    return (quint32(regionCD) << 16) | ruItemCD;
}

class TZVocRU : public TZCustomVocHT
{
public:
    // Builds the tree: one root per territory of territories (codes 1..n,
    // not choosable), then the units of the dataset under the root of the
    // territory in the highest byte of their DBCD field, with the IDs
    // "<territory ID>. 01", "... 02", ... Rows of an unknown territory are
    // skipped. The dataset is opened and closed again, also on failure.
    void LoadFromRUDataSet_As_Tree(TClientDataSet *dataSet, const TZVocTree &territories, const QString &fieldDBCD,
                                   const QString &fieldCD, const QString &fieldText, TZTypeVisibleId typeVisibleId,
                                   TZSeparatorId separatorId);

    // The node of a mixed code; nullptr while the table is not built.
    TZVocNode *GetNodeFromMixCd(quint32 mixCd) const;
    QString GetNodeTextFromMixCd(qint32 regionCd, quint16 ruItemCd, TZTypeVisibleId typeVisibleId) const;
    QString GetNodeTextFromMixCd_(qint32 regionCd, quint16 ruItemCd) const;
    static quint32 GetMixCdOfNode(const TZVocNode *node);

    // Checked items as mixed codes.
    void LoadCheckedObjectsToList(QList<qint32> &list, TZSortType sortType) override;
    void LoadCheckedObjectsFromList(const QList<qint32> &list) override;

protected:
    void ZAddToHashTable(TZVocNode *node) override;

private:
    TZVocNode *AddRegionUnitNode(TZVocNode *parent, quint16 cd, const QByteArray &text, const QByteArray &id, bool mi,
                                 qint32 regionCD, quint16 ruItemCD);
};

class TZVoc_RU_ZRef : public TZCheckedVocTree
{
public:
    void Load_ZRefInfo(qint16 zrefCD, qint16 zlocDBCD);
    qint16 ZRefCD() const { return FZRefCD; }
    // No caller in this program; kept as part of the unit's named interface.
    qint16 ZLocDBCD() const { return FZLocDBCD; }

private:
    qint16 FZRefCD = 0;
    qint16 FZLocDBCD = 0;
};
