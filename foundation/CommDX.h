#pragma once
// Stored dates, the program-wide date formats, and the enumerations that
// every record editor and vocabulary shares.
#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QVariant>
#include <QtGlobal>
#include <functional>
#include <typeinfo>

// A stored date: a signed count of days from 15.04.1960 (day 0).
using SDate = qint16;

constexpr SDate ZNullSDate = -32767; // no date
constexpr SDate ZMinSDate = -32767;
constexpr SDate ZMaxSDate = 32767;

constexpr QDate ZBaseDate = QDate::fromJulianDay(2437040);        // 15.04.1960
constexpr QDate ZMinDate = QDate::fromJulianDay(2437040 - 32767); // 29.07.1870
constexpr QDate ZMaxDate = QDate::fromJulianDay(2437040 + 32767); // 31.12.2049
constexpr QDate ZZeroDate = QDate::fromJulianDay(1721426);        // 01.01.0001

inline const QString ZBaseDateText = QStringLiteral("15.04.1960");
inline const QString ZEmptyDateText8 = QStringLiteral("  .  .  ");    // empty "dd.mm.yy" mask
inline const QString ZEmptyDateText10 = QStringLiteral("  .  .    "); // empty "dd.mm.yyyy" mask

// The program's date formats (day, month and year tokens: d, m, y; time: h, n, s).
inline const QChar ZDateSeparator = QLatin1Char('.');
inline const QString ZShortDateFormat = QStringLiteral("dd.mm.yy");
inline const QString ZLongDateFormat = QStringLiteral("dd.mm.yyyy");

// Mode of a record editor or dataset wrapper.
enum TZMode { mdNONE, mdVIEW, mdEDIT, mdADD, mdCopy, mdDEL, mdCHOICE, mdEDIT_UNDELETE };

// Where a vocabulary item is added.
enum TZAddMode { amNone, amFirst, amLast, amFirstOut, amLastOut, amPrev, amNext, amIn, amOut };

// What a vocabulary delete removes.
enum TZDeleteMode { dmNone, dmSelected, dmAllOut, dmAllOutAndSelected };

// Mode of the vocabulary item editor form.
enum TZFormMode { fmAdd, fmEdit, fmView };

// Results of the text-to-date conversions.
enum TZDateConvertResult { dcResult_Ok, dcResult_Abort, dcResult_MinError, dcResult_MaxError };

// --- Stored dates ---------------------------------------------------------

// Text to SDate. Takes "dd.mm.yy" (years up to 50 are 20xx, above 50 19xx)
// and "dd.mm.yyyy"; an empty date mask gives ZNullSDate with dcResult_Ok.
// Bad text gives dcResult_Abort, a date before 29.07.1870 dcResult_MinError,
// after 31.12.2049 dcResult_MaxError; each leaves ZNullSDate in value.
TZDateConvertResult ZTextToSDate(const QString &text, SDate &value);
// The date of a date-time as SDate, with the same results (an invalid date
// gives dcResult_Abort).
TZDateConvertResult ZDateToSDate(const QDate &date, SDate &value);
TZDateConvertResult ZDateTimeToSDate(const QDateTime &dateTime, SDate &value);

// Empty for ZNullSDate, else the date in the format (tokens as ZFormatDateTime).
QString ZSDateToText(const QString &format, SDate value);
// The date of an SDate; the null date is not special (it reads 29.07.1870):
// callers test ZNullSDate themselves.
QDate ZSDateToDate(SDate value);
QDateTime ZSDateToDateTime(SDate value);
void ZDecodeSDate(SDate value, quint16 &year, quint16 &month, quint16 &day);
// The year as text when the period is exactly 1 January to 31 December of
// one year, else empty.
QString ZSDatePeriodToYear(SDate first, SDate second);
// 01.01 and 31.12 of the year in the format; empty texts for a year that
// has no calendar date (0 or beyond 9999).
void ZYearToDateTexts(const QString &format, int year, QString &first, QString &last);

// Raises EZRuntimeError "Неверно установлена системная дата" when the date
// cannot be stored as an SDate.
void ZCheckSystemDate();
void ZCheckSystemDate(const QDateTime &now);

// Formats with the program's tokens: yyyy, yy, mm/m (month; minutes right
// after an hour token), dd/d, hh/h, nn/n, ss/s, zzz; text in quotes is kept.
QString ZFormatDateTime(const QString &format, const QDateTime &value);
QString ZFormatDateTime(const QString &format, const QDate &date);

// "нет данных" when value equals emptyValue, else "dd.mm.yyyy  hh:nn:ss"
// (longYear) or "dd.mm.yy  hh:nn:ss".
QString ZDateTimeToText(bool longYear, const QDateTime &value, const QDateTime &emptyValue);
// Empty when value equals emptyValue, else "hh:nn:ss".
QString ZTimeToText(const QDateTime &value, const QDateTime &emptyValue);
// "1 час  5 мин  7 сек" and "1:05:07" for the time between start and end.
QString ZDurationToText(const QDateTime &start, const QDateTime &end);
QString ZDurationToHMS(const QDateTime &start, const QDateTime &end);

// --- Dataset fields -------------------------------------------------------

class TClientDataSet;
class TField;
enum TFieldType : quint8;

