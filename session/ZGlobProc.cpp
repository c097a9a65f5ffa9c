/*
 * Converts registration and card numbers between their text forms and packed integers, builds the
 * SQL conditions for card-number searches, and offers a few session helpers. Typed text is checked
 * digit by digit through DigitsToInt and only reaches SQL through ZQuotedSQL. Packed numbers keep
 * the number in the low 24 bits and the registry or year in the high byte. The remaining helpers
 * drop pending input, read and check the server's date, colour edits, check the session and format
 * numbers as text.
 */
#include "session/ZGlobProc.h"
#include "codec/ZSystem.h"
#include "foundation/ZWinUtils.h"
#include "platform/remote/DispSignatures.h"
#include "platform/remote/IAppServer.h"
#include "session/IVmServer6JDDisp.h"
#include "session/ZConst.h"
#include <QCoreApplication>
#include <QEvent>
#include <QPalette>
#include <QWidget>
#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Digits only: a text that reaches a search condition must not carry
// anything but a number.
bool DigitsToInt(const QString &text, qint64 &value)
{
    // At most ten digits, so the value always fits a qint64; an empty text is not a number.
    if (text.isEmpty() || text.size() > 10)
        return false;
    value = 0;
    for (const QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
        value = value * 10 + (c.unicode() - '0');
    }
    return true;
}

bool TwoDigits(const QString &text, QString &padded)
{
    qint64 value = 0;
    if (!DigitsToInt(text, value) || value > 99)
        return false;
    // Pads to two digits: "7" becomes "07".
    padded = QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
    return true;
}

// The underscore is SQL's one-character wildcard: prefix "05", number "123" and no year give
// MapNumber LIKE '05-123/__'. With anyPrefix and no prefix, "__-" matches any two-character
// prefix.
QString MapNumberCondition(const QString &prefix, const QString &number, const QString &year, bool anyPrefix)
{
    const QString eq = QStringLiteral("(MapNumber=");
    const QString like = QStringLiteral("(MapNumber LIKE ");
    QString sql;
    if (!prefix.isEmpty() && !year.isEmpty())
        sql = eq + ZQuotedSQL(prefix + '-' + number + '/' + year);
    else if (!prefix.isEmpty())
        sql = like + ZQuotedSQL(prefix + '-' + number + QStringLiteral("/__"));
    else if (year.isEmpty())
        sql = like + ZQuotedSQL((anyPrefix ? QStringLiteral("__-") : QString()) + number + QStringLiteral("/__"));
    else if (anyPrefix)
        sql = like + ZQuotedSQL(QStringLiteral("__-") + number + '/' + year);
    else
        sql = eq + ZQuotedSQL(number + '/' + year);
    return sql + QLatin1Char(')');
}

} // namespace

QString ZQuotedSQL(const QString &text)
{
    QString escaped = text;
    escaped.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + escaped + QLatin1Char('\'');
}

void ZRegNumberToStr(qint32 code, QString &text)
{
    const quint32 value = quint32(code);
    // The unsigned cast keeps the high byte whole: 5 * 2^24 + 123 gives "05-123", and a negative
    // code prints a registry of 128 or more.
    text = QStringLiteral("%1-%2").arg(value >> 24, 2, 10, QLatin1Char('0')).arg(value & 0xFFFFFF);
}

void ZGetRegNumberText(qint32 code, bool isBasicRegistry, QString &text)
{
    Q_UNUSED(isBasicRegistry);
    ZRegNumberToStr(code, text);
}

bool ZStrToRegNumber(const QString &text, qint32 &code)
{
    code = 0;
    if (text.isEmpty())
        return false;
    // "123" with no dash is taken as the whole code; "12-345" gives 12 * ZNumberLimit + 345. A
    // registry of more than two digits, or one that is empty, is refused.
    const qsizetype dash = text.indexOf(QLatin1Char('-'));
    qint64 before = 0;
    qint64 after = 0;
    if (dash < 0) {
        if (!DigitsToInt(text, after) || after > std::numeric_limits<qint32>::max())
            return false;
        code = qint32(after);
        return true;
    }
    if (dash != 1 && dash != 2)
        return false;
    if (!DigitsToInt(text.left(dash), before) || !DigitsToInt(text.mid(dash + 1), after) || after >= ZNumberLimit)
        return false;
    code = qint32(before * ZNumberLimit + after);
    return true;
}

