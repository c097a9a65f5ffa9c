/*
 * Builds the OLAP field tree from the static Rows table. Each row that the query type and the
 * user's rights offer becomes a node, placed by its depth against the builder's current node and
 * added through ZFS_AddNode, which moves that current node through the TZFSParams pointers. A
 * row's caption is its own text or the catalogue's tree caption, every non-section row is added as
 * a leaf, and its rate rules go into a TZItemDataInfo_OLAP owned by the node. ZOLAP_NodeInfo and
 * ZOLAP_NodeAllowsRate read those rules back when a field is ticked under a rate type.
 */
#include "olap/ZOLAP_FieldTree.h"
#include "foundation/TZCheckedVocTree.h"
#include "olap/ZOLAP_Fields.h"
#include "platform/core/AnsiText.h"

namespace {

// What a row of the tree table says about its node.
enum TNodeFlag : quint8 {
    nfSection = 0x01,   // not a field
    nfKeepSel = 0x02,   // a date section: its fields are added below it, the section stays current
    nfFieldList = 0x04, // only for the query list with field choice
    nfTable = 0x08,     // only for the analytic tables
    nfIdRights = 0x10,  // only for a user who may see the patients' identification
    nfTreatment = 0x20, // only with the patient counts
    nfSurvival = 0x40,  // only with survival, and belongs to it
};

// A field's caption comes from the catalogue; a section names itself.
struct TTreeRow
{
    // Depth 0 is the root level; a row may be at most one level deeper than the row before it,
    // since a deeper row attaches only as a child of the current node.
    quint8 Depth;
    quint16 CD;
    quint8 Flags = 0;
    // nullptr for a catalogue field, whose caption is looked up by CD; rows whose code has no
    // catalogue entry, such as the section 62, must carry their own text.
    const char *Text = nullptr;
};

// Short flag sets so each table row fits one line; SK marks a date section whose deeper rows
// become its children while it stays the builder's current node.
constexpr quint8 S = nfSection;
constexpr quint8 SK = nfSection | nfKeepSel;
constexpr quint8 F8 = nfFieldList;
constexpr quint8 Tr = nfTreatment;

// The tree in order; a row's parent is the nearest row above it one level up.
constexpr TTreeRow Rows[] = {
    {0, 2},
    {0, 1, S, "Пациент"},
    {1, 69, nfIdRights},
    {1, 70},
    {1, 71},
    {1, 72, nfIdRights},
    {1, 3},
    {1, 5},
    {1, 73},
    {1, 61, SK},
    {2, 124, F8},
    {2, 8},
    {2, 9},
    {2, 10},
    {2, 11},
    {1, 6},
    {1, 7},
    {1, 121},
    {1, 12},
    {1, 125, SK},
    {2, 126, F8},
    {2, 13},
    {2, 14},
    {2, 15},
    {2, 16},
    {1, 17},
    {1, 18},
    {1, 62, SK, "Дата смерти"},
    {2, 128, F8},
    {2, 19},
    {2, 20},
    {2, 21},
    {2, 23},
    {2, 22},
    {1, 24},
    {1, 25},
    {1, 26},
    {1, 127, F8},
    {1, 60},
    {1, 122, nfTable | nfSurvival},
    {1, 123, nfTable | nfSurvival},
    {0, 27, S, "Диагноз"},
    {1, 63, SK},
    {2, 129, F8},
    {2, 28},
    {2, 29},
    {2, 30},
    {2, 120},
    {2, 32},
    {2, 31},
    {1, 33},
    {1, 34},
    {1, 35},
    {1, 36},
    {1, 37},
    {1, 38},
    {1, 39, S, "TNM"},
    {2, 39},
    {2, 40},
    {2, 41},
    {1, 42},
    {1, 43},
    {1, 44},
    {1, 45},
    {1, 46},
    {1, 47},
    {1, 64, S, "Специальное лечение"},
    {2, 48},
    {2, 49},
    {2, 50},
    {2, 51},
    {2, 52},
    {2, 53},
    {2, 153},
    {2, 54},
    {2, 55},
    {2, 56},
    {1, 57},
    {1, 59},
    {1, 117},
    {1, 118},
    {0, 74, S, "Хирургическое лечение"},
    {1, 75, SK, "Дата проведения операции"},
    {2, 130, F8},
    {2, 76, Tr},
    {2, 77, Tr},
    {2, 78, Tr},
    {1, 79, Tr},
    {1, 80, Tr},
    {1, 149, Tr},
    {0, 81, S, "Лучевое лечение"},
    {1, 82, SK, "Дата начала лучевого лечения"},
    {2, 131, F8},
    {2, 83, Tr},
    {2, 84, Tr},
    {2, 85, Tr},
    {1, 86, SK, "Дата окончания лучевого лечения"},
    {2, 132, F8},
    {2, 87, Tr},
    {2, 88, Tr},
    {2, 89, Tr},
    {1, 90, Tr},
    {1, 91, Tr},
    {1, 92, Tr},
    {1, 119, Tr},
    {1, 93, Tr},
    {1, 150, Tr},
    {0, 94, S, "Химиотерапия"},
    {1, 95, SK, "Дата начала химиотерапии"},
    {2, 133, F8},
    {2, 96, Tr},
    {2, 97, Tr},
    {2, 98, Tr},
    {1, 99, SK, "Дата окончания химиотерапии"},
    {2, 134, F8},
    {2, 100, Tr},
    {2, 101, Tr},
    {2, 102, Tr},
    {1, 103, Tr},
    {1, 104, Tr},
    {1, 151, Tr},
    {0, 105, S, "Гормоноиммунотерапия"},
    {1, 106, SK, "Дата начала гормоноиммунотерапии"},
    {2, 135, Tr},
    {2, 107, Tr},
    {2, 108, Tr},
    {2, 109, Tr},
    {1, 110, SK, "Дата окончания гормоноиммунотерапии"},
    {2, 136, F8},
    {2, 111, Tr},
    {2, 112, Tr},
    {2, 113, Tr},
    {1, 114, Tr},
    {1, 115, Tr},
    {1, 152, Tr},
    {0, 137, S, "Сроки лечения"},
    {1, 138, Tr},
    {1, 139, Tr},
    {1, 148, Tr},
};

// Drops rows meant for the other query type and the identification fields of a user without that
// right. Under query type 5, for example, the row {2, 124, F8} is skipped, and its date section
// keeps only the year, quarter, month and age fields.
bool Offered(const TTreeRow &row, quint8 qtType, bool isPatientsId)
{
    if ((row.Flags & nfFieldList) && qtType != ZOLAP_QT_FieldList)
        return false;
    if ((row.Flags & nfTable) && qtType != ZOLAP_QT_Table)
        return false;
    return isPatientsId || !(row.Flags & nfIdRights);
}

// Treatment rows may be chosen only with the two patient-count rates; survival rows may be chosen
// only with rtVPK and belong to it; all others get empty sets, which allow every rate. The new
// object goes to ZFS_AddNode, which hands it to the node or deletes it.
TZItemDataInfo_OLAP *InfoOf(const TTreeRow &row)
{
    TZRateEnumSet only;
    TZRateEnumSet belongs;
    if (row.Flags & nfTreatment)
        only.Include(rtPatientCount).Include(rtPatientCount_DsCount);
    if (row.Flags & nfSurvival) {
        only.Include(rtVPK);
        belongs.Include(rtVPK);
    }
    return new TZItemDataInfo_OLAP(only, belongs);
}

} // namespace

