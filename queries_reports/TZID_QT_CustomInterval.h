#pragma once
// Query criteria whose value is not a code list: date, number and float
// intervals, ages and durations between two date columns, automatic card
// numbers, a date bound, yes/no flags, years and texts. They follow the
// protocol of ZQueries.h; the value editor writes their values through Load.
//
// Bodies of the stored part (after the two-byte head, little-endian):
//   date intervals      begin:2 end:2 no-value flag:1
//   date bound          date:2 no-value flag:1
//   float interval      begin:10 end:10 (80-bit extended precision)
//   number kinds        begin:4 end:4 (signed)
//   card numbers        short year, begin text, end text: Z1 each
//   Boolean, year       value:2 (signed)
//   texts               text:Z1 [second text:Z1]
//
// Only the date kinds are offered the no-value flag. A bound equal to the
// kind's value for no value is open; a kind with no value given (which a
// stored no-value flag on the other kinds can leave) yields no condition.
#include "codec/ZYearShare.h"
#include "queries_reports/ZQueries.h"
#include <optional>

class TZID_QT_CustomInterval : public TZID_QT
{
public:
    TZID_QT_CustomInterval(TZCustomTmp *customTmp, const QString &fieldName, IZID_QT_Editor *form,
                           const QVariant &nullValue);

    void Clear() override;
    bool IsEmpty() const override;
    virtual void Load(bool isChecked, bool notValue, const QVariant &begValue, const QVariant &endValue);
    // The no-value flag, the begin and the end bound.
    virtual QVariant GetDataAsOleVariant() const;
    // The display text as shown for an empty criterion too, without its indent.
    virtual QString GetTextOfData();

    const QVariant &ZBegValue() const { return FZBegValue; }
    const QVariant &ZEndValue() const { return FZEndValue; }

protected:
    // A bound in the kind's own type.
    virtual QVariant Normalized(const QVariant &value) const = 0;
    bool IsOpen(const QVariant &bound) const { return bound == FZNullValue; }

    QVariant FZBegValue;
    QVariant FZEndValue;
};

class TZID_QT_Interval_SDate : public TZID_QT_CustomInterval
{
public:
    TZID_QT_Interval_SDate(TZCustomTmp *customTmp, const QString &fieldName, IZID_QT_Editor *form,
                           const QVariant &nullValue);

    QString GetDataText(bool showEmpty) override;
    QString GetSQL_WHERE() override;
    // The days the criterion keeps, open where a bound is; none for "no
    // date" or an empty criterion.
    std::optional<TZDatePeriod> Period() const;

protected:
    QVariant Normalized(const QVariant &value) const override;
    void WriteBody(QByteArray &text) const override;
    void ReadBody(TZQTReader &reader, bool apply) override;
    virtual bool IsLongYear() const { return false; }
};

// Shown with four-digit years.
class TZID_QT_Interval_SDate_Long : public TZID_QT_Interval_SDate
{
public:
    using TZID_QT_Interval_SDate::TZID_QT_Interval_SDate;

protected:
    bool IsLongYear() const override { return true; }
};

class TZID_QT_Interval_Float : public TZID_QT_CustomInterval
{
public:
    TZID_QT_Interval_Float(TZCustomTmp *customTmp, const QString &fieldName, IZID_QT_Editor *form,
                           const QVariant &nullValue, int beforePointCount, int afterPointCount, const QString &unit);

    QString GetDataText(bool showEmpty) override;
    QString GetSQL_WHERE() override;
    // The edit mask: "#" per digit before the point, "." and "#" per decimal.
    QString GetFormat() const;

    quint16 ZMaxLength() const { return FZMaxLength; }
    const QString &ZUnit() const { return FZUnit; }

protected:
    QVariant Normalized(const QVariant &value) const override;
    void WriteBody(QByteArray &text) const override;
    void ReadBody(TZQTReader &reader, bool apply) override;
    // "от " begin [unit] " до " end [unit], each bound right-aligned.
    QString RangeText(const QString &begText, const QString &endText) const;
    QString Underscores() const { return QString(FZMaxLength, QLatin1Char('_')); }

    int FZBeforePointCount;
    int FZAfterPointCount;
    quint16 FZMaxLength;
    QString FZUnit;
};

