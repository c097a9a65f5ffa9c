/*
 * Shared helpers grouped by topic. Dates are stored as SDate day counts from ZBaseDate, limited to
 * ZMinDate..ZMaxDate, and converted to and from QDate, texts and a letter-based format that
 * ZFormatDateAndTime renders. The other groups read dataset fields, manage dataset controls and
 * field creation, pad and test numeric texts, split and join 64-bit values, and turn variant
 * arrays into integer lists. Further helpers report memory from sysinfo and the /proc files, test
 * and set bits, enable, show, clear and test the widgets of a container, and sort TZList with a
 * quicksort.
 */
#include "foundation/CommDX.h"
#include "codec/ZSystem.h"
#include "foundation/TZComboBox.h"
#include "foundation/ZMask.h"
#include "platform/core/TZVarArray.h"
#include "platform/dataset/ClientDataSet.h"
#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTabWidget>
#include <QtEndian>
#include <algorithm>
#include <cmath>
#include <sys/resource.h>
#include <sys/sysinfo.h>

// --- Stored dates ---------------------------------------------------------

namespace {

// A text of exactly two decimal digits as a number, else -1.
int ZTwoDigits(const QString &text, qsizetype pos)
{
    // Callers pass eight-character texts, so pos and pos + 1 stay in range; isDigit also accepts
    // non-ASCII digits, which the bound at '9' rejects.
    const QChar hi = text.at(pos), lo = text.at(pos + 1);
    if (!hi.isDigit() || !lo.isDigit() || hi.unicode() > '9' || lo.unicode() > '9')
        return -1;
    return (hi.unicode() - '0') * 10 + (lo.unicode() - '0');
}

QDate ZShortTextToDate(const QString &text)
{
    // The separators at positions 2 and 5 are not checked here. Example: "05.03.24" gives day 5,
    // month 3, year 24.
    const int day = ZTwoDigits(text, 0);
    const int month = ZTwoDigits(text, 3);
    int year = ZTwoDigits(text, 6);
    if (day < 0 || month < 0 || year < 0)
        return {};
    // Two-digit years up to 50 fall in the 2000s and later ones in the 1900s: 24 becomes 2024, 51
    // becomes 1951. An impossible day such as 31.02 gives an invalid QDate, which ZDateToSDate
    // reports as dcResult_Abort.
    year += year <= 50 ? 2000 : 1900;
    return QDate(year, month, day);
}

QDate ZLongTextToDate(const QString &text)
{
    for (qsizetype i : {0, 1, 3, 4, 6, 7, 8, 9})
        if (!text.at(i).isDigit() || text.at(i).unicode() > '9')
            return {};
    // The digits are checked first, so the toInt calls below cannot fail; only the separator
    // positions must hold ZDateSeparator.
    if (text.at(2) != ZDateSeparator || text.at(5) != ZDateSeparator)
        return {};
    return QDate(text.mid(6, 4).toInt(), text.mid(3, 2).toInt(), text.mid(0, 2).toInt());
}

} // namespace

TZDateConvertResult ZDateToSDate(const QDate &date, SDate &value)
{
    // Reset first, so every failing return leaves the null date in value.
    value = ZNullSDate;
    if (!date.isValid())
        return dcResult_Abort;
    if (date < ZMinDate)
        return dcResult_MinError;
    if (date > ZMaxDate)
        return dcResult_MaxError;
    // The stored value is the distance in days from ZBaseDate, e.g. the day after ZBaseDate stores
    // 1.
    value = SDate(ZBaseDate.daysTo(date));
    return dcResult_Ok;
}

TZDateConvertResult ZTextToSDate(const QString &text, SDate &value)
{
    value = ZNullSDate;
    // The empty-date placeholders of both lengths count as success with a null value, not as an
    // error.
    if (text == ZEmptyDateText8 || text == ZEmptyDateText10)
        return dcResult_Ok;
    // A space anywhere, or a length other than 8 or 10, rejects the text; the length then selects
    // the two-digit or four-digit year parser.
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
    // The null date prints as an empty text instead of being formatted as a real day.
    if (value == ZNullSDate)
        return QString();
    return ZFormatDateTime(format, ZSDateToDate(value));
}

