/*
 * Holds the interval, date-bound, yes/no, year and text criteria of a query template. Each
 * criterion keeps its value, shows it as indented text for the choice pane, turns it into a WHERE
 * condition on its field, and writes or reads it as a binary body. Load compares the new value
 * with the stored one to mark the criterion modified before the flags and value change. An empty
 * condition means the criterion adds nothing, and JoinAnd drops such parts. Each ReadBody consumes
 * its whole body even when apply is false, so the reader stays in step for the next criterion.
 */
#include "queries_reports/TZID_QT_CustomInterval.h"
#include "codec/ZStringProc.h"
#include "foundation/CommDX.h"
#include "foundation/ZDataSetFields.h"
#include "platform/core/AnsiText.h"
#include "session/ZGlobProc.h"
#include <cmath>
#include <cstring>

namespace {

// Every value text starts with this indent; GetTextOfData trims it off again.
const QString Indent = QStringLiteral("      ");
const QString NoValueText = QStringLiteral("значение не введено");
const QString NoDateText = QStringLiteral("дата не введена");
// The SQL text of the null date, used to keep rows with a missing date out of age and duration
// conditions.
const QString NullSDateText = QString::number(ZNullSDate);
const QString BlankMapNumber = QStringLiteral("______/__");

// Conditions joined by AND; empty ones are left out.
QString JoinAnd(const QStringList &parts)
{
    QStringList given;
    for (const QString &part : parts)
        if (!part.isEmpty())
            given.append(part);
    // No spaces are needed around AND because every part is parenthesised; one part comes back
    // alone, and no parts give an empty string, which callers treat as no condition.
    return given.join(QStringLiteral("AND"));
}

// ---- 80-bit extended precision (sign, 15-bit exponent, explicit 64-bit mantissa)

void AppendExtended(QByteArray &text, double value)
{
    quint64 bits = 0;
    // memcpy reads the double's bit pattern without aliasing through a pointer cast.
    std::memcpy(&bits, &value, sizeof bits);
    const bool negative = bits >> 63;
    const int exponent = int((bits >> 52) & 0x7FF);
    const quint64 fraction = bits & ((quint64(1) << 52) - 1);
    quint64 mantissa = 0;
    int exponent80 = 0;
    // Infinity and NaN keep the maximum exponent; the fraction moves to the top of the 64-bit
    // mantissa under the explicit integer bit.
    if (exponent == 0x7FF) {
        exponent80 = 0x7FFF;
        mantissa = (quint64(1) << 63) | (fraction << 11);
    } else if (exponent != 0) {
        // Normal numbers are rebiased from 1023 to 16383: 1.0 has exponent 1023 and fraction 0,
        // giving exponent 16383 and mantissa 1<<63.
        exponent80 = exponent - 1023 + 16383;
        mantissa = (quint64(1) << 63) | (fraction << 11);
    } else if (fraction != 0) {
        // A subnormal double is normalised, because the extended format's range holds it as a
        // normal number: fraction 1 gives top 0, exponent 15309 and mantissa 1<<63, which is
        // 2^-1074. Zero leaves both parts 0.
        int top = 51;
        while (!((fraction >> top) & 1))
            --top;
        exponent80 = top - 1074 + 16383;
        mantissa = fraction << (63 - top);
    }
    // The body is the low and high mantissa words, then the exponent with the sign in bit 15: ten
    // bytes per value.
    ZAppendValueBytes(text, quint32(mantissa), 4);
    ZAppendValueBytes(text, quint32(mantissa >> 32), 4);
    ZAppendValueBytes(text, quint32(exponent80) | (negative ? 0x8000u : 0u), 2);
}

double ReadExtended(TZQTReader &reader)
{
    const quint64 low = reader.Read(4);
    const quint64 mantissa = low | (quint64(reader.Read(4)) << 32);
    const quint32 head = reader.Read(2);
    const int exponent80 = int(head & 0x7FFF);
    const double sign = (head & 0x8000) ? -1.0 : 1.0;
    if (exponent80 == 0x7FFF)
        return (mantissa << 1) ? std::nan("") : sign * HUGE_VAL;
    // The mantissa counts 63 binary places: exponent 16383 and mantissa 1<<63 give 2^63 * 2^-63 =
    // 1.0; a zero mantissa gives 0.
    return sign * std::ldexp(double(mantissa), exponent80 - 16383 - 63);
}

} // namespace

// ---- TZID_QT_CustomInterval

TZID_QT_CustomInterval::TZID_QT_CustomInterval(TZCustomTmp *customTmp, const QString &fieldName, IZID_QT_Editor *form,
                                               const QVariant &nullValue)
    : TZID_QT(customTmp, fieldName, form, nullValue)
{}

