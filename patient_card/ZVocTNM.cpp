/*
 * Reads and writes the byte text stored in each TNM vocabulary node: a list of topography codes, a
 * list of morphology codes, and the stage groups. Each group is a stage with three 32-bit masks of
 * allowed T, N and M categories. TZID_TNM handles the whole text and TZGroupItem one group.
 * TZVocTNM indexes nodes by topography code, so GetStageFromTNM finds a topography's nodes, takes
 * the first that covers the morphology and asks it for the stage. Every read checks sizes strictly
 * and raises the broken item data error on a mismatch.
 */
#include "patient_card/ZVocTNM.h"
#include "codec/ZStringProc.h"
#include "foundation/TZSVoc.h"
#include "patient_card/TZID_.h"
#include "platform/core/AnsiText.h"

namespace {

constexpr int GroupSize = 16;

// A strictly read integer list: count:4 and exactly count codes. An empty
// text is an empty list.
QList<qint32> ReadIntegerList(const QByteArray &text)
{
    QList<qint32> list;
    if (text.isEmpty())
        return list;
    ZStringToIntegerList(text, list);
    // The count is accepted only if exactly that many codes follow it: 3 codes need 4 + 12 = 16
    // bytes, so 15 or 17 bytes are broken.
    if (text.size() != 4 + 4 * qint64(list.size()))
        ZRaiseBrokenItemData();
    return list;
}

QList<TZGroupItem> ReadGroups(const QByteArray &text, const TZVocs_TNM *zvocs)
{
    QList<TZGroupItem> groups;
    if (text.isEmpty())
        return groups;
    // Positions are 1-based; after the count, each group is read as a text with a 2-byte length.
    qint32 position = 1;
    quint32 count = 0;
    ZReadBytes(text, position, count, 4);
    ZCheckCount(text, position, count, 2, "TZID_TNM");
    for (quint32 i = 0; i < count; ++i) {
        TZGroupItem group(zvocs);
        group.LoadFromString(ZReadZNString(text, position, 2));
        groups.append(group);
    }
    // The groups must end exactly at the end of the text, so trailing bytes count as broken.
    if (position != text.size() + 1)
        ZRaiseBrokenItemData();
    return groups;
}

bool InSetRange(qint16 code)
{
    // A mask holds 32 bits, so only categories 0 to 31 can be tested; shifting by more would be
    // undefined.
    return code >= 0 && code < 32;
}

} // namespace

// ---- TZVocs_TNM

TZVocs_TNM::TZVocs_TNM(TZCheckedVocTree *zvocSick, TZCheckedVocTree *zvocMorph, TZCheckedVocTree *zvocSTVoc,
                       TZSVoc *zsvocStage, TZSVoc *zsvocTNM_T, TZSVoc *zsvocTNM_N, TZSVoc *zsvocTNM_M)
    : FZVocSick(zvocSick),
      FZVocMorph(zvocMorph),
      FZVocSTVoc(zvocSTVoc),
      FZSVoc_Stage(zsvocStage),
      FZSVoc_TNM_T(zsvocTNM_T),
      FZSVoc_TNM_N(zsvocTNM_N),
      FZSVoc_TNM_M(zsvocTNM_M)
{}

// ---- TZGroupItem

void TZGroupItem::Clear()
{
    // -1 for the stage is the same value StageOf returns when no stage is found.
    Stage = -1;
    Set_TNM_T = 0;
    Set_TNM_N = 0;
    Set_TNM_M = 0;
}

void TZGroupItem::LoadFromString(const QByteArray &text)
{
    // The size is checked before Clear, so a broken text leaves the item as it was.
    if (!text.isEmpty() && text.size() != GroupSize)
        ZRaiseBrokenItemData();
    Clear();
    if (text.isEmpty())
        return;
    // Bytes 1 to 4 give the stage, 5 to 8 the T mask, 9 to 12 the N mask and 13 to 16 the M mask.
    Stage = qint32(ZGetNBytes(text, 1, 4));
    Set_TNM_T = ZGetNBytes(text, 5, 4);
    Set_TNM_N = ZGetNBytes(text, 9, 4);
    Set_TNM_M = ZGetNBytes(text, 13, 4);
}

QByteArray TZGroupItem::GetDataAsString() const
{
    QByteArray text;
    if (IsEmpty())
        return text;
    for (quint32 value : {quint32(Stage), Set_TNM_T, Set_TNM_N, Set_TNM_M})
        ZAppendValueBytes(text, value, 4);
    return text;
}

