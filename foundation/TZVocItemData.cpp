/*
 * Implements the item record and the small helper records of the tree vocabularies: mode and
 * separator lookups, the item's owned-or-borrowed Info pointer, the bit packing of code pairs and
 * of the activation word, and the two search refusals. TZVocItemData keeps one Info pointer
 * together with a flag that says whether the item frees it. SetInfo, ReleaseInfo, SwapInfo and the
 * destructor change that pair, and copying is deleted, so no Info gets two owners. The code-pair
 * helpers put the first value in the low 16 bits and the second in the high 16 bits.
 */
#include "foundation/TZVocItemData.h"
#include "platform/core/AnsiText.h"
#include <utility>

// The seven choice modes give true; vmNone, vmEdit and vmView, and any value outside the
// enumeration, fall through to false.
bool ZIsChoiceMode(TZVocMode mode)
{
    switch (mode) {
    case vmChoice:
    case vmFullChoice:
    case vmRadioChoice:
    case vmExtFullChoice:
    case vmChoiceAndRadioItem:
    case vmFullChoiceNoChildren:
    case vmFullChoiceAndFirstIsRadioItem:
        return true;
    case vmNone:
    case vmEdit:
    case vmView:
        break;
    }
    return false;
}

// siNone, and any value outside the enumeration, gives an empty text, so ID and text are joined
// with nothing between them.
QByteArray ZSeparatorIdText(TZSeparatorId separator)
{
    switch (separator) {
    case siDash:
        return QByteArrayLiteral("-");
    case siNone:
        return QByteArray();
    case siSlash:
        return QByteArrayLiteral("/");
    case siPoint:
        return QByteArrayLiteral(".");
    case siPointAndSpace:
        return QByteArrayLiteral(". ");
    case siSpace:
        return QByteArrayLiteral(" ");
    }
    return QByteArray();
}

TZVocItemInfo::~TZVocItemInfo() = default;

// Passing nullptr through SetInfo frees Info only when this item owns it; a borrowed Info (copied
// by reference in Assign or given with owned false) outlives the item.
TZVocItemData::~TZVocItemData()
{
    SetInfo(nullptr);
}

void TZVocItemData::Clear()
{
    CD = 0;
    Text.clear();
    ID.clear();
    VL.clear();
}

// A null source leaves the item unchanged. With copyInfoAsRef false the item keeps its own Info
// and ownership; with true it drops its old Info (freeing it if owned) and borrows the source's,
// which stays owned by the source.
void TZVocItemData::Assign(const TZVocItemData *source, bool copyInfoAsRef)
{
    if (!source)
        return;
    CD = source->CD;
    Text = source->Text;
    ID = source->ID;
    MI = source->MI;
    VL = source->VL;
    OutLoaded = source->OutLoaded;
    if (copyInfoAsRef)
        SetInfo(source->FInfo, false);
}

void TZVocItemData::SetInfo(TZVocItemInfo *info, bool owned)
{
    // Setting the pointer the item already holds only changes ownership; deleting here would free
    // the object that is being kept.
    if (FInfo == info) {
        FOwnsInfo = owned;
        return;
    }
    if (FOwnsInfo)
        delete FInfo;
    FInfo = info;
    // A null Info is never marked owned, so a later SetInfo has nothing to delete.
    FOwnsInfo = owned && info;
}

void TZVocItemData::ReleaseInfo()
{
    FInfo = nullptr;
    FOwnsInfo = false;
}

void TZVocItemData::SwapInfo(TZVocItemData &other)
{
    // Pointer and flag move together, so each Info still has exactly one owner after the exchange.
    std::swap(FInfo, other.FInfo);
    std::swap(FOwnsInfo, other.FOwnsInfo);
}

void TZVocItemDataAsRec::Clear()
{
    CD = 0;
    Text.clear();
    ID.clear();
}

// Stored text is 8-bit, so both strings go through AnsiFromUnicode before they are kept.
void TZVocItemDataAsRec::Load(quint16 cd, const QString &text, const QString &id)
{
    CD = cd;
    Text = AnsiFromUnicode(text);
    ID = AnsiFromUnicode(id);
}

void TZOutCD_Ext::Clear()
{
    OutCD = 0;
    ParentOutCD = 0;
}

void TZOutCD_Ext::Load(quint16 outCD, quint16 parentOutCD)
{
    OutCD = outCD;
    ParentOutCD = parentOutCD;
}

bool TZOutCD_Ext::IsEqual(quint32 value) const
{
    // The low 16 bits are compared with OutCD and the high 16 bits with ParentOutCD, matching
    // AsInteger: 0x00020005 equals OutCD 5 with ParentOutCD 2.
    return (value & 0xFFFF) == OutCD && (value >> 16) == ParentOutCD;
}

