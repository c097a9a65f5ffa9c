/*
 * Google Test cases for the program's common routines. They cover SDate day numbers counted from
 * ZBaseDate and their conversion to and from texts and QDateTime, date-time and duration texts,
 * number padding, bit and 64-bit packing, variant arrays, the memory-status text, dataset field
 * creation, list sorting, and the clearing, enabling, showing and focusing of widgets. Most date
 * and number cases are tables of input, expected result code and expected value, with ZNullSDate
 * standing for no date. The widget tests build small forms in memory, and only one of them shows
 * its form.
 */
#include "foundation/CommDX.h"
#include "codec/ZSystem.h"
#include "foundation/TZComboBox.h"
#include "foundation/TZList.h"
#include "foundation/ZBits.h"
#include "foundation/ZControlGroups.h"
#include "foundation/ZDataSetFields.h"
#include "foundation/ZMask.h"
#include "foundation/ZMemoryStatus.h"
#include "foundation/ZNumberTexts.h"
#include "platform/core/TZVarArray.h"
#include "platform/dataset/ClientDataSet.h"
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFocusEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTest>
#include <QtEndian>
#include <gtest/gtest.h>

namespace {

// Worked from the dates: 29.07.1870 lies 32767 days before 15.04.1960 and 31.12.2049 lies 32767
// days after it, so the stored range is the offsets -32767 to 32767.
TEST(CommDX, DateRangeEndsLieTheFullSDateRangeFromTheBaseDate)
{
    EXPECT_EQ(ZBaseDate, QDate(1960, 4, 15));
    EXPECT_EQ(ZMinDate, QDate(1870, 7, 29));
    EXPECT_EQ(ZMaxDate, QDate(2049, 12, 31));
    EXPECT_EQ(ZBaseDate.daysTo(ZMinDate), ZMinSDate);
    EXPECT_EQ(ZBaseDate.daysTo(ZMaxDate), ZMaxSDate);
    EXPECT_EQ(ZZeroDate, QDate(1, 1, 1));
    EXPECT_EQ(ZBaseDate.toString(QStringLiteral("dd.MM.yyyy")), ZBaseDateText);
}

struct TextCase
{
    const char *Text;
    TZDateConvertResult Result;
    QDate Date; // null: the out value is ZNullSDate
};

TEST(CommDX, TextToSDateTable)
{
    // As the rows show, two-digit years 49, 50 and 00 fall in the 2000s and 51, 60 and 99 in the
    // 1900s. A mask of blanks with its dots gives Ok and the null date. Anything else malformed (a
    // wrong field width, a trailing space, a sign, other separators or other digits) aborts.
    const TextCase cases[] = {
        {"15.04.1960", dcResult_Ok, QDate(1960, 4, 15)},
        {"16.04.1960", dcResult_Ok, QDate(1960, 4, 16)},
        {"15.04.60", dcResult_Ok, QDate(1960, 4, 15)},
        {"29.07.1870", dcResult_Ok, QDate(1870, 7, 29)}, // reads as ZNullSDate: see below
        {"30.07.1870", dcResult_Ok, QDate(1870, 7, 30)},
        {"28.07.1870", dcResult_MinError, {}},
        {"01.01.0060", dcResult_MinError, {}},
        {"31.12.2049", dcResult_Ok, QDate(2049, 12, 31)},
        {"31.12.49", dcResult_Ok, QDate(2049, 12, 31)},
        {"01.01.2050", dcResult_MaxError, {}},
        {"01.01.50", dcResult_MaxError, {}}, // two-digit 50 is 2050
        {"01.01.51", dcResult_Ok, QDate(1951, 1, 1)},
        {"31.12.99", dcResult_Ok, QDate(1999, 12, 31)},
        {"29.02.00", dcResult_Ok, QDate(2000, 2, 29)},
        {"01.01.9999", dcResult_MaxError, {}},
        {"  .  .  ", dcResult_Ok, {}},
        {"  .  .    ", dcResult_Ok, {}},
        {"01.01. 0", dcResult_Abort, {}},
        {"01.01.1960 ", dcResult_Abort, {}},
        {"1.1.60", dcResult_Abort, {}},
        {"", dcResult_Abort, {}},
        {"31.02.60", dcResult_Abort, {}},
        {"31.02.1960", dcResult_Abort, {}},
        {"29.02.1900", dcResult_Abort, {}},
        {"00.01.60", dcResult_Abort, {}},
        {"01.13.60", dcResult_Abort, {}},
        {"ab.cd.ef", dcResult_Abort, {}},
        {"01.01.-1", dcResult_Abort, {}},
        {"+1.01.60", dcResult_Abort, {}},
        {"01/01/1960", dcResult_Abort, {}},
        {"1960-04-15", dcResult_Abort, {}},
        {"١٥.٠٤.١٩٦٠", dcResult_Abort, {}}, // digits of another script
    };
    for (const TextCase &c : cases) {
        // The out value starts at a value no case expects, so each case, a refused one too, must
        // write it, with ZNullSDate when there is no date.
        SDate value = 12345;
        EXPECT_EQ(ZTextToSDate(QString::fromUtf8(c.Text), value), c.Result) << c.Text;
        // For example "16.04.1960" expects offset 1, and "29.07.1870" expects -32767.
        const SDate expected = c.Date.isNull() ? ZNullSDate : SDate(ZBaseDate.daysTo(c.Date));
        EXPECT_EQ(value, expected) << c.Text;
    }
    // The lowest day and the null date are the same number: the table expects offset -32767 for
    // this text, and here the same result must equal ZNullSDate.
    SDate lowest;
    ZTextToSDate(QStringLiteral("29.07.1870"), lowest);
    EXPECT_EQ(lowest, ZNullSDate);
}

TEST(CommDX, EveryStoredDateSurvivesTextAndBack)
{
    // Runs over all 65534 offsets from -32766 to 32767, leaving out ZMinSDate because that offset
    // is the null date and prints as an empty text.
    for (int days = ZMinSDate + 1; days <= ZMaxSDate; ++days) {
        const QString text = ZSDateToText(ZLongDateFormat, SDate(days));
        SDate back = 0;
        ASSERT_EQ(ZTextToSDate(text, back), dcResult_Ok) << qPrintable(text);
        ASSERT_EQ(back, days) << qPrintable(text);
        // The program's text must match Qt's own dd.MM.yyyy rendering of the same day.
        ASSERT_EQ(ZSDateToDate(SDate(days)).toString(QStringLiteral("dd.MM.yyyy")), text);
    }
    EXPECT_EQ(ZSDateToText(ZLongDateFormat, ZNullSDate), QString());
    // Offset 0 is the base date itself; the short format drops the century, so ZMaxSDate prints as
    // 31.12.49.
    EXPECT_EQ(ZSDateToText(ZLongDateFormat, 0), QStringLiteral("15.04.1960"));
    EXPECT_EQ(ZSDateToText(ZShortDateFormat, ZMaxSDate), QStringLiteral("31.12.49"));
}

TEST(CommDX, DateTimeToSDateKeepsTheCentury)
{
    const struct
    {
        QDateTime Value;
        TZDateConvertResult Result;
        QDate Date;
    } cases[] = {
        {QDateTime(QDate(1949, 12, 31), QTime(23, 59, 59)), dcResult_Ok, QDate(1949, 12, 31)},
        {QDateTime(QDate(1900, 1, 1), QTime(12, 0)), dcResult_Ok, QDate(1900, 1, 1)},
        {QDateTime(QDate(1870, 7, 30), QTime(0, 0)), dcResult_Ok, QDate(1870, 7, 30)},
        {QDateTime(QDate(2049, 12, 31), QTime(23, 59)), dcResult_Ok, QDate(2049, 12, 31)},
        {QDateTime(QDate(1870, 7, 28), QTime(0, 0)), dcResult_MinError, {}},
        {QDateTime(QDate(2050, 1, 1), QTime(0, 0)), dcResult_MaxError, {}},
        {QDateTime(QDate(2075, 6, 1), QTime(0, 0)), dcResult_MaxError, {}},
        {QDateTime(), dcResult_Abort, {}},
    };
    // The time of day is dropped, so 23:59:59 on 31.12.1949 stays on that day. Days outside the
    // stored range give MinError or MaxError with the null date, and an invalid QDateTime aborts.
    for (const auto &c : cases) {
        // Starts at 1 rather than the null date, so each case must write the out value itself.
        SDate value = 1;
        EXPECT_EQ(ZDateTimeToSDate(c.Value, value), c.Result) << qPrintable(c.Value.toString());
        EXPECT_EQ(value, c.Date.isNull() ? ZNullSDate : SDate(ZBaseDate.daysTo(c.Date)));
    }
}

TEST(CommDX, CheckSystemDateRaisesOutsideTheStoredRange)
{
    EXPECT_NO_THROW(ZCheckSystemDate());
    EXPECT_NO_THROW(ZCheckSystemDate(QDateTime(QDate(2049, 12, 31), QTime(23, 0))));
    // Each date outside the stored range, 1860 below it as well as 2050 and 2075 above it, must
    // raise EZRuntimeError with this fixed message; reaching ADD_FAILURE means nothing was thrown.
    for (const QDate &wrong : {QDate(2050, 1, 1), QDate(2075, 3, 1), QDate(1860, 1, 1)}) {
        try {
            ZCheckSystemDate(QDateTime(wrong, QTime(10, 0)));
            ADD_FAILURE() << qPrintable(wrong.toString());
        } catch (const EZRuntimeError &e) {
            EXPECT_EQ(e.Message(), QStringLiteral("Неверно установлена системная дата"));
        }
    }
}

TEST(CommDX, DecodePeriodAndYearTexts)
{
    quint16 y = 0, m = 0, d = 0;
    // Decoding adds the offset to the base date: 1 gives 16.04.1960, and ZNullSDate, decoded like
    // any number, gives the lowest day, 29.07.1870.
    ZDecodeSDate(1, y, m, d);
    EXPECT_EQ(QDate(y, m, d), QDate(1960, 4, 16));
    ZDecodeSDate(ZNullSDate, y, m, d); // the null date is not special here
    EXPECT_EQ(QDate(y, m, d), QDate(1870, 7, 29));
    EXPECT_EQ(ZSDateToDateTime(0), QDateTime(QDate(1960, 4, 15), QTime(0, 0)));

    // Turns a calendar date into its offset from the base date.
    const auto sd = [](int year, int month, int day) { return SDate(ZBaseDate.daysTo(QDate(year, month, day))); };
    const struct
    {
        SDate First, Second;
        const char *Year;
    } periods[] = {
        {sd(2016, 1, 1), sd(2016, 12, 31), "2016"}, {sd(2016, 1, 1), sd(2017, 12, 31), ""},
        {sd(2016, 1, 2), sd(2016, 12, 31), ""},     {sd(2016, 1, 1), sd(2016, 12, 30), ""},
        {ZNullSDate, sd(1870, 12, 31), ""},         {sd(2016, 1, 1), ZNullSDate, ""},
    };
    // A year text is given only for a period from 1 January to 31 December of one year. Two years,
    // a day short at either end, or a null end give an empty text.
    for (const auto &p : periods)
        EXPECT_EQ(ZSDatePeriodToYear(p.First, p.Second), QString::fromLatin1(p.Year)) << p.First;

    QString first, last;
    ZYearToDateTexts(ZLongDateFormat, 2016, first, last);
    EXPECT_EQ(first, QStringLiteral("01.01.2016"));
    EXPECT_EQ(last, QStringLiteral("31.12.2016"));
    // Year 0 gives two empty texts rather than dates.
    ZYearToDateTexts(ZLongDateFormat, 0, first, last);
    EXPECT_TRUE(first.isEmpty() && last.isEmpty());
}

TEST(CommDX, DateTimeTextsUseTheProgramsTokens)
{
    // The 45 ms let the zzz token show its three digits, 045.
    const QDateTime t(QDate(2003, 2, 5), QTime(7, 8, 9, 45));
    const struct
    {
        const char *Format;
        const char *Text;
    } cases[] = {
        {"dd.mm.yyyy  hh:nn:ss", "05.02.2003  07:08:09"},
        {"d.m.yy h:n:s", "5.2.03 7:8:9"},
        {"hh:mm", "07:08"}, // m right after an hour token means minutes
        {"mm.yyyy", "02.2003"},
        {"yyyy 'г.' zzz", "2003 г. 045"},
        {"\"dd\" dd", "dd 05"},
        {"dd 'unterminated", "05 unterminated"},
    };
    // The program's tokens: nn means minutes, and m means minutes only right after an hour token,
    // else months. Text in single or double quotes is copied as written, and an unterminated quote
    // runs to the end.
    for (const auto &c : cases)
        EXPECT_EQ(ZFormatDateTime(QString::fromUtf8(c.Format), t), QString::fromUtf8(c.Text)) << c.Format;

    const QDateTime empty;
    // true gives a four-digit year and false a two-digit one. An empty date-time gives "нет
    // данных", and ZTimeToText with t as both arguments gives an empty text.
    EXPECT_EQ(ZDateTimeToText(true, t, empty), QStringLiteral("05.02.2003  07:08:09"));
    EXPECT_EQ(ZDateTimeToText(false, t, empty), QStringLiteral("05.02.03  07:08:09"));
    EXPECT_EQ(ZDateTimeToText(true, empty, empty), QStringLiteral("нет данных"));
    EXPECT_EQ(ZTimeToText(t, empty), QStringLiteral("07:08:09"));
    EXPECT_EQ(ZTimeToText(t, t), QString());
}

TEST(CommDX, DurationTexts)
{
    const QDateTime start(QDate(2020, 3, 1), QTime(10, 0));
    const struct
    {
        qint64 Ms;
        const char *Text;
        const char *Hms;
    } cases[] = {
        {(3600 + 5 * 60 + 7) * 1000LL, "1 час  5 мин  7 сек", "1:05:07"},
        {0, "0 час 0 мин 0 сек", "0:00:00"},
        {600 * 1000LL, "0 час 10 мин 0 сек", "0:10:00"},
        {999, "0 час 0 мин 0 сек", "0:00:00"},
        {(25 * 3600 + 59) * 1000LL, "25 час 0 мин 59 сек", "25:00:59"},
        {-(3600 + 5 * 60 + 7) * 1000LL, "1 час  5 мин  7 сек", "1:05:07"}, // end before start
    };
    // Durations are whole seconds, so 999 ms shows as zero. Hours go past 24 (25:00:59), and an
    // end before the start gives the same texts as the reverse order.
    for (const auto &c : cases) {
        const QDateTime end = start.addMSecs(c.Ms);
        EXPECT_EQ(ZDurationToText(start, end), QString::fromUtf8(c.Text)) << c.Ms;
        EXPECT_EQ(ZDurationToHMS(start, end), QString::fromUtf8(c.Hms)) << c.Ms;
    }
}

TEST(CommDX, NumberTexts)
{
    const struct
    {
        qint32 Value;
        int Width;
        char Pad;
        const char *Text;
    } pads[] = {
        {0, 3, '0', ""},   {-5, 3, '0', "-5"},     {5, 3, '0', "005"},
        {5, 2, ' ', " 5"}, {1234, 2, '0', "1234"}, {12, 2, '0', "12"},
    };
    // Zero gives an empty text at any width, a negative value is not padded, and a value wider
    // than the width is kept whole.
    for (const auto &p : pads)
        EXPECT_EQ(ZIntToStrPad(p.Value, p.Width, QLatin1Char(p.Pad)), QString::fromLatin1(p.Text)) << p.Value;

    const struct
    {
        const char *Text;
        int Width;
        bool Ok;
        const char *Out;
    } numbers[] = {
        {"12", 5, true, "00012"}, {"12345", 5, true, "12345"}, {"123456", 5, false, ""}, {"-1", 3, true, "0-1"},
        {"", 3, false, ""},       {"1a", 3, false, ""},        {" 1", 3, false, ""},     {"99999999999", 20, false, ""},
    };
    for (const auto &n : numbers) {
        // The out text starts as "old", so a failure must be seen to empty it.
        QString out = QStringLiteral("old");
        // The text is padded as it stands, so "-1" becomes "0-1". Too long a text, a blank, a
        // letter, a leading space and the 11-digit number at width 20 all fail.
        EXPECT_EQ(ZPadNumberText(QString::fromLatin1(n.Text), n.Width, out, QLatin1Char('0')), n.Ok) << n.Text;
        EXPECT_EQ(out, QString::fromLatin1(n.Out)) << n.Text;
    }

    QByteArray text("abc  ");
    // Every trailing copy goes, and a text of nothing but that character ends empty.
    ZStripTrailingChar(text, ' ');
    EXPECT_EQ(text, QByteArray("abc"));
    text = "   ";
    ZStripTrailingChar(text, ' ');
    EXPECT_TRUE(text.isEmpty());
}

TEST(CommDX, Int64PackingAndBits)
{
    // The first argument fills the low 32 bits taken unsigned, so -1 gives 0xFFFFFFFF and not a
    // negative number; the second fills the high 32 bits. The loop checks that ZInt64Lo and a
    // 32-bit shift rebuild each value.
    EXPECT_EQ(ZMakeInt64(-1, 0), 0xFFFFFFFFLL);
    EXPECT_EQ(ZMakeInt64(5, 1), 0x100000005LL);
    EXPECT_EQ(ZMakeInt64(0, -1), qint64(0xFFFFFFFF00000000ULL));
    for (qint64 v : {0LL, -1LL, 0x123456789ALL, qint64(0x80000000FFFFFFFFULL)})
        EXPECT_EQ(ZMakeInt64(ZInt64Lo(v), qint32(v >> 32)), v);

    quint8 b = 0;
    ZSetBit8(b, 7, true);
    ZSetBit8(b, 0, true);
    // A bit number outside the type (8 here, -1 and 32 below) neither sets anything nor reads as
    // set.
    ZSetBit8(b, 8, true); // no such bit: unchanged
    EXPECT_EQ(b, 0x81);
    EXPECT_TRUE(ZIsBit8(b, 7));
    EXPECT_FALSE(ZIsBit8(b, 8));
    ZSetBit8(b, 7, false);
    EXPECT_EQ(b, 0x01);

    quint16 w = 0;
    ZSetBit16(w, 15, true);
    EXPECT_EQ(w, 0x8000);
    EXPECT_TRUE(ZIsBit16(w, 15));
    EXPECT_FALSE(ZIsBit16(w, -1));

    qint32 i = 0;
    ZSetBit32(i, 31, true);
    ZSetBit32(i, 3, true);
    // Bit 31 of a signed 32-bit value makes it negative, hence the cast of 0x80000008.
    EXPECT_EQ(i, qint32(0x80000008u));
    EXPECT_TRUE(ZIsBit32(i, 31));
    EXPECT_FALSE(ZIsBit32(i, 32));
    ZSetBit32(i, 31, false);
    EXPECT_EQ(i, 8);
}

// Builds a one-dimensional array with bounds low to low + count - 1. It appends ElemSize() bytes
// of each value's little-endian form, low bytes first, so a narrower element type keeps only those
// bytes.
TZVarArray IntArray(TZVarArray::TElemType type, qint32 low, const QList<qint64> &values)
{
    TZVarArray a;
    a.ElemType = type;
    a.Bounds = {{low, low + qint32(values.size()) - 1}};
    for (qint64 v : values) {
        char bytes[8];
        qToLittleEndian<qint64>(v, bytes);
        a.Data.append(bytes, a.ElemSize());
    }
    return a;
}

TEST(CommDX, VariantArrayToList)
{
    // An empty QVariant gives an empty list, and a lower bound of 3 does not matter. A
    // QVariantList converts each item, the string "3" included.
    EXPECT_TRUE(ZVariantArrayToList(QVariant()).isEmpty());
    EXPECT_EQ(ZVariantArrayToList(QVariant::fromValue(IntArray(TZVarArray::varInteger, 3, {7, -2, 100000}))),
              (QList<qint32>{7, -2, 100000}));
    EXPECT_EQ(ZVariantArrayToList(QVariant::fromValue(IntArray(TZVarArray::varSmallint, 0, {-1, 2}))),
              (QList<qint32>{-1, 2}));
    EXPECT_EQ(ZVariantArrayToList(QVariantList{1, 2, QStringLiteral("3")}), (QList<qint32>{1, 2, 3}));

    TZVarArray twoDims = IntArray(TZVarArray::varInteger, 0, {1, 2});
    // Two bounds make the array two-dimensional while its data holds just two elements.
    twoDims.Bounds = {{0, 0}, {0, 1}};
    TZVarArray truncated = IntArray(TZVarArray::varInteger, 0, {1, 2});
    // One byte fewer than the bounds call for.
    truncated.Data.chop(1);
    const QVariant bad[] = {QVariant::fromValue(twoDims), QVariant::fromValue(truncated), QVariant(5),
                            QVariantList{1, QStringLiteral("x")}};
    // A two-dimensional array, short data, a plain integer and a list item that is not a number
    // must all raise EZRuntimeError.
    for (const QVariant &v : bad)
        EXPECT_THROW(ZVariantArrayToList(v), EZRuntimeError) << v.typeName();
}

TEST(CommDX, MemoryStatusText)
{
    TZMemoryStatus s;
    s.MemoryLoad = 42;
    s.TotalPhys = 2 * 1048576ULL + 524288;
    s.AvailPhys = 1048576;
    s.TotalVirtual = 0;
    s.AvailVirtual = 1536;
    // The text holds the load, then physical and virtual total/available in megabytes with three
    // decimals after a comma. 2 * 1048576 + 524288 bytes prints 2,500, and 1536 bytes, about
    // 0.0015 MB, prints 0,001.
    EXPECT_EQ(ZMemoryStatusText(s), QStringLiteral("[(42%)(2,500/1,000)(0,000/0,001)]"));

    const TZMemoryStatus live = ZMemoryStatus();
    EXPECT_GT(live.TotalPhys, 0u);
    EXPECT_LE(live.AvailPhys, live.TotalPhys);
    // The live status must give the same shape of text.
    EXPECT_TRUE(QRegularExpression(QStringLiteral(R"(^\[\(\d+%\)\(\d+,\d{3}/\d+,\d{3}\)\(\d+,\d{3}/\d+,\d{3}\)\]$)"))
                    .match(ZMemoryStatusText())
                    .hasMatch());
}

// A provider that hands out one fixed packet.
class TPacketDataSet : public TClientDataSet
{
public:
    explicit TPacketDataSet(TDataPacket packet) : FPacket(std::move(packet)) {}

protected:
    // A request for 0 records gets the packet's fields without rows, marked metadata-only; any
    // other count gets every row.
    QByteArray DoGetRecords(qint32 maxRecords) override
    {
        TDataPacket p = FPacket;
        if (maxRecords == 0) {
            p.Rows.clear();
            p.MetadataOnly = true;
        }
        return p.Encode();
    }

private:
    TDataPacket FPacket;
};

TEST(CommDX, FieldsAreCreatedOnceAndReadAsDates)
{
    TDataPacket packet;
    packet.Fields = {{"CD", ftInteger, 0, pfaKey}, {"Family", ftString, 30, 0}, {"BirthSDate", ftInteger, 0, 0}};
    packet.Rows = {{1, QStringLiteral("Иванов"), 0},
                   {2, QStringLiteral("Петров"), QVariant()},
                   {3, QStringLiteral("Сидоров"), 40000},
                   {4, QStringLiteral("Орлов"), -32767}};
    TPacketDataSet ds(packet);
    // Created by hand first: ZCreateMissingFields must keep it as field 0 and add only Family and
    // BirthSDate, the string taking the packet's size 30.
    TField *cd = ds.AddField("CD", ftInteger);

    ZCreateMissingFields(&ds);
    ASSERT_EQ(ds.FieldCount(), 3);
    EXPECT_EQ(ds.Fields(0), cd);
    EXPECT_EQ(ds.FieldByName("Family")->Size(), 30);
    // -1 while the dataset has no calculated field; after the calculated field is added it is 3.
    EXPECT_EQ(ZFirstCalcFieldIndex(&ds), -1);
    ZCreateMissingFields(&ds); // nothing left to add
    EXPECT_EQ(ds.FieldCount(), 3);

    TField *birth = ZCreateCalcField(&ds, "Z_BirthSdate", ftString, 10);
    EXPECT_EQ(birth->FieldKind(), fkCalculated);
    EXPECT_EQ(birth->Size(), 10);
    // A second creation under the same name returns the existing field, even with another type and
    // size.
    EXPECT_EQ(ZCreateCalcField(&ds, "Z_BirthSdate", ftUnknown, 0), birth); // the existing one wins
    EXPECT_EQ(ZFirstCalcFieldIndex(&ds), 3);

    TClientDataSet other;
    other.AddField("A", ftInteger);
    // Position 0 puts Serial before A, and the size 99 is not taken by an integer field, while the
    // string field created with -1 takes its size 40.
    TField *serial = ZCreateDataField(&other, "Serial", ftInteger, 0, 99);
    EXPECT_EQ(other.Fields(0), serial);
    EXPECT_EQ(serial->FieldKind(), fkData);
    EXPECT_EQ(serial->Size(), 0);
    EXPECT_EQ(ZCreateDataField(&other, "Name", ftString, -1, 40)->Size(), 40);
    EXPECT_EQ(other.FieldCount(), 3);

    // Both creators must refuse ftUnknown with a message starting "Неизвестный тип", and neither
    // may leave a field X behind.
    for (auto create : {+[](TClientDataSet *d) { ZCreateCalcField(d, "X", ftUnknown, 0); },
                        +[](TClientDataSet *d) { ZCreateDataField(d, "X", ftUnknown, -1, 0); }}) {
        try {
            create(&ds);
            ADD_FAILURE() << "no error for a field without a type";
        } catch (const EZRuntimeError &e) {
            EXPECT_TRUE(e.Message().startsWith(QStringLiteral("Неизвестный тип"))) << qPrintable(e.Message());
        }
    }
    EXPECT_EQ(ds.FindField("X"), nullptr);

    TField *birthSDate = ds.FieldByName("BirthSDate");
    // Runs for each record, so offset 0 gives 15.04.1960. A null field, 40000 (beyond 32767) and
    // -32767 (the null date) give empty texts.
    ds.OnCalcFields = [&](TClientDataSet *) {
        birth->SetValue(ZSDateToText(ZLongDateFormat, ZFieldAsSDate(birthSDate)));
    };
    ds.Open();
    QStringList texts;
    QList<qint32> raw;
    for (ds.First(); !ds.Eof(); ds.Next()) {
        texts << birth->AsString();
        raw << ZFieldAsIntegerDef(birthSDate, -1);
    }
    EXPECT_EQ(texts, (QStringList{QStringLiteral("15.04.1960"), QString(), QString(), QString()}));
    // The default comes back only for a null value or a null field; out-of-range integers pass
    // through unchanged.
    EXPECT_EQ(raw, (QList<qint32>{0, -1, 40000, -32767}));
    EXPECT_EQ(ZFieldAsIntegerDef(nullptr, 7), 7);
}

TEST(CommDX, ControlsAreDisabledOnceAndEnabledFully)
{
    TClientDataSet ds;
    // Disabling twice this way leaves a single level, which one EnableControls undoes.
    ZDisableControlsFully(&ds);
    ZDisableControlsFully(&ds);
    ds.EnableControls();
    EXPECT_FALSE(ds.ControlsDisabled());

    ds.DisableControls();
    ds.DisableControls();
    ds.DisableControls();
    // Undoes any number of DisableControls calls at once; nullptr is accepted.
    ZEnableControlsFully(&ds);
    EXPECT_FALSE(ds.ControlsDisabled());
    ZEnableControlsFully(nullptr);
}

// The items are integers held in the pointers themselves; the third argument points to a bool that
// reverses the order.
int CompareInts(void *a, void *b, void *descending)
{
    const qintptr x = qintptr(a), y = qintptr(b);
    const int order = x < y ? -1 : (x > y ? 1 : 0);
    return *static_cast<bool *>(descending) ? -order : order;
}

// Contradicts itself: each pair compares as less whichever way round.
int AlwaysLess(void *, void *, void *)
{
    return -1;
}

TEST(CommDX, ListSortOrdersByTheCompareFunction)
{
    QList<qintptr> values;
    TZList list;
    // Values 0 to 49 among 500 items, so many repeat; the sort must match std::sort on the same
    // values.
    for (int i = 0; i < 500; ++i) {
        values << qintptr(QRandomGenerator::global()->bounded(50));
        list << reinterpret_cast<void *>(values.last());
    }
    bool descending = false;
    list.Sort(CompareInts, &descending);
    std::sort(values.begin(), values.end());
    for (int i = 0; i < values.size(); ++i)
        ASSERT_EQ(qintptr(list.at(i)), values.at(i)) << i;

    descending = true;
    list.Sort(CompareInts, &descending);
    // Descending, the first item is the largest value.
    EXPECT_EQ(qintptr(list.first()), values.last());

    // A compare function that contradicts itself must not walk off the list.
    list.Sort(AlwaysLess, nullptr);
    // The order after the contradictory sort is not checked, only that no item was lost or
    // duplicated.
    QList<qintptr> after;
    for (void *p : list)
        after << qintptr(p);
    std::sort(after.begin(), after.end());
    EXPECT_EQ(after, values);

    TZList empty;
    empty.Sort(CompareInts, &descending);
    EXPECT_TRUE(empty.isEmpty());
}

// Differs from QLineEdit only in class, so clearing it shows whether the exact class is matched.
class TOwnEdit : public QLineEdit
{
    using QLineEdit::QLineEdit;
};

TEST(CommDXWidget, ClearControlGoesByExactClass)
{
    QWidget form;
    auto *edit = new QLineEdit(QStringLiteral("a"), &form);
    auto *ownEdit = new TOwnEdit(QStringLiteral("b"), &form);
    auto *memo = new QPlainTextEdit(QStringLiteral("c"), &form);
    auto *label = new QLabel(QStringLiteral("d"), &form);
    auto *combo = new QComboBox(&form);
    combo->addItems({QStringLiteral("x"), QStringLiteral("y")});
    combo->setCurrentIndex(1);
    auto *check = new QCheckBox(&form);
    check->setChecked(true);
    auto *radio1 = new QRadioButton(&form);
    auto *radio2 = new QRadioButton(&form);
    radio1->setChecked(true);

    // Edits, memos, combo boxes (to index -1), check boxes and radio buttons are emptied, while
    // the label and the subclass keep their texts.
    ZClearChildControls(&form);
    EXPECT_EQ(edit->text(), QString());
    EXPECT_EQ(ownEdit->text(), QStringLiteral("b"));
    EXPECT_EQ(memo->toPlainText(), QString());
    EXPECT_EQ(label->text(), QStringLiteral("d"));
    EXPECT_EQ(combo->currentIndex(), -1);
    EXPECT_FALSE(check->isChecked());
    EXPECT_FALSE(radio1->isChecked());
    EXPECT_FALSE(radio2->isChecked());
    // Qt does not let an auto-exclusive checked button be unchecked directly, yet radio1 must end
    // unchecked and still auto-exclusive.
    EXPECT_TRUE(radio1->autoExclusive());

    ZClearControl(nullptr);
    ZClearChildControls(nullptr);
}

TEST(CommDXWidget, APanelIsEmptyWhileEachOfItsControlsIs)
{
    QWidget panel;
    new QLineEdit(QStringLiteral("  "), &panel);
    auto *box = new QCheckBox(&panel);
    // An edit of spaces alone counts as empty; a checked box makes the panel non-empty.
    EXPECT_TRUE(ZIsPanelEmpty(&panel));
    box->setChecked(true);
    EXPECT_FALSE(ZIsPanelEmpty(&panel));
}

TEST(CommDXWidget, ClearControlEmptiesTheProgramsOwnControls)
{
    TZComboBox combo;
    combo.AddItem(QStringLiteral("Да"), 1);
    combo.AddItem(QStringLiteral("Нет"), 2);
    combo.setCurrentIndex(1);
    TZMaskEditSDate date;
    date.SetEditMask(QStringLiteral("!00/00/0000;1; "));
    date.SetSDate(0);
    TZMaskEdit code;
    code.SetEditMask(QStringLiteral("0000;1;_"));
    code.SetText(QStringLiteral("1234"));

    // The combo box loses its selection but keeps its items, the date edit goes to ZNullSDate, and
    // the nullptr is skipped.
    ZClearControls({&combo, &date, &code, nullptr});
    EXPECT_EQ(combo.currentIndex(), -1);
    EXPECT_EQ(combo.count(), 2);
    EXPECT_EQ(date.SDate(), ZNullSDate);
    EXPECT_TRUE(date.IsEmpty());
    EXPECT_TRUE(code.IsEmpty());
}

// A masked field filled by keys and cleared as Ctrl+Del clears it takes
// the next digits from its first place.
TEST(CommDXWidget, AClearedMaskedFieldTakesTypingFromItsFirstPlace)
{
    struct TCase
    {
        const char *mask;
        const char *first, *again, *shown;
    };
    const TCase cases[] = {
        {"0000;1;_", "2025", "2024", "2024"},
        {"!00/00/00;1; ", "311224", "020324", "02.03.24"},
        {"!00/00/0000;1; ", "31122024", "02032023", "02.03.2023"},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.mask);
        TZMaskEditSDate date;
        TZMaskEdit plain;
        // Masks starting with ! are date masks and go to a TZMaskEditSDate, the others to a plain
        // TZMaskEdit.
        TZMaskEdit &edit = QString::fromLatin1(c.mask).startsWith(QLatin1Char('!')) ? date : plain;
        edit.SetEditMask(QString::fromLatin1(c.mask));
        QFocusEvent enter(QEvent::FocusIn, Qt::TabFocusReason);
        // The edit is never shown, so a Tab focus-in is delivered directly.
        QApplication::sendEvent(&edit, &enter);
        QTest::keyClicks(&edit, QString::fromLatin1(c.first));
        ZClearControl(&edit);
        EXPECT_TRUE(edit.IsEmpty());
        QTest::keyClicks(&edit, QString::fromLatin1(c.again));
        // The date masks are written with '/', yet the text shows '.' between the parts, e.g.
        // 020324 gives 02.03.24.
        EXPECT_EQ(edit.EditText(), QString::fromLatin1(c.shown));
    }
}

