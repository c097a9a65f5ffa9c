#pragma once
// Items of the tree vocabularies, their enumerations and the small records
// that travel with them. Texts, IDs and item data are 8-bit stored text.
#include "platform/core/TZResult.h"
#include <QByteArray>
#include <QString>
#include <QtGlobal>

enum TZVocMode {
    vmNone,
    vmChoice,
    vmFullChoice,
    vmEdit,
    vmView,
    vmRadioChoice,
    vmExtFullChoice,
    vmChoiceAndRadioItem,
    vmFullChoiceNoChildren,
    vmFullChoiceAndFirstIsRadioItem,
};

// Appends the n low-order bytes of a value, lowest first.
inline void ZAppendValueBytes(QByteArray &text, quint32 value, int n)
{
    for (int i = 0; i < n; ++i)
        text += char((value >> (8 * i)) & 0xFF);
}

// True for the modes in which the user chooses items.
bool ZIsChoiceMode(TZVocMode mode);

enum TZTypeVisibleId { tvBegin, tvEnd, tvNone, tvDefault, tvBegin_Id_As_Number };

enum TZGetAlgId { gaNone, gaFromBeginBeforeSpace, gaFromBeginBeforeTab, gaFromEndAfterTab };

enum TZSeparatorId { siDash, siNone, siSlash, siPoint, siPointAndSpace, siSpace };

// The text that stands between ID and text for a separator kind.
QByteArray ZSeparatorIdText(TZSeparatorId separator);

enum TZWalkerState { wsGoToNull, wsGoToIn, wsGoToNext, wsGoToFirstOut };

enum TZSortType {
    zstNone,
    zstCD,
    zstID,
    zstText,
    zstID_Text,
    zstText_ID,
    zstParent_Text_ID,
    zstIdNumber_Text,
};

// Anything an owner attaches to an item. An item frees its Info unless the
// owner takes the reference back first (TZVocTree::ClearDataInfoRef).
class TZVocItemInfo
{
public:
    virtual ~TZVocItemInfo();
};

// The choice type that the extended full choice attaches to a checked item:
// 0 "Возможно", 1 "Маловероятно", 2 "Невозможно".
class TZVocChoiceTypeInfo : public TZVocItemInfo
{
public:
    explicit TZVocChoiceTypeInfo(int choiceType) : ChoiceType(choiceType) {}
    int ChoiceType;
};

class TZData;

// Info of an item that stands for a record of a data list; the list keeps
// owning the record.
class TZVocDataRef : public TZVocItemInfo
{
public:
    explicit TZVocDataRef(TZData *data) : Data(data) {}
    TZData *Data;
};

class TZVocItemData
{
public:
    TZVocItemData() = default;
    ~TZVocItemData();
    TZVocItemData(const TZVocItemData &) = delete;
    TZVocItemData &operator=(const TZVocItemData &) = delete;

    // Empties CD, Text, ID and VL; MI, OutLoaded and Info stay.
    void Clear();
    // Copies everything but Info; Info only as a shared reference when asked.
    // The copy never frees a referenced Info (see SetInfo).
    void Assign(const TZVocItemData *source, bool copyInfoAsRef);

    TZVocItemInfo *Info() const { return FInfo; }
    // Replaces Info; the item frees the new one when it owns it.
    void SetInfo(TZVocItemInfo *info, bool owned = true);
    // Forgets Info without freeing it.
    void ReleaseInfo();
    // Exchanges Info, with its ownership, with another item.
    void SwapInfo(TZVocItemData &other);

    quint16 CD = 0;
    QByteArray Text;
    QByteArray ID;
    bool MI = false;
    QByteArray VL;
    bool OutLoaded = false;

private:
    TZVocItemInfo *FInfo = nullptr;
    bool FOwnsInfo = false;
};

struct TZVocItemDataAsRec
{
    quint16 CD = 0;
    QByteArray Text;
    QByteArray ID;

    void Clear();
    void Load(quint16 cd, const QString &text, const QString &id);
};

struct TZOutCD_Ext
{
    quint16 OutCD = 0;
    quint16 ParentOutCD = 0;

    void Clear();
    void Load(quint16 outCD, quint16 parentOutCD);
    // No caller in this program; kept as part of the unit's named interface.
    bool IsEqual(quint32 value) const;
    bool IsEmpty() const { return OutCD == 0 && ParentOutCD == 0; }
    quint32 AsInteger() const { return (quint32(ParentOutCD) << 16) | OutCD; }
};

struct TZMaxCodes
{
    quint16 CD = 0;
    quint16 OutCD = 0;

    void Clear();
};

// Two 16-bit values in 4 bytes, low half first: a reference code with the
// code of its local database.
struct TZSmallInts
{
    quint16 Low = 0;
    quint16 High = 0;
};
// No caller in this program; these are kept as part of the unit's named interface.
void ZPackSmallInts(TZSmallInts &pair, quint16 low, quint16 high);
void ZUnpackSmallInts(TZSmallInts &pair, qint32 value);
qint32 ZSmallIntsAsInteger(const TZSmallInts &pair);

struct TZFindParams
{
    QByteArray Text;
    bool IsNextSearch = false;
    bool IsCaseSensitive = false;
    bool IsUpDirection = false;

    void Clear();
    void Load(const QByteArray &text, bool isNextSearch, bool isCaseSensitive, bool isUpDirection);
};

// The refusals of a search in a vocabulary, told as information: nothing
// to search for, and no item of the name and ID asked for.
TZResult ZSearchWithoutParams();
TZResult ZItemNotFound();

// The activation word handed to a host form: flag bits in byte 0, a zero
// byte, the mode in the high 16 bits.
struct TZID_QT_SuppInfo
{
    enum TFlag : quint8 {
        IsChecked = 0x01,
        NotValue = 0x02,
        AllowEdit_Checked = 0x04,
        AllowEdit_NotValue = 0x08,
        AllowSelectAll = 0x10,
        AllowClear = 0x20,
        Controls_Visible = 0x40,
        CheckNontypeClose = 0x80,
    };

    quint8 BoolValues = 0;
    quint8 Reserve = 0;
    quint16 ParamAsWord = 0;

    quint32 AsInteger() const { return quint32(BoolValues) | (quint32(Reserve) << 8) | (quint32(ParamAsWord) << 16); }
    static TZID_QT_SuppInfo FromInteger(quint32 value);
    bool Flag(TFlag flag) const { return (BoolValues & flag) != 0; }
    TZVocMode Mode() const { return TZVocMode(ParamAsWord); }

    // Check flags only; bits 6, 7 and the mode stay 0.
    static quint32 GetSuppInfo(bool isChecked, bool notValue, bool allowEditChecked, bool allowEditNotValue,
                               bool allowClear);
    // Bits 0 to 5 from the arguments, bits 6 and 7 set, the mode.
    static quint32 GetSuppInfo(bool isChecked, bool notValue, bool allowEditChecked, bool allowEditNotValue,
                               bool allowSelectAll, TZVocMode mode, bool allowClear);
    // As above with bits 6 and 7 from the last two arguments.
    static quint32 GetSuppInfo(bool isChecked, bool notValue, bool allowEditChecked, bool allowEditNotValue,
                               bool allowSelectAll, TZVocMode mode, bool allowClear, bool controlsVisible,
                               bool checkNontypeClose);
};