class TZID_QT_Interval_Number : public TZID_QT_Interval_Float
{
public:
    TZID_QT_Interval_Number(TZCustomTmp *customTmp, const QString &fieldName, IZID_QT_Editor *form,
                            const QVariant &nullValue, int maxLength);

    QString GetDataText(bool showEmpty) override;
    QString GetSQL_WHERE() override;

protected:
    QVariant Normalized(const QVariant &value) const override;
    void WriteBody(QByteArray &text) const override;
    void ReadBody(TZQTReader &reader, bool apply) override;
    // The compared expression of the column.
    virtual QString FieldExpr() const { return FZFieldName; }
    qint32 Beg() const { return FZBegValue.toInt(); }
    qint32 End() const { return FZEndValue.toInt(); }
    qint32 NullInt() const { return FZNullValue.toInt(); }
    // The bound's text, empty when it is open.
    QString BoundText(qint32 bound) const;
};

// Compares the low 24 bits of the column (the patient number without the
// district in its top byte).
class TZID_QT_Interval_Number_Ignore_First_Byte : public TZID_QT_Interval_Number
{
public:
    using TZID_QT_Interval_Number::TZID_QT_Interval_Number;

protected:
    QString FieldExpr() const override;
};

// A number counted from a start-date column to the column.
class TZID_QT_Interval_FromDate : public TZID_QT_Interval_Number
{
public:
    TZID_QT_Interval_FromDate(TZCustomTmp *customTmp, const QString &fieldName, IZID_QT_Editor *form,
                              const QVariant &nullValue, int maxLength, const QString &fieldNameBeg);

    const QString &ZFieldName_Beg() const { return FZFieldName_Beg; }

protected:
    QString FZFieldName_Beg;
};

// Whole years from the start-date column to the column.
class TZID_QT_Interval_Age : public TZID_QT_Interval_FromDate
{
public:
    using TZID_QT_Interval_FromDate::TZID_QT_Interval_FromDate;

    QString GetSQL_WHERE() override;
};

class TZID_QT_Interval_Age_1 : public TZID_QT_Interval_Age
{
public:
    using TZID_QT_Interval_Age::TZID_QT_Interval_Age;
};

// Days from the start-date column to the column, both days counted.
class TZID_QT_Interval_Duration : public TZID_QT_Interval_FromDate
{
public:
    using TZID_QT_Interval_FromDate::TZID_QT_Interval_FromDate;

    QString GetSQL_WHERE() override;
};

// Several years, four digits.
class TZID_QT_Interval_Year : public TZID_QT_Interval_Number
{
public:
    TZID_QT_Interval_Year(TZCustomTmp *customTmp, const QString &fieldName, IZID_QT_Editor *form,
                          const QVariant &nullValue);
};

// Automatic card numbers of one year: the bounds are number texts.
class TZID_QT_Interval_MapNumberAuto : public TZID_QT_Interval_Float
{
public:
    TZID_QT_Interval_MapNumberAuto(TZCustomTmp *customTmp, const QString &fieldName, IZID_QT_Editor *form,
                                   const QVariant &nullValue);

    void Clear() override;
    bool IsEmpty() const override;
    QString GetDataText(bool showEmpty) override;
    QString GetSQL_WHERE() override;
    // The year is trimmed.
    void Load(bool isChecked, bool notValue, const QVariant &begValue, const QVariant &endValue,
              const QByteArray &shortYear);

    const QByteArray &ZShortYear() const { return FZShortYear; }

protected:
    QVariant Normalized(const QVariant &value) const override;
    void WriteBody(QByteArray &text) const override;
    void ReadBody(TZQTReader &reader, bool apply) override;

private:
    QString BoundText(const QVariant &bound) const;
    qint32 MapNumber(const QVariant &bound, const char *openNumber) const;

    QByteArray FZShortYear;
};

// A date upper bound.
class TZID_QT_SDate_Until : public TZID_QT
{
public:
    TZID_QT_SDate_Until(TZCustomTmp *customTmp, const QString &fieldName, IZID_QT_Editor *form,
                        const QVariant &nullValue);

    void Clear() override;
    bool IsEmpty() const override;
    QString GetDataText(bool showEmpty) override;
    QString GetSQL_WHERE() override;
    virtual void Load(bool isChecked, bool notValue, const QVariant &value);
    // The no-value flag and the date.
    virtual QVariant GetDataAsOleVariant() const;
    virtual QString GetTextOfData();