// Resets to the member defaults: no tree, no node pointers, laNone.
void TZFSParams::Clear()
{
    *this = TZFSParams();
}

// Stores pointers, not values: ZFS_AddNode writes the new and the current node back through them,
// so the caller's variables must outlive each add.
void TZFSParams::Load(TZCheckedVocTree *AZVoc, TZVocNode **APTreeNode, TZVocNode **APAddTreeNode, TZLocAdd AZLocAdd)
{
    ZVoc = AZVoc;
    PTreeNode = APTreeNode;
    PAddTreeNode = APAddTreeNode;
    ZLocAdd = AZLocAdd;
}

TZVocNode *ZFS_AddNode(const TZFSParams &AParams, quint16 ACD, const QString &AText, bool AMI,
                       TZItemDataInfo_OLAP *AInfo)
{
    TZVocNode *current = AParams.PTreeNode ? *AParams.PTreeNode : nullptr;
    TZVocNode *parent = nullptr;
    // laNext puts the node beside the current one, which is at the root when there is no current
    // node or it is top-level; both child modes put it under the current node, or at the root when
    // there is none.
    switch (AParams.ZLocAdd) {
    case laNone:
        // Nothing is added, so no node can own AInfo; it is freed here.
        delete AInfo;
        return nullptr;
    case laNext:
        parent = current ? current->Parent() : nullptr;
        break;
    case laChild:
    case laChild_No_Change_Sel:
        parent = current;
        break;
    }
    TZVocNode *node = AParams.ZVoc->AddItem(parent, ACD, AnsiFromUnicode(AText), QByteArray(), AMI);
    node->Data()->SetInfo(AInfo);
    if (AParams.PAddTreeNode)
        *AParams.PAddTreeNode = node;
    // Only laChild_No_Change_Sel leaves the builder's current node where it was; the other
    // placements make the new node current, so the next row is placed relative to it.
    if (AParams.PTreeNode && AParams.ZLocAdd != laChild_No_Change_Sel)
        *AParams.PTreeNode = node;
    return node;
}

