#pragma once
// Small services of a session: text forms of registration and card numbers
// and their search conditions, key filters, the server's date, the session
// check and number texts.
#include "foundation/CommDX.h"
#include "foundation/ZDataSetFields.h"
#include "platform/core/TZResult.h"
#include "session/IVmServer6JDDisp.h"
#include <QChar>
#include <QColor>
#include <QList>
#include <QString>
#include <QtGlobal>

class IAppServer;
class QWidget;

// A text as an SQL string literal, its single quotes doubled: typed text
// goes into the conditions sent to the server only this way.
QString ZQuotedSQL(const QString &text);

// Registration number (patient code): high byte the local registry, low 24
// bits the number; text form "hh-n".
void ZRegNumberToStr(qint32 code, QString &text);
void ZGetRegNumberText(qint32 code, bool isBasicRegistry, QString &text);
bool ZStrToRegNumber(const QString &text, qint32 &code);
// Key filter of registration-number edits: digits, Backspace, "-" and Esc
// pass; anything else beeps and becomes 0.
bool ZKeyPress_RegNumber(QChar &key);

// Automatic card number: year * 16777216 + number; text form "n/yy".
qint32 ZStrToMapNumberAuto(const QString &text);
void ZMapNumberAutoToStr(qint32 value, QString &text);

// Splits a card number "rr-n/yy" into its parts; the prefix and the year
// come back as two digits.
bool ZSplitMapNumber(const QString &text, bool withPrefix, QString &prefix, QString &year, QString &number);
// The search condition on MapNumber for the parts of a card number.
void ZGetSQL_MapNumber(const QString &prefix, const QString &number, const QString &year, QString &sql, bool anyPrefix);

qint32 ZNextNumber(qint32 value, bool isAny, bool isOdd);
// Decimal conversion without an exception: an optional "-" and digits only.
bool ZStrToIntOk(const QString &text, qint32 &value);

// Drops the keyboard and mouse input still waiting to be delivered, so that
// keys pressed during a long function do not reach the next window.
void ZClearInputQueue();
// The server's date (GetServerNow); a date the program cannot keep gives
// ZNullSDate, refused with the error for the window to show.
[[nodiscard]] TZResult ZCheckServerDate(IAppServer *server, SDate &date);
// Colours the text field of a plain edit, masked edit or memo.
void ZSetEditColor(QWidget *control, const QColor &color);
// False when the server refuses the session (CheckSession); its end (code
// 8) is raised by the session's server.
bool ZCheckSession(qint32 userCode, IAppServer *server);

// ---- number texts ---------------------------------------------------------

// A float with "." as decimal separator, whatever the locale: the form SQL
// texts need; "0" for 0.
QString ZFloatToSQL(double value);
// A float with the program's decimal separator ","; empty for 0.
QString ZFloatToStr(double value);
// Decimal text; empty when the value is negative.
QString ZIntToStr_NotNeg(qint32 value);
// Decimal text; empty below -2.
QString ZIntToStr_Min2(qint32 value);
// Decimal text; empty when negative or equal to the null value.
QString ZIntToStr_NotNull(qint32 value, qint32 nullValue);
// True when the two lists hold the same items once both are sorted.
bool ZIsEqualLists(QList<qint32> first, QList<qint32> second);