void TZID_QT_CustomInterval::Clear()
{
    TZID_QT::Clear();
    // Both bounds go back to the null value, which marks them open.
    FZBegValue = FZNullValue;
    FZEndValue = FZNullValue;
}

bool TZID_QT_CustomInterval::IsEmpty() const
{
    // The interval is empty only when both bounds are open and no-value is off.
    return !FZNotValue && IsOpen(FZBegValue) && IsOpen(FZEndValue);
}

void TZID_QT_CustomInterval::Load(bool isChecked, bool notValue, const QVariant &begValue, const QVariant &endValue)
{
    // Values are normalised before the comparison, so the same value arriving as another variant
    // type does not count as a change.
    const QVariant beg = Normalized(begValue);
    const QVariant end = Normalized(endValue);
    MarkModified(beg != FZBegValue || end != FZEndValue);
    LoadFlags(isChecked, notValue);
    FZBegValue = beg;
    FZEndValue = end;
}

QVariant TZID_QT_CustomInterval::GetDataAsOleVariant() const
{
    // Layout handed out: no-value flag, begin bound, end bound.
    return QVariantList{FZNotValue, FZBegValue, FZEndValue};
}

QString TZID_QT_CustomInterval::GetTextOfData()
{
    // Asks for the text even when empty, then drops the indent.
    return GetDataText(true).trimmed();
}

// ---- dates

TZID_QT_Interval_SDate::TZID_QT_Interval_SDate(TZCustomTmp *customTmp, const QString &fieldName, IZID_QT_Editor *form,
                                               const QVariant &nullValue)
    : TZID_QT_CustomInterval(customTmp, fieldName, form, nullValue)
{
    // Normalised here and cleared again because the base constructor cannot reach this class's
    // Normalized override.
    FZNullValue = Normalized(nullValue);
    Clear();
}

QVariant TZID_QT_Interval_SDate::Normalized(const QVariant &value) const
{
    return QVariant::fromValue(SDate(value.toInt()));
}

QString TZID_QT_Interval_SDate::GetDataText(bool showEmpty)
{
    if (IsEmpty() && !showEmpty)
        return {};
    if (FZNotValue)
        return Indent + NoDateText;
    const QString format = IsLongYear() ? ZLongDateFormat : ZShortDateFormat;
    const QString blank = IsLongYear() ? QStringLiteral("__.__.____") : QStringLiteral("__.__.__");
    // An open bound prints as a blank of the chosen format's width.
    const QString beg = IsOpen(FZBegValue) ? blank : ZSDateToText(format, SDate(FZBegValue.toInt()));
    const QString end = IsOpen(FZEndValue) ? QLatin1Char(' ') + blank : ZSDateToText(format, SDate(FZEndValue.toInt()));
    return Indent + QStringLiteral("от ") + beg + QStringLiteral(" до ") + end;
}

QString TZID_QT_Interval_SDate::GetSQL_WHERE()
{
    // No-value matches the null value or SQL NULL.
    if (FZNotValue)
        return QStringLiteral("((%1=%2)OR(%1 IS NULL))").arg(FZFieldName, NullValueText());
    const QString beg = IsOpen(FZBegValue) ? QString() : QString::number(FZBegValue.toInt());
    const QString end = IsOpen(FZEndValue) ? QString() : QString::number(FZEndValue.toInt());
    // Equal bounds give one equality: 100..100 gives "(F=100)", while 100..200 gives
    // "(F>=100)AND(F<=200)"; an open bound drops its half.
    if (!beg.isEmpty() && beg == end)
        return QStringLiteral("(%1=%2)").arg(FZFieldName, beg);
    return JoinAnd({beg.isEmpty() ? QString() : QStringLiteral("(%1>=%2)").arg(FZFieldName, beg),
                    end.isEmpty() ? QString() : QStringLiteral("(%1<=%2)").arg(FZFieldName, end)});
}

std::optional<TZDatePeriod> TZID_QT_Interval_SDate::Period() const
{
    if (FZNotValue || IsEmpty())
        return std::nullopt;
    const auto day = [this](const QVariant &bound) {
        // An open bound becomes an invalid QDate in the period.
        return IsOpen(bound) ? QDate() : ZSDateToDate(SDate(bound.toInt()));
    };
    return TZDatePeriod{day(FZBegValue), day(FZEndValue)};
}

