#pragma once
// The field tree of the analytic tables and of the query list with field
// choice: the catalogue's fields grouped in sections, offered by query
// type and by the user's rights, each with the rate types it may be
// chosen with.
#include "foundation/TZVocItemData.h"
#include "olap/ZOLAP_Const.h"

class TZCheckedVocTree;
class TZVocNode;

// Query types the tree is built for.
constexpr quint8 ZOLAP_QT_Table = 5;     // analytic tables
constexpr quint8 ZOLAP_QT_FieldList = 8; // query list with field choice

// Item info of a tree node.
class TZItemDataInfo_OLAP : public TZVocItemInfo
{
public:
    TZItemDataInfo_OLAP(TZRateEnumSet AOnlyRateEnumSet, TZRateEnumSet ARateRecEnumSet)
        : FOnlyRateEnumSet(AOnlyRateEnumSet), FRateRecEnumSet(ARateRecEnumSet)
    {}
    // The rate types the field may be chosen with; empty for all.
    TZRateEnumSet OnlyRateEnumSet() const { return FOnlyRateEnumSet; }
    // The rate types the field belongs to ({rtVPK} on the survival fields).
    TZRateEnumSet RateRecEnumSet() const { return FRateRecEnumSet; }

private:
    TZRateEnumSet FOnlyRateEnumSet;
    TZRateEnumSet FRateRecEnumSet;
};

// Where the builder puts the next node, relative to the current one.
enum TZLocAdd {
    laNone,
    laNext,                // last sibling of the current node; becomes current
    laChild,               // last child of the current node; becomes current
    laChild_No_Change_Sel, // last child of the current node; the current stays
};

struct TZFSParams
{
    TZCheckedVocTree *ZVoc = nullptr;
    // The builder's current node (nullptr: the root level) and the new node.
    TZVocNode **PTreeNode = nullptr;
    TZVocNode **PAddTreeNode = nullptr;
    TZLocAdd ZLocAdd = laNone;

    void Clear();
    void Load(TZCheckedVocTree *AZVoc, TZVocNode **APTreeNode, TZVocNode **APAddTreeNode, TZLocAdd AZLocAdd);
};

// Adds one node by the placement of AParams with its code, caption and
// leaf flag; the node owns AInfo. laNone adds nothing (nullptr).
TZVocNode *ZFS_AddNode(const TZFSParams &AParams, quint16 ACD, const QString &AText, bool AMI,
                       TZItemDataInfo_OLAP *AInfo);

// The rate-type rules of a node: its info, or none for a node without one.
const TZItemDataInfo_OLAP *ZOLAP_NodeInfo(const TZVocNode *ANode);
// The node may be chosen with the rate type.
bool ZOLAP_NodeAllowsRate(const TZVocNode *ANode, TZOLAP_RateTp ARateTp);

// Clears the tree and builds it for the query type (kept as the tree's
// tag); the full name and the birth date only for a user who may see the
// patients' identification (AIsPatientsId). Then prepares it for choice.
void Load_OLAP_FieldTree(TZCheckedVocTree &AZVoc, quint8 AQT_Type, bool AIsPatientsId);
// No identifiers shown, code index, choice mode.
void Prepare_OLAP_ChosenTree(TZCheckedVocTree &AZVoc);