TEST(CommDXWidget, EnableShowAndFocusGroups)
{
    QWidget form;
    auto *label = new QLabel(&form);
    auto *edit = new QLineEdit(&form);
    auto *panel = new QFrame(&form);
    auto *inPanel = new QLineEdit(panel);
    auto *labelInPanel = new QLabel(panel);
    auto *group = new QGroupBox(&form);
    auto *inGroup = new QCheckBox(group);

    // Labels keep their state in both calls; only the edit is disabled.
    ZEnableChildControls(&form, false, false);
    EXPECT_TRUE(label->isEnabled());
    EXPECT_FALSE(edit->isEnabled());
    ZEnableChildControls(&form, true, true);
    EXPECT_TRUE(edit->isEnabled() && panel->isEnabled());

    ZEnableChildControlsDeep(&form, false);
    EXPECT_TRUE(label->isEnabled() && labelInPanel->isEnabled());
    EXPECT_TRUE(panel->isEnabled() && group->isEnabled()); // descended into, not disabled
    EXPECT_FALSE(edit->isEnabled() || inPanel->isEnabled() || inGroup->isEnabled());

    // The nullptr in the list is skipped.
    ZEnableControls({edit, nullptr, inPanel}, true);
    EXPECT_TRUE(edit->isEnabled() && inPanel->isEnabled());

    // Shown so that isVisible reflects each child's own state, which needs a visible window.
    form.show();
    // Every child but edit is hidden, panel included.
    ZShowChildControlsExcept(&form, false, {edit});
    EXPECT_TRUE(edit->isVisible());
    EXPECT_FALSE(label->isVisible() || panel->isVisible());
    ZShowChildControls(&form, true);
    EXPECT_TRUE(label->isVisible() && panel->isVisible());

    auto *tabs = new QTabWidget(&form);
    auto *page1 = new QWidget;
    auto *page2 = new QWidget;
    auto *field = new QLineEdit(page2);
    tabs->addTab(page1, QStringLiteral("1"));
    tabs->addTab(page2, QStringLiteral("2"));
    // Starts disabled on a page not current: the call must switch to page2, enable the field and
    // give it the focus.
    field->setEnabled(false);
    ZSetActivePageAndFocus(field, tabs, page2);
    EXPECT_EQ(tabs->currentWidget(), page2);
    EXPECT_TRUE(field->isEnabled());
    EXPECT_EQ(form.focusWidget(), field);

    // With false the second widget is passed over, and the third is enabled and focused.
    ZFocusGridOrControl(false, edit, inGroup);
    EXPECT_TRUE(inGroup->isEnabled());
    EXPECT_EQ(form.focusWidget(), inGroup);
    // nullptr is accepted.
    ZEnableAndFocus(nullptr);
}

} // namespace
