/*
 * Reads, writes and shows lists of topography codes kept in a node's item data, and moves them to
 * and from the checked items of a source vocabulary. In this class a list is stored as a 2-byte
 * count followed by one 2-byte code per element. All readers work from FPosition, a 1-based
 * position shared by the object. TZID_AB adds two texts and a 2-byte sex code after the list. The
 * choosing path is LoadToCheckedObjects, then the source vocabulary's window, then
 * LoadFromCheckedObjects, and the virtual item hooks let subclasses change what an element holds.
 */
#include "foundation/TZID_CustomTops.h"
#include "codec/ZStringProc.h"
#include "foundation/TZCheckedVocTree.h"
#include "platform/core/AnsiText.h"
#include <algorithm>

// Splits a packed element. For 0x0A0B0003 this gives TopCD 3, InfoLo 0x0B and InfoHi 0x0A, and
// AsInteger packs them back the same way.
TZID_Tops_Item TZID_Tops_Item::FromInteger(quint32 value)
{
    TZID_Tops_Item item;
    item.TopCD = quint16(value & 0xFFFF);
    item.InfoLo = quint8((value >> 16) & 0xFF);
    item.InfoHi = quint8(value >> 24);
    return item;
}

TZID_CustomTops::TZID_CustomTops(QObject *form, TZCheckedVocTree *vocOwner, TZCheckedVocTree *vocSource)
    : TZID(form), FZVocOwner(vocOwner), FZVocSource(vocSource)
{}

void TZID_CustomTops::Clear()
{
    Tops.clear();
    FItem = TZID_Tops_Item();
}

void TZID_CustomTops::ReadItem(const QByteArray &vl)
{
    // Only the 2-byte code is stored per element here, so the info bytes read back as zero.
    FItem = TZID_Tops_Item();
    FItem.TopCD = quint16(ReadVLBytes(vl, FPosition, 2));
}

void TZID_CustomTops::WriteItem(quint32 value, QByteArray &vl)
{
    // The info bytes of value reach FItem but are not written, so only the code goes into the VL.
    FItem = TZID_Tops_Item::FromInteger(value);
    ZAppendValueBytes(vl, FItem.TopCD, 2);
}

void TZID_CustomTops::LoadItemFromNode(const TZVocNode *node)
{
    FItem = TZID_Tops_Item();
    FItem.TopCD = TZVocTree::GetCdOfNode(node);
}

void TZID_CustomTops::SetNodeState(TZVocNode *node, quint32)
{
    // This class keeps no per-item state, so the node's info is only cleared.
    if (node)
        node->Data()->SetInfo(nullptr);
}

void TZID_CustomTops::ReadItemInfoText(const QByteArray &, qint32 &, QString &text)
{
    // No info text is stored per element, so the position is left where it is.
    text.clear();
}

bool TZID_CustomTops::IsEmpty() const
{
    return Tops.isEmpty();
}

void TZID_CustomTops::ReadTops(const QByteArray &vl)
{
    // With fewer than 2 bytes left there is no count, and Tops stays empty.
    if (!HasVLBytes(vl, FPosition, 2))
        return;
    const quint32 count = ReadVLBytes(vl, FPosition, 2);
    // Stops early when the data end before count elements. With count 3 and only 4 bytes after the
    // count, two codes are read.
    for (quint32 i = 0; i < count && HasVLBytes(vl, FPosition, 2); ++i) {
        ReadItem(vl);
        Tops.append(FItem.AsInteger());
    }
}

void TZID_CustomTops::LoadFromString(const QByteArray &vl)
{
    Clear();
    if (vl.isEmpty())
        return;
    FPosition = 1;
    ReadTops(vl);
}

QByteArray TZID_CustomTops::GetDataAsString()
{
    // An empty list writes no count at all, so the VL stays empty. Codes 5 and 7 give 6 bytes:
    // count 2, then 5, then 7.
    if (IsEmpty())
        return QByteArray();
    QByteArray vl;
    ZAppendValueBytes(vl, quint32(Tops.size()), 2);
    for (quint32 value : Tops)
        WriteItem(value, vl);
    return vl;
}

void TZID_CustomTops::LoadFromCheckedObjects()
{
    Clear();
    if (!FZVocSource)
        return;
    for (const TZVocNode *node : FZVocSource->CheckedObjects()) {
        LoadItemFromNode(node);
        Tops.append(FItem.AsInteger());
    }
    // Ordered by the ID each code has in the source vocabulary, not by the order in which the
    // items were checked. stable_sort keeps the check order among equal IDs.
    std::stable_sort(Tops.begin(), Tops.end(), [this](quint32 a, quint32 b) {
        return FZVocSource->GetNodeIdOfCD(a & 0xFFFF) < FZVocSource->GetNodeIdOfCD(b & 0xFFFF);
    });
}

void TZID_CustomTops::LoadToCheckedObjects()
{
    if (!FZVocSource)
        return;
    // Every mark is cleared first, so only the codes of Tops end up checked. A code the source no
    // longer holds is skipped.
    FZVocSource->ClearChecked_();
    for (quint32 value : Tops) {
        TZVocNode *node = FZVocSource->GetNodeOfCd(value & 0xFFFF);
        if (!node)
            continue;
        FZVocSource->AppendChecked(node);
        SetNodeState(node, value);
    }
}

