/*
 * Tests the query template. Each item of a numbered section tree is bound to a criterion object,
 * and the template writes the ticked criteria as a string of length-prefixed records, reads that
 * string back, builds SQL JOIN and WHERE text over lettered tables, and shows the criteria as
 * indented text or rich text. The shared fixture builds the main tree and binds one criterion per
 * item. Its helpers reload the working tree, let a setup change the criteria, and then capture the
 * stored string or the SQL. Binding needs the item node to exist already, because an unknown id
 * raises an error. Further tests cover renumbering of reduced trees, pruning of unticked items and
 * the lookup of table letters.
 */
#include "queries_reports/TZQueryTmp.h"
#include "QueryFixtures.h"
#include "codec/ZSystem.h"
#include "foundation/CommDX.h"
#include "queries_reports/TZID_QT_CustomInterval.h"
#include <QTextBlock>
#include <QTextEdit>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Every expected JOIN line ends with CRLF, so the comparisons below match the generated text to
// the character.
const QString CRLF = QStringLiteral("\r\n");

// The main query tree with one criterion per item, and the template over it.
struct TTemplateFixture
{
    // The body runs after every member, so all criteria already exist when item() binds them. Item
    // D.1 has code 14 but sits between C and F in the tree, which lets later checks tell tree
    // order from code order.
    TTemplateFixture()
    {
        TZVocNode *a = section("A", "Паспортная часть", 100);
        item(a, "A.1", "Пол", 1, &sex);
        item(a, "A.2", "Фамилия", 2, &family);
        TZVocNode *b = section("B", "Учет", 101);
        item(b, "B.1", "Лет от диагноза до смерти", 3, &lifetime);
        item(b, "B.2", "Дата смерти", 4, &death);
        TZVocNode *c = section("C", "Диагноз", 102);
        item(c, "C.1", "Дата диагноза", 5, &dsDate);
        item(c, "C.2", "Метастазы", 6, &metastases);
        item(section("D", "Операции", 110), "D.1", "Дата операции", 14, &operDate);
        item(section("F", "Химиотерапия", 103), "F.1", "Дата курса", 7, &chemDate);
        item(section("G", "Гормонотерапия", 104), "G.1", "Дата курса", 8, &hormDate);
        item(section("H", "Препараты", 105), "H.1", "Препарат", 9, &prep);
        item(section("I", "Наблюдения", 106), "I.1", "Дата наблюдения", 10, &obsDate);
        item(section("J", "Диагнозы наблюдений", 107), "J.1", "Дата", 11, &obsDsDate);
        item(section("K", "Госпитализации", 108), "K.1", "Длительность", 12, &stay);
        item(section("L", "Исследования", 109), "L.1", "Дата исследования", 13, &testDate);
        // Called once every node of the main tree exists. The drug tree gets the same call after
        // its two nodes, and only then is the working tree loaded.
        main.MakeQuickItems();
        // The two drug codes, 3 and 5, are the values the drug criterion's SQL conditions compare
        // against.
        addNode(drugs, nullptr, 3, "Препарат 3", "3");
        addNode(drugs, nullptr, 5, "Препарат 5", "5");
        drugs.MakeQuickItems();
        tmp.LoadZVocFromMainZVoc();
    }

    // Section codes start at 100, so they never clash with the item codes 1 to 14 that stored
    // records carry.
    TZVocNode *section(const char *id, const char *text, quint16 cd)
    {
        return addNode(main, nullptr, cd, text, id, false);
    }
    // Adds the item node under its section, then binds the criterion to it by id. The fixture
    // keeps ownership through the unique_ptr, and the template receives only the raw pointer.
    template <class T>
    void item(TZVocNode *parent, const char *id, const char *text, quint16 cd, std::unique_ptr<T> *criterion)
    {
        addNode(main, parent, cd, text, id);
        tmp.AddItem(id, criterion->get());
    }

    // The stored string of what the setup put into the criteria.
    QByteArray stored(const std::function<void()> &setup)
    {
        // Reloads the working tree before the setup runs, so each capture starts from the tree as
        // the fixture built it.
        tmp.LoadZVocFromMainZVoc();
        setup();
        return tmp.GetDataAsString();
    }
    // The result is prefilled with a marker, so a call that leaves the string untouched fails the
    // comparison instead of passing as empty SQL.
    QString sql(const std::function<void()> &setup, quint16 tables = TZQueryTmp::AllTables, bool forPrep = false)
    {
        const QByteArray text = stored(setup);
        QString result = QStringLiteral("not built");
        tmp.GetSQL_JOIN_WHERE(text, tables, result, forPrep);
        return result;
    }

