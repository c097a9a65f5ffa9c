/*
 * Builds each kind of value criterion, fills it through Load and checks three outputs: the stored
 * part as hex through hexOf, the text from GetDataText and the fragment from GetSQL_WHERE. Each
 * case is then read back from its stored part into a fresh, cleared criterion of the same kind,
 * which must give the same three outputs. Each shortened copy of that part must throw and leave
 * the criterion unchanged. Later tests cover empty criteria, stored no-value flags on kinds that
 * never offer one, quotes typed into texts, the length limit of stored texts, the editor round
 * trip and edit masks.
 */
#include "QueryFixtures.h"
#include "codec/ZSystem.h"
#include "foundation/CommDX.h"
#include "queries_reports/TZID_QT_CustomInterval.h"
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Date interval with no editor whose empty value is ZNullSDate; the field defaults to C.DsSDate,
// and the long-date and until kinds are built inline instead.
std::unique_ptr<TZID_QT_Interval_SDate> dates(const char *field = "C.DsSDate")
{
    return std::make_unique<TZID_QT_Interval_SDate>(nullptr, QString::fromLatin1(field), nullptr, ZNullSDate);
}

// Float interval on E.RayDsDose whose empty value is 0, so an upper bound of 0 prints as ____ and
// adds no "<=" condition; each bound's text carries the unit Гр.
std::unique_ptr<TZID_QT_Interval_Float> dose()
{
    return std::make_unique<TZID_QT_Interval_Float>(nullptr, QStringLiteral("E.RayDsDose"), nullptr, 0, 2, 1,
                                                    QStringLiteral("Гр"));
}

// Number interval whose empty value is -1; "number from 5" passes -1 as its upper bound to leave
// that side open.
std::unique_ptr<TZID_QT_Interval_Number> dsCount()
{
    return std::make_unique<TZID_QT_Interval_Number>(nullptr, QStringLiteral("B.DsCount"), nullptr, -1, 2);
}

// upper wraps the field in UPPER() and upper-cases the literal; containing uses CONTAINING instead
// of LIKE with a trailing %.
std::unique_ptr<TZID_QT_String> family(bool upper = true, bool containing = false)
{
    return std::make_unique<TZID_QT_String>(nullptr, QStringLiteral("A.Family"), nullptr, QString(), 6, upper,
                                            containing);
}

// Criteria take their texts as ANSI bytes, so Cyrillic test values go through AnsiFromUnicode
// before Load.
QByteArray ansi(const char *utf8)
{
    return AnsiFromUnicode(QString::fromUtf8(utf8));
}

// One case: a criterion made and filled, its stored part, text and fragment.
struct TValueCase
{
    const char *name;
    // Builds and loads a new criterion on every call, so the read-back check gets an object that
    // never held these values.
    std::function<std::unique_ptr<TZID_QT>()> make;
    // Hex of GetDataAsString; bytesOf turns the same string back into bytes for LoadFromString and
    // for the cut checks.
    const char *stored;
    // Expected GetDataText(false), leading spaces included.
    QString text;
    QString sql;
};

