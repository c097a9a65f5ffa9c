/*
 * Gives rate types their captions and implements two bit sets: one byte of rate types and 20 bytes
 * of field codes. Also fills a field-code set from the ticked items of a field tree or from the
 * measure codes of a rate type.
 */
#include "olap/ZOLAP_Const.h"
#include "foundation/TZCheckedVocTree.h"

QString ZGet_RateTpCaption(TZOLAP_RateTp rateTp)
{
    switch (rateTp) {
    case rtDsCount:
        return QStringLiteral("Количество диагнозов");
    case rtPatientCount:
        return QStringLiteral("Количество пациентов");
    case rtPatientCount_DsCount:
        return QStringLiteral("Количество пациентов и диагнозов");
    case rtDsCount_StatRate:
        return QStringLiteral("Количество диагнозов и статистические показатели (заболеваемость)");
    case rtDsCount_StatRate_Death:
        return QStringLiteral("Количество диагнозов и статистические показатели (смертность)");
    case rtVPK:
        return QStringLiteral("Выживаемость пациентов");
    case rtNone:
        break;
    }
    return QString();
}

bool TZRateEnumSet::Contains(TZOLAP_RateTp rateTp) const
{
    // The bound keeps the shift inside the byte; all seven rate types fit.
    return rateTp < 8 && (FBits >> rateTp) & 1;
}

TZRateEnumSet &TZRateEnumSet::Include(TZOLAP_RateTp rateTp)
{
    if (rateTp < 8)
        FBits |= quint8(1u << rateTp);
    return *this;
}

TZOLAP_FS_SET TZOLAP_FS_SET::FromBytes(const QByteArray &data)
{
    TZOLAP_FS_SET set;
    // Extra bytes are ignored and a short array leaves the rest empty.
    for (int i = 0; i < ByteCount && i < data.size(); ++i)
        set.FBytes[i] = quint8(data[i]);
    return set;
}

QByteArray TZOLAP_FS_SET::ToBytes() const
{
    // The result is always 20 bytes, so FromBytes of it restores the same set.
    return QByteArray(reinterpret_cast<const char *>(FBytes.data()), ByteCount);
}

bool TZOLAP_FS_SET::Contains(int code) const
{
    // For example, code 67 is bit 3 of byte 8.
    return InRange(code) && (FBytes[code / 8] >> (code % 8)) & 1;
}

TZOLAP_FS_SET &TZOLAP_FS_SET::Include(int code)
{
    if (InRange(code))
        FBytes[code / 8] |= quint8(1u << (code % 8));
    return *this;
}

TZOLAP_FS_SET &TZOLAP_FS_SET::Exclude(int code)
{
    if (InRange(code))
        FBytes[code / 8] &= quint8(~(1u << (code % 8)));
    return *this;
}

bool TZOLAP_FS_SET::IsEmpty() const
{
    for (quint8 b : FBytes)
        if (b)
            return false;
    return true;
}

void Load_OLAP_FS_FromZVoc(const TZCheckedVocTree &zvoc, TZOLAP_FS_SET &fs)
{
    // The whole item code is checked: a code of 256 or more must not alias
    // onto a small code.
    for (const TZVocNode *node : zvoc.CheckedObjects())
        fs.Include(TZVocTree::GetCdOfNode(node));
}

void Add_OLAP_FS_OfRateTp(TZOLAP_RateTp rateTp, TZOLAP_FS_SET &fs)
{
    switch (rateTp) {
    case rtDsCount:
        fs.Include(OLAP_FS_Value1);
        break;
    case rtPatientCount:
        fs.Include(OLAP_FS_Value2);
        break;
    case rtPatientCount_DsCount:
    // Survival counts both diagnoses and patients, like rtPatientCount_DsCount.
    case rtVPK:
        fs.Include(OLAP_FS_Value1).Include(OLAP_FS_Value2);
        break;
    case rtDsCount_StatRate:
    case rtDsCount_StatRate_Death:
        fs.Include(OLAP_FS_Value1).Include(OLAP_FS_Population);
        break;
    case rtNone:
        break;
    }
}

void ZGet_RateEnumSetCaption(TZRateEnumSet rates, bool lineMode, QString &caption)
{
    caption.clear();
    // Starting at rtDsCount keeps rtNone out of the caption. For {rtDsCount, rtVPK} without line
    // mode the result is "Количество диагнозов, Выживаемость".
    for (int i = rtDsCount; i < ZOLAP_RateTpCount; ++i) {
        const auto rateTp = TZOLAP_RateTp(i);
        if (!rates.Contains(rateTp))
            continue;
        if (!caption.isEmpty())
            caption += lineMode ? QStringLiteral(",\r\n") : QStringLiteral(", ");
        caption += rateTp == rtVPK ? QStringLiteral("Выживаемость") : ZGet_RateTpCaption(rateTp);
    }
}