    // Each entry is a text, an id and a code. Code 3 is the value the sex conditions below expect
    // in "A.Sex=3".
    TSVocHolder sexes{{{"мужчина", "1", 1}, {"женщина", "2", 2}, {"не указан", "3", 3}}};
    TSVocHolder sites{{{"Лёгкие", "1", 1}, {"Печень", "2", 2}, {"Кости", "3", 3}}};
    TChoiceTree choice;
    TScriptedHost host;
    TZCheckedVocTree drugs;
    TZCheckedVocTree main;
    TZCheckedVocTree voc;
    // Declared before the criteria, so &tmp names an initialized template when each criterion
    // member is constructed. The third argument is the rich edit, which is null here and is given
    // a QTextEdit in the text test.
    TZQueryTmp tmp{&main, &voc, nullptr, nullptr, 13};

    std::unique_ptr<TZID_QT_TZSVoc> sex = std::make_unique<TZID_QT_TZSVoc>(
        &tmp, "A.Sex", &host, &sexes.svoc, -1, &choice.voc, false, true, vmFullChoice, zstID);
    std::unique_ptr<TZID_QT_String> family =
        std::make_unique<TZID_QT_String>(&tmp, "A.Family", nullptr, QString(), 6, true, false);
    // An age interval on the death date, measured from the diagnosis date. The SQL case "an age
    // uses the table of its start column" expects it to join both B and C.
    std::unique_ptr<TZID_QT_Interval_Age_1> lifetime =
        std::make_unique<TZID_QT_Interval_Age_1>(&tmp, "B.DeathSDate", nullptr, 0, 2, "C.DsSDate");
    std::unique_ptr<TZID_QT_Interval_SDate> death = dates("B.DeathSDate");
    std::unique_ptr<TZID_QT_Interval_SDate> dsDate = dates("C.DsSDate");
    std::unique_ptr<TZID_QT_TZSTVoc> metastases = std::make_unique<TZID_QT_TZSTVoc>(
        &tmp, "C.LocMet", &host, &sites.svoc, 0, &choice.voc, false, true, vmFullChoice, zstID);
    std::unique_ptr<TZID_QT_Interval_SDate> operDate = dates("D.OperSDate");
    std::unique_ptr<TZID_QT_Interval_SDate> chemDate = dates("F.ChemSDate");
    std::unique_ptr<TZID_QT_Interval_SDate> hormDate = dates("G.HormSDate");
    std::unique_ptr<TZID_QT_TZVocabulary> prep =
        std::make_unique<TZID_QT_TZVocabulary>(&tmp, "H.PrepCD", &host, &drugs, 0, true, vmFullChoice, zstCD);
    std::unique_ptr<TZID_QT_Interval_SDate> obsDate = dates("I.ObsSDate");
    std::unique_ptr<TZID_QT_Interval_SDate> obsDsDate = dates("J.ObsSDate");
    // A duration between two columns of table K. Loading 5..5 yields "K.EndSDate-K.BegSDate=4", so
    // a five-day stay counts both the first and the last day, and both dates are guarded against
    // -32767.
    std::unique_ptr<TZID_QT_Interval_Duration> stay =
        std::make_unique<TZID_QT_Interval_Duration>(&tmp, "K.EndSDate", nullptr, 0, 3, "K.BegSDate");
    std::unique_ptr<TZID_QT_Interval_SDate> testDate = dates("L.TestSDate");

private:
    // Date criteria start with ZNullSDate as their empty value.
    std::unique_ptr<TZID_QT_Interval_SDate> dates(const char *field)
    {
        return std::make_unique<TZID_QT_Interval_SDate>(&tmp, QString::fromLatin1(field), nullptr, ZNullSDate);
    }
};

// Both bounds are the same day, and the SQL cases show this turns into an equality "=14505" rather
// than a range.
void day(TZID_QT_Interval_SDate &c)
{
    c.Load(true, false, 14505, 14505);
}

} // namespace