bool ZKeyPress_RegNumber(QChar &key)
{
    const char16_t c = key.unicode();
    // 27 is Esc and 8 is Backspace.
    if (c == 27 || c == 8 || c == u'-' || (c >= u'0' && c <= u'9'))
        return true;
    ZBeepOnChar(key);
    // The key becomes 0, so the edit drops it.
    key = QChar(0);
    return false;
}

qint32 ZStrToMapNumberAuto(const QString &text)
{
    // The year must be the last two characters after a '/', with at least one digit before it:
    // "123/05" gives 5 * ZNumberLimit + 123. Any failure gives 0.
    if (text.size() <= 3 || text.at(text.size() - 3) != QLatin1Char('/'))
        return 0;
    qint64 year = 0;
    qint64 number = 0;
    if (!DigitsToInt(text.right(2), year) || !DigitsToInt(text.left(text.size() - 3), number))
        return 0;
    // The number has 24 bits; a larger one would run into the year.
    if (number >= ZNumberLimit)
        return 0;
    return qint32(year * ZNumberLimit + number);
}

void ZMapNumberAutoToStr(qint32 value, QString &text)
{
    const quint32 v = quint32(value);
    // A value below the limit has year 0 and prints as "n/00".
    if (v < ZNumberLimit)
        text = QString::number(v) + QStringLiteral("/00");
    else
        text = QStringLiteral("%1/%2").arg(v & 0xFFFFFF).arg(v >> 24, 2, 10, QLatin1Char('0'));
}

bool ZSplitMapNumber(const QString &text, bool withPrefix, QString &prefix, QString &year, QString &number)
{
    // Cleared first, but a prefix or year found before a later failure stays set.
    prefix.clear();
    year.clear();
    number.clear();
    if (text.isEmpty())
        return false;
    QString rest = text;
    if (withPrefix) {
        const qsizetype dash = rest.indexOf(QLatin1Char('-'));
        // A dash at the start, or after more than two characters, is refused; a text with no dash
        // has no prefix.
        if (dash == 0 || dash > 2)
            return false;
        if (dash > 0) {
            if (!TwoDigits(rest.left(dash), prefix))
                return false;
            rest = rest.mid(dash + 1);
        }
    }
    if (rest.size() >= 3 && rest.at(rest.size() - 3) == QLatin1Char('/')) {
        if (!TwoDigits(rest.right(2), year))
            return false;
        rest.chop(3);
    }
    qint64 value = 0;
    if (!DigitsToInt(rest, value))
        return false;
    // The number comes back as typed, without padding.
    number = rest;
    return true;
}

void ZGetSQL_MapNumber(const QString &prefix, const QString &number, const QString &year, QString &sql, bool anyPrefix)
{
    sql = MapNumberCondition(prefix, number, year, anyPrefix);
    // A short number is also tried padded with zeros to eight digits, so "123" also matches
    // "00000123"; the two conditions are joined as "(...)OR(...)".
    if (number.size() <= 7)
        sql += QStringLiteral("OR")
               + MapNumberCondition(prefix, number.rightJustified(8, QLatin1Char('0')), year, anyPrefix);
}

qint32 ZNextNumber(qint32 value, bool isAny, bool isOdd)
{
    if (isAny)
        return value + 1;
    // A negative odd value has a remainder of -1, which still counts as odd.
    const bool odd = value % 2 != 0;
    // The next odd number above the value: 4 gives 5, and 5 gives 7. The even case works the same
    // way.
    if (isOdd)
        return odd ? value + 2 : value + 1;
    return odd ? value + 1 : value + 2;
}

bool ZStrToIntOk(const QString &text, qint32 &value)
{
    value = 0;
    const bool negative = text.startsWith(QLatin1Char('-'));
    qint64 magnitude = 0;
    // "-" alone leaves an empty text and fails.
    if (!DigitsToInt(negative ? text.mid(1) : text, magnitude))
        return false;
    const qint64 result = negative ? -magnitude : magnitude;
    if (result < std::numeric_limits<qint32>::min() || result > std::numeric_limits<qint32>::max())
        return false;
    value = qint32(result);
    return true;
}

