#pragma once
// The TNM vocabulary: each item names a group of topographies (and, when it
// lists any, morphologies) and the combinations of T, N and M categories
// that give each stage. Items are found by topography through a hash index.
//
// Item data (TZID_TNM; little-endian integers), empty for an empty item:
//   topographies   Z4 of an integer list (count:4, code:4 per item)
//   morphologies   Z4 of an integer list; no item = any morphology
//   groups         Z4 of count:4, then per group a Z2 group string
//   group string   stage:4 T set:4 N set:4 M set:4, empty for an empty group
// A set has bit k for category code k.
#include "foundation/TZCustomVocHT.h"
#include "foundation/TZID.h"
#include "foundation/TZVocabulary.h"
#include <QHash>
#include <QList>
#include <memory>

class TZSVoc;

// The vocabularies the texts of the TNM items are made of.
class TZVocs_TNM
{
public:
    TZVocs_TNM(TZCheckedVocTree *zvocSick, TZCheckedVocTree *zvocMorph, TZCheckedVocTree *zvocSTVoc, TZSVoc *zsvocStage,
               TZSVoc *zsvocTNM_T, TZSVoc *zsvocTNM_N, TZSVoc *zsvocTNM_M);

    TZCheckedVocTree *ZVocSick() const { return FZVocSick; }
    TZCheckedVocTree *ZVocMorph() const { return FZVocMorph; }
    TZCheckedVocTree *ZVocSTVoc() const { return FZVocSTVoc; }
    TZSVoc *ZSVoc_Stage() const { return FZSVoc_Stage; }
    TZSVoc *ZSVoc_TNM_T() const { return FZSVoc_TNM_T; }
    TZSVoc *ZSVoc_TNM_N() const { return FZSVoc_TNM_N; }
    TZSVoc *ZSVoc_TNM_M() const { return FZSVoc_TNM_M; }

private:
    TZCheckedVocTree *FZVocSick;
    TZCheckedVocTree *FZVocMorph;
    TZCheckedVocTree *FZVocSTVoc;
    TZSVoc *FZSVoc_Stage;
    TZSVoc *FZSVoc_TNM_T;
    TZSVoc *FZSVoc_TNM_N;
    TZSVoc *FZSVoc_TNM_M;
};

// One stage group: the stage and the categories that lead to it.
class TZGroupItem
{
public:
    explicit TZGroupItem(const TZVocs_TNM *zvocs_TNM = nullptr) : FZVocs_TNM(zvocs_TNM) {}

    void Clear();
    bool IsEmpty() const { return Stage == -1 && Set_TNM_T == 0 && Set_TNM_N == 0 && Set_TNM_M == 0; }
    // An empty string or the 16-byte form; anything else raises and changes nothing.
    void LoadFromString(const QByteArray &text);
    QByteArray GetDataAsString() const;
    QString GetDataText() const;
    // True when the group holds the three categories.
    bool Holds(qint16 tnmT, qint16 tnmN, qint16 tnmM) const;

    qint32 Stage = -1;
    quint32 Set_TNM_T = 0;
    quint32 Set_TNM_N = 0;
    quint32 Set_TNM_M = 0;

private:
    const TZVocs_TNM *FZVocs_TNM;
};

class TZID_TNM : public TZID
{
public:
    TZID_TNM(QObject *form, const TZVocs_TNM *zvocs_TNM);

    void Clear() override;
    // No caller in this program; kept as part of the unit's named interface.
    void Clear_Groups() { Groups.clear(); }
    void Add_Group(qint32 stage, quint32 set_TNM_T, quint32 set_TNM_N, quint32 set_TNM_M);
    // Damaged item data raise EZRuntimeError and change nothing.
    void LoadFromString(const QByteArray &vl) override;
    QByteArray GetDataAsString() override;
    // Empty also for damaged item data.
    QString GetDataText(const TZVocNode *node) override;

    bool IsEmpty() const { return Tops.isEmpty() && Morphs.isEmpty() && Groups.isEmpty(); }
    // The topography is listed and the morphology is listed or any is allowed.
    bool Covers(quint16 topCD, quint16 morphCD) const;
    // The stage of the first group that holds the categories; -1 for none.
    qint16 StageOf(qint16 tnmT, qint16 tnmN, qint16 tnmM) const;

    QList<qint32> Tops;
    QList<qint32> Morphs;
    QList<TZGroupItem> Groups;

private:
    const TZVocs_TNM *FZVocs_TNM;
};

class TZVocTNM : public TZCustomVocHT
{
public:
    TZVocTNM();
    ~TZVocTNM() override;

    // Builds the index: every node once under each of its topographies.
    // Damaged item data raise EZRuntimeError naming the node before the
    // index in place is replaced.
    void Load_HashTable() override;

    // The stage of a combination: the first node (in tree order) that lists
    // the topography and accepts the morphology decides; -1 when no node
    // does, when its groups do not hold the categories or when a category
    // code lies outside 0..31 (no 32-bit set can hold it).
    qint16 GetStageFromTNM(quint16 topCD, quint16 morphCD, qint16 tnmT, qint16 tnmN, qint16 tnmM) const;
    // The first node listing the topography; nullptr when none.
    TZVocNode *GetNodeOfTop(quint16 topCD) const;
    // Every node listing the topography, in tree order.
    QList<TZVocNode *> GetNodesOfTop(quint16 topCD) const;

protected:
    void ZAddToHashTable(TZVocNode *node) override;
    qint32 ZGetHashCapacity() const override;

private:
    // The item data of a node, read strictly; the error names the node.
    void LoadNode(const TZVocNode *node, TZID_TNM &data) const;

    // Entries already made per topography while the index is built; the
    // n-th node of a topography goes in under the second key n.
    QHash<quint16, qint32> FTopEntries;
};

// The TNM vocabulary as the vocabulary window shows it: the control owns
// the vocabulary, named "ZVocTNM" and titled "СПРАВОЧНИК TNM".
class TZVocTNMView : public TZVocabulary
{
public:
    explicit TZVocTNMView(QWidget *parent = nullptr);
    TZVocTNM &TNM() const { return static_cast<TZVocTNM &>(Voc()); }
};