// The setup ticks codes 5, 1 and 4 in that order, yet the records come out as codes 1, 4 and 5,
// which is tree order. Each record starts with its length byte and then its two-byte code.
TEST(QueryTemplateString, RecordsOfTickedCriteriaInTreeOrder)
{
    TTemplateFixture f;
    const QByteArray text = f.stored([&] {
        f.dsDate->Load(true, false, 14505, 14870);
        f.sex->LoadFromCodes({3});
        f.death->EmptyAndChecked();
        // The value is set but left unticked, and no record for code 2 appears.
        f.family->Load(false, false, "X"); // not ticked: not stored
    });
    EXPECT_EQ(hexOf(text), QStringLiteral("08 01 00 01 00 01 00 03 00 "
                                          "04 04 00 01 00 "
                                          "09 05 00 01 00 a9 38 16 3a 00"));

    // Read back: the same criteria, and the others cleared.
    f.family->Load(true, false, "Y");
    f.tmp.LoadFromString(text);
    EXPECT_EQ(vec(f.sex->Codes()), vec({3}));
    EXPECT_TRUE(f.death->IsChecked());
    EXPECT_TRUE(f.death->IsEmpty());
    EXPECT_FALSE(f.family->IsChecked());
    // Writing right after reading gives back the same bytes.
    EXPECT_EQ(f.tmp.GetDataAsString(), text);

    // Records of codes without a criterion are skipped.
    f.tmp.LoadFromString(bytesOf("06 e7 03 01 00 00 00 04 64 00 01 00 04 04 00 01 00"));
    EXPECT_EQ(hexOf(f.tmp.GetDataAsString()), QStringLiteral("04 04 00 01 00"));

    // An empty string: nothing ticked.
    f.tmp.LoadFromString({});
    EXPECT_TRUE(f.tmp.GetDataAsString().isEmpty());
    EXPECT_FALSE(f.tmp.IsChecked());
}

// The length counts the code, head and body but not itself. For n=250 the record is 255 bytes and
// takes one length byte. For n=251 it is 256, so a zero byte is followed by the length in two
// bytes, low byte first. For n=255 it is 260.
TEST(QueryTemplateString, RecordsFrom256BytesTakeATwoByteLength)
{
    TTemplateFixture f;
    // code:2 + head:2 + text as Z1: 5 + n bytes.
    for (int n : {250, 251, 255}) {
        const QByteArray text = f.stored([&] { f.family->Load(true, false, QByteArray(n, 'a')); });
        const int record = 5 + n;
        const QByteArray head =
            record < 256 ? QByteArray(1, char(record)) : QByteArray(1, '\0') + char(record & 0xFF) + char(record >> 8);
        // The bytes after the length must be code 2, the family item, so the check reads just past
        // the prefix.
        EXPECT_EQ(hexOf(text.left(head.size() + 2)), hexOf(head + bytesOf("02 00"))) << n;
        EXPECT_EQ(text.size(), head.size() + record) << n;
        f.tmp.LoadFromString(text);
        EXPECT_EQ(f.family->ZValue(), QByteArray(n, 'a')) << n;
    }
}

// Each broken string is read over a good one, and the good content must remain. This holds even
// for the last case, whose first record is valid, so nothing is applied until the whole string
// parses.
TEST(QueryTemplateString, BrokenStringsRaiseAndLeaveTheTemplateAsItWas)
{
    TTemplateFixture f;
    const QByteArray good = f.stored([&] { f.sex->LoadFromCodes({2}); });
    const char *broken[] = {
        "09 05 00 01 00",                   // the record runs past the end
        "01 05",                            // a record too short for its code
        "00 02",                            // a two-byte length cut off
        "06 05 00 01 00 a9 38",             // a date part cut inside its body
        "08 01 00 01 00 01 00 03 00 05 01", // a good record, then a cut one
    };
    for (const char *text : broken) {
        // Restores the good state before each broken case, so every case is checked on its own.
        f.tmp.LoadFromString(good);
        try {
            f.tmp.LoadFromString(bytesOf(text));
            ADD_FAILURE() << "no error for " << text;
        } catch (const EZInputError &e) {
            // Refused as bad input: the window reading it stays, the program goes on.
            EXPECT_TRUE(e.Message().contains(QStringLiteral("данные шаблона запроса повреждены"))) << text;
        }
        // Checked after the catch as well, so both the error path and a missing error leave the
        // same state to compare.
        EXPECT_EQ(f.tmp.GetDataAsString(), good) << text;
    }
}

