/*
 * Converts between QDate and SDate day counts from ZBaseDate, parses the two date masks, formats
 * dates and times with the program's own tokens, and writes durations. Text reaches an SDate
 * through ZShortTextToDate or ZLongTextToDate and then ZDateToSDate, which alone enforces the
 * ZMinDate to ZMaxDate range. Formatting goes through ZFormatDateAndTime, a single scanner over
 * the format string.
 */
#include "foundation/ZSDate.h"
#include "codec/ZSystem.h"
#include "foundation/ZNumberTexts.h"
#include <QTime>
#include <cstdlib>

namespace {

// A text of exactly two decimal digits as a number, else -1.
int ZTwoDigits(const QString &text, qsizetype pos)
{
    // isDigit also passes digits of other scripts; the upper-bound test keeps only ASCII 0 to 9.
    const QChar hi = text.at(pos), lo = text.at(pos + 1);
    if (!hi.isDigit() || !lo.isDigit() || hi.unicode() > '9' || lo.unicode() > '9')
        return -1;
    return (hi.unicode() - '0') * 10 + (lo.unicode() - '0');
}

QDate ZShortTextToDate(const QString &text)
{
    const int day = ZTwoDigits(text, 0);
    const int month = ZTwoDigits(text, 3);
    int year = ZTwoDigits(text, 6);
    if (day < 0 || month < 0 || year < 0)
        return {};
    // Two-digit years pivot at 50: "01.02.51" gives 1951, while "01.02.50" gives 2050 and so
    // dcResult_MaxError. A day or month out of range makes the QDate invalid, which ZDateToSDate
    // turns into dcResult_Abort.
    year += year <= 50 ? 2000 : 1900;
    return QDate(year, month, day);
}

QDate ZLongTextToDate(const QString &text)
{
    for (qsizetype i : {0, 1, 3, 4, 6, 7, 8, 9})
        if (!text.at(i).isDigit() || text.at(i).unicode() > '9')
            return {};
    // Digits must stand at 0-1, 3-4 and 6-9 and separators at 2 and 5, as in "05.11.1987".
    if (text.at(2) != ZDateSeparator || text.at(5) != ZDateSeparator)
        return {};
    return QDate(text.mid(6, 4).toInt(), text.mid(3, 2).toInt(), text.mid(0, 2).toInt());
}

} // namespace

TZDateConvertResult ZDateToSDate(const QDate &date, SDate &value)
{
    value = ZNullSDate;
    if (!date.isValid())
        return dcResult_Abort;
    if (date < ZMinDate)
        return dcResult_MinError;
    if (date > ZMaxDate)
        return dcResult_MaxError;
    // The range checks above keep daysTo within qint16, since ZMinDate and ZMaxDate lie 32767 days
    // either side of ZBaseDate.
    value = SDate(ZBaseDate.daysTo(date));
    return dcResult_Ok;
}

TZDateConvertResult ZTextToSDate(const QString &text, SDate &value)
{
    value = ZNullSDate;
    // Tested before the space check, because the empty masks consist of spaces and dots.
    if (text == ZEmptyDateText8 || text == ZEmptyDateText10)
        return dcResult_Ok;
    // Any other space, as in a half-filled mask, aborts. The length then picks the parser.
    if (text.contains(QLatin1Char(' ')) || (text.size() != 8 && text.size() != 10))
        return dcResult_Abort;
    return ZDateToSDate(text.size() == 8 ? ZShortTextToDate(text) : ZLongTextToDate(text), value);
}

TZDateConvertResult ZDateTimeToSDate(const QDateTime &dateTime, SDate &value)
{
    return ZDateToSDate(dateTime.date(), value);
}

QString ZSDateToText(const QString &format, SDate value)
{
    if (value == ZNullSDate)
        return QString();
    return ZFormatDateTime(format, ZSDateToDate(value));
}

QDate ZSDateToDate(SDate value)
{
    return ZBaseDate.addDays(value);
}

QDateTime ZSDateToDateTime(SDate value)
{
    return QDateTime(ZSDateToDate(value), QTime(0, 0));
}

void ZDecodeSDate(SDate value, quint16 &year, quint16 &month, quint16 &day)
{
    const QDate date = ZSDateToDate(value);
    year = quint16(date.year());
    month = quint16(date.month());
    day = quint16(date.day());
}

QString ZSDatePeriodToYear(SDate first, SDate second)
{
    if (first == ZNullSDate || second == ZNullSDate)
        return QString();
    const QDate from = ZSDateToDate(first);
    const QDate to = ZSDateToDate(second);
    // Both ends must be 1 January and 31 December of the same year; any other span, even two whole
    // years, gives empty.
    if (from.year() != to.year() || from != QDate(from.year(), 1, 1) || to != QDate(to.year(), 12, 31))
        return QString();
    return QString::number(from.year());
}

void ZYearToDateTexts(const QString &format, int year, QString &first, QString &last)
{
    const QDate from(year, 1, 1);
    const QDate to(year, 12, 31);
    // QDate rejects year 0 and years beyond its range, so those give empty texts rather than a
    // formatted invalid date.
    first = from.isValid() ? ZFormatDateTime(format, from) : QString();
    last = to.isValid() ? ZFormatDateTime(format, to) : QString();
}

void ZCheckSystemDate(const QDateTime &now)
{
    SDate today;
    if (ZDateTimeToSDate(now, today) != dcResult_Ok)
        throw EZRuntimeError(QStringLiteral("Неверно установлена системная дата"));
}

