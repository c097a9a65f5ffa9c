#pragma once
// Rate types of an analytic table, sets of rate types and the set of field
// codes that a user's field choice produces.
#include <QByteArray>
#include <QString>
#include <array>

class TZCheckedVocTree;

// The kind of counts and rates a table computes; stored as one byte.
enum TZOLAP_RateTp : quint8 {
    rtNone,
    rtDsCount,
    rtPatientCount,
    rtPatientCount_DsCount,
    rtDsCount_StatRate,
    rtDsCount_StatRate_Death,
    rtVPK,
};
constexpr int ZOLAP_RateTpCount = rtVPK + 1;

// What a table or list over a query list's filter holds once loaded.
enum class TZOLAP_Rows { Loaded, NobodySelected };

// The caption of a rate type in the rate choice; empty for rtNone and for
// values outside the type.
QString ZGet_RateTpCaption(TZOLAP_RateTp rateTp);

// Value fields (measure codes): never chosen in the field tree.
constexpr int OLAP_FS_Value1 = 65;     // "Value_1": diagnoses
constexpr int OLAP_FS_Value2 = 66;     // "Value_2": patients
constexpr int OLAP_FS_Population = 67; // "Value_3" and "Value_4"

// A set of rate types in one byte, bit n for ordinal n.
class TZRateEnumSet
{
public:
    TZRateEnumSet() = default;
    quint8 ToByte() const { return FBits; }

    bool Contains(TZOLAP_RateTp rateTp) const;
    TZRateEnumSet &Include(TZOLAP_RateTp rateTp);
    bool IsEmpty() const { return FBits == 0; }

    friend bool operator==(TZRateEnumSet, TZRateEnumSet) = default;

private:
    quint8 FBits = 0;
};

// A set of field codes 0..159 in 20 bytes: code n is bit n mod 8 of byte
// n div 8. Codes outside 0..159 are never members and are ignored when
// included.
class TZOLAP_FS_SET
{
public:
    static constexpr int CodeCount = 160;
    static constexpr int ByteCount = CodeCount / 8;

    TZOLAP_FS_SET() { FBytes.fill(0); }
    // The first 20 bytes of the data; missing bytes are empty.
    static TZOLAP_FS_SET FromBytes(const QByteArray &data);
    QByteArray ToBytes() const;

    bool Contains(int code) const;
    TZOLAP_FS_SET &Include(int code);
    TZOLAP_FS_SET &Exclude(int code);
    bool IsEmpty() const;

    friend bool operator==(const TZOLAP_FS_SET &, const TZOLAP_FS_SET &) = default;

private:
    static bool InRange(int code) { return code >= 0 && code < CodeCount; }
    std::array<quint8, ByteCount> FBytes;
};

// Includes the code of every ticked item of the field tree; the set is not
// cleared first, and codes outside 0..159 include nothing.
void Load_OLAP_FS_FromZVoc(const TZCheckedVocTree &zvoc, TZOLAP_FS_SET &fs);
// Includes the measure codes of the rate type.
void Add_OLAP_FS_OfRateTp(TZOLAP_RateTp rateTp, TZOLAP_FS_SET &fs);
// The captions of the members in ordinal order, the second and later
// preceded by "," and a line break in line mode, else by ", ".
void ZGet_RateEnumSetCaption(TZRateEnumSet rates, bool lineMode, QString &caption);