// One empty record per item, in tree order: code 14 comes right after 6. Each record is length 4,
// the code and the head with no body. The call also leaves sex ticked but empty, so it changes the
// bound criteria as well.
TEST(QueryTemplateString, EveryItemTemplate)
{
    TTemplateFixture f;
    f.sex->LoadFromCodes({1});
    const QByteArray text = f.tmp.GetDataAsString_Of_EmptyTmp();
    QByteArray expected;
    // char(cd) holds each code in one byte, which works because every item code here is below 256.
    for (quint16 cd : {1, 2, 3, 4, 5, 6, 14, 7, 8, 9, 10, 11, 12, 13})
        expected += bytesOf("04") + char(cd) + bytesOf("00 01 00");
    EXPECT_EQ(hexOf(text), hexOf(expected));
    EXPECT_TRUE(f.sex->IsChecked());
    EXPECT_TRUE(f.sex->IsEmpty());
}

// Each case stores its setup, builds the SQL with a table set and a drug-report flag, and compares
// the whole text.
TEST(QueryTemplateSql, JoinsAndConditions)
{
    TTemplateFixture f;
    const QString joinC = QStringLiteral("JOIN Ds AS C ON (A.DBCD=C.DBCD)AND(A.CD=C.PatientCD)") + CRLF;
    const QString joinB = QStringLiteral("JOIN Patient AS B ON (A.DBCD=B.DBCD)AND(A.CD=B.CD)") + CRLF;
    const QString joinI = QStringLiteral("JOIN Obs AS I ON (A.DBCD=I.DBCD)AND(A.CD=I.PatientCD)") + CRLF;
    // Tables under a diagnosis join to C on the patient and diagnosis keys. Tables reached
    // directly join to A.
    const auto underC = [](const char *table, const char *x) {
        return QStringLiteral("JOIN %1 AS %2 ON (C.DBCD=%2.DBCD)AND(C.PatientCD=%2.PatientCD)AND(C.DsCD=%2.DsCD)")
                   .arg(QLatin1String(table), QLatin1String(x))
               + CRLF;
    };
    const auto direct = [](const char *table, const char *x) {
        return QStringLiteral("JOIN %1 AS %2 ON (A.DBCD=%2.DBCD)AND(A.CD=%2.PatientCD)")
                   .arg(QLatin1String(table), QLatin1String(x))
               + CRLF;
    };
    // Drugs join to a therapy course through CourseTP: 3 for chemotherapy and 4 for hormone
    // therapy.
    const QString prepF = QStringLiteral("JOIN Prep AS H ON (F.DBCD=H.DBCD)AND(F.PatientCD=H.PatientCD)"
                                         "AND(F.ChemCD=H.CourseCD)AND(H.CourseTP=3)")
                          + CRLF;
    const QString prepG = QStringLiteral("JOIN Prep AS H ON (G.DBCD=H.DBCD)AND(G.PatientCD=H.PatientCD)"
                                         "AND(G.HormCD=H.CourseCD)AND(H.CourseTP=4)")
                          + CRLF;
    // When both therapies are joined, each Prep join gets its own alias, H_F or H_G, in both its
    // ON and its conditions.
    QString prepHF = prepF, prepHG = prepG;
    prepHF.replace(QStringLiteral("H."), QStringLiteral("H_F."))
        .replace(QStringLiteral("AS H "), QStringLiteral("AS H_F "));
    prepHG.replace(QStringLiteral("H."), QStringLiteral("H_G."))
        .replace(QStringLiteral("AS H "), QStringLiteral("AS H_G "));
    const QString obsDs = QStringLiteral("JOIN ObsDs AS J ON ");
    const quint16 all = TZQueryTmp::AllTables;
    // The noB case drops table B, and the chemotherapy report uses noG with no G join, so bit 1
    // stands for B and bit 6 for G.
    const quint16 noG = all & ~(1 << 6);
    const quint16 noB = all & ~(1 << 1);
    // A criterion without a template supplies the expected WHERE text for the age case, so the age
    // expression is not spelled out here.
    TZID_QT_Interval_Age_1 lifetime(nullptr, "B.DeathSDate", nullptr, 0, 2, "C.DsSDate");
    lifetime.Load(true, false, 1, 0);

    const struct
    {
        const char *name;
        std::function<void()> setup;
        quint16 tables;
        bool forPrep;
        QString sql;
    } cases[] = {
        {"empty", [] {}, all, false, QString()},
        {"empty, chemotherapy drug report", [] {}, noG, true, joinC + underC("Chem", "F") + prepF},
        {"one condition on the identification", [&] { f.sex->LoadFromCodes({3}); }, all, false,
         QStringLiteral("WHERE (A.Sex=3)")},
        {"a ticked empty criterion gives nothing", [&] { f.dsDate->EmptyAndChecked(); }, all, false, QString()},
        {"operation through the diagnosis",
         [&] {
             // With a diagnosis condition present, the operation table joins under C instead of
             // directly to the patient.
             day(*f.dsDate);
             day(*f.operDate);
         },
         all, false, joinC + underC("Oper", "D") + QStringLiteral("WHERE (C.DsSDate=14505)AND(D.OperSDate=14505)")},
        {"operation straight to the patient", [&] { day(*f.operDate); }, all, false,
         direct("Oper", "D") + QStringLiteral("WHERE (D.OperSDate=14505)")},
        {"a table outside the set: no condition, no join",
         [&] {
             // B is outside noB, so the death condition and its join both disappear, while C
             // stays.
             day(*f.death);
             day(*f.dsDate);
         },
         noB, false, joinC + QStringLiteral("WHERE (C.DsSDate=14505)")},
        {"an age uses the table of its start column", [&] { f.lifetime->Load(true, false, 1, 0); }, all, false,
         joinB + joinC + QStringLiteral("WHERE ") + lifetime.GetSQL_WHERE()},
        {"drugs alone", [&] { f.prep->LoadFromCodes({5}); }, all, false,
         QStringLiteral("JOIN Prep AS H ON (A.DBCD=H.DBCD)AND(A.CD=H.PatientCD)") + CRLF
             + QStringLiteral("WHERE (H.PrepCD=5)")},
        {"drugs of chemotherapy",
         [&] {
             // With chemotherapy ticked, the single Prep alias H joins to its courses.
             day(*f.chemDate);
             f.prep->LoadFromCodes({5});
         },
         all, false, direct("Chem", "F") + prepF + QStringLiteral("WHERE (F.ChemSDate=14505)AND(H.PrepCD=5)")},
        {"drugs of hormone therapy",
         [&] {
             day(*f.hormDate);
             f.prep->LoadFromCodes({5});
         },
         all, false, direct("Horm", "G") + prepG + QStringLiteral("WHERE (G.HormSDate=14505)AND(H.PrepCD=5)")},
        {"drugs of both therapies",
         [&] {
             day(*f.chemDate);
             day(*f.hormDate);
             f.prep->LoadFromCodes({5});
         },
         all, false,
         direct("Chem", "F") + direct("Horm", "G") + prepHF + prepHG
             + QStringLiteral("WHERE (F.ChemSDate=14505)AND(G.HormSDate=14505)AND(H_F.PrepCD=5)AND(H_G.PrepCD=5)")},
        {"drugs of a diagnosis, either therapy",
         [&] {
             // With no therapy ticked, both Prep aliases are joined and ORed. The codes appear
             // sorted in IN(3,5) even though they were loaded as 5, 3.
             day(*f.dsDate);
             f.prep->LoadFromCodes({5, 3});
         },
         all, false,
         joinC + underC("Chem", "F") + underC("Horm", "G") + prepHF + prepHG
             + QStringLiteral("WHERE (C.DsSDate=14505)AND((H_F.PrepCD IN(3,5))OR(H_G.PrepCD IN(3,5)))")},
        {"no drug entered, both therapies",
         [&] {
             day(*f.chemDate);
             day(*f.hormDate);
             // Loaded from a string that, as the expected SQL shows, means no drug entered. Each
             // alias then matches a zero or NULL drug code.
             f.prep->LoadFromString(bytesOf("01 01"));
         },
         all, false,
         direct("Chem", "F") + direct("Horm", "G") + prepHF + prepHG
             + QStringLiteral("WHERE (F.ChemSDate=14505)AND(G.HormSDate=14505)AND((H_F.PrepCD=0)OR(H_F.PrepCD IS NULL))"
                              "AND((H_G.PrepCD=0)OR(H_G.PrepCD IS NULL))")},
        {"observed diagnoses alone", [&] { day(*f.obsDsDate); }, all, false,
         obsDs + QStringLiteral("(A.DBCD=J.DBCD)AND(A.CD=J.PatientCD)") + CRLF
             + QStringLiteral("WHERE (J.ObsSDate=14505)")},
        {"observed diagnoses of a diagnosis",
         [&] {
             day(*f.dsDate);
             day(*f.obsDsDate);
         },
         all, false,
         joinC + obsDs + QStringLiteral("(A.DBCD=J.DBCD)AND(A.CD=J.PatientCD)AND(C.DsCD=J.ObsDsCD)") + CRLF
             + QStringLiteral("WHERE (C.DsSDate=14505)AND(J.ObsSDate=14505)")},
        {"observed diagnoses of an observation",
         [&] {
             day(*f.obsDate);
             day(*f.obsDsDate);
         },
         all, false,
         joinI + obsDs + QStringLiteral("(I.DBCD=J.DBCD)AND(I.PatientCD=J.PatientCD)AND(I.CD=J.ObsDsCD)") + CRLF
             + QStringLiteral("WHERE (I.ObsSDate=14505)AND(J.ObsSDate=14505)")},
        {"observed diagnoses of both",
         [&] {
             day(*f.dsDate);
             day(*f.obsDate);
             day(*f.obsDsDate);
         },
         all, false,
         joinC + joinI + obsDs
             + QStringLiteral("(A.DBCD=J.DBCD)AND(A.CD=J.PatientCD)AND(C.DsCD=J.ObsDsCD)AND(I.CD=J.ObsDsCD) ") + CRLF
             + QStringLiteral("WHERE (C.DsSDate=14505)AND(I.ObsSDate=14505)AND(J.ObsSDate=14505)")},
        {"tests through the diagnosis",
         [&] {
             day(*f.dsDate);
             day(*f.testDate);
         },
         all, false, joinC + underC("ZIGX", "L") + QStringLiteral("WHERE (C.DsSDate=14505)AND(L.TestSDate=14505)")},
        {"hospital stay, chemotherapy report", [&] { f.stay->Load(true, false, 5, 5); }, noG, true,
         joinC + QStringLiteral("JOIN Hosp AS K ON (A.DBCD=K.DBCD)AND(A.CD=K.PatientCD)") + CRLF + underC("Chem", "F")
             + prepF + QStringLiteral("WHERE (K.BegSDate<>-32767)AND(K.EndSDate<>-32767)AND(K.EndSDate-K.BegSDate=4)")},
    };
    // All cases share one fixture and each expects only its own conditions, so a fresh stored()
    // capture must not carry ticks over from the previous case.
    for (const auto &t : cases)
        EXPECT_EQ(f.sql(t.setup, t.tables, t.forPrep), t.sql) << t.name;

    // The used tables of the last assembly.
    f.sql([&] { f.lifetime->Load(true, false, 1, 0); });
    // The used-table info reflects the last build: the age touches B and C but not D.
    EXPECT_TRUE(f.tmp.ZIsInfo().IsUsed(f.tmp.FileNumber_B_Patient()));
    EXPECT_TRUE(f.tmp.ZIsInfo().IsUsed(f.tmp.FileNumber_C_Ds()));
    EXPECT_FALSE(f.tmp.ZIsInfo().IsUsed(f.tmp.FileNumber_D_Oper()));
}