// Besides one case per kind, the cases cover the shapes that change a fragment: equal bounds
// become one "=", an empty upper bound drops the "<=" half, and the no-value flag tests the -32767
// sentinel or NULL.
QList<TValueCase> valueCases()
{
    return {
        {"date interval",
         [] {
             auto c = dates();
             // The short date form prints 14505 as 01.01.00 and 14870 as 31.12.00, both bounds
             // inclusive.
             c->Load(true, false, 14505, 14870);
             return c;
         },
         "01 00 a9 38 16 3a 00", QStringLiteral("      от 01.01.00 до 31.12.00"),
         QStringLiteral("(C.DsSDate>=14505)AND(C.DsSDate<=14870)")},
        {"date interval, one day",
         [] {
             auto c = dates();
             // Equal bounds collapse to a single equality rather than two comparisons.
             c->Load(true, false, 14505, 14505);
             return c;
         },
         "01 00 a9 38 a9 38 00", QStringLiteral("      от 01.01.00 до 01.01.00"), QStringLiteral("(C.DsSDate=14505)")},
        {"long date interval from a day",
         [] {
             auto c = std::make_unique<TZID_QT_Interval_SDate_Long>(nullptr, QStringLiteral("A.BirthSDate"), nullptr,
                                                                    ZNullSDate);
             // The long form prints four-digit years, and ZNullSDate as the upper bound leaves it
             // as __.__.____ with only ">=".
             c->Load(true, false, 14505, ZNullSDate);
             return c;
         },
         "01 00 a9 38 01 80 00", QStringLiteral("      от 01.01.2000 до  __.__.____"),
         QStringLiteral("(A.BirthSDate>=14505)")},
        {"date not entered",
         [] {
             auto c = dates();
             // With the no-value flag set, the bounds are ignored and the fragment accepts either
             // the -32767 sentinel or NULL.
             c->Load(true, true, ZNullSDate, ZNullSDate);
             return c;
         },
         "01 01 01 80 01 80 01", QStringLiteral("      дата не введена"),
         QStringLiteral("((C.DsSDate=-32767)OR(C.DsSDate IS NULL))")},
        {"date bound",
         [] {
             auto c =
                 std::make_unique<TZID_QT_SDate_Until>(nullptr, QStringLiteral("B.DeathSDate"), nullptr, ZNullSDate);
             // The until kind has one bound, so its part is shorter and its fragment is a single
             // "<=".
             c->Load(true, false, 14870);
             return c;
         },
         "01 00 16 3a 00", QStringLiteral("      до 31.12.00"), QStringLiteral("(B.DeathSDate<=14870)")},
        {"float from 1.5",
         [] {
             auto c = dose();
             // The upper bound 0 equals dose's empty value, so only ">=1.5" is produced.
             c->Load(true, false, 1.5, 0);
             return c;
         },
         "01 00 00 00 00 00 00 00 00 c0 ff 3f 00 00 00 00 00 00 00 00 00 00",
         QStringLiteral("      от  1,5 Гр до ____ Гр"), QStringLiteral("(E.RayDsDose>=1.5)")},
        {"float 0.25 to 60",
         [] {
             auto c = dose();
             // The text uses a decimal comma (0,25) while the SQL keeps the dot (0.25).
             c->Load(true, false, 0.25, 60);
             return c;
         },
         "01 00 00 00 00 00 00 00 00 80 fd 3f 00 00 00 00 00 00 00 f0 04 40",
         QStringLiteral("      от 0,25 Гр до   60 Гр"), QStringLiteral("(E.RayDsDose>=0.25)AND(E.RayDsDose<=60)")},
        {"number, one value",
         [] {
             auto c = dsCount();
             c->Load(true, false, 5, 5);
             return c;
         },
         "01 00 05 00 00 00 05 00 00 00", QStringLiteral("      от  5 до  5"), QStringLiteral("(B.DsCount=5)")},
        {"number from 5",
         [] {
             auto c = dsCount();
             // -1 matches dsCount's empty value and blanks the upper bound as __.
             c->Load(true, false, 5, -1);
             return c;
         },
         "01 00 05 00 00 00 ff ff ff ff", QStringLiteral("      от  5 до __"), QStringLiteral("(B.DsCount>=5)")},
        {"patient number without its district byte",
         [] {
             // The fragment compares CD minus (CD / 16777216) * 16777216, i.e. CD modulo 16777216:
             // for CD = 3 × 16777216 + 150 that is 150, which lies in 100..200.
             auto c = std::make_unique<TZID_QT_Interval_Number_Ignore_First_Byte>(nullptr, QStringLiteral("A.CD"),
                                                                                  nullptr, -2147483647, 10);
             c->Load(true, false, 100, 200);
             return c;
         },
         "01 00 64 00 00 00 c8 00 00 00", QStringLiteral("      от        100 до        200"),
         QStringLiteral("((A.CD - (A.CD / 16777216) * 16777216)>=100)AND((A.CD - (A.CD / 16777216) * 16777216)<=200)")},
        {"age at diagnosis from 30",
         [] {
             auto c = std::make_unique<TZID_QT_Interval_Age>(nullptr, QStringLiteral("C.DsSDate"), nullptr, 0, 3,
                                                             QStringLiteral("A.BirthSDate"));
             // The upper 0 is the empty value, so one comparison remains; it also requires neither
             // date to be -32767, and GetSQL_Age builds the age from A.BirthSDate to C.DsSDate.
             c->Load(true, false, 30, 0);
             return c;
         },
         "01 00 1e 00 00 00 00 00 00 00", QStringLiteral("      от  30 до ___"),
         QStringLiteral("((30<=%1) AND NOT (A.BirthSDate=-32767) AND NOT (C.DsSDate=-32767))")
             .arg(GetSQL_Age(QStringLiteral("A.BirthSDate"), QStringLiteral("C.DsSDate")))},
        {"age 1 to 5, both bounds",
         [] {
             auto c = std::make_unique<TZID_QT_Interval_Age_1>(nullptr, QStringLiteral("B.DeathSDate"), nullptr, 0, 2,
                                                               QStringLiteral("C.DsSDate"));
             // Two bounds give two groups joined by AND, and each repeats both sentinel checks.
             c->Load(true, false, 1, 5);
             return c;
         },
         "01 00 01 00 00 00 05 00 00 00", QStringLiteral("      от  1 до  5"),
         QStringLiteral("((1<=%1) AND NOT (C.DsSDate=-32767) AND NOT (B.DeathSDate=-32767))AND"
                        "((%1<=5) AND NOT (C.DsSDate=-32767) AND NOT (B.DeathSDate=-32767))")
             .arg(GetSQL_Age(QStringLiteral("C.DsSDate"), QStringLiteral("B.DeathSDate")))},
        {"stay of exactly 5 days",
         [] {
             auto c = std::make_unique<TZID_QT_Interval_Duration>(nullptr, QStringLiteral("K.EndSDate"), nullptr, 0, 3,
                                                                  QStringLiteral("K.BegSDate"));
             // Both end days count: 5 days becomes EndSDate-BegSDate=4, so a stay that begins and
             // ends on one day lasts 1.
             c->Load(true, false, 5, 5);
             return c;
         },
         "01 00 05 00 00 00 05 00 00 00", QStringLiteral("      от   5 до   5"),
         QStringLiteral("(K.BegSDate<>-32767)AND(K.EndSDate<>-32767)AND(K.EndSDate-K.BegSDate=4)")},
        {"stay from 1 day",
         [] {
             auto c = std::make_unique<TZID_QT_Interval_Duration>(nullptr, QStringLiteral("K.EndSDate"), nullptr, 0, 3,
                                                                  QStringLiteral("K.BegSDate"));
             // From 1 day becomes a difference >= 0; the upper 0 is the empty value and drops the
             // "<=" half.
             c->Load(true, false, 1, 0);
             return c;
         },
         "01 00 01 00 00 00 00 00 00 00", QStringLiteral("      от   1 до ___"),
         QStringLiteral("(K.BegSDate<>-32767)AND(K.EndSDate<>-32767)AND(K.EndSDate-K.BegSDate>=0)")},
        {"several years",
         [] {
             auto c = std::make_unique<TZID_QT_Interval_Year>(nullptr, QStringLiteral("B.RegYear"), nullptr, 0);
             c->Load(true, false, 2001, 2005);
             return c;
         },
         "01 00 d1 07 00 00 d5 07 00 00", QStringLiteral("      от 2001 до 2005"),
         QStringLiteral("(B.RegYear>=2001)AND(B.RegYear<=2005)")},
        {"card numbers of one year",
         [] {
             auto c = std::make_unique<TZID_QT_Interval_MapNumberAuto>(nullptr, QStringLiteral("A.MapNumberAuto"),
                                                                       nullptr, 0);
             // Empty numbers with year " 17 " (stored exactly like "17" in the next case) select
             // the whole year: 17 × 16777216 = 285212672 up to 18 × 16777216 − 1 = 301989887.
             c->Load(true, false, QByteArray(), QByteArray(), " 17 ");
             return c;
         },
         "01 00 02 31 37 00 00", QStringLiteral("      от ______/17 до ______/17"),
         QStringLiteral("(A.MapNumberAuto>=285212672)AND(A.MapNumberAuto<=301989887)")},
        {"one card number",
         [] {
             auto c = std::make_unique<TZID_QT_Interval_MapNumberAuto>(nullptr, QStringLiteral("A.MapNumberAuto"),
                                                                       nullptr, 0);
             // Card 5 of year 17 is 285212672 + 5 = 285212677, and equal bounds give one equality.
             c->Load(true, false, QByteArray("5"), QByteArray("5"), "17");
             return c;
         },
         "01 00 02 31 37 01 35 01 35", QStringLiteral("      от      5/17 до      5/17"),
         QStringLiteral("(A.MapNumberAuto=285212677)")},
        {"yes",
         [] {
             auto c = std::make_unique<TZID_QT_Boolean>(nullptr, QStringLiteral("C.Main"), nullptr, -1);
             // The boolean fragment keeps a space before the value, as in "= 1".
             c->Load(true, false, 1);
             return c;
         },
         "01 00 01 00", QStringLiteral("      да"), QStringLiteral("(C.Main= 1)")},
        {"no",
         [] {
             auto c = std::make_unique<TZID_QT_Boolean>(nullptr, QStringLiteral("C.Main"), nullptr, -1);
             c->Load(true, false, 0);
             return c;
         },
         "01 00 00 00", QStringLiteral("      нет"), QStringLiteral("(C.Main= 0)")},
        {"year",
         [] {
             auto c = std::make_unique<TZID_QT_Year>(nullptr, QStringLiteral("B.RegYear"), nullptr, 0);
             c->Load(true, false, 2005);
             return c;
         },
         "01 00 d5 07", QStringLiteral("      2005"), QStringLiteral("(B.RegYear=2005)")},
        {"family name begins with, upper case",
         [] {
             auto c = family();
             // Upper-case mode turns "ив" into "ИВ" in the literal and appends % for begins-with.
             c->Load(true, false, ansi("ив"));
             return c;
         },
         "01 00 02 e8 e2", QStringLiteral("      \"ив\""), QStringLiteral("(UPPER(A.Family) LIKE 'ИВ%')")},
        {"upper case, containing",
         [] {
             auto c = family(true, true);
             // "ё" upper-cases to "Ё" in the literal, and CONTAINING has no %.
             c->Load(true, false, ansi("ёж"));
             return c;
         },
         "01 00 02 b8 e6", QStringLiteral("      \"ёж\""), QStringLiteral("(UPPER(A.Family) CONTAINING 'ЁЖ')")},
        {"as typed, containing",
         [] {
             auto c = family(false, true);
             // As typed: no UPPER() and the literal is unchanged.
             c->Load(true, false, "ab");
             return c;
         },
         "01 00 02 61 62", QStringLiteral("      \"ab\""), QStringLiteral("(A.Family CONTAINING 'ab')")},
        {"as typed, begins with",
         [] {
             auto c = family(false, false);
             c->Load(true, false, "ab");
             return c;
         },
         "01 00 02 61 62", QStringLiteral("      \"ab\""), QStringLiteral("(A.Family LIKE 'ab%')")},
        {"two texts",
         [] {
             auto c = std::make_unique<TZID_QT_StringExt>(nullptr, QStringLiteral("B.Note"), nullptr, QString(), 10, 10,
                                                          false, true);
             // Two texts give two CONTAINING conditions on the same field joined by AND.
             c->Load(true, false, "a", "b");
             return c;
         },
         "01 00 01 61 01 62", QStringLiteral("      \"a\"   \"b\""),
         QStringLiteral("(B.Note CONTAINING 'a')AND(B.Note CONTAINING 'b')")},
        {"street and house",
         [] {
             auto c = std::make_unique<TZID_QT_Street_And_House>(nullptr, QStringLiteral("B.SuppInfo"), nullptr,
                                                                 QString(), 30, 5, false, true);
             // A house number adds a pattern: the street, then a house word and the number
             // followed by a non-digit, or the number followed by "-", with $ as the escape
             // character.
             c->Load(true, false, ansi("Ленина"), "5");
             return c;
         },
         "01 00 06 cb e5 ed e8 ed e0 01 35", QStringLiteral("      \"Ленина\"   \"5\""),
         QStringLiteral("((SuppInfo similar to  '%Ленина%(д.|Д.|дом|Дом) 5[^0-9]%') or(SuppInfo similar to  "
                        "'%Ленина% 5$-%' escape '$'))")},
        {"street alone",
         [] {
             auto c = std::make_unique<TZID_QT_Street_And_House>(nullptr, QStringLiteral("B.SuppInfo"), nullptr,
                                                                 QString(), 30, 5, false, true);
             // An empty house leaves only CONTAINING on the street.
             c->Load(true, false, ansi("Ленина"), "");
             return c;
         },
         "01 00 06 cb e5 ed e8 ed e0 00", QStringLiteral("      \"Ленина\""),
         QStringLiteral("(B.SuppInfo CONTAINING 'Ленина')")},
    };
}

} // namespace

