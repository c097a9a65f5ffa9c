// The routines every editor shares: required-field and input checks with
// their messages and focus, conversions, key filters, enabling by mode,
// dataset rows, the vocabulary callbacks and the edit bracket.
#include "codec/TZRc6RApi.h"
#include "codec/ZSystem.h"
#include "foundation/ZDialogs.h"
#include "foundation/ZMask.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/remote/DispSignatures.h"
#include "platform/remote/IAppServer.h"
#include "session/T_dmCON.h"
#include "session/ZControls.h"
#include "session/ZDataProc.h"
#include "session/ZFormGroups.h"
#include "session/ZInputChecks.h"
#include "session/ZKeyFilters.h"
#include "session/ZNumText.h"
#include "session/ZVocServer.h"
#include "testing/TwoPageForm.h"
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <functional>
#include <gtest/gtest.h>

namespace {

// Builds an SDate from day, month and year by way of QDate. It starts from ZNullSDate so the value
// is defined before ZDateToSDate fills it in.
SDate Day(int d, int m, int y)
{
    SDate value = ZNullSDate;
    ZDateToSDate(QDate(y, m, d), value);
    return value;
}

TEST(RequiredFields, MessagesAndInputErrors)
{
    // The edits are added to the two-page test form, so focus can be checked against real widgets.
    VmTest::TTwoPageForm f;
    auto *button = f.Add(new QPushButton(QStringLiteral("Ok")));
    auto *ser = f.Add(new QLineEdit);
    auto *letters = f.Add(new QLineEdit);
    auto *num = f.Add(new QLineEdit);
    f.pages->setCurrentWidget(f.second);

    EXPECT_EQ(ZNotFilledText(QStringLiteral("Дата")), QStringLiteral("Не заполнена графа \"Дата\"!"));
    EXPECT_EQ(ZWrongFilledText(QStringLiteral("Дата")), QStringLiteral("Неверно заполнена графа \"Дата\"!"));

    // Old passport: all empty or all filled; a number of 0 is wrong.
    const struct
    {
        // The three texts typed into the old-passport edits. A null message means the check must
        // pass. Otherwise focus names the edit that must hold focus after the error.
        const char *ser, *letters, *num;
        const char *message;
        QLineEdit *focus;
    } passports[] = {
        {"", "", "", nullptr, nullptr},
        {"IV", "АБ", "123456", nullptr, nullptr},
        {"IV", "", "123456", "Не полностью введены данные паспорта старого образца", ser},
        {"", "", "1", "Не полностью введены данные паспорта старого образца", ser},
        {"IV", "АБ", "000000", "Введен неверный номер паспорта старого образца", num},
        {"IV", "АБ", "12x", "Введен неверный номер паспорта старого образца", num},
    };
    // Each row fills all three edits from scratch, so no text is left over from the previous row.
    for (const auto &p : passports) {
        ser->setText(QString::fromUtf8(p.ser));
        letters->setText(QString::fromUtf8(p.letters));
        num->setText(QString::fromUtf8(p.num));
        // Focus is parked on the button first. Any focus found on an edit afterwards was put there
        // by the check.
        button->setFocus();
        if (!p.message) {
            EXPECT_NO_THROW(ZCheckOldPassport(ser, letters, num)) << p.num;
            continue;
        }
        // A row with a message must throw EZInputError. Reaching ADD_FAILURE means the check
        // returned normally.
        try {
            ZCheckOldPassport(ser, letters, num);
            ADD_FAILURE() << p.ser << "/" << p.num;
        } catch (const EZInputError &e) {
            EXPECT_EQ(e.Message(), QString::fromUtf8(p.message));
            // These input errors carry error code 0. The message and the focus are what tell the
            // cases apart.
            EXPECT_EQ(e.ErrorCode(), 0);
            EXPECT_EQ(QApplication::focusWidget(), p.focus);
        }
    }

    // New passport: the six digits after "ss ss ".
    auto *newPas = f.Add(new TZMaskEdit);
    // With mask "00 00 000000", an unfilled edit passes. "1234567890" passes because its last six
    // digits are 567890. "1234000000" fails because those six digits are all zeros.
    newPas->SetEditMask(QStringLiteral("00 00 000000;1;_"));
    EXPECT_NO_THROW(ZCheckNewPassport(newPas));
    newPas->SetText(QStringLiteral("1234567890"));
    EXPECT_NO_THROW(ZCheckNewPassport(newPas));
    newPas->SetText(QStringLiteral("1234000000"));
    EXPECT_THROW(ZCheckNewPassport(newPas), EZInputError);

    // Roman numerals only for the edits named.
    auto *stage = f.Add(new QLineEdit(QStringLiteral("IIII")));
    // The edit holding "IIII" is checked only when it appears in the list. Listing it makes the
    // check throw, and "IV" then passes.
    EXPECT_NO_THROW(ZCheckRomanEdits(stage, {ser}));
    EXPECT_THROW(ZCheckRomanEdits(stage, {ser, stage}), EZInputError);
    stage->setText(QStringLiteral("IV"));
    EXPECT_NO_THROW(ZCheckRomanEdits(stage, {stage}));
}

TEST(Conversions, NumbersWithTheDecimalComma)
{
    // Each row gives an input text, the expected value, and whether the conversion must fail.
    const struct
    {
        const char *text;
        double value;
        bool error;
    } floats[] = {
        {"", 0, false},   {"2,5", 2.5, false}, {"-0,25", -0.25, false}, {" 7 ", 7, false},  {"1,5E3", 1500, false},
        {"2.5", 0, true}, {"abc", 0, true},    {"$1F", 0, true},        {"1,2,3", 0, true}, {"nan", 0, true},
    };
    // A row that converts must not be marked as an error. A row that throws must be marked, and
    // its message must be the fixed conversion-error text.
    for (const auto &c : floats) {
        try {
            EXPECT_DOUBLE_EQ(ZStrToFloat(QString::fromUtf8(c.text)), c.value) << c.text;
            EXPECT_FALSE(c.error) << c.text;
        } catch (const EZInputError &e) {
            EXPECT_TRUE(c.error) << c.text;
            EXPECT_EQ(e.Message(), QStringLiteral("Ошибка преобразования данных!"));
        }
    }

    // ZFloatToStr writes the decimal comma and turns 0 into an empty string. ZFloatToSQL writes a
    // dot and keeps "0". Very large and very small values both use an exponent form without
    // padding, for example 1e-7 becomes "1E-7".
    const struct
    {
        double value;
        const char *str;
        const char *sql;
    } out[] = {
        {2.5, "2,5", "2.5"}, {0, "", "0"}, {-1.25, "-1,25", "-1.25"}, {1e20, "1E20", "1E20"}, {1e-7, "1E-7", "1E-7"},
    };
    for (const auto &c : out) {
        QString str, sql;
        ZFloatToStr(str, c.value);
        ZFloatToSQL(sql, c.value);
        EXPECT_EQ(str, QString::fromUtf8(c.str));
        EXPECT_EQ(sql, QString::fromUtf8(c.sql));
    }

    // Blank text converts to 0 and surrounding spaces are trimmed. ZStrToIntDef returns its
    // default only for empty text.
    EXPECT_EQ(ZStrToInt(QStringLiteral("  ")), 0);
    EXPECT_EQ(ZStrToInt(QStringLiteral(" -12 ")), -12);
    EXPECT_EQ(ZStrToIntDef(QString(), 5), 5);
    EXPECT_EQ(ZStrToIntDef(QStringLiteral("3"), 5), 3);
    // Letters, both hex forms, an inner space and a value beyond the 32-bit range all raise
    // EZInputError.
    for (const char *bad : {"abc", "$1F", "1 2", "99999999999", "0x10"})
        EXPECT_THROW(ZStrToInt(QString::fromLatin1(bad)), EZInputError) << bad;

    // The shared text is reset to "old" before each case. A case that expects empty output
    // therefore proves the routine wrote to it.
    QString text;
    const struct
    {
        std::function<void(QString &)> f;
        const char *expected;
    } ints[] = {
        {[](QString &t) { ZIntToStr(0, t); }, ""},
        {[](QString &t) { ZIntToStr(-4, t); }, "-4"},
        {[](QString &t) { ZIntToStr_NotNeg(-1, t); }, ""},
        {[](QString &t) { ZIntToStr_NotNeg(0, t); }, "0"},
        {[](QString &t) { ZIntToStr_NotNull(9, 9, t); }, ""},
        {[](QString &t) { ZIntToStr_NotNull(9, QVariant(), t); }, "9"},
        {[](QString &t) { ZIntToStr_NotNull(-2, 9, t); }, ""},
        {[](QString &t) { ZIntToStr_Min2(-2, t); }, "-2"},
        {[](QString &t) { ZIntToStr_Min2(-3, t); }, ""},
    };
    for (const auto &c : ints) {
        text = QStringLiteral("old");
        c.f(text);
        EXPECT_EQ(text, QString::fromLatin1(c.expected));
    }
}

TEST(Conversions, KeyFilters)
{
    const struct
    {
        const char *text;
        char16_t key;
        bool result;
    } floats[] = {
        {"1", u'5', true}, {"1", u',', true}, {"1,5", u',', false},  {"", u'x', false},
        {"", 27, true},    {"", 8, true},     {"1,2,", u'3', false}, {"", u'.', false},
    };
    // ZKeyPress_Float judges the key against the text already typed. It accepts digits and one
    // comma, and it accepts codes 27 and 8. It refuses a second comma, letters and the dot.
    for (const auto &c : floats) {
        QChar key(c.key);
        EXPECT_EQ(ZKeyPress_Float(QString::fromUtf8(c.text), key), c.result) << c.text << int(c.key);
    }
    // The integer filter refuses the comma. It accepts a digit after a leading minus.
    QChar key(u',');
    EXPECT_FALSE(ZKeyPress_Integer(QStringLiteral("1"), key));
    key = QChar(u'7');
    EXPECT_TRUE(ZKeyPress_Integer(QStringLiteral("-1"), key));

    // A refused key is cleared to QChar(0) through the reference, so the edit receives nothing.
    key = QChar(u'a');
    EXPECT_FALSE(ZKeyPress_Digits(key));
    EXPECT_EQ(key, QChar(0));
    key = QChar(u'4');
    EXPECT_TRUE(ZKeyPress_Digits(key));

    // ZKeyPress_Roman rewrites the key in place. Lower-case Latin letters and the listed Cyrillic
    // letters become the Latin numeral shown. Code 8 is kept. Code 27, other letters and digits
    // become 0.
    const struct
    {
        char16_t in;
        char16_t out;
    } roman[] = {
        {u'x', u'X'}, {u'X', u'X'}, {u'ч', u'X'}, {u'Ч', u'X'}, {u'i', u'I'}, {u'ш', u'I'}, {u'м', u'V'}, {u'д', u'L'},
        {u'ь', u'M'}, {u'd', u'D'}, {u'в', u'D'}, {u'В', u'D'}, {8, 8},       {27, 0},      {u'q', 0},    {u'5', 0},
    };
    for (const auto &c : roman) {
        QChar k(c.in);
        ZKeyPress_Roman(k);
        EXPECT_EQ(k, QChar(c.out)) << int(c.in);
    }
}

TEST(Helpers, TextsDatesAndChecks)
{
    // ZInsNumToText groups 11 digits as 3-3-3-2 with dashes. For empty input it returns empty when
    // its flag is true and a blank dash pattern when the flag is false. ZInsNumFromText strips the
    // dashes, turns the blank pattern into empty, and passes short text through unchanged.
    EXPECT_EQ(ZInsNumToText(QStringLiteral("12345678901"), true), QStringLiteral("123-456-789-01"));
    EXPECT_EQ(ZInsNumFromText(QStringLiteral("123-456-789-01")), QStringLiteral("12345678901"));
    EXPECT_EQ(ZInsNumToText(QString(), true), QString());
    EXPECT_EQ(ZInsNumToText(QString(), false), QStringLiteral("   -   -   -  "));
    EXPECT_EQ(ZInsNumFromText(QStringLiteral("   -   -   -  ")), QString());
    EXPECT_EQ(ZInsNumFromText(QString()), QString());
    EXPECT_EQ(ZInsNumFromText(QStringLiteral("123")), QStringLiteral("123"));

    // The recording sink captures every message box, so the test can see that ZCheckYear shows
    // nothing on its own. Years from 1950 to 2049 pass. Only ZShowResult displays the failure
    // text.
    TZRecordingMessageSink sink;
    for (int year : {1950, 2049})
        EXPECT_TRUE(ZCheckYear(year));
    EXPECT_FALSE(ZCheckYear(1949));
    EXPECT_TRUE(sink.Shown().isEmpty());
    EXPECT_FALSE(ZShowResult(ZCheckYear(2050)));
    ASSERT_EQ(sink.Shown().size(), 1);
    EXPECT_EQ(sink.Shown()[0].Text, QStringLiteral("Введен неверный год!"));

    // The age is counted in full years. The day before the birthday gives 49, the birthday itself
    // gives 50, and birth on the same day gives 0.
    EXPECT_EQ(ZGetAgeYears(Day(15, 6, 1950), Day(14, 6, 2000)), 49);
    EXPECT_EQ(ZGetAgeYears(Day(15, 6, 1950), Day(15, 6, 2000)), 50);
    EXPECT_EQ(ZGetAgeYears(Day(15, 6, 1950), Day(1, 5, 2000)), 49);
    EXPECT_EQ(ZGetAgeYears(Day(15, 6, 2000), Day(15, 6, 2000)), 0);

    // The arguments allow at most 3 digits before the separator and 2 after it, with a single
    // separator. "1234,5", "1,234" and "1,2,3" each break one of these rules.
    EXPECT_TRUE(ZCheckDecimalDigits(QStringLiteral("123,45"), ZDecimalSeparator, 3, 2));
    EXPECT_FALSE(ZCheckDecimalDigits(QStringLiteral("1234,5"), ZDecimalSeparator, 3, 2));
    EXPECT_FALSE(ZCheckDecimalDigits(QStringLiteral("1,234"), ZDecimalSeparator, 3, 2));
    EXPECT_FALSE(ZCheckDecimalDigits(QStringLiteral("1,2,3"), ZDecimalSeparator, 3, 2));

    // The register types are read from the session. For types 1 and 3, a first date one day after
    // the second is accepted. For type 2 it is refused, and equal dates are accepted.
    TZSession session;
    session.CD_RegTp_AliveFirst = 1;
    session.CD_RegTp_DeadNotKnown = 3;
    EXPECT_TRUE(ZCheckRegDate(session, 1, Day(2, 1, 2020), Day(1, 1, 2020)));
    EXPECT_TRUE(ZCheckRegDate(session, 3, Day(2, 1, 2020), Day(1, 1, 2020)));
    EXPECT_FALSE(ZCheckRegDate(session, 2, Day(2, 1, 2020), Day(1, 1, 2020)));
    EXPECT_TRUE(ZCheckRegDate(session, 2, Day(1, 1, 2020), Day(1, 1, 2020)));

    // The letter is found by matching the session's sex codes. A code matching none of them gives
    // empty text. ZGetRegInfoMark maps 1 to "#", 2 to "-" and 0 to empty.
    session.CD_Sex_Male = 1;
    session.CD_Sex_Female = 2;
    session.CD_Sex_Unknown = 3;
    EXPECT_EQ(ZGetSexLetter(session, 2), QStringLiteral("Ж"));
    EXPECT_EQ(ZGetSexLetter(session, 4), QString());
    EXPECT_EQ(ZGetRegInfoMark(1), QStringLiteral("#"));
    EXPECT_EQ(ZGetRegInfoMark(2), QStringLiteral("-"));
    EXPECT_EQ(ZGetRegInfoMark(0), QString());

    // LoadedGroups is read as a bit mask. 0x8001 sets bits 0 and 15 only, so groups 1 and 16 count
    // as not loaded.
    session.LoadedGroups = 0x8001;
    EXPECT_TRUE(ZIsFormGroupLoaded(session, 0));
    EXPECT_TRUE(ZIsFormGroupLoaded(session, 15));
    EXPECT_FALSE(ZIsFormGroupLoaded(session, 1));
    EXPECT_FALSE(ZIsFormGroupLoaded(session, 16));

    // The comparison ignores order but counts repeats, so {1,1,2} and {1,2,2} differ.
    EXPECT_TRUE(ZIsEqualLists({3, 1, 2}, {1, 2, 3}));
    EXPECT_FALSE(ZIsEqualLists({1, 1, 2}, {1, 2, 2}));
}

TEST(Helpers, EnableByMode)
{
    QPushButton add, edit, view, del, grid, further;
    const QList<QWidget *> all{&add, &edit, &view, &del, &grid, &further};
    // Enabled state of add, edit, view, delete, grid, further with rows.
    const struct
    {
        TZMode mode;
        bool rows;
        // The six flags follow the order of the all list: add, edit, view, delete, grid, further.
        std::array<bool, 6> on;
    } cases[] = {
        {mdEDIT, true, {true, true, true, true, true, true}},
        {mdADD, false, {true, false, false, false, false, false}},
        {mdVIEW, true, {false, false, true, false, true, false}},
        {mdEDIT_UNDELETE, true, {true, true, true, false, true, false}},
        {mdNONE, true, {false, false, false, false, false, false}},
    };
    for (const auto &c : cases) {
        // Everything is re-enabled before each mode, so every expectation reflects what
        // ZEnableByMode set.
        ZSetEnabledArray(all, true);
        ZEnableByMode(c.mode, &add, &edit, &view, &del, &grid, c.rows, &further);
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ(all[i]->isEnabled(), c.on[size_t(i)]) << int(c.mode) << " control " << i;
    }
    ZSetEnabledArray(all, false);
    // Controls may be passed as null. In choice mode the add button stays disabled.
    ZEnableByMode(mdCHOICE, &add, nullptr, nullptr, nullptr, nullptr, true);
    EXPECT_FALSE(add.isEnabled());

    // The array variant takes lists for the edit-type and view-type controls. In view mode only
    // view and grid end up enabled.
    ZEnableByMode_Arrays(mdVIEW, &add, {&edit}, {&view}, &del, &grid, true);
    EXPECT_FALSE(add.isEnabled());
    EXPECT_FALSE(edit.isEnabled());
    EXPECT_FALSE(del.isEnabled());
    EXPECT_TRUE(view.isEnabled());
    EXPECT_TRUE(grid.isEnabled());
}

TEST(Helpers, DatasetRows)
{
    TClientDataSet master, detail;
    master.AddField(QStringLiteral("CD"), ftInteger);
    detail.AddField(QStringLiteral("DsCD"), ftInteger);
    detail.AddField(QStringLiteral("Kind"), ftInteger);
    master.CreateDataSet();
    detail.CreateDataSet();
    for (int cd : {1, 2, 3})
        master.InsertRecord({cd});
    // A row with a null CD, which the maximum must skip.
    master.InsertRecord({QVariant()});
    for (const auto &row : QList<QVariantList>{{1, 0}, {1, 1}, {2, 1}, {3, 0}, {3, 1}, {4, 1}})
        detail.InsertRecord(row);

    // The maximum of CD is 3 because the null row is ignored. An empty field name gives 0.
    EXPECT_EQ(ZMaxFieldValue(&master, QStringLiteral("CD")), 3);
    EXPECT_EQ(ZMaxFieldValue(&master, QString()), 0);

    // ZRecordExists finds CD 3 but leaves the cursor on the row it started from, CD 2.
    master.Locate(QStringLiteral("CD"), 2);
    EXPECT_TRUE(ZRecordExists(&master, QStringLiteral("CD"), 3));
    EXPECT_EQ(master.FieldByName(QStringLiteral("CD"))->AsInteger(), 2);
    EXPECT_FALSE(ZRecordExists(&master, QStringLiteral("CD"), 9));

    // Details of masters 1 and 3 only, of kind 1 only.
    master.SetFilter(QStringLiteral("CD<>2"));
    // With master row 2 filtered out, the detail rows of masters 1 and 3 that match Kind=1 are
    // deleted: 6 rows become 4, and rows 2/1 and 4/1 survive. The detail filter is cleared
    // afterwards.
    ZDeleteDetails(&master, &detail, QStringLiteral("CD"), QStringLiteral("(Kind=1)"), QStringLiteral("DsCD"));
    EXPECT_EQ(detail.RecordCount(), 4);
    EXPECT_TRUE(detail.Filter().isEmpty());
    // ZDeleteFound deletes the rows that pass the current filter, here the two Kind=0 rows. It
    // returns the count deleted, which leaves 2 rows.
    detail.SetFilter(QStringLiteral("Kind=0"));
    EXPECT_EQ(ZDeleteFound(&detail), 2);
    detail.SetFilter(QString());
    EXPECT_EQ(detail.RecordCount(), 2);
}

// A scripted server of the session: each call gets its out-arguments from
// the handler.
class TScriptedServer : public IAppServer
{
public:
    using THandler = std::function<void(qint32 dispId, QVariantList &args)>;
    // The server installs itself as the session's AppServer, so the routines under test reach it
    // through the session.
    TScriptedServer(TZSession &session, THandler handler) : FHandler(std::move(handler)) { session.AppServer = this; }

