#pragma once
// Items of the list vocabularies and the line data of their two layouts:
// the lines of a report template and the lines of a sub-vocabulary (the
// latter is also the item form of a small string vocabulary). Each line
// layout reads and writes its part of a list string here, so that every
// reader and writer of these strings goes through one place. No widgets
// here, so a program without a GUI can write these strings as well.
//
// Line layouts (integers little-endian, texts Z1 of 8-bit stored text):
//   report-template line  CD:2 Text ID SexID Top MKB_9 MKB_10 Codes
//                         Sex:1 IsInall:1 NoCalc:1 AgeBeg:1 AgeEnd:1
//   sub-vocabulary line   CD:2 Text ID OutCD:2 flags:1 (bit 0 radio item)
#include <QByteArray>
#include <QString>
#include <QtGlobal>
#include <functional>
#include <memory>
#include <vector>

enum TZLVocMode { lvmEdit, lvmView };

// The layout-specific data of one list item.
class TZLVocItemInfo
{
public:
    virtual ~TZLVocItemInfo();
};

class TZLVocItemData
{
public:
    TZLVocItemData() = default;
    TZLVocItemData(const TZLVocItemData &) = delete;
    TZLVocItemData &operator=(const TZLVocItemData &) = delete;

    // Empties CD, Text and ID; Info stays.
    void Clear();
    // Copies CD, Text and ID (not Info); a null source changes nothing.
    void Assign(const TZLVocItemData *source);

    quint16 CD = 0;
    QByteArray Text;
    QByteArray ID;
    std::unique_ptr<TZLVocItemInfo> Info;
};

// One line of a report template: a row of a statistical report.
class TZLVocRTmpItemInfo : public TZLVocItemInfo
{
public:
    void Clear();
    // "+" for a line that is not calculated, else empty.
    QString NoCalcAsString() const;
    // The age range as " 5 - 75", " 0 - 60", "18 -  0", or empty without bounds.
    QString AgeRange() const;

    // Reads one line at the position into item (CD, texts) and a new info;
    // raises EZRuntimeError on a truncated line.
    static void ReadLine(const QByteArray &bytes, qint32 &position, TZLVocItemData &item);
    // Appends one line; raises the Z1 error for a text over 255 bytes.
    static void WriteLine(const TZLVocItemData &item, QByteArray &text);

    QByteArray Top;
    QByteArray MKB_9;
    QByteArray MKB_10;
    QByteArray SexID;
    quint8 Sex = 0;
    QByteArray Codes;
    quint8 IsInall = 0;
    quint8 AgeBeg = 0;
    quint8 AgeEnd = 0;
    quint8 NoCalc = 0;
    qint16 BlockNumber = 0;
};

// One line of a sub-vocabulary: an item with the value stored in records.
class TZLVocRefCBItemInfo : public TZLVocItemInfo
{
public:
    static constexpr int FNum_RadioItem = 0;

    // Out code, flags and parent out code 0; the tag stays.
    void Clear();
    void Load(quint16 outCD, quint8 boolValues, quint8 tag, quint16 parentOutCD);

    quint16 OutCD() const { return FOutCD; }
    void SetOutCD(quint16 value) { FOutCD = value; }
    QString OutCdAsText() const;
    // A text that is no 16-bit number sets 0.
    void SetOutCdAsText(const QString &text);
    quint8 BoolValues() const { return FBoolValues; }
    bool RadioItem() const;
    void SetRadioItem(bool value);
    quint8 Tag() const { return FTag; }
    void SetTag(quint8 value) { FTag = value; }
    quint16 ParentOutCD() const { return FParentOutCD; }
    void SetParentOutCD(quint16 value) { FParentOutCD = value; }
    // ParentOutCD in the high half, OutCD in the low half.
    // No caller in this program; kept as part of the unit's named interface.
    quint32 OutCD_Ext() const { return (quint32(FParentOutCD) << 16) | FOutCD; }

    // The item data a sub-vocabulary tree keeps: empty when out code and
    // flags are 0, else the out code (2 bytes) and the flags byte when not 0.
    virtual QByteArray GetDataAsStringForZSTVoc() const;

    // Reads one line at the position into item and a new info of this
    // class; raises EZRuntimeError on a truncated line.
    static void ReadLine(const QByteArray &bytes, qint32 &position, TZLVocItemData &item);
    static void WriteLine(const TZLVocItemData &item, QByteArray &text);

private:
    quint16 FOutCD = 0;
    quint8 FBoolValues = 0;
    quint8 FTag = 0;
    quint16 FParentOutCD = 0;
};

// A sub-vocabulary line carrying an 8-bit string of the owner's.
class TZLVocRefCBItemInfoWithData : public TZLVocRefCBItemInfo
{
public:
    void Load(quint16 outCD, quint8 boolValues, quint8 tag, const QByteArray &dataVL);
    void Load_DataVL(const QByteArray &dataVL) { FDataVL = dataVL; }
    QByteArray Get_DataVL() const { return FDataVL; }

private:
    QByteArray FDataVL;
};

// A sub-vocabulary line carrying an integer of the owner's.
class TZLVocRefCBItemInfoWithData_Integer : public TZLVocRefCBItemInfo
{
public:
    void Load(quint16 outCD, quint8 boolValues, quint8 tag, qint32 dataVL);
    void Load_DataVL(qint32 dataVL) { FDataVL = dataVL; }
    qint32 Get_DataVL() const { return FDataVL; }

private:
    qint32 FDataVL = 0;
};

// The line info of an item, or null when the item has none of that kind.
inline TZLVocRTmpItemInfo *ZRTmpInfo(const TZLVocItemData *item)
{
    return item ? dynamic_cast<TZLVocRTmpItemInfo *>(item->Info.get()) : nullptr;
}
inline TZLVocRefCBItemInfo *ZRefCBInfo(const TZLVocItemData *item)
{
    return item ? dynamic_cast<TZLVocRefCBItemInfo *>(item->Info.get()) : nullptr;
}

// ---- list strings

using TZLVocItems = std::vector<std::unique_ptr<TZLVocItemData>>;
using TZReadListLine = std::function<void(const QByteArray &bytes, qint32 &position, TZLVocItemData &item)>;
using TZWriteListLine = std::function<void(const TZLVocItemData &item, QByteArray &text)>;

// The count (2 bytes) and that many lines from position 1 of a non-empty
// list string; position ends behind the last line. The readers raise
// EZRuntimeError on a short string.
TZLVocItems ZReadListLines(const QByteArray &data, qint32 &position, const TZReadListLine &readLine);
// The count and the lines; the empty string for no items. More than 65535
// items, or a text too long for its Z1, raise EZRuntimeError.
QByteArray ZWriteListLines(const std::vector<const TZLVocItemData *> &items, const TZWriteListLine &writeLine);
// The caption that may stand behind the last item: empty when the string
// ends at position, else the Z1 there, which must end the string.
QByteArray ZReadListCaption(const QByteArray &data, qint32 &position);