TEST(ValueCriteria, StoredPartTextAndFragmentOfEachKind)
{
    for (const TValueCase &t : valueCases()) {
        const auto c = t.make();
        EXPECT_EQ(hexOf(c->GetDataAsString()), QString::fromLatin1(t.stored)) << t.name;
        EXPECT_EQ(c->GetDataText(false), t.text) << t.name;
        EXPECT_EQ(c->GetSQL_WHERE(), t.sql) << t.name;

        // Read back into a fresh criterion of the kind: the same part, text and fragment.
        const auto read = t.make();
        // Clear wipes what make() loaded, so everything checked next must come from the stored
        // part.
        read->Clear();
        read->LoadFromString(bytesOf(t.stored));
        // The checked state travels in the stored part too.
        EXPECT_TRUE(read->IsChecked()) << t.name;
        EXPECT_EQ(hexOf(read->GetDataAsString()), QString::fromLatin1(t.stored)) << t.name;
        EXPECT_EQ(read->GetDataText(false), t.text) << t.name;
        EXPECT_EQ(read->GetSQL_WHERE(), t.sql) << t.name;

        // A part cut inside its body raises and changes nothing.
        const QByteArray whole = bytesOf(t.stored);
        // Every prefix from three bytes up to one byte short must raise; rewriting the part
        // afterwards proves the values read before were kept.
        for (int size = 3; size < whole.size(); ++size) {
            EXPECT_THROW(read->LoadFromString(whole.left(size)), EZRuntimeError) << t.name << " cut to " << size;
            EXPECT_EQ(hexOf(read->GetDataAsString()), QString::fromLatin1(t.stored)) << t.name;
        }
    }
}