QString TZID_CustomTops::TopsText(const QByteArray &vl)
{
    QStringList parts;
    if (HasVLBytes(vl, FPosition, 2)) {
        const quint32 count = ReadVLBytes(vl, FPosition, 2);
        for (quint32 i = 0; i < count && HasVLBytes(vl, FPosition, 2); ++i) {
            const quint16 cd = quint16(ReadVLBytes(vl, FPosition, 2));
            QString info;
            ReadItemInfoText(vl, FPosition, info);
            const QByteArray id = FZVocSource ? FZVocSource->GetNodeIdOfCD(cd) : QByteArray();
            parts.append(UnicodeFromAnsi(id) + info);
        }
    }
    // The result is always wrapped in braces, so an empty or cut-short list gives " {}".
    return QStringLiteral(" {") + parts.join(QLatin1Char(',')) + QLatin1Char('}');
}

QString TZID_CustomTops::GetDataText(const TZVocNode *node)
{
    if (!node || node->Data()->VL.isEmpty())
        return QString();
    // FPosition is shared state, so it is reset before each read.
    FPosition = 1;
    return TopsText(node->Data()->VL);
}

// ---- TZID_AB

TZID_AB::TZID_AB(QObject *form, TZCheckedVocTree *vocOwner, TZCheckedVocTree *vocSource)
    : TZID_CustomTops(form, vocOwner, vocSource)
{
    FAlwaysUseDataText = true;
}

void TZID_AB::Clear()
{
    TZID_CustomTops::Clear();
    MKB_9.clear();
    MKB_10.clear();
    SexCd = 0;
}

bool TZID_AB::IsEmpty() const
{
    // A line holding only a text or a sex code counts as data, so GetDataAsString still writes it.
    return Tops.isEmpty() && MKB_9.isEmpty() && MKB_10.isEmpty() && SexCd == 0;
}

void TZID_AB::LoadOnlyTops(const QByteArray &vl)
{
    TZID_CustomTops::LoadFromString(vl);
}

void TZID_AB::LoadFromString(const QByteArray &vl)
{
    Clear();
    if (vl.isEmpty())
        return;
    FPosition = 1;
    ReadTops(vl);
    // Values read before a failing read are kept.
    try {
        MKB_9 = ZReadZNString(vl, FPosition, 1);
        MKB_10 = ZReadZNString(vl, FPosition, 1);
        SexCd = qint16(ReadVLBytes(vl, FPosition, 2));
    } catch (const EZRuntimeError &) {
        // cut short: the rest keeps its defaults
    }
}

// The list is written with its count, also an empty one, whenever a text or
// the sex is set.
QByteArray TZID_AB::GetDataAsString()
{
    QByteArray vl = TZID_CustomTops::GetDataAsString();
    // The result is empty only when the virtual IsEmpty of this class held, and then no tail is
    // written either.
    if (vl.isEmpty())
        return vl;
    vl += StringToZString(MKB_9);
    vl += StringToZString(MKB_10);
    ZAppendValueBytes(vl, quint16(SexCd), 2);
    return vl;
}

TZID_AB::TTail TZID_AB::ReadTail(const QByteArray &vl)
{
    TTail tail;
    FPosition = 1;
    if (HasVLBytes(vl, FPosition, 2)) {
        const quint32 count = ReadVLBytes(vl, FPosition, 2);
        // Skips the codes but never past the end. With 10 bytes, FPosition 3 after the count and
        // count 100, it moves by 8 to 11, so the tail reads fail and keep their defaults.
        FPosition += qint32(std::min<qint64>(qint64(count) * 2, vl.size() - FPosition + 1));
    }
    try {
        tail.MKB_9 = ZReadZNString(vl, FPosition, 1);
        tail.MKB_10 = ZReadZNString(vl, FPosition, 1);
        tail.SexCd = qint16(ReadVLBytes(vl, FPosition, 2));
    } catch (const EZRuntimeError &) {}
    return tail;
}

QString TZID_AB::GetDataText(const TZVocNode *node)
{
    if (!node || node->Data()->VL.isEmpty())
        return QString();
    const QByteArray &vl = node->Data()->VL;
    const bool edit = FZVocOwner && FZVocOwner->ZVocMode() == vmEdit;
    QString topsText;
    if (edit) {
        // TopsText must run before ReadTail, since both move FPosition and ReadTail resets it to
        // 1.
        FPosition = 1;
        topsText = TopsText(vl);
    }
    const TTail tail = ReadTail(vl);
    QString text =
        tail.MKB_10.isEmpty() ? QString() : QStringLiteral(" (") + UnicodeFromAnsi(tail.MKB_10) + QLatin1Char(')');
    if (edit) {
        text += topsText;
        // Only sex codes 1 and 2 get a mark; any other value adds nothing.
        if (tail.SexCd == 1)
            text += QStringLiteral("<М>");
        else if (tail.SexCd == 2)
            text += QStringLiteral("<Ж>");
    }
    return text;
}

QString TZID_AB::GetDataTextExt(const TZVocNode *node)
{
    if (!node || node->Data()->VL.isEmpty())
        return QString();
    return UnicodeFromAnsi(ReadTail(node->Data()->VL).MKB_10);
}

qint16 TZID_AB::GetSexCd(const TZVocNode *node)
{
    if (!node || node->Data()->VL.isEmpty())
        return 0;
    return ReadTail(node->Data()->VL).SexCd;
}

QString TZID_AB::GetIdTextOfCheckedObjects() const
{
    return FZVocSource ? FZVocSource->GetIdTextOfCheckedObjects() : QString();
}

bool TZID_AB::Choice()
{
    if (!FZVocSource)
        return false;
    FZVocSource->ClearChecked_();
    LoadToCheckedObjects();
    // Tops is rebuilt from the marks only when the window ends with mrOk; otherwise the old list
    // stays.
    if (FZVocSource->DoActivate(vmFullChoiceNoChildren) != mrOk)
        return false;
    LoadFromCheckedObjects();
    return true;
}
