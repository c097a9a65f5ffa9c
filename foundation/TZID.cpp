/*
 * Implements the helpers that read and write the VL byte string of vocabulary nodes. Load passes a
 * node's VL to LoadFromString, which each subclass decodes into fields; GetDataAsString encodes
 * them back, GetDataText renders a short suffix, and AllowChoice checks a choice. TZID_BoolValues
 * keeps a flag byte, TZID_Sick adds sex, age bounds and a data-array tail with the unused flag,
 * and TZID_STVoc adds a two-byte out code before the flag byte. GetNodeBit and GetDataText reload
 * these shared fields from the node they are given, replacing what Load put there.
 */
#include "foundation/TZID.h"
#include "codec/ZStringProc.h"
#include "foundation/TZVocTree.h"
#include "foundation/ZDataArray.h"
#include "platform/core/AnsiText.h"
#include <algorithm>

quint32 TZID::ReadVLBytes(const QByteArray &vl, qint32 &position, int n)
{
    quint32 value = 0;
    ZReadBytes(vl, position, value, n);
    return value;
}

bool TZID::HasVLBytes(const QByteArray &vl, qint32 position, int n)
{
    // Positions are 1-based. With size 5 and position 2, four bytes fit (1 + 4 = 5), but five do
    // not. The sum is taken in 64 bits, so a large n cannot wrap.
    return position >= 1 && qint64(position) - 1 + n <= vl.size();
}

TZResult TZID::Refusal(const QString &text, TZNote::TKind kind) const
{
    // With ErrorMessageOff set, the refusal carries no text: only Ok is false.
    return ErrorMessageOff ? SilentRefusal() : TZResult::Refused(text, kind);
}

TZResult TZID::SilentRefusal()
{
    TZResult silent;
    silent.Ok = false;
    return silent;
}

static quint8 byteAt(const QByteArray &vl, int index)
{
    return quint8(vl[index]);
}

// ---- TZID

static constexpr qint32 UnusedKey = 1;

TZID::TZID(QObject *form) : Form(form), FZDataArray(std::make_unique<TZDataArray>())
{
    // The unused flag is registered under key 1 before any load, so Unused and SetUnused can use
    // it on a fresh object.
    FZDataArray->AddData_Boolean(UnusedKey);
}

TZID::~TZID() = default;

void TZID::LoadFromString(const QByteArray &)
{
    Clear();
}

void TZID::GetCheckedImageIndex(const TZVocNode *, int &imageIndex, int &selectedIndex)
{
    imageIndex = 8;
    selectedIndex = 8;
}

quint16 TZID::GetOutCD() const
{
    return 0;
}

quint16 TZID::GetSVocCD(const TZVocNode *) const
{
    return 0;
}

bool TZID::IsRadioItem(const TZVocNode *)
{
    return false;
}

void TZID::Load(const TZVocNode *node)
{
    // ValidateAge reads the stored node; a null node clears the fields instead of decoding.
    FTreeNode = node;
    if (node)
        LoadFromString(node->Data()->VL);
    else
        Clear();
}

void TZID::LoadFromOut(const void *) {}

QString TZID::GetDataText(const TZVocNode *)
{
    return QString();
}

QString TZID::GetDataTextExt(const TZVocNode *)
{
    return QString();
}

TZResult TZID::AllowChoice(const TZVocTree &)
{
    return {};
}

// ---- TZID_BoolValues

void TZID_BoolValues::Clear()
{
    FBoolValues = 0;
}

bool TZID_BoolValues::GetNodeBit(const TZVocNode *node, int bit)
{
    if (!node || node->Data()->VL.isEmpty())
        return false;
    // Overwrites the loaded flags with byte 0 of this node's VL; a null node or empty VL returns
    // false without touching them.
    FBoolValues = byteAt(node->Data()->VL, 0);
    return BoolValue(bit);
}

void TZID_BoolValues::SetBoolValue(int bit, bool value)
{
    // For example, bit 3 set on 0x01 gives 0x09. A bit of 8 or more changes nothing, because the
    // mask truncates to zero or to 0xFF.
    if (value)
        FBoolValues |= quint8(1u << bit);
    else
        FBoolValues &= quint8(~(1u << bit));
}

// ---- TZID_Sick