    const QVariant &ZValue() const { return FZValue; }

protected:
    void WriteBody(QByteArray &text) const override;
    void ReadBody(TZQTReader &reader, bool apply) override;

private:
    QVariant FZValue;
};

// -1 not given, 0 no, 1 yes.
class TZID_QT_Boolean : public TZID_QT
{
public:
    TZID_QT_Boolean(TZCustomTmp *customTmp, const QString &fieldName, IZID_QT_Editor *form, const QVariant &nullValue);

    void Clear() override;
    bool IsEmpty() const override;
    QString GetDataText(bool showEmpty) override;
    QString GetSQL_WHERE() override;
    void Load(bool isChecked, bool notValue, qint16 value);

    qint16 ZValue() const { return FZValue; }

protected:
    void WriteBody(QByteArray &text) const override;
    void ReadBody(TZQTReader &reader, bool apply) override;

private:
    qint16 FZValue = -1;
};

// One year, -1 not given.
class TZID_QT_Year : public TZID_QT
{
public:
    TZID_QT_Year(TZCustomTmp *customTmp, const QString &fieldName, IZID_QT_Editor *form, const QVariant &nullValue);

    void Clear() override;
    bool IsEmpty() const override;
    QString GetDataText(bool showEmpty) override;
    QString GetSQL_WHERE() override;
    void Load(bool isChecked, bool notValue, qint16 value);
    // The no-value flag and the year as a 16-bit integer.
    virtual QVariant GetDataAsOleVariant() const;

    qint16 ZValue() const { return FZValue; }

protected:
    void WriteBody(QByteArray &text) const override;
    void ReadBody(TZQTReader &reader, bool apply) override;

private:
    qint16 FZValue = -1;
};

// A typed text: begins with it or contains it, as typed or upper case.
class TZID_QT_String : public TZID_QT
{
public:
    TZID_QT_String(TZCustomTmp *customTmp, const QString &fieldName, IZID_QT_Editor *form, const QVariant &nullValue,
                   int maxLength, bool isUpperCase, bool isContaining);

    void Clear() override;
    bool IsEmpty() const override;
    QString GetDataText(bool showEmpty) override;
    QString GetSQL_WHERE() override;
    void Load(bool isChecked, bool notValue, const QByteArray &value);

    const QByteArray &ZValue() const { return FZValue; }
    quint16 ZMaxLength() const { return FZMaxLength; }
    bool IsUpperCase() const { return FIsUpperCase; }
    bool IsContaining() const { return FIsContaining; }

protected:
    void WriteBody(QByteArray &text) const override;
    void ReadBody(TZQTReader &reader, bool apply) override;
    // The condition on one text; empty for an empty text.
    QString TextSQL(const QByteArray &text) const;
    static QString Quoted(const QByteArray &text);

    QByteArray FZValue;
    quint16 FZMaxLength;
    bool FIsUpperCase;
    bool FIsContaining;
};

// A second text on the same column.
class TZID_QT_StringExt : public TZID_QT_String
{
public:
    TZID_QT_StringExt(TZCustomTmp *customTmp, const QString &fieldName, IZID_QT_Editor *form, const QVariant &nullValue,
                      int maxLength, int maxLengthSupp, bool isUpperCase, bool isContaining);

    void Clear() override;
    bool IsEmpty() const override;
    QString GetDataText(bool showEmpty) override;
    QString GetSQL_WHERE() override;
    void Load(bool isChecked, bool notValue, const QByteArray &value, const QByteArray &valueSupp);

    const QByteArray &ZValue_Supp() const { return FZValue_Supp; }
    quint16 ZMaxLength_Supp() const { return FZMaxLength_Supp; }

protected:
    void WriteBody(QByteArray &text) const override;
    void ReadBody(TZQTReader &reader, bool apply) override;

    QByteArray FZValue_Supp;
    quint16 FZMaxLength_Supp;
};

// The street (first text) and the house number (second text) of an address.
class TZID_QT_Street_And_House : public TZID_QT_StringExt
{
public:
    using TZID_QT_StringExt::TZID_QT_StringExt;

    QString GetSQL_WHERE() override;
};