QString TZGroupItem::GetDataText() const
{
    if (IsEmpty() || !FZVocs_TNM)
        return QString();
    const auto setText = [](const TZSVoc *voc, quint32 set) {
        return voc ? voc->GetTextOfLValue(qint32(set), tvDefault, true, false) : QString();
    };
    const TZSVoc *stages = FZVocs_TNM->ZSVoc_Stage();
    return (stages ? stages->GetItemTextOfOutCd(Stage, tvNone) : QString()) + QStringLiteral(" <-> ")
           + QStringLiteral(" ( T: ") + setText(FZVocs_TNM->ZSVoc_TNM_T(), Set_TNM_T) + QStringLiteral(" ),")
           + QStringLiteral("  ") + QStringLiteral(" ( N: ") + setText(FZVocs_TNM->ZSVoc_TNM_N(), Set_TNM_N)
           + QStringLiteral(" ),") + QStringLiteral("  ") + QStringLiteral(" ( M: ")
           + setText(FZVocs_TNM->ZSVoc_TNM_M(), Set_TNM_M) + QStringLiteral(" )");
}

bool TZGroupItem::Holds(qint16 tnmT, qint16 tnmN, qint16 tnmM) const
{
    // Bit n of a mask allows category n: a T mask of 6 (bits 1 and 2) holds T codes 1 and 2 but
    // not 0.
    return (Set_TNM_T >> tnmT & 1) && (Set_TNM_N >> tnmN & 1) && (Set_TNM_M >> tnmM & 1);
}

// ---- TZID_TNM

TZID_TNM::TZID_TNM(QObject *form, const TZVocs_TNM *zvocs_TNM) : TZID(form), FZVocs_TNM(zvocs_TNM) {}

void TZID_TNM::Clear()
{
    Tops.clear();
    Morphs.clear();
    Groups.clear();
}

void TZID_TNM::Add_Group(qint32 stage, quint32 set_TNM_T, quint32 set_TNM_N, quint32 set_TNM_M)
{
    TZGroupItem group(FZVocs_TNM);
    group.Stage = stage;
    group.Set_TNM_T = set_TNM_T;
    group.Set_TNM_N = set_TNM_N;
    group.Set_TNM_M = set_TNM_M;
    Groups.append(group);
}

void TZID_TNM::LoadFromString(const QByteArray &vl)
{
    QList<qint32> tops, morphs;
    QList<TZGroupItem> groups;
    // All parts are read into locals and assigned only after the base load succeeds, so a broken
    // text raises without touching Tops, Morphs or Groups. Any read error inside becomes the one
    // broken item data error.
    if (!vl.isEmpty()) {
        try {
            qint32 position = 1;
            tops = ReadIntegerList(ZReadZ4String(vl, position));
            morphs = ReadIntegerList(ZReadZ4String(vl, position));
            groups = ReadGroups(ZReadZ4String(vl, position), FZVocs_TNM);
            if (position != vl.size() + 1)
                ZRaiseBrokenItemData();
        } catch (const EZRuntimeError &) {
            ZRaiseBrokenItemData();
        }
    }
    TZID::LoadFromString(vl);
    Tops = tops;
    Morphs = morphs;
    Groups = groups;
}

QByteArray TZID_TNM::GetDataAsString()
{
    if (IsEmpty())
        return QByteArray();
    // Each group gets a 2-byte length prefix and each of the three parts a 4-byte one, matching
    // what LoadFromString and ReadGroups read.
    const QByteArray groups =
        ZListToString(Groups, [](const TZGroupItem &group) { return StringToZ2String(group.GetDataAsString()); });
    return StringToZNString(ZIntegerListToString(Tops), 4) + StringToZNString(ZIntegerListToString(Morphs), 4)
           + StringToZNString(groups, 4);
}

QString TZID_TNM::GetDataText(const TZVocNode *node)
{
    if (!node)
        return QString();
    try {
        Load(node);
    } catch (const EZRuntimeError &) {
        return QString(); // a caption is no place for the error; a choice or the index reports it
    }
    if (Tops.isEmpty())
        return QString();
    const TZCheckedVocTree *sick = FZVocs_TNM ? FZVocs_TNM->ZVocSick() : nullptr;
    const TZCheckedVocTree *morph = FZVocs_TNM ? FZVocs_TNM->ZVocMorph() : nullptr;
    QString text = QStringLiteral(" { ") + (sick ? sick->GetIdTextOfCodes(Tops) : QString()) + QStringLiteral(" }");
    if (!Morphs.isEmpty())
        text += QStringLiteral(" { ") + (morph ? morph->GetIdTextOfCodes(Morphs) : QString()) + QStringLiteral(" }");
    text = QStringLiteral("   ") + text;
    for (const TZGroupItem &group : std::as_const(Groups))
        text += QStringLiteral("  { ") + group.GetDataText() + QStringLiteral(" }");
    return text;
}