TZID_Sick::TZID_Sick(QObject *form, const QString &sexErrorMessageString, const QString &ageErrorMessageString)
    : TZID_BoolValues(form),
      FSexErrorMessageString(sexErrorMessageString),
      FAgeErrorMessageString(ageErrorMessageString)
{}

void TZID_Sick::Clear()
{
    TZID_BoolValues::Clear();
    SexCD = 0;
    AgeBeg = 0;
    AgeEnd = 0;
    ZDataArray().Clear_Values();
}

void TZID_Sick::LoadFromString(const QByteArray &vl)
{
    Clear();
    if (vl.isEmpty())
        return;
    // Byte 0 holds flags, byte 1 sex, byte 2 the age start and byte 3 the age end; the data array
    // is read from position 5. A shorter VL leaves the later fields zero.
    FBoolValues = byteAt(vl, 0);
    if (vl.size() >= 2)
        SexCD = byteAt(vl, 1);
    if (vl.size() >= 3)
        AgeBeg = byteAt(vl, 2);
    if (vl.size() > 3) {
        AgeEnd = byteAt(vl, 3);
        try {
            ZDataArray().LoadFromString(vl, 5);
        } catch (const EZRuntimeError &) {
            ZDataArray().Clear_Values(); // a damaged tail reads as no settings
        }
    }
}

bool TZID_Sick::Unused() const
{
    return ZDataArray().GetData_Boolean(UnusedKey);
}

void TZID_Sick::SetUnused(bool value)
{
    ZDataArray().SetData_Boolean(UnusedKey, value);
}

QByteArray TZID_Sick::GetDataAsString()
{
    const QByteArray bag = ZDataArray().GetDataAsString();
    const bool d = bag.isEmpty();
    // Each leading byte is written only while it or any later field or the tail is non-zero. With
    // flags 0, sex 0, AgeBeg 18, AgeEnd 0 and an empty tail, this gives three bytes: 0, 0, 18.
    // Everything zero gives an empty string.
    if (FBoolValues == 0 && SexCD == 0 && AgeBeg == 0 && AgeEnd == 0 && d)
        return QByteArray();
    QByteArray vl(1, char(FBoolValues));
    if (SexCD != 0 || AgeBeg != 0 || AgeEnd != 0 || !d)
        vl += char(SexCD);
    if (AgeBeg != 0 || AgeEnd != 0 || !d)
        vl += char(AgeBeg);
    if (AgeEnd != 0 || !d)
        vl += char(AgeEnd);
    return vl + bag;
}

QString TZID_Sick::GetDataText(const TZVocNode *node)
{
    if (!node || node->Data()->VL.isEmpty())
        return QString();
    Load(node);
    static const struct
    {
        int Bit;
        QChar Letter;
    } letters[] = {
        {FNum_C00_C96, QLatin1Char('C')}, {FNum_D00_D09, QLatin1Char('I')}, {FNum_D10_D36, QChar(0x0414)},
        {FNum_D37_D48, QChar(0x041D)},    {FNum_D06, QLatin1Char('J')},     {FNum_Visible, QChar(0x0412)},
        {FNum_Comp, QChar(0x041E)},       {FNum_C81_C96, QChar(0x041A)},
    };
    QString text;
    // One letter per set flag in table order, then a sex letter for codes 1 or 2, then the age
    // pair if either is set. With no flags, sex 2 and ages 18 and 0, this gives " {Ж[18,0]}".
    for (const auto &letter : letters)
        if (BoolValue(letter.Bit))
            text += letter.Letter;
    if (SexCD == 1)
        text += QStringLiteral("М");
    else if (SexCD == 2)
        text += QStringLiteral("Ж");
    if (AgeBeg != 0 || AgeEnd != 0)
        text += QStringLiteral("[%1,%2]").arg(AgeBeg).arg(AgeEnd);
    text = QStringLiteral(" {") + text + QLatin1Char('}');
    if (Unused())
        text += QStringLiteral("{!!!}");
    return text;
}

TZResult TZID_Sick::AllowChoice(const TZVocTree &voc)
{
    // The sex refusal needs both codes set and different; the unused refusal applies only in
    // radio-choice vocabularies.
    if (SexCD != 0 && CheckInfo_SexCD != 0 && SexCD != CheckInfo_SexCD)
        return Refusal(FSexErrorMessageString);
    if (voc.ZVocMode() == vmRadioChoice && Unused())
        return Refusal(QStringLiteral("Код не используется!"));
    return {};
}