void TZID_QT_Interval_SDate::WriteBody(QByteArray &text) const
{
    // Five bytes: two per bound and one flag byte.
    ZAppendValueBytes(text, quint32(FZBegValue.toInt()), 2);
    ZAppendValueBytes(text, quint32(FZEndValue.toInt()), 2);
    text += char(FZNotValue ? 1 : 0);
}

void TZID_QT_Interval_SDate::ReadBody(TZQTReader &reader, bool apply)
{
    // Read in the written order; fields are read whatever apply says, so the reader moves past the
    // body.
    const qint32 beg = reader.ReadSigned(2);
    const qint32 end = reader.ReadSigned(2);
    const bool notValue = reader.Read(1) != 0;
    if (!apply)
        return;
    FZBegValue = Normalized(beg);
    FZEndValue = Normalized(end);
    FZNotValue = notValue;
}

// ---- floats

TZID_QT_Interval_Float::TZID_QT_Interval_Float(TZCustomTmp *customTmp, const QString &fieldName, IZID_QT_Editor *form,
                                               const QVariant &nullValue, int beforePointCount, int afterPointCount,
                                               const QString &unit)
    : TZID_QT_CustomInterval(customTmp, fieldName, form, nullValue),
      FZBeforePointCount(beforePointCount),
      FZAfterPointCount(afterPointCount),
      FZMaxLength(quint16(beforePointCount + afterPointCount + (afterPointCount != 0 ? 1 : 0))),
      FZUnit(unit)
{
    FZNullValue = Normalized(nullValue);
    Clear();
}

QVariant TZID_QT_Interval_Float::Normalized(const QVariant &value) const
{
    return value.toDouble();
}

QString TZID_QT_Interval_Float::GetFormat() const
{
    // 3 digits before and 1 after give "###.#".
    QString format(FZBeforePointCount, QLatin1Char('#'));
    if (FZAfterPointCount != 0)
        format += QLatin1Char('.') + QString(FZAfterPointCount, QLatin1Char('#'));
    return format;
}

QString TZID_QT_Interval_Float::RangeText(const QString &begText, const QString &endText) const
{
    const QString unit = FZUnit.isEmpty() ? QString() : QLatin1Char(' ') + FZUnit;
    // Both bounds are right-justified to the field width, each followed by the unit when there is
    // one.
    return Indent + QStringLiteral("от ") + begText.rightJustified(FZMaxLength) + unit + QStringLiteral(" до ")
           + endText.rightJustified(FZMaxLength) + unit;
}

QString TZID_QT_Interval_Float::GetDataText(bool showEmpty)
{
    if (IsEmpty())
        return showEmpty ? Indent + NoValueText : QString();
    const double beg = FZBegValue.toDouble();
    const double end = FZEndValue.toDouble();
    // A bound of 0 counts as open and shows as underscores.
    return RangeText(beg == 0 ? Underscores() : ZFloatToStr(beg), end == 0 ? Underscores() : ZFloatToStr(end));
}

QString TZID_QT_Interval_Float::GetSQL_WHERE()
{
    const double beg = FZBegValue.toDouble();
    const double end = FZEndValue.toDouble();
    // A zero bound adds no condition: 0..37.5 gives only "(F<=37.5)".
    return JoinAnd({beg == 0 ? QString() : QStringLiteral("(%1>=%2)").arg(FZFieldName, ZFloatToSQL(beg)),
                    end == 0 ? QString() : QStringLiteral("(%1<=%2)").arg(FZFieldName, ZFloatToSQL(end))});
}

void TZID_QT_Interval_Float::WriteBody(QByteArray &text) const
{
    // Only the two bounds are written, 20 bytes in all; no-value is not part of this body.
    AppendExtended(text, FZBegValue.toDouble());
    AppendExtended(text, FZEndValue.toDouble());
}

void TZID_QT_Interval_Float::ReadBody(TZQTReader &reader, bool apply)
{
    const double beg = ReadExtended(reader);
    const double end = ReadExtended(reader);
    if (!apply)
        return;
    FZBegValue = beg;
    FZEndValue = end;
}

// ---- numbers

TZID_QT_Interval_Number::TZID_QT_Interval_Number(TZCustomTmp *customTmp, const QString &fieldName, IZID_QT_Editor *form,
                                                 const QVariant &nullValue, int maxLength)
    : TZID_QT_Interval_Float(customTmp, fieldName, form, nullValue, maxLength, 0, QString())
{
    // Re-normalised so the null value is held as a 32-bit integer, not the double the base made of
    // it.
    FZNullValue = Normalized(nullValue);
    Clear();
}

QVariant TZID_QT_Interval_Number::Normalized(const QVariant &value) const
{
    return qint32(value.toLongLong());
}