void TZMaxCodes::Clear()
{
    CD = 0;
    OutCD = 0;
}

void ZPackSmallInts(TZSmallInts &pair, quint16 low, quint16 high)
{
    pair.Low = low;
    pair.High = high;
}

void ZUnpackSmallInts(TZSmallInts &pair, qint32 value)
{
    // The value is read as unsigned first, so a negative input splits by its bits: -1 gives Low
    // 0xFFFF and High 0xFFFF.
    pair.Low = quint16(quint32(value) & 0xFFFF);
    pair.High = quint16(quint32(value) >> 16);
}

qint32 ZSmallIntsAsInteger(const TZSmallInts &pair)
{
    // Inverse of ZUnpackSmallInts: High 1 and Low 2 give 0x00010002, that is 65538.
    return qint32((quint32(pair.High) << 16) | pair.Low);
}

void TZFindParams::Clear()
{
    // Resets through Load, so the cleared state is an empty text with all three switches off.
    Load(QByteArray(), false, false, false);
}

void TZFindParams::Load(const QByteArray &text, bool isNextSearch, bool isCaseSensitive, bool isUpDirection)
{
    Text = text;
    IsNextSearch = isNextSearch;
    IsCaseSensitive = isCaseSensitive;
    IsUpDirection = isUpDirection;
}

TZResult ZSearchWithoutParams()
{
    return TZResult::Refused(QStringLiteral("Не заданы параметры поиска!"), TZNote::nkInfo);
}

TZResult ZItemNotFound()
{
    return TZResult::Refused(QStringLiteral("Пункт не найден!"), TZNote::nkInfo);
}

// Splits a word built by AsInteger back into its three fields: 0x00040061 gives flags 0x61,
// Reserve 0 and ParamAsWord 4.
TZID_QT_SuppInfo TZID_QT_SuppInfo::FromInteger(quint32 value)
{
    TZID_QT_SuppInfo info;
    info.BoolValues = quint8(value & 0xFF);
    info.Reserve = quint8((value >> 8) & 0xFF);
    info.ParamAsWord = quint16(value >> 16);
    return info;
}

// Packs the four check-related flags into bits 0 to 3; the GetSuppInfo overloads add the remaining
// bits.
static quint8 checkFlags(bool isChecked, bool notValue, bool allowEditChecked, bool allowEditNotValue)
{
    quint8 flags = 0;
    if (isChecked)
        flags |= TZID_QT_SuppInfo::IsChecked;
    if (notValue)
        flags |= TZID_QT_SuppInfo::NotValue;
    if (allowEditChecked)
        flags |= TZID_QT_SuppInfo::AllowEdit_Checked;
    if (allowEditNotValue)
        flags |= TZID_QT_SuppInfo::AllowEdit_NotValue;
    return flags;
}

quint32 TZID_QT_SuppInfo::GetSuppInfo(bool isChecked, bool notValue, bool allowEditChecked, bool allowEditNotValue,
                                      bool allowClear)
{
    // Reserve and ParamAsWord stay zero, so Mode() of the result reads as vmNone.
    TZID_QT_SuppInfo info;
    info.BoolValues = checkFlags(isChecked, notValue, allowEditChecked, allowEditNotValue);
    if (allowClear)
        info.BoolValues |= AllowClear;
    return info.AsInteger();
}

quint32 TZID_QT_SuppInfo::GetSuppInfo(bool isChecked, bool notValue, bool allowEditChecked, bool allowEditNotValue,
                                      bool allowSelectAll, TZVocMode mode, bool allowClear)
{
    // Delegates with controlsVisible and checkNontypeClose both true.
    return GetSuppInfo(isChecked, notValue, allowEditChecked, allowEditNotValue, allowSelectAll, mode, allowClear, true,
                       true);
}

quint32 TZID_QT_SuppInfo::GetSuppInfo(bool isChecked, bool notValue, bool allowEditChecked, bool allowEditNotValue,
                                      bool allowSelectAll, TZVocMode mode, bool allowClear, bool controlsVisible,
                                      bool checkNontypeClose)
{
    TZID_QT_SuppInfo info;
    info.BoolValues = checkFlags(isChecked, notValue, allowEditChecked, allowEditNotValue);
    if (allowSelectAll)
        info.BoolValues |= AllowSelectAll;
    if (allowClear)
        info.BoolValues |= AllowClear;
    if (controlsVisible)
        info.BoolValues |= Controls_Visible;
    if (checkNontypeClose)
        info.BoolValues |= CheckNontypeClose;
    // The mode fills the high 16 bits; Reserve stays zero.
    info.ParamAsWord = quint16(mode);
    return info.AsInteger();
}