TEST(ValueCriteria, EmptyCriteriaShowTheirBlanksOnlyWhenAsked)
{
    const auto card =
        std::make_unique<TZID_QT_Interval_MapNumberAuto>(nullptr, QStringLiteral("A.MapNumberAuto"), nullptr, 0);
    const auto until =
        std::make_unique<TZID_QT_SDate_Until>(nullptr, QStringLiteral("B.DeathSDate"), nullptr, ZNullSDate);
    const auto flag = std::make_unique<TZID_QT_Boolean>(nullptr, QStringLiteral("C.Main"), nullptr, -1);
    const auto longDates =
        std::make_unique<TZID_QT_Interval_SDate_Long>(nullptr, QStringLiteral("A.BirthSDate"), nullptr, ZNullSDate);
    const auto d = dates();
    const auto f = dose();
    const auto n = dsCount();
    const struct
    {
        TZID_QT *criterion;
        QString shown;
    } cases[] = {
        {d.get(), QStringLiteral("      от __.__.__ до  __.__.__")},
        {longDates.get(), QStringLiteral("      от __.__.____ до  __.__.____")},
        {until.get(), QStringLiteral("      до __.__.__")},
        {f.get(), QStringLiteral("      значение не введено")},
        {n.get(), QStringLiteral("      от __ до __")},
        {card.get(), QStringLiteral("      от ______/__ до ______/__")},
        {flag.get(), QStringLiteral("      ___")},
    };
    for (const auto &t : cases) {
        // Leaves each criterion checked but without a value.
        t.criterion->EmptyAndChecked();
        EXPECT_TRUE(t.criterion->IsEmpty());
        // false hides blanks and gives empty text; true shows placeholders, except the float,
        // which says "значение не введено" instead.
        EXPECT_EQ(t.criterion->GetDataText(false), QString());
        EXPECT_EQ(t.criterion->GetDataText(true), t.shown);
        EXPECT_EQ(t.criterion->GetSQL_WHERE(), QString());
        // Whatever the value layout of the kind, an empty criterion writes the same "01 00".
        EXPECT_EQ(hexOf(t.criterion->GetDataAsString()), QStringLiteral("01 00"));
    }
}