// The letter is looked up in the file table. A and Z key on CD, the others on PatientCD, and an
// unknown letter gives -1 with an empty name and key.
TEST(QueryTemplateSql, TableLetters)
{
    const struct
    {
        char letter;
        qint32 number;
        const char *name;
        const char *key;
    } cases[] = {{'A', 0, "Id", "CD"},     {'C', 2, "Ds", "PatientCD"},    {'H', 7, "Prep", "PatientCD"},
                 {'Z', 11, "ZData", "CD"}, {'L', 12, "ZIGX", "PatientCD"}, {'M', 13, "ZIGXRES", "PatientCD"},
                 {'N', -1, "", ""}};
    for (const auto &t : cases) {
        const TZFileInfo info = GetFileInfo(QLatin1Char(t.letter));
        EXPECT_EQ(info.Number, t.number) << t.letter;
        EXPECT_EQ(info.Name, QLatin1String(t.name)) << t.letter;
        EXPECT_EQ(info.KeyFieldName, QLatin1String(t.key)) << t.letter;
    }
}

// Each section header appears once, before its first ticked item. Items are indented by three
// spaces and values by six, and the line levels mark headers as 0, values as 1 and the joining "
// и" as 2.
TEST(QueryTemplateText, SectionsOnceItemsWithTheirConditions)
{
    TTemplateFixture f;
    f.tmp.LoadFromString(f.stored([&] {
        f.sex->LoadFromCodes({1});
        f.family->Load(true, false, AnsiFromUnicode(QStringLiteral("ив")));
        f.death->EmptyAndChecked();
        f.metastases->LoadFromCodes({1, 3});
    }));
    TZQT_TextAsStringList lines;
    // With false, ticked but empty criteria are hidden, so section B with its empty death date
    // does not show.
    f.tmp.ReloadText(false, &lines);
    const TZQT_TextAsStringList expected = [] {
        TZQT_TextAsStringList l;
        l.Add(QStringLiteral("A. Паспортная часть"), 0);
        l.Add(QStringLiteral("   A.1. Пол:"), 0);
        l.Add(QStringLiteral("      мужчина"), 1);
        l.Add(QStringLiteral("   A.2. Фамилия:"), 0);
        l.Add(QStringLiteral("      \"ив\""), 1);
        l.Add(QStringLiteral("C. Диагноз"), 0);
        l.Add(QStringLiteral("   C.2. Метастазы:"), 0);
        l.Add(QStringLiteral("      Лёгкие"), 1);
        l.Add(QStringLiteral(" и"), 2);
        l.Add(QStringLiteral("      Кости"), 1);
        return l;
    }();
    EXPECT_EQ(lines, expected);

    // With empty criteria shown, the ticked empty date appears under its section.
    f.tmp.ReloadText(true, &lines);
    EXPECT_EQ(lines[5], (TZQT_TextLine{QStringLiteral("B. Учет"), 0}));
    EXPECT_EQ(lines[6], (TZQT_TextLine{QStringLiteral("   B.2. Дата смерти:"), 0}));
    // An empty date interval is shown with placeholder bounds.
    EXPECT_EQ(lines[7], (TZQT_TextLine{QStringLiteral("      от __.__.__ до  __.__.__"), 1}));

    // The rich edit gets the same lines, values in bold.
    QTextEdit edit;
    // This second template binds no criteria of its own, yet it renders the same content from the
    // shared trees.
    TZQueryTmp shown(&f.main, &f.voc, &edit, nullptr, 13);
    shown.ReloadText(false, nullptr);
    const QTextDocument *doc = edit.document();
    // Ten lines become nine blocks, because the level-2 " и" is joined onto the preceding value
    // line.
    ASSERT_EQ(doc->blockCount(), 9);
    EXPECT_EQ(doc->findBlockByNumber(2).text(), QStringLiteral("      мужчина"));
    EXPECT_EQ(doc->findBlockByNumber(2).begin().fragment().charFormat().fontWeight(), QFont::Bold);
    EXPECT_EQ(doc->findBlockByNumber(7).text(), QStringLiteral("      Лёгкие и"));
    EXPECT_EQ(doc->findBlockByNumber(0).begin().fragment().charFormat().fontWeight(), QFont::Normal);
}