QString TZID_QT_Interval_Number::BoundText(qint32 bound) const
{
    return ZIntToStr_NotNull(bound, NullInt());
}

QString TZID_QT_Interval_Number::GetDataText(bool showEmpty)
{
    if (IsEmpty() && !showEmpty)
        return {};
    if (FZNotValue)
        return Indent + NoValueText;
    return RangeText(Beg() == NullInt() ? Underscores() : BoundText(Beg()),
                     End() == NullInt() ? Underscores() : BoundText(End()));
}

QString TZID_QT_Interval_Number::GetSQL_WHERE()
{
    const QString field = FieldExpr();
    // Equal bounds give one equality, or nothing when both are null: 5..5 gives "(F=5)".
    if (Beg() == End()) {
        const QString value = Beg() == NullInt() ? QString() : ZIntToStr_NotNeg(Beg());
        return value.isEmpty() ? QString() : QStringLiteral("(%1=%2)").arg(field, value);
    }
    // Callers take an empty bound text as an open bound.
    const QString beg = BoundText(Beg());
    const QString end = BoundText(End());
    return JoinAnd({beg.isEmpty() ? QString() : QStringLiteral("(%1>=%2)").arg(field, beg),
                    end.isEmpty() ? QString() : QStringLiteral("(%1<=%2)").arg(field, end)});
}

void TZID_QT_Interval_Number::WriteBody(QByteArray &text) const
{
    // Four bytes per bound, read back signed.
    ZAppendValueBytes(text, quint32(Beg()), 4);
    ZAppendValueBytes(text, quint32(End()), 4);
}

void TZID_QT_Interval_Number::ReadBody(TZQTReader &reader, bool apply)
{
    const qint32 beg = reader.ReadSigned(4);
    const qint32 end = reader.ReadSigned(4);
    if (!apply)
        return;
    FZBegValue = beg;
    FZEndValue = end;
}

QString TZID_QT_Interval_Number_Ignore_First_Byte::FieldExpr() const
{
    // Integer division strips every multiple of 16777216: 83886371 gives 83886371 - 5*16777216 =
    // 291.
    return QStringLiteral("(%1 - (%1 / 16777216) * 16777216)").arg(FZFieldName);
}

TZID_QT_Interval_FromDate::TZID_QT_Interval_FromDate(TZCustomTmp *customTmp, const QString &fieldName,
                                                     IZID_QT_Editor *form, const QVariant &nullValue, int maxLength,
                                                     const QString &fieldNameBeg)
    : TZID_QT_Interval_Number(customTmp, fieldName, form, nullValue, maxLength), FZFieldName_Beg(fieldNameBeg)
{}

QString TZID_QT_Interval_Age::GetSQL_WHERE()
{
    // The age expression comes from GetSQL_Age over the begin and end date fields.
    const QString age = GetSQL_Age(FZFieldName_Beg, FZFieldName);
    // Either date missing gives no age at all.
    const QString dates =
        QStringLiteral(" AND NOT (%1=%3) AND NOT (%2=%3))").arg(FZFieldName_Beg, FZFieldName, NullSDateText);
    const QString beg = BoundText(Beg());
    const QString end = BoundText(End());
    return JoinAnd({beg.isEmpty() ? QString() : QStringLiteral("((%1<=%2)").arg(beg, age) + dates,
                    end.isEmpty() ? QString() : QStringLiteral("((%1<=%2)").arg(age, end) + dates});
}

QString TZID_QT_Interval_Duration::GetSQL_WHERE()
{
    // Both days count: a stay from one day to the same day lasts 1 day.
    const QString days = FZFieldName + QLatin1Char('-') + FZFieldName_Beg;
    // Bounds count days inclusively, so 1 is subtracted: a stay of 1 to 3 days matches a date
    // difference of 0 to 2.
    const auto shifted = [this](qint32 bound) { return bound == NullInt() ? QString() : ZIntToStr_Min2(bound - 1); };
    QString condition;
    if (Beg() == End()) {
        const QString value = shifted(Beg());
        if (!value.isEmpty())
            condition = QStringLiteral("(%1=%2)").arg(days, value);
    } else {
        const QString beg = shifted(Beg());
        const QString end = shifted(End());
        condition = JoinAnd({beg.isEmpty() ? QString() : QStringLiteral("(%1>=%2)").arg(days, beg),
                             end.isEmpty() ? QString() : QStringLiteral("(%1<=%2)").arg(days, end)});
    }
    if (condition.isEmpty())
        return {};
    // The date guard is prefixed only when some bound applies.
    return QStringLiteral("(%1<>%3)AND(%2<>%3)AND").arg(FZFieldName_Beg, FZFieldName, NullSDateText) + condition;
}