// A no-value flag that only a stored string can give these kinds leaves them
// with no condition, never with a broken one.
TEST(ValueCriteria, StoredNoValueFlagOnKindsThatNeverOfferItGivesNoCondition)
{
    const auto n = dsCount();
    n->LoadFromString(bytesOf("01 01 ff ff ff ff ff ff ff ff"));
    // The set flag keeps the criterion non-empty, yet it gives no fragment.
    EXPECT_FALSE(n->IsEmpty());
    EXPECT_EQ(n->GetSQL_WHERE(), QString());
    const auto stay = std::make_unique<TZID_QT_Interval_Duration>(nullptr, QStringLiteral("K.EndSDate"), nullptr, 0, 3,
                                                                  QStringLiteral("K.BegSDate"));
    stay->LoadFromString(bytesOf("01 01 00 00 00 00 00 00 00 00"));
    // The duration kind also ignores the flag instead of building its sentinel checks.
    EXPECT_EQ(stay->GetSQL_WHERE(), QString());
    const auto year = std::make_unique<TZID_QT_Year>(nullptr, QStringLiteral("B.RegYear"), nullptr, 0);
    year->LoadFromString(bytesOf("01 01 ff ff"));
    EXPECT_EQ(year->GetSQL_WHERE(), QString());
}