void ZCheckSystemDate()
{
    ZCheckSystemDate(QDateTime::currentDateTime());
}

namespace {

QString ZPadded(int value, int width)
{
    return QStringLiteral("%1").arg(value, width, 10, QLatin1Char('0'));
}

QString ZFormatDateAndTime(const QString &format, const QDate &date, const QTime &time)
{
    QString out;
    // afterHour makes an m run right after an h run mean minutes, as in "hh:mm". Literal
    // characters and quoted text between them leave it set, and any other token clears it.
    bool afterHour = false;
    qsizetype i = 0;
    while (i < format.size()) {
        const QChar c = format.at(i);
        if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            // An unclosed quote runs to the end of the format; the quote characters themselves are
            // not copied.
            qsizetype close = format.indexOf(c, i + 1);
            if (close < 0)
                close = format.size();
            out += format.mid(i + 1, close - i - 1);
            i = close + 1;
            continue;
        }
        const QChar token = c.toLower();
        qsizetype run = 1;
        // Runs ignore case and take all repeats, so "yyy" prints a four-digit year and "ddd" still
        // prints two digits.
        while (i + run < format.size() && format.at(i + run).toLower() == token)
            ++run;
        const int width = run >= 2 ? 2 : 1;
        switch (token.unicode()) {
        case 'y':
            // Short years are the year modulo 100: 1987 gives "87".
            out += run <= 2 ? ZPadded(date.year() % 100, 2) : ZPadded(date.year(), 4);
            afterHour = false;
            break;
        case 'm':
            out += ZPadded(afterHour ? time.minute() : date.month(), width);
            afterHour = false;
            break;
        case 'd':
            out += ZPadded(date.day(), width);
            afterHour = false;
            break;
        case 'h':
            out += ZPadded(time.hour(), width);
            afterHour = true;
            break;
        case 'n':
            out += ZPadded(time.minute(), width);
            afterHour = false;
            break;
        case 's':
            out += ZPadded(time.second(), width);
            afterHour = false;
            break;
        case 'z':
            // Milliseconds get three digits only for zzz or longer; a single z prints them
            // unpadded, as 7 or 123.
            out += ZPadded(time.msec(), run >= 3 ? 3 : 1);
            afterHour = false;
            break;
        default:
            // Any other run, such as dots, colons or spaces, is copied unchanged.
            out += format.mid(i, run);
            break;
        }
        i += run;
    }
    return out;
}

} // namespace

QString ZFormatDateTime(const QString &format, const QDateTime &value)
{
    return ZFormatDateAndTime(format, value.date(), value.time());
}

QString ZFormatDateTime(const QString &format, const QDate &date)
{
    // A bare date formats with midnight, so time tokens print zeros.
    return ZFormatDateAndTime(format, date, QTime(0, 0));
}

QString ZDateTimeToText(bool longYear, const QDateTime &value, const QDateTime &emptyValue)
{
    if (value == emptyValue)
        return QStringLiteral("нет данных");
    return ZFormatDateTime(longYear ? QStringLiteral("dd.mm.yyyy  hh:nn:ss") : QStringLiteral("dd.mm.yy  hh:nn:ss"),
                           value);
}

QString ZTimeToText(const QDateTime &value, const QDateTime &emptyValue)
{
    if (value == emptyValue)
        return QString();
    return ZFormatDateTime(QStringLiteral("hh:nn:ss"), value);
}

namespace {

struct TZDuration
{
    qint64 Hours, Minutes, Seconds;
};

TZDuration ZSplitDuration(const QDateTime &start, const QDateTime &end)
{
    // The absolute difference, so the order of start and end does not matter; leftover
    // milliseconds are dropped.
    const qint64 seconds = std::llabs(start.msecsTo(end)) / 1000;
    const qint64 minutes = seconds / 60;
    const qint64 hours = minutes / 60;
    // 3727 seconds gives 1 hour, 2 minutes and 7 seconds.
    return {hours, minutes - 60 * hours, seconds - 60 * minutes};
}

} // namespace

QString ZDurationToText(const QDateTime &start, const QDateTime &end)
{
    const TZDuration d = ZSplitDuration(start, end);
    QString text = QString::number(d.Hours) + QStringLiteral(" час");
    // Zero takes its own branch because ZIntToStrPad returns empty for 0. Other values are
    // space-padded to two after a space, so 7 minutes gives "  7 мин".
    text += d.Minutes == 0
                ? QStringLiteral(" 0 мин")
                : QLatin1Char(' ') + ZIntToStrPad(qint32(d.Minutes), 2, QLatin1Char(' ')) + QStringLiteral(" мин");
    text += d.Seconds == 0
                ? QStringLiteral(" 0 сек")
                : QLatin1Char(' ') + ZIntToStrPad(qint32(d.Seconds), 2, QLatin1Char(' ')) + QStringLiteral(" сек");
    return text;
}

QString ZDurationToHMS(const QDateTime &start, const QDateTime &end)
{
    const TZDuration d = ZSplitDuration(start, end);
    const QChar zero = QLatin1Char('0');
    QString text = QString::number(d.Hours);
    // Here the pad is '0', so 3727 seconds gives "1:02:07"; zero parts still come out as ":00"
    // through their own branch.
    text += d.Minutes == 0 ? QStringLiteral(":00") : QLatin1Char(':') + ZIntToStrPad(qint32(d.Minutes), 2, zero);
    text += d.Seconds == 0 ? QStringLiteral(":00") : QLatin1Char(':') + ZIntToStrPad(qint32(d.Seconds), 2, zero);
    return text;
}