TZID_QT_Interval_Year::TZID_QT_Interval_Year(TZCustomTmp *customTmp, const QString &fieldName, IZID_QT_Editor *form,
                                             const QVariant &nullValue)
    : TZID_QT_Interval_Number(customTmp, fieldName, form, nullValue, 4)
{}

// ---- card numbers

TZID_QT_Interval_MapNumberAuto::TZID_QT_Interval_MapNumberAuto(TZCustomTmp *customTmp, const QString &fieldName,
                                                               IZID_QT_Editor *form, const QVariant &nullValue)
    : TZID_QT_Interval_Float(customTmp, fieldName, form, nullValue, 6, 0, QString())
{
    // The bounds are byte texts, so Clear is overridden to reset them and the year instead of the
    // base's numeric null value.
    Clear();
}

QVariant TZID_QT_Interval_MapNumberAuto::Normalized(const QVariant &value) const
{
    return value.toByteArray();
}

void TZID_QT_Interval_MapNumberAuto::Clear()
{
    TZID_QT::Clear();
    FZBegValue = QByteArray();
    FZEndValue = QByteArray();
    FZShortYear.clear();
}

bool TZID_QT_Interval_MapNumberAuto::IsEmpty() const
{
    // The short year alone makes the interval non-empty.
    return !FZNotValue && FZShortYear.isEmpty() && FZBegValue.toByteArray().isEmpty()
           && FZEndValue.toByteArray().isEmpty();
}

void TZID_QT_Interval_MapNumberAuto::Load(bool isChecked, bool notValue, const QVariant &begValue,
                                          const QVariant &endValue, const QByteArray &shortYear)
{
    const QByteArray year = shortYear.trimmed();
    // A change of year alone marks the criterion modified; the base Load marks changed bounds.
    MarkModified(year != FZShortYear);
    TZID_QT_CustomInterval::Load(isChecked, notValue, begValue, endValue);
    FZShortYear = year;
}

QString TZID_QT_Interval_MapNumberAuto::BoundText(const QVariant &bound) const
{
    const QString year = UnicodeFromAnsi(FZShortYear);
    const QString text = UnicodeFromAnsi(bound.toByteArray());
    // A typed number is right-justified to 6: "123" with year "24" gives "   123/24".
    if (!text.isEmpty())
        return text.rightJustified(6) + QLatin1Char('/') + year;
    return year.isEmpty() ? BlankMapNumber : QStringLiteral("______/") + year;
}

QString TZID_QT_Interval_MapNumberAuto::GetDataText(bool showEmpty)
{
    if (IsEmpty())
        return showEmpty ? Indent + QStringLiteral("от ") + BlankMapNumber + QStringLiteral(" до ") + BlankMapNumber
                         : QString();
    if (FZNotValue)
        return Indent + NoValueText;
    return Indent + QStringLiteral("от ") + BoundText(FZBegValue) + QStringLiteral(" до ") + BoundText(FZEndValue);
}

qint32 TZID_QT_Interval_MapNumberAuto::MapNumber(const QVariant &bound, const char *openNumber) const
{
    const QByteArray text = bound.toByteArray();
    // An open bound is replaced by openNumber before the year is appended and the text is
    // converted.
    return ZStrToMapNumberAuto(UnicodeFromAnsi((text.isEmpty() ? QByteArray(openNumber) : text) + '/' + FZShortYear));
}

QString TZID_QT_Interval_MapNumberAuto::GetSQL_WHERE()
{
    // Blank year and bounds add no condition.
    if (FZShortYear.isEmpty() && FZBegValue.toByteArray().isEmpty() && FZEndValue.toByteArray().isEmpty())
        return {};
    const qint32 first = MapNumber(FZBegValue, "0");
    // Open bounds use "0" and "16777215"; equal converted numbers give one equality.
    const qint32 last = MapNumber(FZEndValue, "16777215");
    if (first == last)
        return QStringLiteral("(%1=%2)").arg(FZFieldName).arg(first);
    return QStringLiteral("(%1>=%2)AND(%1<=%3)").arg(FZFieldName).arg(first).arg(last);
}

void TZID_QT_Interval_MapNumberAuto::WriteBody(QByteArray &text) const
{
    // Year, begin and end, read back by ReadZ1 in the same order.
    text += StringToZString(FZShortYear);
    text += StringToZString(FZBegValue.toByteArray());
    text += StringToZString(FZEndValue.toByteArray());
}