namespace {

// Splits SQL into what lies outside its string literals and the literals'
// contents; false for a literal that does not end.
bool SplitLiterals(const QString &sql, QString &outside, QStringList &literals)
{
    // Only single quotes are treated as delimiters; double quotes and comment signs count as
    // ordinary outside text.
    outside.clear();
    literals.clear();
    for (qsizetype i = 0; i < sql.size(); ++i) {
        if (sql[i] != QLatin1Char('\'')) {
            outside += sql[i];
            continue;
        }
        QString literal;
        for (++i;; ++i) {
            // Running off the end inside a literal means it never closes, so the split fails.
            if (i >= sql.size())
                return false;
            if (sql[i] == QLatin1Char('\'')) {
                // A doubled quote inside a literal stands for one quote; both characters are
                // consumed and the literal goes on.
                if (i + 1 < sql.size() && sql[i + 1] == QLatin1Char('\'')) {
                    literal += QLatin1Char('\'');
                    ++i;
                    continue;
                }
                break;
            }
            literal += sql[i];
        }
        literals.append(literal);
        // Each literal leaves '' in the outside text, so the skeleton does not depend on the
        // content but still shows how many literals there were.
        outside += QStringLiteral("''");
    }
    return true;
}

} // namespace

TEST(ValueCriteria, HostileTextsStayInsideTheirLiterals)
{
    const QStringList hostile = {
        QStringLiteral("O'Brien"),      QStringLiteral("'); DELETE FROM Id; --"),
        QStringLiteral("x' OR '1'='1"), QStringLiteral("/* ; */ -- '"),
        QStringLiteral("''"),
    };
    // The texts hold quotes, a doubled quote, statement ends and comment signs; each must end up
    // whole inside a literal.
    for (const QString &typed : hostile) {
        const QByteArray value = AnsiFromUnicode(typed);
        const struct
        {
            std::unique_ptr<TZID_QT_String> criterion;
            QString skeleton;
            QStringList literals;
        } cases[] = {
            {family(true, false), QStringLiteral("(UPPER(A.Family) LIKE '')"), {typed.toUpper() + QLatin1Char('%')}},
            {family(true, true), QStringLiteral("(UPPER(A.Family) CONTAINING '')"), {typed.toUpper()}},
            {family(false, true), QStringLiteral("(A.Family CONTAINING '')"), {typed}},
            {family(false, false), QStringLiteral("(A.Family LIKE '')"), {typed + QLatin1Char('%')}},
            {std::make_unique<TZID_QT_Street_And_House>(nullptr, QStringLiteral("B.SuppInfo"), nullptr, QString(), 30,
                                                        30, false, true),
             QStringLiteral("((SuppInfo similar to  '') or(SuppInfo similar to  '' escape ''))"),
             {QLatin1Char('%') + typed + QStringLiteral("%(д.|Д.|дом|Дом) ") + typed + QStringLiteral("[^0-9]%"),
              QLatin1Char('%') + typed + QStringLiteral("% ") + typed + QStringLiteral("$-%"), QStringLiteral("$")}},
        };
        for (const auto &t : cases) {
            // Kinds that are TZID_QT_StringExt take a second value; here both get the typed text,
            // so the street-and-house literals hold it twice.
            if (auto *ext = dynamic_cast<TZID_QT_StringExt *>(t.criterion.get()))
                ext->Load(true, false, value, value);
            else
                t.criterion->Load(true, false, value);
            QString outside;
            QStringList literals;
            const QString sql = t.criterion->GetSQL_WHERE();
            ASSERT_TRUE(SplitLiterals(sql, outside, literals)) << sql.toStdString();
            // A quote that escaped its literal would change the outside text or the split and fail
            // here.
            EXPECT_EQ(outside, t.skeleton) << sql.toStdString();
            EXPECT_EQ(literals, t.literals) << sql.toStdString();
        }
    }
}