// Tests which items a reduced tree keeps and how they are renumbered.
TEST(QueryTemplateTree, ReducedTreesAreRenumbered)
{
    TZCheckedVocTree main;
    TZCheckedVocTree voc;
    TZVocNode *a = addNode(main, nullptr, 100, "Параметры", "A", false);
    addNode(main, a, 1, "Территория", "A.1");
    addNode(main, a, 2, "Локализация", "A.2");
    addNode(main, a, 3, "Период", "A.3");
    addNode(main, a, 4, "Возраст", "A.4");
    TZVocNode *b = addNode(main, nullptr, 101, "Прочее", "B", false);
    addNode(main, b, 8, "Район", "B.01");
    addNode(main, b, 9, "Город", "B.02");
    addNode(main, b, 10, "Село", "B.03");
    addNode(main, b, 5, "Пол", "B.04");
    addNode(main, b, 6, "Стадия", "B.05");
    TZVocNode *c = addNode(main, nullptr, 102, "Пустой раздел", "C", false);
    addNode(main, c, 7, "Житель", "C.1");
    main.MakeQuickItems();
    TZABTmp ab(&main, &voc, nullptr);
    // The listed codes are removed: A.2, B.04 and C.1, and with it the now empty section C. Items
    // whose position stays the same keep their id, and later ones are renumbered, so A.3 becomes
    // A.2 and B.05 becomes B.4.
    ab.LoadItems({2, 5, 7});
    QStringList ids;
    for (TZVocNode *n : voc.Nodes())
        ids.append(QString::fromLatin1(n->Data()->ID));
    EXPECT_EQ(ids, (QStringList{"A", "A.1", "A.2", "A.3", "B", "B.01", "B.02", "B.03", "B.4"}));
    EXPECT_EQ(voc.GetNodeOfCd(3)->Caption(), QStringLiteral("A.2. Период"));
    EXPECT_EQ(voc.GetNodeOfCd(6)->Caption(), QStringLiteral("B.4. Стадия"));
    // The main tree keeps its IDs: the next dialog binds its criteria by them.
    EXPECT_EQ(main.GetNodeIdOfCD(3), QByteArray("A.3"));
    EXPECT_EQ(main.GetNodeIdOfCD(6), QByteArray("B.05"));
    // Each load rebuilds from the main tree rather than from the previous reduced tree. Dropping
    // only A.4 leaves A.3 and B.05 with their original ids.
    ab.LoadItems({4});
    EXPECT_EQ(voc.GetNodeIdOfCD(3), QByteArray("A.3"));
    EXPECT_EQ(voc.GetNodeIdOfCD(6), QByteArray("B.05"));
}