void TZID_QT_Interval_MapNumberAuto::ReadBody(TZQTReader &reader, bool apply)
{
    const QByteArray year = reader.ReadZ1();
    const QByteArray beg = reader.ReadZ1();
    const QByteArray end = reader.ReadZ1();
    if (!apply)
        return;
    FZShortYear = year;
    FZBegValue = beg;
    FZEndValue = end;
}

// ---- date bound

TZID_QT_SDate_Until::TZID_QT_SDate_Until(TZCustomTmp *customTmp, const QString &fieldName, IZID_QT_Editor *form,
                                         const QVariant &nullValue)
    : TZID_QT(customTmp, fieldName, form, QVariant::fromValue(SDate(nullValue.toInt())))
{
    Clear();
}

void TZID_QT_SDate_Until::Clear()
{
    TZID_QT::Clear();
    FZValue = FZNullValue;
}

bool TZID_QT_SDate_Until::IsEmpty() const
{
    // Empty when the date is the null value and no-value is off.
    return !FZNotValue && FZValue == FZNullValue;
}

void TZID_QT_SDate_Until::Load(bool isChecked, bool notValue, const QVariant &value)
{
    const QVariant date = QVariant::fromValue(SDate(value.toInt()));
    MarkModified(date != FZValue);
    LoadFlags(isChecked, notValue);
    FZValue = date;
}

QVariant TZID_QT_SDate_Until::GetDataAsOleVariant() const
{
    return QVariantList{FZNotValue, FZValue};
}

QString TZID_QT_SDate_Until::GetTextOfData()
{
    return GetDataText(true).trimmed();
}

QString TZID_QT_SDate_Until::GetDataText(bool showEmpty)
{
    if (IsEmpty() && !showEmpty)
        return {};
    if (FZNotValue)
        return Indent + NoDateText;
    const bool open = FZValue == FZNullValue;
    return Indent + QStringLiteral("до ")
           + (open ? QStringLiteral("__.__.__") : ZSDateToText(ZShortDateFormat, SDate(FZValue.toInt())));
}

QString TZID_QT_SDate_Until::GetSQL_WHERE()
{
    if (FZNotValue)
        return QStringLiteral("((%1=%2)OR(%1 IS NULL))").arg(FZFieldName, NullValueText());
    if (FZValue == FZNullValue)
        return {};
    // Only an upper limit: rows on or before the date.
    return QStringLiteral("(%1<=%2)").arg(FZFieldName).arg(FZValue.toInt());
}

void TZID_QT_SDate_Until::WriteBody(QByteArray &text) const
{
    // Three bytes: the date and a flag byte.
    ZAppendValueBytes(text, quint32(FZValue.toInt()), 2);
    text += char(FZNotValue ? 1 : 0);
}

void TZID_QT_SDate_Until::ReadBody(TZQTReader &reader, bool apply)
{
    const qint32 value = reader.ReadSigned(2);
    const bool notValue = reader.Read(1) != 0;
    if (!apply)
        return;
    FZValue = QVariant::fromValue(SDate(value));
    FZNotValue = notValue;
}

// ---- yes/no

TZID_QT_Boolean::TZID_QT_Boolean(TZCustomTmp *customTmp, const QString &fieldName, IZID_QT_Editor *form,
                                 const QVariant &nullValue)
    : TZID_QT(customTmp, fieldName, form, nullValue)
{
    Clear();
}

void TZID_QT_Boolean::Clear()
{
    TZID_QT::Clear();
    // -1 means not chosen; 0 is no and any other value is yes.
    FZValue = -1;
}

bool TZID_QT_Boolean::IsEmpty() const
{
    return !FZNotValue && FZValue == -1;
}

void TZID_QT_Boolean::Load(bool isChecked, bool notValue, qint16 value)
{
    MarkModified(value != FZValue);
    LoadFlags(isChecked, notValue);
    FZValue = value;
}

QString TZID_QT_Boolean::GetDataText(bool showEmpty)
{
    if (IsEmpty() && !showEmpty)
        return {};
    if (FZNotValue)
        return Indent + NoValueText;
    if (FZValue == -1)
        return Indent + QStringLiteral("___");
    return Indent + (FZValue == 0 ? QStringLiteral("нет") : QStringLiteral("да"));
}

QString TZID_QT_Boolean::GetSQL_WHERE()
{
    // Only the low byte decides the SQL value: nonzero gives 1, zero gives 0.
    if (FZValue == -1)
        return {};
    return QStringLiteral("(%1= %2)")
        .arg(FZFieldName, (FZValue & 0xFF) != 0 ? QStringLiteral("1") : QStringLiteral("0"));
}