    QVariant Call(qint32 dispId, QVariantList &args) override
    {
        // Every call is checked against its dispatch signature first. ZPrepareDispArgs returns a
        // non-empty text when the arguments don't fit. Then the id and first argument are
        // recorded, the handler writes the out-arguments, and Result is returned.
        const TZDispSignature *sig = ZFindDispSignature(dispId);
        EXPECT_TRUE(sig);
        EXPECT_TRUE(ZPrepareDispArgs(*sig, args).isEmpty()) << dispId;
        Calls.append({dispId, args.value(0).toInt()});
        FHandler(dispId, args);
        return Result;
    }
    QByteArray GetRecords(const QString &, qint32, bool) override { return QByteArray(); }

    QList<QPair<qint32, qint32>> Calls;
    QVariant Result;

private:
    THandler FHandler;
};

TEST(ServerCallbacks, EditBracketMessages)
{
    qint32 code = 0;
    TZSession session;
    TScriptedServer server(session, [&code](qint32 dispId, QVariantList &args) {
        // RefUser_GetChanged reports its code at position 2. Every other edit-bracket call reports
        // it at position 1.
        args[dispId == ZDisp::RefUser_GetChanged ? 2 : 1] = code;
    });
    const QString busy = QStringLiteral("Ресурсы для редактирования справочника заняты другими пользователями");
    const QString other = QStringLiteral("Справочник редактирует другой пользователь");
    const QString error = QStringLiteral("Ошибка при открытии справочника пользователя для редактирования");
    // Builds the single info note that a refused case expects.
    const auto info = [](const QString &text) { return QList<TZNote>{{TZNote::nkInfo, text}}; };
    const struct
    {
        std::function<TZResult()> call;
        qint32 code;
        bool result;
        QList<TZNote> notes;
    } cases[] = {
        {[&session] { return ZRefUserBeginEdit(session, 4); }, 0, true, {}},
        {[&session] { return ZRefUserBeginEdit(session, 4); }, 3, false, info(busy)},
        {[&session] { return ZRefUserBeginEdit(session, 4); }, 7, false, info(other)},
        {[&session] { return ZRefUserBeginEdit(session, 2); }, 7, false,
         info(QStringLiteral("Справочник \"Районы\" в данный момент не доступен для редактирования!"))},
        {[&session] { return ZRefUserBeginEdit(session, 4); }, 16385, false, {{TZNote::nkError, error}}},
        {[&session] { return ZRefUserBeginEdit(session, 4); }, 5, false, {}},
        {[&session] { return ZPopBeginEdit(session); }, 7, false,
         info(QStringLiteral("Справочник \"Население\" в данный момент не доступен для редактирования!"))},
        {[&session] { return ZRefUserEndEdit(session, 4); }, 0, true, {}},
        {[&session] { return ZRefUserEndEdit(session, 4); }, 16385, false, {{TZNote::nkError, error}}},
        {[&session] { return ZRefUserEndEdit(session, 4); }, 3, false, info(busy)},
        {[&session] { return ZRefUserEndEdit(session, 2); }, 7, false, info(other)},
    };
    // The handler reads code by reference, so it must be set before each call.
    for (const auto &c : cases) {
        code = c.code;
        const TZResult result = c.call();
        EXPECT_EQ(bool(result), c.result) << c.code;
        EXPECT_EQ(result.Notes, c.notes) << c.code;
    }
    server.Calls.clear();
    code = 0;
    // ZPopEndEdit makes one RefUser_EndEdit call with 2 as its first argument.
    EXPECT_TRUE(ZPopEndEdit(session));
    EXPECT_EQ(server.Calls, (QList<QPair<qint32, qint32>>{{ZDisp::RefUser_EndEdit, 2}}));
}

TEST(ServerCallbacks, VocabularyDataResultsAreChecked)
{
    QVariant data;
    qint32 code = 0;
    TZSession session;
    TScriptedServer server(session, [&](qint32 dispId, QVariantList &args) {
        // Only Voc_LoadData receives the data at position 2. Every call gets the code at position
        // 3.
        if (dispId == ZDisp::Voc_LoadData)
            args[2] = data;
        args[3] = code;
    });
    // An empty variant reads as an empty byte array.
    EXPECT_EQ(ZGetVocData(session, 1, 2), QByteArray());
    data = QByteArray("\x01\x00xy", 4);
    EXPECT_EQ(ZGetVocData(session, 1, 2), data.toByteArray());

    // A refused load or save never looks like an empty vocabulary or a save.
    code = 16385;
    // A nonzero code throws for both loading and saving, instead of returning empty data or a
    // silent success.
    EXPECT_THROW(ZGetVocData(session, 1, 2), EZRuntimeError);
    EXPECT_THROW(ZSaveVocData(session, 1, 2, "ab"), EZRuntimeError);
}

} // namespace