bool TZID_TNM::Covers(quint16 topCD, quint16 morphCD) const
{
    // An empty morphology list covers every morphology of the topography.
    return Tops.contains(topCD) && (Morphs.isEmpty() || Morphs.contains(morphCD));
}

qint16 TZID_TNM::StageOf(qint16 tnmT, qint16 tnmN, qint16 tnmM) const
{
    // A code outside 0 to 31 has no bit in a mask and gives -1 at once.
    if (!InSetRange(tnmT) || !InSetRange(tnmN) || !InSetRange(tnmM))
        return -1;
    // The first group in order that allows all three categories decides the stage.
    for (const TZGroupItem &group : Groups)
        if (group.Holds(tnmT, tnmN, tnmM))
            return qint16(group.Stage);
    return -1;
}

// ---- TZVocTNM

TZVocTNM::TZVocTNM() = default;

TZVocTNM::~TZVocTNM() = default;

void TZVocTNM::LoadNode(const TZVocNode *node, TZID_TNM &data) const
{
    try {
        data.LoadFromString(node->Data()->VL);
    } catch (const EZRuntimeError &) {
        ZRaiseBrokenItemData(node);
    }
}

qint32 TZVocTNM::ZGetHashCapacity() const
{
    // Counts every topography code of every node, including codes ZAddToHashTable skips, so the
    // capacity is never below the entries added.
    TZID_TNM data(nullptr, nullptr);
    qint32 capacity = 0;
    for (TZVocNode *node = FirstNode(); node; node = NextNode(node)) {
        LoadNode(node, data);
        capacity += qint32(data.Tops.size());
    }
    return capacity;
}

void TZVocTNM::Load_HashTable()
{
    // The per-code entry counters start from zero for this fill and are dropped after it, so a
    // later fill numbers entries from 1 again.
    FTopEntries.clear();
    TZCustomVocHT::Load_HashTable();
    FTopEntries.clear();
}

void TZVocTNM::ZAddToHashTable(TZVocNode *node)
{
    TZID_TNM data(nullptr, nullptr);
    LoadNode(node, data);
    for (qint32 topCD : std::as_const(data.Tops)) {
        const quint16 key = quint16(topCD);
        if (topCD != key)
            continue; // no topography has such a code
        // A code's entries are numbered 1, 2, 3 in node order: two nodes listing topography 5 are
        // stored as (5, 1) and (5, 2). GetNodesOfTop stops at the first missing number, so the
        // numbering must have no gaps.
        ZHashTable()->Add(node, key, ++FTopEntries[key]);
    }
}

QList<TZVocNode *> TZVocTNM::GetNodesOfTop(quint16 topCD) const
{
    QList<TZVocNode *> nodes;
    if (!ZHashTable())
        return nodes;
    // Reads entries 1, 2 and onward of the code until one is missing.
    for (qint32 entry = 1;; ++entry) {
        auto *node = static_cast<TZVocNode *>(ZHashTable()->Get_Object(topCD, entry));
        if (!node)
            return nodes;
        nodes.append(node);
    }
}

TZVocNode *TZVocTNM::GetNodeOfTop(quint16 topCD) const
{
    return ZHashTable() ? static_cast<TZVocNode *>(ZHashTable()->Get_Object(topCD, 1)) : nullptr;
}

qint16 TZVocTNM::GetStageFromTNM(quint16 topCD, quint16 morphCD, qint16 tnmT, qint16 tnmN, qint16 tnmM) const
{
    TZID_TNM data(nullptr, nullptr);
    // Only the first node that covers the morphology is asked; if its groups give -1, later nodes
    // of the topography are not tried.
    for (const TZVocNode *node : GetNodesOfTop(topCD)) {
        LoadNode(node, data);
        if (data.Covers(topCD, morphCD))
            return data.StageOf(tnmT, tnmN, tnmM);
    }
    return -1;
}

// ---- TZVocTNMView

TZVocTNMView::TZVocTNMView(QWidget *parent) : TZVocabulary(parent, std::make_unique<TZVocTNM>())
{
    // The same title is given as the name and, converted to 8-bit text, as the vocabulary name.
    setObjectName(QStringLiteral("ZVocTNM"));
    const QString title = QStringLiteral("СПРАВОЧНИК TNM");
    Voc().SetName(title);
    Voc().SetZVocName(AnsiFromUnicode(title));
}
