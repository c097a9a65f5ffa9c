/*
 * Implements the item-data descriptors of the card's coded fields: they parse and write the byte
 * string (VL) held in a vocabulary node and check a choice against it. TZID_Tops loads a node's
 * topography list and, outside edit mode, takes it from the nearest ancestor that has one. It
 * mirrors the list into an optional tree widget and validates a topography by climbing the source
 * vocabulary until a listed code is found. TZID_ExtTops adds a state byte to each element, which
 * CheckCode turns into acceptance, a notice or a refusal. TZID_Region, TZID_SVoc and TZID_Prep
 * store a comma-split region text, a delegated reference list and a flags byte.
 */
#include "patient_card/TZID_.h"
#include "codec/ZStringProc.h"
#include "foundation/TZCheckedVocTree.h"
#include "foundation/TZLVoc.h"
#include "platform/core/AnsiText.h"
#include <QTreeWidget>

// With no node the message names no item. Otherwise it uses the item's ID, or its Text when the ID
// is empty. Both branches throw.
void ZRaiseBrokenItemData(const TZVocNode *node)
{
    if (!node)
        throw EZRuntimeError(QStringLiteral("Данные элемента справочника повреждены!"));
    const TZVocItemData *item = node->Data();
    const QByteArray name = item->ID.isEmpty() ? item->Text : item->ID;
    throw EZRuntimeError(QStringLiteral("Данные элемента справочника \"%1\" повреждены!").arg(UnicodeFromAnsi(name)));
}

// ---- TZID_Tops

TZID_Tops::TZID_Tops(QObject *form, TZCheckedVocTree *vocOwner, TZCheckedVocTree *vocSource, QTreeWidget *listView,
                     const QString &errorMessageString, const QString &rareMessageString)
    : TZID_CustomTops(form, vocOwner, vocSource),
      FListView(listView),
      FErrorMessageString(errorMessageString),
      FRareMessageString(rareMessageString)
{}

void TZID_Tops::LoadFromString(const QByteArray &vl)
{
    if (!vl.isEmpty()) {
        // The element count is read with ZGetNBytes(vl, 1, 2), and the size must equal exactly 2
        // plus count times ItemSize. Example: for TZID_ExtTops (3 bytes each) a count of 4 needs
        // 14 bytes. The size < 2 test keeps the count read inside the string. The check runs
        // before the base load, and empty data skips it.
        if (vl.size() < 2 || vl.size() != 2 + qint64(ZGetNBytes(vl, 1, 2)) * ItemSize())
            ZRaiseBrokenItemData();
    }
    TZID_CustomTops::LoadFromString(vl);
}

void TZID_Tops::Clear()
{
    TZID_CustomTops::Clear();
    if (FListView)
        FListView->clear();
}

void TZID_Tops::Load(const TZVocNode *node)
{
    // In edit mode the node's own list is used, even an empty one. Otherwise the nearest node up
    // the tree with non-empty data supplies it.
    const bool edit = FZVocOwner && FZVocOwner->ZVocMode() == vmEdit;
    const TZVocNode *source = node;
    if (!edit)
        while (source && source->Data()->VL.isEmpty())
            source = source->Parent();
    // With no node, or no node up the tree with data, the descriptor ends empty and FTreeNode is
    // null.
    if (!source) {
        FTreeNode = nullptr;
        Clear();
        return;
    }
    // A parse error is raised again naming the node that held the data, which may be an ancestor
    // of the node asked for. FTreeNode is set only after a successful load.
    try {
        LoadFromString(source->Data()->VL);
    } catch (const EZRuntimeError &) {
        ZRaiseBrokenItemData(source);
    }
    FTreeNode = source;
}

TZResult TZID_Tops::AllowChoice(const TZVocTree &voc)
{
    const TZResult allowed = TZID_CustomTops::AllowChoice(voc);
    // An inherited refusal stands. An empty list or a topography of 0 leaves nothing to check.
    if (!allowed || Tops.isEmpty() || FCheckInfo_TopCD == 0)
        return allowed;
    return ValidateTop(FCheckInfo_TopCD);
}

void TZID_Tops::LoadListView()
{
    if (!FListView)
        return;
    FListView->clear();
    // Each element becomes one line through the virtual AddListItem, so TZID_ExtTops lines also
    // get their state column.
    for (quint32 value : std::as_const(Tops))
        AddListItem(value);
}

void TZID_Tops::DeleteListItem()
{
    if (!FListView)
        return;
    QTreeWidgetItem *line = FListView->currentItem();
    if (!line)
        return;
    // The line's UserRole holds the whole element value, so removeOne drops the first equal
    // element from Tops.
    Tops.removeOne(line->data(0, Qt::UserRole).toUInt());
    delete line;
    if (QTreeWidgetItem *focused = FListView->currentItem())
        focused->setSelected(true);
}

