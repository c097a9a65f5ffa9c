/*
 * Reads and writes the two line layouts of list strings and the count that frames them. Each
 * ReadLine fills an item's CD and texts and gives it a new info of its own layout, and each
 * WriteLine appends the same fields in the same order, so a line written and read back gives equal
 * fields. ZReadListLines reads the 2-byte count at position 1 and calls a layout reader once per
 * item. ZWriteListLines writes the count and calls a layout writer per item, and ZReadListCaption
 * then takes the optional caption behind the items. Every reader advances the shared position, so
 * each step starts where the previous one ended.
 */
#include "foundation/TZLVocItemData.h"
#include "codec/ZStringProc.h"
#include "codec/ZSystem.h"
#include "foundation/TZVocItemData.h"

namespace {

// The value starts at 0 before ZReadBytes fills n bytes of it and advances position past them.
quint32 readBytes(const QByteArray &bytes, qint32 &position, int n)
{
    quint32 value = 0;
    ZReadBytes(bytes, position, value, n);
    return value;
}

// Pads the number with spaces to width 2, so 5 becomes " 5" and 75 stays "75", which keeps every
// range the same width.
QString padAge(quint8 age)
{
    return ZPadText(QString::number(age), QLatin1Char(' '), 2, 0);
}

} // namespace

TZLVocItemInfo::~TZLVocItemInfo() = default;

void TZLVocItemData::Clear()
{
    CD = 0;
    Text.clear();
    ID.clear();
}

void TZLVocItemData::Assign(const TZLVocItemData *source)
{
    if (!source)
        return;
    CD = source->CD;
    Text = source->Text;
    ID = source->ID;
}

// ---- report-template lines

void TZLVocRTmpItemInfo::Clear()
{
    *this = TZLVocRTmpItemInfo();
}

QString TZLVocRTmpItemInfo::NoCalcAsString() const
{
    return NoCalc ? QStringLiteral("+") : QString();
}

QString TZLVocRTmpItemInfo::AgeRange() const
{
    if (AgeBeg == 0 && AgeEnd == 0)
        return QString();
    // A zero bound is written as the literal " 0", which has the same width as a padded bound.
    if (AgeBeg == 0)
        return QStringLiteral(" 0 - ") + padAge(AgeEnd);
    if (AgeEnd == 0)
        return padAge(AgeBeg) + QStringLiteral(" -  0");
    return padAge(AgeBeg) + QStringLiteral(" - ") + padAge(AgeEnd);
}

void TZLVocRTmpItemInfo::ReadLine(const QByteArray &bytes, qint32 &position, TZLVocItemData &item)
{
    // The reads follow WriteLine field for field. The info is built aside and attached only at the
    // end, so a read that raises midway leaves item.Info as it was, although CD and Text may
    // already be overwritten.
    auto info = std::make_unique<TZLVocRTmpItemInfo>();
    item.CD = quint16(readBytes(bytes, position, 2));
    item.Text = ZReadZNString(bytes, position, 1);
    item.ID = ZReadZNString(bytes, position, 1);
    info->SexID = ZReadZNString(bytes, position, 1);
    info->Top = ZReadZNString(bytes, position, 1);
    info->MKB_9 = ZReadZNString(bytes, position, 1);
    info->MKB_10 = ZReadZNString(bytes, position, 1);
    info->Codes = ZReadZNString(bytes, position, 1);
    info->Sex = quint8(readBytes(bytes, position, 1));
    info->IsInall = quint8(readBytes(bytes, position, 1));
    info->NoCalc = quint8(readBytes(bytes, position, 1));
    info->AgeBeg = quint8(readBytes(bytes, position, 1));
    info->AgeEnd = quint8(readBytes(bytes, position, 1));
    item.Info = std::move(info);
}

void TZLVocRTmpItemInfo::WriteLine(const TZLVocItemData &item, QByteArray &text)
{
    // An item without report-template info is written with the defaults of an empty info (empty
    // texts, zero bytes), so every line keeps the full layout.
    static const TZLVocRTmpItemInfo empty;
    const TZLVocRTmpItemInfo *info = ZRTmpInfo(&item);
    if (!info)
        info = &empty;
    ZAppendValueBytes(text, item.CD, 2);
    text += StringToZString(item.Text);
    text += StringToZString(item.ID);
    text += StringToZString(info->SexID);
    text += StringToZString(info->Top);
    text += StringToZString(info->MKB_9);
    text += StringToZString(info->MKB_10);
    text += StringToZString(info->Codes);
    // These five fields are already 8-bit, so char() writes each as exactly one byte.
    text += char(info->Sex);
    text += char(info->IsInall);
    text += char(info->NoCalc);
    text += char(info->AgeBeg);
    text += char(info->AgeEnd);
}

// ---- sub-vocabulary lines

void TZLVocRefCBItemInfo::Clear()
{
    FOutCD = 0;
    FBoolValues = 0;
    FParentOutCD = 0;
}

void TZLVocRefCBItemInfo::Load(quint16 outCD, quint8 boolValues, quint8 tag, quint16 parentOutCD)
{
    FOutCD = outCD;
    FBoolValues = boolValues;
    FTag = tag;
    FParentOutCD = parentOutCD;
}