// Keeps only ticked items and the sections that still hold one.
TEST(QueryTemplateTree, UntickedLeavesAndEmptySectionsGo)
{
    TTemplateFixture f;
    f.tmp.LoadFromString(f.stored([&] {
        f.sex->LoadFromCodes({1});
        day(*f.chemDate);
    }));
    // Sex and the chemotherapy date are ticked, so only sections A and F survive, each with one
    // item.
    f.tmp.DeleteNotCheckedForTwoLevelTree();
    QStringList ids;
    for (TZVocNode *n : f.voc.Nodes())
        ids.append(QString::fromLatin1(n->Data()->ID));
    EXPECT_EQ(ids, (QStringList{"A", "A.1", "F", "F.1"}));
}

TEST(QueryTemplateTree, MissingItemsStopTheCatalogue)
{
    TTemplateFixture f;
    try {
        // An id missing from the main tree raises a runtime error with code 1 instead of being
        // ignored.
        f.tmp.AddItem("X.9", f.sex.get());
        ADD_FAILURE();
    } catch (const EZRuntimeError &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Не найден пункт запроса с идентификатором \"X.9\""));
        EXPECT_EQ(e.ErrorCode(), 1);
    }
    try {
        // This lookup matches any item whose caption contains the text, so "Фамилия" finds A.2.
        f.tmp.AddItem_FindNodeText(QStringLiteral("Вес"), f.sex.get());
        ADD_FAILURE();
    } catch (const EZRuntimeError &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Не найден пункт запроса, в названии которого входит текст \"Вес\""));
        EXPECT_EQ(e.ErrorCode(), 1);
    }
    f.tmp.AddItem_FindNodeText(QStringLiteral("Фамилия"), f.family.get());
    EXPECT_EQ(TZCustomTmp::Criterion(f.main.FindNodeID("A.2")), f.family.get());
    // Clear unbinds every criterion, and the node then reports a null criterion.
    f.tmp.Clear();
    EXPECT_EQ(TZCustomTmp::Criterion(f.main.FindNodeID("A.2")), nullptr);
}

// A stored template may carry any text: it stays inside its literal, and the
// drug aliases never rewrite it.
TEST(QueryTemplateSql, TypedTextsOfAStoredTemplateStayLiterals)
{
    TTemplateFixture f;
    const QString sql = f.sql([&] {
        // The text holds a quote and an aliasable fragment.
        f.family->Load(true, false, "(H.PrepCD=5)') OR 1=1; --");
        day(*f.chemDate);
        day(*f.hormDate);
        f.prep->LoadFromCodes({5});
    });
    // The quote is doubled, the text is uppercased with % appended for LIKE, and the
    // "(H.PREPCD=5)" inside the literal is not renamed, while the real drug conditions use H_F and
    // H_G.
    EXPECT_TRUE(sql.endsWith(QStringLiteral("WHERE (UPPER(A.Family) LIKE '(H.PREPCD=5)'') OR 1=1; --%')"
                                            "AND(F.ChemSDate=14505)AND(G.HormSDate=14505)"
                                            "AND(H_F.PrepCD=5)AND(H_G.PrepCD=5)")))
        << sql.toStdString();
}