void TZID_QT_Boolean::WriteBody(QByteArray &text) const
{
    // -1 is written as 0xFFFF and read back signed as -1.
    ZAppendValueBytes(text, quint32(quint16(FZValue)), 2);
}

void TZID_QT_Boolean::ReadBody(TZQTReader &reader, bool apply)
{
    const qint32 value = reader.ReadSigned(2);
    if (apply)
        FZValue = qint16(value);
}

// ---- year

TZID_QT_Year::TZID_QT_Year(TZCustomTmp *customTmp, const QString &fieldName, IZID_QT_Editor *form,
                           const QVariant &nullValue)
    : TZID_QT(customTmp, fieldName, form, nullValue)
{
    Clear();
}

void TZID_QT_Year::Clear()
{
    TZID_QT::Clear();
    // -1 means no year chosen.
    FZValue = -1;
}

bool TZID_QT_Year::IsEmpty() const
{
    return !FZNotValue && FZValue == -1;
}

void TZID_QT_Year::Load(bool isChecked, bool notValue, qint16 value)
{
    MarkModified(value != FZValue);
    LoadFlags(isChecked, notValue);
    FZValue = value;
}

QVariant TZID_QT_Year::GetDataAsOleVariant() const
{
    return QVariantList{FZNotValue, QVariant::fromValue(FZValue)};
}

QString TZID_QT_Year::GetDataText(bool showEmpty)
{
    if (IsEmpty() && !showEmpty)
        return {};
    if (FZNotValue)
        return Indent + NoValueText;
    return Indent + ZIntToStr_NotNull(FZValue, FZNullValue.toInt());
}

QString TZID_QT_Year::GetSQL_WHERE()
{
    // ZIntToStr_NotNeg gives no text for the unset year, which then adds no condition.
    const QString year = ZIntToStr_NotNeg(FZValue);
    return year.isEmpty() ? QString() : QStringLiteral("(%1=%2)").arg(FZFieldName, year);
}

void TZID_QT_Year::WriteBody(QByteArray &text) const
{
    ZAppendValueBytes(text, quint32(quint16(FZValue)), 2);
}

void TZID_QT_Year::ReadBody(TZQTReader &reader, bool apply)
{
    const qint32 value = reader.ReadSigned(2);
    if (apply)
        FZValue = qint16(value);
}

// ---- texts

TZID_QT_String::TZID_QT_String(TZCustomTmp *customTmp, const QString &fieldName, IZID_QT_Editor *form,
                               const QVariant &nullValue, int maxLength, bool isUpperCase, bool isContaining)
    : TZID_QT(customTmp, fieldName, form, nullValue),
      FZMaxLength(quint16(maxLength)),
      FIsUpperCase(isUpperCase),
      FIsContaining(isContaining)
{
    Clear();
}

void TZID_QT_String::Clear()
{
    TZID_QT::Clear();
    FZValue.clear();
}

bool TZID_QT_String::IsEmpty() const
{
    return !FZNotValue && FZValue.isEmpty();
}

void TZID_QT_String::Load(bool isChecked, bool notValue, const QByteArray &value)
{
    MarkModified(value != FZValue);
    LoadFlags(isChecked, notValue);
    FZValue = value;
}

QString TZID_QT_String::Quoted(const QByteArray &text)
{
    // Quotes are added only for display.
    return QLatin1Char('"') + UnicodeFromAnsi(text) + QLatin1Char('"');
}

QString TZID_QT_String::GetDataText(bool showEmpty)
{
    if (IsEmpty() && !showEmpty)
        return {};
    if (FZNotValue)
        return Indent + NoValueText;
    return Indent + Quoted(FZValue);
}

// Upper case as the Windows-1251 text has it: a letter whose capital the
// code page lacks stays as it is.
static QString AnsiUpperCase(const QString &text)
{
    QString upper = text;
    for (QChar &c : upper) {
        const QChar capital = c.toUpper();
        // A capital is taken only if it survives the round trip through the ANSI code page
        // unchanged.
        if (capital != c && UnicodeFromAnsi(AnsiFromUnicode(QString(capital))) == QString(capital))
            c = capital;
    }
    return upper;
}