const TZItemDataInfo_OLAP *ZOLAP_NodeInfo(const TZVocNode *ANode)
{
    return ANode ? dynamic_cast<const TZItemDataInfo_OLAP *>(ANode->Data()->Info()) : nullptr;
}

bool ZOLAP_NodeAllowsRate(const TZVocNode *ANode, TZOLAP_RateTp ARateTp)
{
    const TZItemDataInfo_OLAP *info = ZOLAP_NodeInfo(ANode);
    // A node without info, or with an empty only-set, allows every rate. A treatment field, for
    // example, allows rtPatientCount but not rtVPK.
    return !info || info->OnlyRateEnumSet().IsEmpty() || info->OnlyRateEnumSet().Contains(ARateTp);
}

void Load_OLAP_FieldTree(TZCheckedVocTree &AZVoc, quint8 AQT_Type, bool AIsPatientsId)
{
    AZVoc.BeginUpdate();
    AZVoc.Clear();
    AZVoc.ZTag = AQT_Type;
    TZVocNode *current = nullptr;
    TZVocNode *added = nullptr;
    const TZVocNode *keepSection = nullptr;
    TZFSParams params;
    for (const TTreeRow &row : Rows) {
        if (!Offered(row, AQT_Type, AIsPatientsId))
            continue;
        // Back up to the row's level: the row follows its parent's last child.
        int depth = current ? current->Level() : 0;
        // Row depths are compared with Level(), so top-level nodes must report level 0. After the
        // TNM section's child 41 (depth 2), the row 42 (depth 1) climbs to the section and is
        // added beside it.
        while (current && depth > row.Depth) {
            current = current->Parent();
            --depth;
        }
        // With the date section 61 current, the rows 124, 8, 9, 10 and 11 all go under it by
        // laChild_No_Change_Sel while 61 stays current; the next level-1 row, 6, then follows 61
        // as its sibling.
        TZLocAdd loc = laNext;
        if (current && row.Depth == depth + 1)
            loc = current == keepSection ? laChild_No_Change_Sel : laChild;
        params.Load(&AZVoc, &current, &added, loc);
        ZFS_AddNode(params, row.CD, row.Text ? QString::fromUtf8(row.Text) : ZOLAP_FieldTreeCaption(row.CD),
                    !(row.Flags & nfSection), InfoOf(row));
        // Kept by node identity, so the section stays current only for rows placed directly under
        // it; once a sibling moves current away, it no longer matches.
        if (row.Flags & nfKeepSel)
            keepSection = added;
    }
    AZVoc.EndUpdate();
    // Runs after EndUpdate, on the finished tree.
    Prepare_OLAP_ChosenTree(AZVoc);
}

void Prepare_OLAP_ChosenTree(TZCheckedVocTree &AZVoc)
{
    AZVoc.SetZTypeVisibleId(tvNone);
    AZVoc.MakeQuickItems();
    AZVoc.SetZVocMode(vmChoice);
}