TZResult TZID_Tops::ValidateTop(qint32 topCD)
{
    // Starts at the topography's node in the source vocabulary and climbs to the root. At each
    // level the first list element with that code decides, through CheckCode. Example: the list
    // holds parent code P and topCD is its unlisted child C; C matches nothing, then P matches. A
    // code missing from the source vocabulary, or no source at all, gives Impossible.
    const TZVocNode *node = FZVocSource ? FZVocSource->GetNodeOfCd(topCD) : nullptr;
    for (; node; node = node->Parent()) {
        const quint16 cd = TZVocTree::GetCdOfNode(node);
        for (quint32 value : std::as_const(Tops))
            if (TZID_Tops_Item::FromInteger(value).TopCD == cd)
                return CheckCode(value);
    }
    return Impossible();
}

TZResult TZID_Tops::CheckTopOfItem(const TZVocNode *node, qint32 topCD)
{
    // RareMessageOff is reset so the unlikely-pair notice can show again for this check. An item
    // whose loaded list is empty accepts any topography.
    RareMessageOff = false;
    Load(node);
    return Tops.isEmpty() ? TZResult() : ValidateTop(topCD);
}

void TZID_Tops::AddListItem(quint32 value)
{
    // Column 0 shows the code's text from the source vocabulary, or nothing without a source. The
    // whole value goes into UserRole for DeleteListItem. LoadListView calls this only after
    // checking FListView.
    auto *line = new QTreeWidgetItem(FListView);
    line->setData(0, Qt::UserRole, value);
    const quint16 cd = TZID_Tops_Item::FromInteger(value).TopCD;
    line->setText(0, FZVocSource ? FZVocSource->GetNodeTextOfCD_(cd) : QString());
}

TZResult TZID_Tops::CheckCode(quint32)
{
    // Plain elements carry no state, so a found code is accepted.
    return {};
}

TZResult TZID_Tops::Impossible() const
{
    return Refusal(FErrorMessageString);
}

TZResult TZID_Tops::Rare() const
{
    // Gives a done result carrying the notice, or a plain done result while RareMessageOff is set.
    return RareMessageOff ? TZResult() : TZResult::Notice(FRareMessageString);
}

// ---- TZID_ExtTops

quint8 TZID_ExtTops::NodeState(const TZVocNode *node)
{
    // A missing node, or a node without choice-type info, counts as allowed.
    const auto *info = node ? dynamic_cast<const TZVocChoiceTypeInfo *>(node->Data()->Info()) : nullptr;
    return info ? quint8(info->ChoiceType) : quint8(tsAllowed);
}

void TZID_ExtTops::GetCheckedImageIndex(const TZVocNode *node, int &imageIndex, int &selectedIndex)
{
    // Indexed by state 0 to 2. A larger state leaves the caller's indices as they were.
    static constexpr int Images[] = {8, 13, 14};
    const quint8 state = NodeState(node);
    if (state > tsImpossible)
        return;
    imageIndex = Images[state];
    selectedIndex = Images[state];
}

void TZID_ExtTops::ReadItem(const QByteArray &vl)
{
    // After the base read of the code, one byte at FPosition is taken as the state into
    // FItem.InfoLo.
    TZID_CustomTops::ReadItem(vl);
    quint32 state = 0;
    ZReadBytes(vl, FPosition, state, 1);
    FItem.InfoLo = quint8(state);
}

void TZID_ExtTops::WriteItem(quint32 value, QByteArray &vl)
{
    TZID_CustomTops::WriteItem(value, vl);
    // The state byte follows the base element bytes, which gives the 3-byte ItemSize.
    vl += char(FItem.InfoLo);
}

void TZID_ExtTops::LoadItemFromNode(const TZVocNode *node)
{
    TZID_CustomTops::LoadItemFromNode(node);
    // The state comes from the node's choice-type info, or is allowed when the node has none.
    FItem.InfoLo = NodeState(node);
}

void TZID_ExtTops::SetNodeState(TZVocNode *node, quint32 value)
{
    // The node's info is replaced by one holding the element's state byte, which NodeState later
    // reads back.
    if (node)
        node->Data()->SetInfo(new TZVocChoiceTypeInfo(TZID_Tops_Item::FromInteger(value).InfoLo));
}

void TZID_ExtTops::ReadItemInfoText(const QByteArray &vl, qint32 &position, QString &text)
{
    text.clear();
    if (position < 1 || position > vl.size())
        return; // a cut caption text shows what there is
    quint32 state = 0;
    ZReadBytes(vl, position, state, 1);
    // An allowed or unknown state leaves the text empty; unlikely gives "?" and impossible gives
    // "!".
    if (state == tsRare)
        text = QStringLiteral("?");
    else if (state == tsImpossible)
        text = QStringLiteral("!");
}