// The field's integer, or defaultValue when the field is null (or none).
qint32 ZFieldAsIntegerDef(const TField *field, qint32 defaultValue);
// The field's SDate; ZNullSDate when the field is null or holds a number
// that is no stored date.
SDate ZFieldAsSDate(const TField *field);

// Disables the dataset's controls once unless they already are; enables
// them however deeply they were disabled.
void ZDisableControlsFully(TClientDataSet *dataSet);
void ZEnableControlsFully(TClientDataSet *dataSet);

// Fetches the column descriptions and declares a data field for every
// column that has no field yet (the dataset must be closed).
void ZCreateMissingFields(TClientDataSet *dataSet);
// The field of that name if there is one; else a new calculated field, or
// a data field moved to index (-1: last). The size applies to texts and
// blobs. Without a type raises EZRuntimeError.
TField *ZCreateCalcField(TClientDataSet *dataSet, const QString &fieldName, TFieldType fieldType, int size);
TField *ZCreateDataField(TClientDataSet *dataSet, const QString &fieldName, TFieldType fieldType, int index, int size);
// Index of the first calculated field, -1 when none.
int ZFirstCalcFieldIndex(const TClientDataSet *dataSet);

// --- Numbers and texts ----------------------------------------------------

inline qint32 ZMaxInt(qint32 a, qint32 b)
{
    return a > b ? a : b;
}
inline qint32 ZMinInt(qint32 a, qint32 b)
{
    return a < b ? a : b;
}
// Positive: decimal text left-padded to width; negative: unpadded; 0: empty.
QString ZIntToStrPad(qint32 value, int width, QChar pad);
// The integer text left-padded to width into out; False (out empty) when the
// text is no integer or is longer than width.
bool ZPadNumberText(const QString &text, int width, QString &out, QChar pad);
void ZStripTrailingChar(QByteArray &text, char character);
// high * 2^32 + low, the low part taken unsigned.
qint64 ZMakeInt64(qint32 low, qint32 high);
qint32 ZInt64Lo(qint64 value);
// The integers of a one-dimensional variant array (a TZVarArray or a
// QVariantList) from low to high bound; empty for Null. Raises
// EZRuntimeError for anything else.
QList<qint32> ZVariantArrayToList(const QVariant &value);

struct TZMemoryStatus
{
    int MemoryLoad = 0;                                                       // percent of physical memory in use
    quint64 TotalPhys = 0, AvailPhys = 0, TotalVirtual = 0, AvailVirtual = 0; // bytes
};
TZMemoryStatus ZMemoryStatus();
// "[(load%)(total/free physical)(total/free virtual)]" in megabytes.
QString ZMemoryStatusText(const TZMemoryStatus &status);
QString ZMemoryStatusText();

// --- Bits of packed flag values (bit 0 to 7, 15 or 31; others are never set) --

bool ZIsBit8(quint8 value, int bit);
bool ZIsBit16(quint16 value, int bit);
bool ZIsBit32(qint32 value, int bit);
void ZSetBit8(quint8 &value, int bit, bool on);
void ZSetBit16(quint16 &value, int bit, bool on);
void ZSetBit32(qint32 &value, int bit, bool on);

// --- Groups of controls ---------------------------------------------------
// Classes are tested exactly, never their subclasses. Panels are plain
// QWidget and QFrame containers, labels QLabel, memos QPlainTextEdit.

class QObject;
class QTabWidget;
class QWidget;

// Whether the object is of the class itself, not of a subclass; false for none.
template <typename T>
bool ZIsExactly(const QObject *object)
{
    return object && typeid(*object) == typeid(T);
}

void ZEnableAndFocus(QWidget *control);
void ZFocusControl(QWidget *control);
void ZFocusGridOrControl(bool toGrid, QWidget *grid, QWidget *control);
void ZSetActivePageAndFocus(QWidget *control, QTabWidget *pageControl, QWidget *tabSheet);
void ZSetPanelEnabled(QWidget *panel, bool on);
void ZEnableControls(const QList<QWidget *> &controls, bool on);
void ZEnableChildControls(QWidget *container, bool on, bool all);
// Every direct child but the labels, each on or off as enabledOf says.
void ZEnableChildControls(QWidget *container, const std::function<bool(const QWidget *)> &enabledOf);
void ZEnableChildControlsDeep(QWidget *container, bool on);
void ZShowChildControls(QWidget *container, bool visible);
void ZShowChildControlsExcept(QWidget *panel, bool visible, const QList<QWidget *> &except);
void ZClearControl(QWidget *control);
void ZClearControls(const QList<QWidget *> &controls);
void ZClearChildControls(QWidget *container);
// Whether a control holds no value: an edit of blanks, a combo box without
// a current item, an empty memo, an unchecked check box or radio button;
// any other class counts as empty.
bool ZIsControlEmpty(const QWidget *control);
// Whether every direct child of the panel is empty.
bool ZIsPanelEmpty(const QWidget *panel);

// --- A sortable list of untyped items -------------------------------------

using TZListSortCompare = int (*)(void *item1, void *item2, void *param);

class TZList : public QList<void *>
{
public:
    using QList<void *>::QList;
    // In-place quicksort, pivot in the middle of each range; not stable.
    void Sort(TZListSortCompare compare, void *param);
};