QDate ZSDateToDate(SDate value)
{
    // Does no null or range check; callers that may hold ZNullSDate test for it first.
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
    // Only a period of exactly one whole calendar year gives its number: 01.01.2023..31.12.2023
    // gives "2023", while a period starting 02.01.2023 gives an empty text.
    if (from.year() != to.year() || from != QDate(from.year(), 1, 1) || to != QDate(to.year(), 12, 31))
        return QString();
    return QString::number(from.year());
}

void ZYearToDateTexts(const QString &format, int year, QString &first, QString &last)
{
    const QDate from(year, 1, 1);
    const QDate to(year, 12, 31);
    // QDate is invalid for year 0, and that leaves both texts empty.
    first = from.isValid() ? ZFormatDateTime(format, from) : QString();
    last = to.isValid() ? ZFormatDateTime(format, to) : QString();
}

void ZCheckSystemDate(const QDateTime &now)
{
    SDate today;
    // An invalid system date, or one outside ZMinDate..ZMaxDate, stops here; the overload with a
    // parameter lets a caller check any given moment.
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

// Renders the format from left to right. Text in single or double quotes is copied as is, and a
// missing closing quote takes the rest of the format. Each run of one letter, ignoring case, is
// one token. Example: "dd.mm.yyyy hh:nn" for 5 March 2024 at 9:07 gives "05.03.2024 09:07".
QString ZFormatDateAndTime(const QString &format, const QDate &date, const QTime &time)
{
    QString out;
    // Set by an hour token and cleared by the other date and time tokens, but not by literal
    // characters: in "hh:mm" the colon keeps it set, so mm prints minutes, while elsewhere m is
    // the month.
    bool afterHour = false;
    qsizetype i = 0;
    while (i < format.size()) {
        const QChar c = format.at(i);
        if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            qsizetype close = format.indexOf(c, i + 1);
            if (close < 0)
                close = format.size();
            out += format.mid(i + 1, close - i - 1);
            i = close + 1;
            continue;
        }
        const QChar token = c.toLower();
        qsizetype run = 1;
        while (i + run < format.size() && format.at(i + run).toLower() == token)
            ++run;
        // A run of two or more letters pads to two digits; a single letter prints without padding.
        const int width = run >= 2 ? 2 : 1;
        switch (token.unicode()) {
        case 'y':
            // Up to two y's print the year modulo 100 (2024 gives "24"); three or more print four
            // digits.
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
            // Milliseconds take three digits from a run of three or more, otherwise no padding.
            out += ZPadded(time.msec(), run >= 3 ? 3 : 1);
            afterHour = false;
            break;
        default:
            // Letters without a meaning, digits and punctuation are copied as the whole run; they
            // leave afterHour as it is.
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
    return ZFormatDateAndTime(format, date, QTime(0, 0));
}

QString ZDateTimeToText(bool longYear, const QDateTime &value, const QDateTime &emptyValue)
{
    // The caller's sentinel value, not an invalid date, selects the fixed no-data text; two spaces
    // separate the date from the time.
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
    // Taking the absolute difference makes the order of start and end irrelevant, and leftover
    // milliseconds are truncated.
    const qint64 seconds = std::llabs(start.msecsTo(end)) / 1000;
    const qint64 minutes = seconds / 60;
    const qint64 hours = minutes / 60;
    // Example: 3725 seconds are 62 minutes and 1 hour, which gives 1 h, 2 min, 5 s; hours are not
    // limited to 24.
    return {hours, minutes - 60 * hours, seconds - 60 * minutes};
}

} // namespace

QString ZDurationToText(const QDateTime &start, const QDateTime &end)
{
    const TZDuration d = ZSplitDuration(start, end);
    QString text = QString::number(d.Hours) + QStringLiteral(" час");
    // ZIntToStrPad returns an empty text for zero, so zero is written out here; other values are
    // padded with spaces to two characters, and 1 h 2 min 5 s gives "1 час  2 мин  5 сек".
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
    // Same zero handling as ZDurationToText but padded with zeros: 3725 seconds give "1:02:05".
    text += d.Minutes == 0 ? QStringLiteral(":00") : QLatin1Char(':') + ZIntToStrPad(qint32(d.Minutes), 2, zero);
    text += d.Seconds == 0 ? QStringLiteral(":00") : QLatin1Char(':') + ZIntToStrPad(qint32(d.Seconds), 2, zero);
    return text;
}

// --- Dataset fields -------------------------------------------------------

qint32 ZFieldAsIntegerDef(const TField *field, qint32 defaultValue)
{
    // A missing field and a null field both give the default.
    if (!field || field->IsNull())
        return defaultValue;
    return field->AsInteger();
}

SDate ZFieldAsSDate(const TField *field)
{
    const qint32 value = ZFieldAsIntegerDef(field, ZNullSDate);
    // Values outside ZMinSDate..ZMaxSDate read as the null date instead of an out-of-range day.
    if (value < ZMinSDate || value > ZMaxSDate)
        return ZNullSDate;
    return SDate(value);
}

void ZDisableControlsFully(TClientDataSet *dataSet)
{
    // Disables only when controls are not already disabled, so repeated calls do not stack up.
    if (dataSet && !dataSet->ControlsDisabled())
        dataSet->DisableControls();
}

void ZEnableControlsFully(TClientDataSet *dataSet)
{
    // Calls EnableControls until the dataset reports its controls enabled, which undoes every
    // pending disable, not just one.
    while (dataSet && dataSet->ControlsDisabled())
        dataSet->EnableControls();
}

void ZCreateMissingFields(TClientDataSet *dataSet)
{
    // The field definitions are refreshed first. Existing fields are kept, and each definition
    // without a field gets a data field of its type and size.
    dataSet->UpdateFieldDefs();
    for (const TPacketField &def : dataSet->FieldDefs())
        if (!dataSet->FindField(def.Name))
            dataSet->AddField(def.Name, def.DataType, def.Size, fkData);
}

namespace {

TField *ZCreateField(TClientDataSet *dataSet, const QString &fieldName, TFieldType fieldType, int size, TFieldKind kind,
                     int index, const QString &unknownTypeText)
{
    // An existing field is returned as is, even when its type or size differs from the request.
    if (TField *existing = dataSet->FindField(fieldName))
        return existing;
    if (fieldType == ftUnknown)
        throw EZRuntimeError(unknownTypeText);
    // Size matters only for strings and blobs; every other type is created with size 0.
    const bool sized = fieldType == ftString || fieldType == ftBlob;
    return dataSet->AddField(fieldName, fieldType, sized ? size : 0, kind, index);
}

} // namespace

TField *ZCreateCalcField(TClientDataSet *dataSet, const QString &fieldName, TFieldType fieldType, int size)
{
    return ZCreateField(dataSet, fieldName, fieldType, size, fkCalculated, -1,
                        QStringLiteral("Неизвестный тип вычислимого поля!"));
}

TField *ZCreateDataField(TClientDataSet *dataSet, const QString &fieldName, TFieldType fieldType, int index, int size)
{
    return ZCreateField(dataSet, fieldName, fieldType, size, fkData, index, QStringLiteral("Неизвестный тип поля!"));
}

int ZFirstCalcFieldIndex(const TClientDataSet *dataSet)
{
    // Returns the position of the first calculated field, or -1 when there is none.
    for (int i = 0; i < dataSet->FieldCount(); ++i)
        if (dataSet->Fields(i)->FieldKind() == fkCalculated)
            return i;
    return -1;
}

// --- Numbers and texts ----------------------------------------------------

QString ZIntToStrPad(qint32 value, int width, QChar pad)
{
    // Zero gives an empty text, which the duration texts rely on, and negative numbers come back
    // unpadded. Example: (7, 2, '0') gives "07".
    if (value == 0)
        return QString();
    const QString text = QString::number(value);
    if (value < 0)
        return text;
    return text.rightJustified(width, pad);
}

namespace {

bool ZIsIntegerText(const QString &text)
{
    // An optional leading sign must be followed by at least one ASCII digit, so a lone "-" fails.
    qsizetype i = (text.startsWith(QLatin1Char('-')) || text.startsWith(QLatin1Char('+'))) ? 1 : 0;
    if (i == text.size())
        return false;
    for (; i < text.size(); ++i)
        if (text.at(i).unicode() < '0' || text.at(i).unicode() > '9')
            return false;
    bool ok = false;
    // toInt limits the text to the qint32 range, so "2147483648" is rejected even though it is all
    // digits.
    text.toInt(&ok);
    return ok;
}

} // namespace

bool ZPadNumberText(const QString &text, int width, QString &out, QChar pad)
{
    out.clear();
    if (!ZIsIntegerText(text) || text.size() > width)
        return false;
    // out was cleared above, so a failure leaves it empty. The sign counts toward width and the
    // padding goes before it: ("-5", 4, '0') gives "00-5".
    out = QString(width - text.size(), pad) + text;
    return true;
}

void ZStripTrailingChar(QByteArray &text, char character)
{
    while (!text.isEmpty() && text.back() == character)
        text.chop(1);
}

qint64 ZMakeInt64(qint32 low, qint32 high)
{
    // low goes through quint32 so that its sign does not fill the high half: low -1 with high 0
    // gives 4294967295.
    return qint64((quint64(quint32(high)) << 32) | quint32(low));
}

qint32 ZInt64Lo(qint64 value)
{
    // Keeps the low 32 bits and reads them as signed: 0x1FFFFFFFF gives -1.
    return qint32(quint32(quint64(value) & 0xFFFFFFFFu));
}

namespace {

[[noreturn]] void ZRaiseNotIntegerArray()
{
    throw EZRuntimeError(QStringLiteral("Ожидался одномерный массив целых чисел"));
}

qint32 ZVarArrayElement(const TZVarArray &array, qint64 index)
{
    // Elements are little-endian at index times the element size; the caller keeps index below
    // ElemCount.
    const char *p = array.Data.constData() + index * array.ElemSize();
    switch (array.ElemType) {
    case TZVarArray::varByte:
        return quint8(*p);
    case TZVarArray::varSmallint:
        return qFromLittleEndian<qint16>(p);
    case TZVarArray::varWord:
        return qFromLittleEndian<quint16>(p);
    case TZVarArray::varInteger:
        return qFromLittleEndian<qint32>(p);
    case TZVarArray::varLongWord:
        return qint32(qFromLittleEndian<quint32>(p));
    case TZVarArray::varInt64:
        // Wider integers keep only their low 32 bits, and floating values are rounded to the
        // nearest integer by lrint under the current rounding mode.
        return qint32(qFromLittleEndian<qint64>(p));
    case TZVarArray::varSingle:
        return qint32(std::lrint(qFromLittleEndian<float>(p)));
    case TZVarArray::varDouble:
        return qint32(std::lrint(qFromLittleEndian<double>(p)));
    }
    // Any element type not listed above means the array is not an integer array.
    ZRaiseNotIntegerArray();
}

} // namespace

QList<qint32> ZVariantArrayToList(const QVariant &value)
{
    QList<qint32> list;
    // A null variant gives an empty list, not an error.
    if (value.isNull())
        return list;
    if (value.metaType() == QMetaType::fromType<TZVarArray>()) {
        const TZVarArray array = value.value<TZVarArray>();
        // Only one-dimensional arrays that pass IsConsistent are read, element by element.
        if (array.Bounds.size() != 1 || !array.IsConsistent())
            ZRaiseNotIntegerArray();
        for (qint64 i = 0; i < array.ElemCount(); ++i)
            list.append(ZVarArrayElement(array, i));
        return list;
    }
    if (value.metaType() != QMetaType::fromType<QVariantList>())
        ZRaiseNotIntegerArray();
    for (const QVariant &item : value.toList()) {
        bool ok = false;
        // Each list item must convert to an int, or the whole call throws and the list built so
        // far is dropped.
        const qint32 n = item.toInt(&ok);
        if (!ok)
            ZRaiseNotIntegerArray();
        list.append(n);
    }
    return list;
}

TZMemoryStatus ZMemoryStatus()
{
    TZMemoryStatus status;
    struct sysinfo info
    {};
    if (sysinfo(&info) == 0) {
        // sysinfo counts in units of mem_unit bytes; free plus buffer memory is the first estimate
        // of available memory.
        status.TotalPhys = quint64(info.totalram) * info.mem_unit;
        status.AvailPhys = (quint64(info.freeram) + info.bufferram) * info.mem_unit;
    }
    // What the kernel can hand out without swapping is the better "free".
    QFile meminfo(QStringLiteral("/proc/meminfo"));
    if (meminfo.open(QIODevice::ReadOnly)) {
        for (const QByteArray &line : meminfo.readAll().split('\n')) {
            if (!line.startsWith("MemAvailable:"))
                continue;
            bool ok = false;
            // The 13 characters skip the "MemAvailable:" label, and the first word is the size in
            // kB; when it parses, it replaces the sysinfo estimate.
            const quint64 kb = line.mid(13).trimmed().split(' ').value(0).toULongLong(&ok);
            if (ok)
                status.AvailPhys = kb * 1024;
        }
    }
    // The load is only computed when the two numbers are consistent: 8 GiB total with 2 GiB
    // available gives 75.
    if (status.TotalPhys > 0 && status.AvailPhys <= status.TotalPhys)
        status.MemoryLoad = int((status.TotalPhys - status.AvailPhys) * 100 / status.TotalPhys);

    // The process's address space: its limit and what it does not use yet.
    struct rlimit limit
    {};
    // Without a finite RLIMIT_AS limit, the total falls back to 2^47 bytes.
    status.TotalVirtual = (getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY)
                              ? quint64(limit.rlim_cur)
                              : (quint64(1) << 47);
    quint64 used = 0;
    QFile self(QStringLiteral("/proc/self/status"));
    if (self.open(QIODevice::ReadOnly)) {
        for (const QByteArray &line : self.readAll().split('\n'))
            if (line.startsWith("VmSize:"))
                used = line.mid(7).trimmed().split(' ').value(0).toULongLong() * 1024;
    }
    // Clamped to zero when the process already uses more than the limit.
    status.AvailVirtual = used < status.TotalVirtual ? status.TotalVirtual - used : 0;
    return status;
}

QString ZMemoryStatusText(const TZMemoryStatus &status)
{
    const auto mb = [](quint64 bytes) {
        // Converts bytes to megabytes with three decimals and a comma as the decimal mark: 1572864
        // bytes give "1,500".
        return QString::number(double(bytes) / 1048576.0, 'f', 3).replace(QLatin1Char('.'), QLatin1Char(','));
    };
    // Layout: the load percent, then physical total/available, then virtual total/available.
    return QStringLiteral("[(%1%)(%2/%3)(%4/%5)]")
        .arg(status.MemoryLoad)
        .arg(mb(status.TotalPhys), mb(status.AvailPhys), mb(status.TotalVirtual), mb(status.AvailVirtual));
}

QString ZMemoryStatusText()
{
    return ZMemoryStatusText(ZMemoryStatus());
}

// --- Bits -----------------------------------------------------------------

namespace {

template <typename T>
bool ZIsBit(T value, int bit)
{
    constexpr int bits = int(sizeof(T) * 8);
    // A bit outside the type's width reads as clear; the unsigned view lets bit 31 of a qint32
    // test the sign bit without a signed shift.
    return bit >= 0 && bit < bits && ((std::make_unsigned_t<T>(value) >> bit) & 1u) != 0;
}

template <typename T>
void ZSetBit(T &value, int bit, bool on)
{
    using U = std::make_unsigned_t<T>;
    constexpr int bits = int(sizeof(T) * 8);
    // A bit outside the type's width leaves value unchanged.
    if (bit < 0 || bit >= bits)
        return;
    const U mask = U(U(1) << bit);
    // The work is done unsigned and cast back: setting bit 31 of a qint32 holding 0 gives
    // INT32_MIN.
    value = T(on ? U(U(value) | mask) : U(U(value) & U(~mask)));
}

} // namespace

bool ZIsBit8(quint8 value, int bit)
{
    return ZIsBit(value, bit);
}
bool ZIsBit16(quint16 value, int bit)
{
    return ZIsBit(value, bit);
}
bool ZIsBit32(qint32 value, int bit)
{
    return ZIsBit(value, bit);
}
void ZSetBit8(quint8 &value, int bit, bool on)
{
    ZSetBit(value, bit, on);
}
void ZSetBit16(quint16 &value, int bit, bool on)
{
    ZSetBit(value, bit, on);
}
void ZSetBit32(qint32 &value, int bit, bool on)
{
    ZSetBit(value, bit, on);
}

// --- Groups of controls ---------------------------------------------------

namespace {

bool ZIsPanel(const QObject *object)
{
    // Widgets that ZIsExactly matches to QWidget or QFrame count as panels, which
    // ZEnableChildControlsDeep enters instead of switching them.
    return ZIsExactly<QWidget>(object) || ZIsExactly<QFrame>(object);
}

QList<QWidget *> ZDirectChildren(QWidget *container)
{
    return container->findChildren<QWidget *>(Qt::FindDirectChildrenOnly);
}

} // namespace

void ZEnableAndFocus(QWidget *control)
{
    if (!control)
        return;
    // A disabled widget cannot take focus, so it is enabled first.
    if (!control->isEnabled())
        control->setEnabled(true);
    control->setFocus();
}

void ZFocusControl(QWidget *control)
{
    ZEnableAndFocus(control);
}

void ZFocusGridOrControl(bool toGrid, QWidget *grid, QWidget *control)
{
    ZEnableAndFocus(toGrid ? grid : control);
}

void ZSetActivePageAndFocus(QWidget *control, QTabWidget *pageControl, QWidget *tabSheet)
{
    // The page is shown before focus moves, and the control is focused last so that it ends up
    // holding the focus.
    if (pageControl && tabSheet)
        pageControl->setCurrentWidget(tabSheet);
    ZEnableAndFocus(tabSheet);
    ZEnableAndFocus(control);
}

void ZSetPanelEnabled(QWidget *panel, bool on)
{
    if (panel)
        panel->setEnabled(on);
}

void ZEnableControls(const QList<QWidget *> &controls, bool on)
{
    for (QWidget *control : controls)
        if (control)
            control->setEnabled(on);
}

void ZEnableChildControls(QWidget *container, bool on, bool all)
{
    if (!container)
        return;
    // Only direct children change, and labels are skipped unless all is set.
    for (QWidget *child : ZDirectChildren(container))
        if (all || !ZIsExactly<QLabel>(child))
            child->setEnabled(on);
}

void ZEnableChildControls(QWidget *container, const std::function<bool(const QWidget *)> &enabledOf)
{
    // The predicate decides the state of each non-label child; labels keep their own.
    for (QWidget *child : ZDirectChildren(container))
        if (!ZIsExactly<QLabel>(child))
            child->setEnabled(enabledOf(child));
}

void ZEnableChildControlsDeep(QWidget *container, bool on)
{
    if (!container)
        return;
    for (QWidget *child : ZDirectChildren(container)) {
        if (ZIsExactly<QLabel>(child))
            continue;
        // Panels and group boxes keep their own state and only their contents change, since a
        // disabled container would also disable every widget inside it.
        if (ZIsPanel(child) || ZIsExactly<QGroupBox>(child))
            ZEnableChildControlsDeep(child, on);
        else
            child->setEnabled(on);
    }
}

void ZShowChildControls(QWidget *container, bool visible)
{
    if (!container)
        return;
    for (QWidget *child : ZDirectChildren(container))
        child->setVisible(visible);
}

void ZShowChildControlsExcept(QWidget *panel, bool visible, const QList<QWidget *> &except)
{
    if (!panel)
        return;
    for (QWidget *child : ZDirectChildren(panel))
        if (!except.contains(child))
            child->setVisible(visible);
}

void ZClearControl(QWidget *control)
{
    if (!control)
        return;
    // A TZComboBox also loses its items through ZClear, while a plain QComboBox keeps its items
    // and only loses the selection; widgets of unlisted types are left untouched.
    if (ZIsExactly<TZComboBox>(control)) {
        auto *combo = static_cast<TZComboBox *>(control);
        combo->ZClear();
        combo->setCurrentIndex(-1);
    } else if (ZIsExactly<QComboBox>(control)) {
        static_cast<QComboBox *>(control)->setCurrentIndex(-1);
    } else if (ZIsExactly<TZMaskEdit>(control) || ZIsExactly<TZMaskEditSDate>(control)) {
        // Both mask edit types are cleared through the TZCustomMaskEdit base.
        static_cast<TZCustomMaskEdit *>(control)->Clear();
    } else if (ZIsExactly<QLineEdit>(control)) {
        static_cast<QLineEdit *>(control)->clear();
    } else if (ZIsExactly<QPlainTextEdit>(control)) {
        static_cast<QPlainTextEdit *>(control)->clear();
    } else if (ZIsExactly<QCheckBox>(control)) {
        static_cast<QCheckBox *>(control)->setCheckState(Qt::Unchecked);
    } else if (ZIsExactly<QRadioButton>(control)) {
        // A radio button of an exclusive group cannot be unchecked directly.
        auto *radio = static_cast<QRadioButton *>(control);
        const bool exclusive = radio->autoExclusive();
        radio->setAutoExclusive(false);
        radio->setChecked(false);
        // The previous exclusivity is restored, so the button's group behaves as before.
        radio->setAutoExclusive(exclusive);
    }
}

void ZClearControls(const QList<QWidget *> &controls)
{
    for (QWidget *control : controls)
        ZClearControl(control);
}

void ZClearChildControls(QWidget *container)
{
    if (!container)
        return;
    for (QWidget *child : ZDirectChildren(container))
        ZClearControl(child);
}

bool ZIsControlEmpty(const QWidget *control)
{
    // Text that holds only whitespace counts as empty.
    if (ZIsExactly<QLineEdit>(control))
        return static_cast<const QLineEdit *>(control)->text().trimmed().isEmpty();
    if (ZIsExactly<TZMaskEdit>(control) || ZIsExactly<TZMaskEditSDate>(control))
        return static_cast<const TZCustomMaskEdit *>(control)->IsEmpty();
    if (ZIsExactly<QComboBox>(control) || ZIsExactly<TZComboBox>(control))
        return static_cast<const QComboBox *>(control)->currentIndex() < 0;
    if (ZIsExactly<QPlainTextEdit>(control))
        return static_cast<const QPlainTextEdit *>(control)->toPlainText().isEmpty();
    if (ZIsExactly<QCheckBox>(control) || ZIsExactly<QRadioButton>(control))
        return !static_cast<const QAbstractButton *>(control)->isChecked();
    // Any other widget type, labels included, counts as empty, so such widgets never make a panel
    // non-empty.
    return true;
}

bool ZIsPanelEmpty(const QWidget *panel)
{
    const QList<QWidget *> controls = panel->findChildren<QWidget *>(Qt::FindDirectChildrenOnly);
    // Only direct children are tested, and a panel without children counts as empty.
    return std::all_of(controls.begin(), controls.end(), [](const QWidget *c) { return ZIsControlEmpty(c); });
}

// --- TZList ---------------------------------------------------------------

namespace {

void ZQuickSort(QList<void *> &items, qsizetype low, qsizetype high, TZListSortCompare compare, void *param)
{
    while (low < high) {
        // The middle element is the pivot; i and j close in from both ends and swap elements that
        // sit on the wrong side.
        void *pivot = items.at((low + high) / 2);
        qsizetype i = low, j = high;
        do {
            // The bounds keep an inconsistent compare function inside the list.
            while (i < high && compare(items.at(i), pivot, param) < 0)
                ++i;
            while (j > low && compare(items.at(j), pivot, param) > 0)
                --j;
            if (i <= j) {
                items.swapItemsAt(i, j);
                ++i;
                --j;
            }
        } while (i <= j);
        // The left part is sorted recursively, and the loop goes on with the right part, from i up
        // to high.
        if (low < j)
            ZQuickSort(items, low, j, compare, param);
        low = i;
    }
}

} // namespace

void TZList::Sort(TZListSortCompare compare, void *param)
{
    // Lists with fewer than two items are left untouched; compare returns a negative, zero or
    // positive value, and param reaches every call unchanged.
    if (size() > 1)
        ZQuickSort(*this, 0, size() - 1, compare, param);
}