namespace {

// Swallows keyboard and mouse events while installed.
class TZInputDropper : public QObject
{
public:
    // Returning true consumes the event, so no widget receives it.
    bool eventFilter(QObject *, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
        case QEvent::Wheel:
            return true;
        default:
            return false;
        }
    }
};

} // namespace

void ZClearInputQueue()
{
    auto *app = QCoreApplication::instance();
    if (!app)
        return;
    TZInputDropper dropper;
    // A filter on the application object sees the events of every object.
    app->installEventFilter(&dropper);
    QCoreApplication::sendPostedEvents();
    // Socket notifiers and timers are left out, so only waiting input is pulled in and dropped.
    // The filter comes off again, so input after this call reaches widgets.
    QCoreApplication::processEvents(QEventLoop::ExcludeSocketNotifiers | QEventLoop::X11ExcludeTimers);
    app->removeEventFilter(&dropper);
}

TZResult ZCheckServerDate(IAppServer *server, SDate &date)
{
    QVariantList args;
    IVmServer6JDDisp(server).Invoke(ZDisp::GetServerNow, args);
    const double dateTime = ZDispOut(args, ZArg::GetServerNow::DateTime).toDouble();
    // Days since 30.12.1899; anything far outside the stored range is refused.
    TZDateConvertResult result = dcResult_Abort;
    // The time of day is dropped by flooring: 45000.75 is read as day 45000. NaN, infinity and
    // values of ten million days or more are refused outright.
    if (std::isfinite(dateTime) && std::abs(dateTime) < 1e7)
        result = ZDateToSDate(QDate(1899, 12, 30).addDays(qint64(std::floor(dateTime))), date);
    if (result == dcResult_Ok)
        return {};
    date = ZNullSDate;
    return TZResult::Refused(QStringLiteral("Неверно установлена системная дата на сервере!"));
}

void ZSetEditColor(QWidget *control, const QColor &color)
{
    static const QStringList EditClasses{QStringLiteral("QLineEdit"), QStringLiteral("TZMaskEdit"),
                                         QStringLiteral("TZMaskEditSDate"), QStringLiteral("QPlainTextEdit")};
    // Only the exact class names are matched, so a subclass with another name is left alone.
    if (!control || !EditClasses.contains(QString::fromLatin1(control->metaObject()->className())))
        return;
    QPalette palette = control->palette();
    // Base is the role of the edit's text-field background.
    palette.setColor(QPalette::Base, color);
    control->setPalette(palette);
}

bool ZCheckSession(qint32 userCode, IAppServer *server)
{
    QVariantList args{userCode};
    return IVmServer6JDDisp(server).Invoke(ZDisp::CheckSession, args).toBool();
}

// ---- number texts

QString ZFloatToSQL(double value)
{
    // Zero is returned directly; other values use up to 15 significant digits, so large or tiny
    // values come out in exponent form such as "1e+20".
    if (value == 0)
        return QStringLiteral("0");
    // QString::number never follows the locale, so "." stays "."
    return QString::number(value, 'g', 15);
}

QString ZFloatToStr(double value)
{
    if (value == 0)
        return QString();
    // 1.5 becomes "1,5".
    return ZFloatToSQL(value).replace(QLatin1Char('.'), QLatin1Char(','));
}

QString ZIntToStr_NotNeg(qint32 value)
{
    return value < 0 ? QString() : QString::number(value);
}

QString ZIntToStr_Min2(qint32 value)
{
    // -2 and -1 still print.
    return value < -2 ? QString() : QString::number(value);
}

QString ZIntToStr_NotNull(qint32 value, qint32 nullValue)
{
    return value < 0 || value == nullValue ? QString() : QString::number(value);
}

// The lists are taken by value, so sorting them leaves the caller's lists untouched. Duplicates
// count: {1, 1, 2} does not equal {1, 2, 2}.
bool ZIsEqualLists(QList<qint32> first, QList<qint32> second)
{
    std::sort(first.begin(), first.end());
    std::sort(second.begin(), second.end());
    // Element-wise: QList's own comparison hands empty lists' null data to memcmp.
    return std::equal(first.cbegin(), first.cend(), second.cbegin(), second.cend());
}