void TZID_Sick::Load_ChoiceCheckInfo(qint32 sexCD, qint32 age)
{
    CheckInfo_SexCD = sexCD;
    CheckInfo_Age = age;
}

TZResult TZID_Sick::ValidateAge()
{
    if (!FTreeNode || CheckInfo_Age == 0)
        return {};
    // A zero bound is open. With AgeBeg 18 and AgeEnd 0, age 16 is refused as information, while
    // age 40 passes.
    if ((AgeBeg == 0 || CheckInfo_Age >= AgeBeg) && (AgeEnd == 0 || CheckInfo_Age <= AgeEnd))
        return {};
    return Refusal(FAgeErrorMessageString, TZNote::nkInfo);
}

bool TZID_Sick::GetNode_D05(const TZVocNode *node)
{
    const quint16 cd = TZVocTree::GetCdOfNode(node);
    return cd >= 645 && cd <= 649;
}

bool TZID_Sick::GetNode_D00_D89(const TZVocNode *node)
{
    return TZVocTree::GetNodeId(node).startsWith('D');
}

// ---- TZID_Sick_For_AB

QString TZID_Sick_For_AB::GetDataTextExt(const TZVocNode *node)
{
    return UnicodeFromAnsi(TZVocTree::GetNodeId(node));
}

quint8 TZID_Sick_For_AB::GetSexCd(const TZVocNode *node)
{
    // Replaces the currently loaded fields with this node's.
    Load(node);
    return SexCD;
}

// ---- TZID_STVoc

TZID_STVoc::TZID_STVoc(QObject *form) : TZID_BoolValues(form) {}

void TZID_STVoc::Clear()
{
    TZID_BoolValues::Clear();
    FOutCD = 0;
}

void TZID_STVoc::LoadFromString(const QByteArray &vl)
{
    Clear();
    if (vl.isEmpty())
        return;
    // The first two bytes are read low byte first; a one-byte VL gives a high byte of 0. Bytes
    // 0x2C 0x01 give 300.
    FOutCD = quint16(byteAt(vl, 0) | (vl.size() >= 2 ? byteAt(vl, 1) << 8 : 0));
    if (vl.size() >= 3)
        FBoolValues = byteAt(vl, 2);
}

QByteArray TZID_STVoc::GetDataAsString()
{
    if (FOutCD == 0 && FBoolValues == 0)
        return QByteArray();
    QByteArray vl;
    ZAppendValueBytes(vl, FOutCD, 2);
    // The flag byte is written only when non-zero, so a two-byte VL means no flags.
    if (FBoolValues != 0)
        vl += char(FBoolValues);
    return vl;
}

QString TZID_STVoc::GetDataText(const TZVocNode *node)
{
    if (!node || node->Data()->VL.isEmpty())
        return QString();
    Load(node);
    return QStringLiteral(" {") + OutCdAsText() + (RadioItem() ? QStringLiteral("!") : QString()) + QLatin1Char('}');
}

quint16 TZID_STVoc::GetSVocCD(const TZVocNode *node) const
{
    if (!node || node->Data()->VL.isEmpty())
        return 0;
    const QByteArray &vl = node->Data()->VL;
    return quint16(byteAt(vl, 0) | (vl.size() >= 2 ? byteAt(vl, 1) << 8 : 0));
}

bool TZID_STVoc::IsRadioItem(const TZVocNode *node)
{
    return GetNodeBit(node, FNum_RadioItem);
}

bool TZID_STVoc::GetNodeBit(const TZVocNode *node, int bit)
{
    // Only a three-byte VL carries flags; any other length returns false. The read overwrites the
    // loaded flags.
    if (!node || node->Data()->VL.size() != 3)
        return false;
    FBoolValues = byteAt(node->Data()->VL, 2);
    return BoolValue(bit);
}

QString TZID_STVoc::OutCdAsText() const
{
    // 0 shows as empty, matching SetOutCdAsText, which turns empty text into 0.
    return FOutCD == 0 ? QString() : QString::number(FOutCD);
}

void TZID_STVoc::SetOutCdAsText(const QString &text)
{
    bool ok = false;
    const uint value = text.trimmed().toUInt(&ok);
    // Text that is not a whole number after trimming, or is above 65535, gives 0. For example, "
    // 300 " gives 300, while "70000" gives 0.
    FOutCD = ok && value <= 0xFFFF ? quint16(value) : 0;
}