void TZID_ExtTops::AddListItem(quint32 value)
{
    TZID_Tops::AddListItem(value);
    // The base call appended the line, so the last top-level item is the new one. Column 1 gets
    // the state word and stays empty for allowed.
    QTreeWidgetItem *line = ListView()->topLevelItem(ListView()->topLevelItemCount() - 1);
    const quint8 state = TZID_Tops_Item::FromInteger(value).InfoLo;
    if (state == tsRare)
        line->setText(1, QStringLiteral("маловероятно"));
    else if (state == tsImpossible)
        line->setText(1, QStringLiteral("невозможно"));
}

TZResult TZID_ExtTops::CheckCode(quint32 value)
{
    // States beyond impossible go to SilentRefusal.
    switch (TZID_Tops_Item::FromInteger(value).InfoLo) {
    case tsAllowed:
        return {};
    case tsRare:
        return Rare();
    case tsImpossible:
        return Impossible();
    default:
        return SilentRefusal();
    }
}

// ---- TZID_Region

// Splits a stored region text at its first comma.
static void splitRegion(const QByteArray &text, QString &regionID, QString &terrCd)
{
    // Example: "77,045" gives region "77" and territory "045". Text without a comma is all region,
    // with an empty territory.
    const qsizetype comma = text.indexOf(',');
    regionID = UnicodeFromAnsi(comma < 0 ? text : text.left(comma));
    terrCd = comma < 0 ? QString() : UnicodeFromAnsi(text.mid(comma + 1));
}

static QByteArray nodeVL(const TZVocNode *node)
{
    return node ? node->Data()->VL : QByteArray();
}

void TZID_Region::LoadFromString(const QByteArray &vl)
{
    // The base load runs first, then both fields are parsed from the same bytes.
    TZID::LoadFromString(vl);
    splitRegion(vl, RegionID, TerrCdAsStr);
}

void TZID_Region::Clear()
{
    RegionID.clear();
    TerrCdAsStr.clear();
}

QByteArray TZID_Region::GetDataAsString()
{
    QByteArray vl = AnsiFromUnicode(RegionID);
    // The comma is written only together with a territory, so splitRegion reads the stored text
    // back as the same pair.
    if (!TerrCdAsStr.isEmpty())
        vl += ',' + AnsiFromUnicode(TerrCdAsStr);
    return vl;
}

QString TZID_Region::GetDataText(const TZVocNode *node)
{
    const QByteArray vl = nodeVL(node);
    // Shows the raw stored text in braces after a space, for example " {77,045}". A node without
    // data gives an empty text.
    return vl.isEmpty() ? QString() : QStringLiteral(" {") + UnicodeFromAnsi(vl) + QLatin1Char('}');
}

QString TZID_Region::GetRegionID(const TZVocNode *node)
{
    QString regionID, terrCd;
    splitRegion(nodeVL(node), regionID, terrCd);
    return regionID;
}

QString TZID_Region::GetTerrCdAsStr(const TZVocNode *node)
{
    QString regionID, terrCd;
    splitRegion(nodeVL(node), regionID, terrCd);
    return terrCd;
}

// ---- TZID_SVoc

TZID_SVoc::TZID_SVoc(QObject *form, TZLVocRefCB *zlvocRefCB) : TZID(form), FZLVocRefCB(zlvocRefCB) {}

void TZID_SVoc::LoadFromString(const QByteArray &vl)
{
    // The list string is checked before the base load and before the reference object receives it.
    if (!vl.isEmpty())
        FZLVocRefCB->CheckListString(vl);
    TZID::LoadFromString(vl);
    // Empty data is not passed on, so the reference object keeps its current contents.
    if (vl.isEmpty())
        return;
    FZLVocRefCB->SetDataVL(vl);
    FZLVocRefCB->LoadFromString();
}

void TZID_SVoc::Clear()
{
    FZLVocRefCB->Clear();
}

QByteArray TZID_SVoc::GetDataAsString()
{
    // LoadToString refreshes the reference object's data string before it is read.
    FZLVocRefCB->LoadToString();
    return FZLVocRefCB->DataVL();
}

// ---- TZID_Prep

TZID_Prep::TZID_Prep(QObject *form, const QString &choiceChemErrorMessageString,
                     const QString &choiceHormErrorMessageString)
    : TZID_BoolValues(form),
      ChoiceChemErrorMessageString(choiceChemErrorMessageString),
      ChoiceHormErrorMessageString(choiceHormErrorMessageString)
{}