TEST(ValueCriteria, TextsOverTheStoredLimitAreRefusedWhenWritten)
{
    const auto c = family();
    // Load accepts 256 characters; the refusal comes only when the part is written.
    c->Load(true, false, QByteArray(256, 'a'));
    try {
        c->GetDataAsString();
        ADD_FAILURE();
    } catch (const EZRuntimeError &e) {
        EXPECT_EQ(e.Message(),
                  QStringLiteral("Ошибка в процедуре StringToZString: Ошибка преобразования строки в Z1-строку!"));
    }
    c->Load(true, false, QByteArray(255, 'a'));
    // The part is two leading bytes, one more byte and the 255 characters, so 255 is the longest
    // text accepted.
    EXPECT_EQ(c->GetDataAsString().size(), 2 + 1 + 255);
}

namespace {

// The value editor: checks what it was given and writes the user's values.
class TFakeEditor : public IZID_QT_Editor
{
public:
    // Records the suppInfo word and, on mrOk, loads its own flag and bounds; the only criterion
    // passed to it here is a TZID_QT_Interval_SDate.
    TModalResult ZActivate(TZID_QT &criterion, quint32 suppInfo) override
    {
        Words.append(suppInfo);
        // With any other result the criterion is left as it was.
        if (Result == mrOk)
            static_cast<TZID_QT_Interval_SDate &>(criterion).Load(true, NotValue, Beg, End);
        return Result;
    }
    // Result, NotValue, Beg and End are what the next activation returns and writes.
    TModalResult Result = mrOk;
    bool NotValue = false;
    SDate Beg = ZNullSDate;
    SDate End = ZNullSDate;
    // One suppInfo word per activation, in order.
    QList<quint32> Words;
};

} // namespace

TEST(ValueCriteria, TheEditorWritesValuesAndTheActivationTellsWhetherTheyChanged)
{
    TFakeEditor editor;
    TZID_QT_Interval_SDate c(nullptr, QStringLiteral("C.DsSDate"), &editor, ZNullSDate);
    editor.Beg = 14505;
    // Going from empty to a lower bound of 14505 counts as a change.
    EXPECT_EQ(c.DoActivate(true, true), mrOk);
    // Only the check flags: ticking, no value, clearing.
    EXPECT_EQ(editor.Words.last(), 0x2Cu);
    EXPECT_TRUE(c.ZValuesModified());
    // The same values written again leave ZValuesModified false.
    EXPECT_EQ(c.DoActivate(false, true), mrOk);
    EXPECT_EQ(editor.Words.last(), 0x29u);
    EXPECT_FALSE(c.ZValuesModified());
    // Switching to the no-value flag with the same bounds still counts as a change.
    editor.NotValue = true;
    EXPECT_EQ(c.DoActivate(false, true), mrOk);
    EXPECT_TRUE(c.ZValuesModified());
    // The variant list holds the no-value flag, then both bounds; the unset end stays ZNullSDate.
    EXPECT_EQ(c.GetDataAsOleVariant(),
              (QVariantList{true, QVariant::fromValue(SDate(14505)), QVariant::fromValue(SDate(ZNullSDate))}));
    // GetTextOfData gives the bare text, without GetDataText's leading spaces.
    EXPECT_EQ(c.GetTextOfData(), QStringLiteral("дата не введена"));

    TZID_QT_Year year(nullptr, QStringLiteral("B.RegYear"), nullptr, 0);
    year.Load(true, false, 2005);
    // A year gives the flag and the value as a qint16.
    EXPECT_EQ(year.GetDataAsOleVariant(), (QVariantList{false, QVariant::fromValue(qint16(2005))}));
}

TEST(ValueCriteria, FloatEditMask)
{
    // The mask follows the widths given when the criterion was built, decimal point included:
    // dose's "##.#" is 4 characters long.
    EXPECT_EQ(dose()->GetFormat(), QStringLiteral("##.#"));
    EXPECT_EQ(dose()->ZMaxLength(), 4);
    EXPECT_EQ(dsCount()->GetFormat(), QStringLiteral("##"));
}