QString TZLVocRefCBItemInfo::OutCdAsText() const
{
    return QString::number(FOutCD);
}

void TZLVocRefCBItemInfo::SetOutCdAsText(const QString &text)
{
    bool ok = false;
    // The trimmed text must parse as an unsigned 16-bit number. For example " 42 " gives 42, while
    // "70000" or "abc" gives 0.
    const ushort value = text.trimmed().toUShort(&ok);
    FOutCD = ok ? value : 0;
}

bool TZLVocRefCBItemInfo::RadioItem() const
{
    // Tests bit FNum_RadioItem (bit 0) of the flags, so flags 0x01 mark a radio item.
    return (FBoolValues >> FNum_RadioItem) & 1;
}

void TZLVocRefCBItemInfo::SetRadioItem(bool value)
{
    if (value)
        FBoolValues |= quint8(1u << FNum_RadioItem);
    else
        FBoolValues &= quint8(~(1u << FNum_RadioItem));
}

QByteArray TZLVocRefCBItemInfo::GetDataAsStringForZSTVoc() const
{
    QByteArray data;
    if (FOutCD == 0 && FBoolValues == 0)
        return data;
    // For example, out code 7 with flags 0 gives the two bytes 07 00, and flags 1 add a third byte
    // 01.
    ZAppendValueBytes(data, FOutCD, 2);
    if (FBoolValues != 0)
        data += char(FBoolValues);
    return data;
}

void TZLVocRefCBItemInfo::ReadLine(const QByteArray &bytes, qint32 &position, TZLVocItemData &item)
{
    auto info = std::make_unique<TZLVocRefCBItemInfo>();
    item.CD = quint16(readBytes(bytes, position, 2));
    item.Text = ZReadZNString(bytes, position, 1);
    item.ID = ZReadZNString(bytes, position, 1);
    // Only out code and flags are in the line, so tag and parent out code of the new info stay 0.
    info->FOutCD = quint16(readBytes(bytes, position, 2));
    info->FBoolValues = quint8(readBytes(bytes, position, 1));
    item.Info = std::move(info);
}

void TZLVocRefCBItemInfo::WriteLine(const TZLVocItemData &item, QByteArray &text)
{
    const TZLVocRefCBItemInfo *info = ZRefCBInfo(&item);
    ZAppendValueBytes(text, item.CD, 2);
    text += StringToZString(item.Text);
    text += StringToZString(item.ID);
    // An item without sub-vocabulary info still writes out code 0 and flags 0, so the line keeps
    // its full layout.
    ZAppendValueBytes(text, info ? info->FOutCD : 0, 2);
    text += char(info ? info->FBoolValues : 0);
}

void TZLVocRefCBItemInfoWithData::Load(quint16 outCD, quint8 boolValues, quint8 tag, const QByteArray &dataVL)
{
    // The base Load resets the parent out code to 0.
    TZLVocRefCBItemInfo::Load(outCD, boolValues, tag, 0);
    FDataVL = dataVL;
}

void TZLVocRefCBItemInfoWithData_Integer::Load(quint16 outCD, quint8 boolValues, quint8 tag, qint32 dataVL)
{
    TZLVocRefCBItemInfo::Load(outCD, boolValues, tag, 0);
    FDataVL = dataVL;
}

// ---- list strings

TZLVocItems ZReadListLines(const QByteArray &data, qint32 &position, const TZReadListLine &readLine)
{
    TZLVocItems items;
    // Positions are 1-based: the count occupies bytes 1 and 2, which is why the caller must pass a
    // non-empty string. The count is at most 65535, which bounds the reserve.
    position = 1;
    quint32 count = readBytes(data, position, 2);
    items.reserve(count);
    for (quint32 i = 0; i < count; ++i) {
        auto item = std::make_unique<TZLVocItemData>();
        // A short string makes the reader raise, and the items read so far are discarded with the
        // local vector.
        readLine(data, position, *item);
        items.push_back(std::move(item));
    }
    return items;
}

QByteArray ZWriteListLines(const std::vector<const TZLVocItemData *> &items, const TZWriteListLine &writeLine)
{
    // No items give the empty string rather than a count of 0, so an empty list is stored as the
    // empty string.
    if (items.empty())
        return QByteArray();
    // The count is written in 2 bytes, so 65535 is the largest count that fits.
    if (items.size() > 0xFFFF)
        throw EZRuntimeError(QStringLiteral("Ошибка в процедуре ZWriteListLines: в списке больше 65535 пунктов!"));
    QByteArray text;
    ZAppendValueBytes(text, quint32(items.size()), 2);
    for (const TZLVocItemData *item : items)
        writeLine(*item, text);
    return text;
}

QByteArray ZReadListCaption(const QByteArray &data, qint32 &position)
{
    // A position past the end means the items used the whole string, so there is no caption.
    if (position > data.size())
        return QByteArray();
    QByteArray caption = ZReadZNString(data, position, 1);
    // After the caption, position must lie past the last byte, so any leftover byte makes the
    // string invalid.
    if (position <= data.size())
        throw EZRuntimeError(QStringLiteral("Ошибка в процедуре ZReadListCaption: лишние байты за подписью списка!"));
    return caption;
}