QString TZID_QT_String::TextSQL(const QByteArray &text) const
{
    // An empty text adds no condition.
    if (text.isEmpty())
        return {};
    const QString typed = UnicodeFromAnsi(text);
    // Four forms: upper-cased CONTAINING, upper-cased prefix LIKE, CONTAINING, or prefix LIKE;
    // with upper case and no containing, "ab" gives UPPER(F) LIKE on the quoted text "AB%".
    if (FIsUpperCase && FIsContaining)
        return QStringLiteral("(UPPER(%1) CONTAINING %2)").arg(FZFieldName, ZSQLString(AnsiUpperCase(typed)));
    if (FIsUpperCase)
        return QStringLiteral("(UPPER(%1) LIKE %2)")
            .arg(FZFieldName, ZSQLString(AnsiUpperCase(typed) + QLatin1Char('%')));
    if (FIsContaining)
        return QStringLiteral("(%1 CONTAINING %2)").arg(FZFieldName, ZSQLString(typed));
    return QStringLiteral("(%1 LIKE %2)").arg(FZFieldName, ZSQLString(typed + QLatin1Char('%')));
}

QString TZID_QT_String::GetSQL_WHERE()
{
    return TextSQL(FZValue);
}

void TZID_QT_String::WriteBody(QByteArray &text) const
{
    text += StringToZString(FZValue);
}

void TZID_QT_String::ReadBody(TZQTReader &reader, bool apply)
{
    const QByteArray value = reader.ReadZ1();
    if (apply)
        FZValue = value;
}

TZID_QT_StringExt::TZID_QT_StringExt(TZCustomTmp *customTmp, const QString &fieldName, IZID_QT_Editor *form,
                                     const QVariant &nullValue, int maxLength, int maxLengthSupp, bool isUpperCase,
                                     bool isContaining)
    : TZID_QT_String(customTmp, fieldName, form, nullValue, maxLength, isUpperCase, isContaining),
      FZMaxLength_Supp(quint16(maxLengthSupp))
{
    Clear();
}

void TZID_QT_StringExt::Clear()
{
    TZID_QT_String::Clear();
    FZValue_Supp.clear();
}

bool TZID_QT_StringExt::IsEmpty() const
{
    return TZID_QT_String::IsEmpty() && FZValue_Supp.isEmpty();
}

void TZID_QT_StringExt::Load(bool isChecked, bool notValue, const QByteArray &value, const QByteArray &valueSupp)
{
    // A change of the second text alone marks the criterion modified; the base Load checks the
    // first.
    MarkModified(valueSupp != FZValue_Supp);
    TZID_QT_String::Load(isChecked, notValue, value);
    FZValue_Supp = valueSupp;
}

QString TZID_QT_StringExt::GetDataText(bool showEmpty)
{
    QString text = TZID_QT_String::GetDataText(showEmpty);
    // The second text follows after three spaces unless no-value is set.
    if (!FZNotValue && !FZValue_Supp.isEmpty())
        text += QStringLiteral("   ") + Quoted(FZValue_Supp);
    return text;
}

QString TZID_QT_StringExt::GetSQL_WHERE()
{
    // Each non-empty text adds its own condition, joined by AND.
    return JoinAnd({TextSQL(FZValue), TextSQL(FZValue_Supp)});
}

void TZID_QT_StringExt::WriteBody(QByteArray &text) const
{
    text += StringToZString(FZValue);
    text += StringToZString(FZValue_Supp);
}

void TZID_QT_StringExt::ReadBody(TZQTReader &reader, bool apply)
{
    const QByteArray value = reader.ReadZ1();
    const QByteArray valueSupp = reader.ReadZ1();
    if (!apply)
        return;
    FZValue = value;
    FZValue_Supp = valueSupp;
}

QString TZID_QT_Street_And_House::GetSQL_WHERE()
{
    const QString street = UnicodeFromAnsi(FZValue);
    const QString house = UnicodeFromAnsi(FZValue_Supp);
    // Without a house number only the street is searched, by CONTAINING on the criterion's field.
    if (house.isEmpty())
        return street.isEmpty() ? QString() : QStringLiteral("(%1 CONTAINING %2)").arg(FZFieldName, ZSQLString(street));
    // With a house number both patterns test the fixed column SuppInfo: the first wants the
    // street, one of the house words, the number, then a non-digit, so house 1 does not match 12.
    const QString numbered =
        QLatin1Char('%') + street + QStringLiteral("%(д.|Д.|дом|Дом) ") + house + QStringLiteral("[^0-9]%");
    // The second wants the street, a space, the number and a dash, written "$-" with "$" declared
    // as the escape character.
    const QString dashed = QLatin1Char('%') + street + QStringLiteral("% ") + house + QStringLiteral("$-%");
    return QStringLiteral("((SuppInfo similar to  %1) or(SuppInfo similar to  %2 escape '$'))")
        .arg(ZSQLString(numbered), ZSQLString(dashed));
}
