/*
 * Checks the number and text helpers of ZGlobProc, plus a session check, a server-date check and
 * two input helpers. A registration number packs its prefix into the high byte and its number into
 * the low 24 bits, so 1-5 is 16777216+5; the automatic map number packs the part after the slash
 * the same way. Parsing is strict: signs, spaces, hex notation, stray characters and overflow are
 * refused. The server checks run against FakeLoginServer, whose SessionCode and ServerNow fields
 * decide the answers.
 */
#include "session/ZGlobProc.h"
#include "FakeLoginServer.h"
#include "codec/ZSystem.h"
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <gtest/gtest.h>

namespace {

TEST(RegNumber, TextToCode)
{
    // The prefix takes at most two digits and the number must fit in 24 bits: 16777215 passes and
    // 16777216 fails. A bare number is taken with prefix 0. A failed parse sets the code to 0.
    const struct
    {
        const char *text;
        bool ok;
        qint32 code;
    } cases[] = {
        {"1-5", true, 16777216 + 5},
        {"12-16777215", true, 12 * 16777216 + 16777215},
        {"77", true, 77},
        {"1-16777216", false, 0},
        {"-5", false, 0},
        {"123-5", false, 0},
        {"1-", false, 0},
        {"1--5", false, 0},
        {"a-5", false, 0},
        {"", false, 0},
        {"$1F", false, 0},
    };
    for (const auto &c : cases) {
        // Starts at -1, so a failing parse visibly writes 0.
        qint32 code = -1;
        EXPECT_EQ(ZStrToRegNumber(QString::fromUtf8(c.text), code), c.ok) << c.text;
        EXPECT_EQ(code, c.code) << c.text;
    }
    QString text;
    // The prefix is padded to two digits: 3*16777216+42 gives 03-42.
    ZRegNumberToStr(16777216 * 3 + 42, text);
    EXPECT_EQ(text, "03-42");
    ZGetRegNumberText(42, true, text);
    EXPECT_EQ(text, "00-42");
    // 0xFF000001 is negative as a qint32, yet its prefix is read as an unsigned byte, giving 255.
    ZRegNumberToStr(qint32(0xFF000001u), text);
    EXPECT_EQ(text, "255-1");
}

TEST(RegNumber, KeyFilter)
{
    // Digits, the dash, backspace (8) and escape (27) pass unchanged. Any other character is
    // refused, and the key is set to 0.
    for (const QChar passes : {QChar('7'), QChar('-'), QChar(8), QChar(27)}) {
        QChar key = passes;
        EXPECT_TRUE(ZKeyPress_RegNumber(key));
        EXPECT_EQ(key, passes);
    }
    QChar key('x');
    EXPECT_FALSE(ZKeyPress_RegNumber(key));
    EXPECT_EQ(key, QChar(0));
}

TEST(MapNumberAuto, TextAndValue)
{
    // Formatted as number, slash, then the high byte padded to two digits: 7 gives 7/00, and
    // 3*16777216 gives 0/03.
    QString text;
    ZMapNumberAutoToStr(17 * 16777216 + 5, text);
    EXPECT_EQ(text, "5/17");
    ZMapNumberAutoToStr(7, text);
    EXPECT_EQ(text, "7/00");
    ZMapNumberAutoToStr(3 * 16777216, text);
    EXPECT_EQ(text, "0/03");

    EXPECT_EQ(ZStrToMapNumberAuto("5/17"), 17 * 16777216 + 5);
    EXPECT_EQ(ZStrToMapNumberAuto("16777215/99"), 99 * 16777216 + 16777215);
    // Text is refused, with 0 as the result, for a one-digit high part, a missing side, no slash,
    // stray characters, a number beyond 24 bits or a sign.
    for (const char *bad : {"5/1", "/17", "517", "a/17", "5/1x", "16777216/17", "-5/17"})
        EXPECT_EQ(ZStrToMapNumberAuto(bad), 0) << bad;
}

TEST(MapNumber, Split)
{
    const struct
    {
        const char *text;
        bool withPrefix;
        bool ok;
        const char *prefix, *year, *number;
    } cases[] = {
        {"05-123/17", true, true, "05", "17", "123"},
        {"5-123/7", true, false, "", "", ""},
        {"5-123/07", true, true, "05", "07", "123"},
        {"123/17", true, true, "", "17", "123"},
        {"123", false, true, "", "", "123"},
        {"123/1", true, false, "", "", ""},
        {"-123", true, false, "", "", ""},
        {"123-5", true, false, "", "", ""},
        {"05-123/17", false, false, "", "", ""},
        {"12/ab", false, false, "", "", ""},
        {"1' OR '1'='1", true, false, "", "", ""},
        {"", true, false, "", "", ""},
    };
    for (const auto &c : cases) {
        QString prefix, year, number;
        const bool ok = ZSplitMapNumber(QString::fromUtf8(c.text), c.withPrefix, prefix, year, number);
        EXPECT_EQ(ok, c.ok) << c.text;
        if (ok) {
            EXPECT_EQ(prefix, c.prefix) << c.text;
            EXPECT_EQ(year, c.year) << c.text;
            EXPECT_EQ(number, c.number) << c.text;
        }
    }
}

TEST(MapNumber, SearchCondition)
{
    const struct
    {
        const char *prefix, *year;
        bool any;
        const char *sql;
    } cases[] = {
        {"05", "17", false, "(MapNumber='05-123/17')OR(MapNumber='05-00000123/17')"},
        {"05", "", true, "(MapNumber LIKE '05-123/__')OR(MapNumber LIKE '05-00000123/__')"},
        {"", "", true, "(MapNumber LIKE '__-123/__')OR(MapNumber LIKE '__-00000123/__')"},
        {"", "", false, "(MapNumber LIKE '123/__')OR(MapNumber LIKE '00000123/__')"},
        {"", "17", true, "(MapNumber LIKE '__-123/17')OR(MapNumber LIKE '__-00000123/17')"},
        {"", "17", false, "(MapNumber='123/17')OR(MapNumber='00000123/17')"},
    };
    for (const auto &c : cases) {
        QString sql;
        ZGetSQL_MapNumber(c.prefix, "123", c.year, sql, c.any);
        EXPECT_EQ(sql, QString::fromUtf8(c.sql));
    }
    QString sql;
    // An eight-digit number needs no padding, so only one condition is made.
    ZGetSQL_MapNumber("", "12345678", "", sql, false);
    EXPECT_EQ(sql, "(MapNumber LIKE '12345678/__')");
}

TEST(GlobProc, NextNumberAndConversion)
{
    const struct
    {
        qint32 value;
        bool any, odd;
        qint32 next;
    } cases[] = {
        {4, true, false, 5},  {4, false, true, 5},   {5, false, true, 7},    {4, false, false, 6},
        {5, false, false, 6}, {-3, false, true, -1}, {-3, false, false, -2},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ZNextNumber(c.value, c.any, c.odd), c.next) << c.value << c.any << c.odd;

    qint32 v = 1;
    EXPECT_TRUE(ZStrToIntOk("-42", v));
    EXPECT_EQ(v, -42);
    // Only plain decimal within qint32 is accepted: 2147483648 overflows. Every failure sets v to
    // 0.
    for (const char *bad : {"", "-", "+5", " 5", "$10", "2147483648", "1e3"}) {
        EXPECT_FALSE(ZStrToIntOk(bad, v)) << bad;
        EXPECT_EQ(v, 0);
    }
}

TEST(GlobProc, CheckSession)
{
    TFakeLoginServer server;
    // True for the fake's default answer, and false once it answers 16385.
    EXPECT_TRUE(ZCheckSession(7, &server));
    server.SessionCode = 16385;
    EXPECT_FALSE(ZCheckSession(7, &server));
}

TEST(GlobProc, ServerDate)
{
    TFakeLoginServer server;
    const struct
    {
        double now;
        bool ok;
        QDate date;
    } cases[] = {
        {46000.75, true, QDate(1899, 12, 30).addDays(46000)},
        {0, true, QDate(1899, 12, 30)},
        {double(QDate(1899, 12, 30).daysTo(QDate(2050, 1, 1))), false, {}},
        {-1e12, false, {}},
        {std::nan(""), false, {}},
    };
    const QList<TZNote> wrongDate{{TZNote::nkError, QStringLiteral("Неверно установлена системная дата на сервере!")}};
    for (const auto &c : cases) {
        server.ServerNow = c.now;
        // Starts at 1, so a refused date visibly becomes ZNullSDate with a single error note.
        SDate date = 1;
        const TZResult result = ZCheckServerDate(&server, date);
        EXPECT_EQ(bool(result), c.ok) << c.now;
        if (c.ok) {
            EXPECT_EQ(ZSDateToDate(date), c.date);
            EXPECT_TRUE(result.Notes.isEmpty());
        } else {
            EXPECT_EQ(date, ZNullSDate);
            EXPECT_EQ(result.Notes, wrongDate);
        }
    }
}

TEST(GlobProc, EditColourOnlyForEditControls)
{
    QLineEdit edit;
    QComboBox combo;
    // Only the line edit takes the base colour; the combo box keeps its palette.
    ZSetEditColor(&edit, Qt::cyan);
    ZSetEditColor(&combo, Qt::cyan);
    EXPECT_EQ(edit.palette().color(QPalette::Base), QColor(Qt::cyan));
    EXPECT_NE(combo.palette().color(QPalette::Base), QColor(Qt::cyan));
}

TEST(GlobProc, ClearInputQueueDropsPendingKeys)
{
    QLineEdit edit;
    edit.show();
    edit.setFocus();
    QCoreApplication::postEvent(&edit, new QKeyEvent(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, "a"));
    // The key posted before the call is dropped, and the one posted after it arrives: the queue is
    // cleared once, not blocked.
    ZClearInputQueue();
    QCoreApplication::processEvents();
    EXPECT_TRUE(edit.text().isEmpty());
    QCoreApplication::postEvent(&edit, new QKeyEvent(QEvent::KeyPress, Qt::Key_B, Qt::NoModifier, "b"));
    QCoreApplication::processEvents();
    EXPECT_EQ(edit.text(), "b");
}

} // namespace