void TZID_Prep::LoadFromString(const QByteArray &vl)
{
    TZID_BoolValues::LoadFromString(vl);
    // The first byte is the whole flag set, with bit numbers given by the FNum_ constants.
    if (!vl.isEmpty())
        FBoolValues = quint8(vl[0]);
}

void TZID_Prep::LoadFromOut(const void *source)
{
    // Flags are cleared first, so a missing row leaves none set. The chemotherapy-only flag covers
    // both chemotherapy drugs and drug-therapy drugs.
    Clear();
    const auto *row = static_cast<const TZVocOutRow *>(source);
    if (!row)
        return;
    SetOnlyCourse_Chem(row->Group == Codes.PrepChem || row->Group == Codes.PrepDrugTherapy);
    SetOnlyCourse_Horm(row->Group == Codes.PrepHorm);
}

QByteArray TZID_Prep::GetDataAsString()
{
    // Zero flags are stored as empty data, so GetDataText shows nothing for them.
    return FBoolValues == 0 ? QByteArray() : QByteArray(1, char(FBoolValues));
}

QString TZID_Prep::GetDataText(const TZVocNode *node)
{
    if (nodeVL(node).isEmpty())
        return QString();
    // Reads the node's flags through this descriptor's own state. Marks are added in bit order:
    // flags 0b00101 give " {Х<X>}".
    Load(node);
    static const struct
    {
        int Bit;
        const char *Mark;
    } marks[] = {
        {FNum_OnlyCourse_Chem, "Х"},  {FNum_OnlyCourse_Horm, "Г"},   {FNum_RootUPart_Chem, "<X>"},
        {FNum_RootUPart_Horm, "<Г>"}, {FNum_RootUPart_Other, "<О>"},
    };
    QString text;
    for (const auto &mark : marks)
        if (BoolValue(mark.Bit))
            text += QString::fromUtf8(mark.Mark);
    return QStringLiteral(" {") + text + QLatin1Char('}');
}

TZResult TZID_Prep::AllowChoice(const TZVocTree &voc)
{
    const TZResult allowed = TZID_BoolValues::AllowChoice(voc);
    const qint32 onlyCourse = OnlyCourse();
    // Only a reserved drug checked against a chemotherapy or hormone course is judged here;
    // otherwise the inherited result stands. A match is accepted whatever the inherited check
    // said. A mismatch uses the message of the course being chosen for. Example: a drug reserved
    // for chemotherapy (3) on course 4 is refused with the hormone message.
    if (onlyCourse == 0 || (CheckInfo_CourseTp != CourseTp_Chem && CheckInfo_CourseTp != CourseTp_Horm))
        return allowed;
    if (onlyCourse == CheckInfo_CourseTp)
        return {};
    return Refusal(CheckInfo_CourseTp == CourseTp_Chem ? ChoiceChemErrorMessageString : ChoiceHormErrorMessageString);
}

qint32 TZID_Prep::GetNode_OnlyCourse(const TZVocNode *node)
{
    // Chemotherapy wins when both bits are set, as in OnlyCourse.
    if (GetNodeBit(node, FNum_OnlyCourse_Chem))
        return CourseTp_Chem;
    if (GetNodeBit(node, FNum_OnlyCourse_Horm))
        return CourseTp_Horm;
    return 0;
}

TZRootUPart TZID_Prep::GetNode_RootUPart(const TZVocNode *node)
{
    if (GetNodeBit(node, FNum_RootUPart_Chem))
        return rupChem;
    if (GetNodeBit(node, FNum_RootUPart_Horm))
        return rupHorm;
    if (GetNodeBit(node, FNum_RootUPart_Other))
        return rupOther;
    return rupNone;
}

qint32 TZID_Prep::OnlyCourse() const
{
    if (OnlyCourse_Chem())
        return CourseTp_Chem;
    if (OnlyCourse_Horm())
        return CourseTp_Horm;
    return 0;
}

TZRootUPart TZID_Prep::RootUPart() const
{
    if (RootUPart_Chem())
        return rupChem;
    if (RootUPart_Horm())
        return rupHorm;
    if (RootUPart_Other())
        return rupOther;
    return rupNone;
}

qint32 TZID_Prep::OnlyCourseAsCD() const
{
    switch (OnlyCourse()) {
    case CourseTp_Chem:
        return Codes.CourseChem;
    case CourseTp_Horm:
        return Codes.CourseHorm;
    default:
        // Gives -1 for a drug reserved for no course, the same value TCodes holds for a code that
        // was not found.
        return -1;
    }
}

qint32 TZID_Prep::RootUPartAsCD() const
{
    switch (RootUPart()) {
    case rupChem:
        return Codes.RootChem;
    case rupHorm:
        return Codes.RootHorm;
    case rupOther:
        return Codes.RootOther;
    default:
        return -1;
    }
}
