/*
 * Turns chosen stored templates into SQL through TZQueryListSQL and checks the texts it builds. A
 * shared TListFixture builds a small query tree whose items carry criteria; each stored template
 * is the data string of the one TZQueryTmp after its criteria are set. One template gives a plain
 * select. Several are combined as a union of selects, each flagging its own variable; the flags
 * are summed per patient and filtered by the formula's condition, which an in-memory SQLite
 * database then runs. Further tests cover the order of chosen templates, refused choices, drug
 * report texts, limits on template counts and text length, and the sexes a selection keeps.
 */
#include "queries_reports/TZQueryListSQL.h"
#include "QueryFixtures.h"
#include "codec/ZSystem.h"
#include "foundation/CommDX.h"
#include "queries_reports/TZID_QT_CustomInterval.h"
#include "queries_reports/TZQueryTmp.h"
#include "queries_reports/ZExpr.h"
#include <algorithm>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <sqlite3.h>

namespace {

const QString CRLF = QStringLiteral("\r\n");
// The column list of a full select; the patients-only select keeps just DBCD and CD.
const QString FullHead = QStringLiteral(
    "SELECT DISTINCT A.DBCD,A.CD,A.ID,A.MapNumber,A.Family,A.Name,A.Patronymic,A.BirthSDate,A.Sex,A.OldPasSer1,"
    "A.OldPasSer2,A.OldPasNum,A.NewPasSer1,A.NewPasSer2,A.NewPasNum,A.GAccess,A.RegInfo,A.InsuranceNum ");
// The join-and-where texts of the diagnosis and chemotherapy templates below.
const QString DsWhere =
    QStringLiteral("JOIN Ds AS C ON (A.DBCD=C.DBCD)AND(A.CD=C.PatientCD)\r\nWHERE (C.DsSDate=14505)");
const QString ChemWhere =
    QStringLiteral("JOIN Chem AS F ON (A.DBCD=F.DBCD)AND(A.CD=F.PatientCD)\r\nWHERE (F.ChemSDate=14505)");

// A small query tree, the program-wide template over it and the builder.
struct TListFixture
{
    // All nodes are added before MakeQuickItems runs, and the template's vocabulary is loaded from
    // the finished tree last.
    TListFixture()
    {
        TZVocNode *a = addNode(main, nullptr, 100, "Паспортная часть", "A", false);
        item(a, "A.1", "Фамилия", 1, family.get());
        item(a, "A.2", "Пол", 2, sex.get());
        item(addNode(main, nullptr, 102, "Диагноз", "C", false), "C.1", "Дата диагноза", 5, dsDate.get());
        item(addNode(main, nullptr, 103, "Химиотерапия", "F", false), "F.1", "Дата курса", 7, chemDate.get());
        item(addNode(main, nullptr, 104, "Гормонотерапия", "G", false), "G.1", "Дата курса", 8, hormDate.get());
        item(addNode(main, nullptr, 105, "Препараты", "H", false), "H.1", "Препарат", 9, prep.get());
        main.MakeQuickItems();
        tmp.LoadZVocFromMainZVoc();
    }

    void item(TZVocNode *parent, const char *id, const char *text, quint16 cd, TZID_QT *criterion)
    {
        // The node goes into the main tree, and the criterion is registered in the template under
        // the same ID.
        addNode(main, parent, cd, text, id);
        tmp.AddItem(id, criterion);
    }

    // Every template is read from the one shared TZQueryTmp, so its string is whatever the
    // criteria hold once setup has run. The ID is the number that formulas use.
    TZQLTemplate stored(const char *id, const std::function<void()> &setup)
    {
        tmp.LoadZVocFromMainZVoc();
        setup();
        return {QString::fromLatin1(id), tmp.GetDataAsString()};
    }
    TZQLTemplate ds(const char *id = "1")
    {
        return stored(id, [&] { dsDate->Load(true, false, 14505, 14505); });
    }
    TZQLTemplate chem(const char *id = "2")
    {
        return stored(id, [&] { chemDate->Load(true, false, 14505, 14505); });
    }
    // The diagnoses of the day of the patients of the sexes.
    TZQLTemplate dsOf(const char *id, const QList<qint32> &sexes)
    {
        return stored(id, [&] {
            dsDate->Load(true, false, 14505, 14505);
            sex->LoadFromCodes(sexes);
        });
    }

    // The reader as the run check leaves it: read and flattened.
    TZBoolTreeExpr &formula(const QString &text)
    {
        expr.Load(text);
        expr.Load_ExprAsListFromTreeView();
        return expr;
    }

    TScriptedHost host;
    TSVocHolder sexes{{{"мужчина", "1", 1}, {"женщина", "2", 2}}};
    TChoiceTree choice;
    TZCheckedVocTree drugs;
    TZCheckedVocTree main;
    TZCheckedVocTree voc;
    TZQueryTmp tmp{&main, &voc, nullptr, nullptr, 13};
    TZBoolTreeExpr expr;
    // Members initialise in declaration order, so tmp exists before sql takes it. The criteria are
    // built after both and are registered only in the constructor's body.
    TZQueryListSQL sql{tmp};

    std::unique_ptr<TZID_QT_String> family =
        std::make_unique<TZID_QT_String>(&tmp, "A.Family", nullptr, QString(), 6, true, false);
    std::unique_ptr<TZID_QT_TZSVoc> sex = std::make_unique<TZID_QT_TZSVoc>(
        &tmp, "A.Sex", &host, &sexes.svoc, -1, &choice.voc, false, true, vmFullChoice, zstID);
    std::unique_ptr<TZID_QT_Interval_SDate> dsDate = dates("C.DsSDate");
    std::unique_ptr<TZID_QT_Interval_SDate> chemDate = dates("F.ChemSDate");
    std::unique_ptr<TZID_QT_Interval_SDate> hormDate = dates("G.HormSDate");
    std::unique_ptr<TZID_QT_TZVocabulary> prep =
        std::make_unique<TZID_QT_TZVocabulary>(&tmp, "H.PrepCD", &host, &drugs, 0, true, vmFullChoice, zstCD);

private:
    std::unique_ptr<TZID_QT_Interval_SDate> dates(const char *field)
    {
        return std::make_unique<TZID_QT_Interval_SDate>(&tmp, QString::fromLatin1(field), nullptr, ZNullSDate);
    }
};

} // namespace

TEST(QueryListSql, OneTemplateSelectsItsPatients)
{
    TListFixture f;
    const QList<TZQLTemplate> chosen{f.ds()};
    // Choice 0 selects by one template: true asks only for DBCD and CD, false asks for the full
    // column list.
    EXPECT_EQ(f.sql.GetSQL(0, chosen, f.expr, true),
              QStringLiteral("SELECT DISTINCT A.DBCD,A.CD FROM Id AS A\r\n") + DsWhere);
    EXPECT_EQ(f.sql.GetSQL(0, chosen, f.expr, false), FullHead + QStringLiteral("FROM Id AS A\r\n") + DsWhere);
    // SQLText keeps the last text built, here the full one.
    EXPECT_EQ(f.sql.SQLText(), FullHead + QStringLiteral("FROM Id AS A\r\n") + DsWhere);
}

TEST(QueryListSql, AnyOfTwoTemplatesFlagsEachAndSumsThePatients)
{
    TListFixture f;
    // Worked: a patient in both templates gets the rows (1, 0) and (0, 1), summed to SF1 = 1 and
    // SF2 = 1. A patient in neither has no row and so is not joined back.
    const QString text = f.sql.GetSQL(1, {f.ds(), f.chem()}, f.formula("1 or 2"), true);
    const QString expected = QStringLiteral("SELECT DISTINCT A.DBCD,A.CD  FROM Id AS A\r\n"
                                            "JOIN\r\n"
                                            "(\r\n"
                                            "SELECT DISTINCT DBCD, CD FROM\r\n"
                                            "(\r\n"
                                            "SELECT DISTINCT DBCD, CD, SUM(F1) AS SF1, SUM(F2) AS SF2 FROM \r\n"
                                            "(\r\n"
                                            "SELECT DISTINCT A.DBCD,A.CD, 1 AS F1, 0 AS F2 \r\n"
                                            "FROM Id AS A\r\n")
                             + DsWhere
                             + QStringLiteral("\r\n"
                                              "UNION\r\n"
                                              "SELECT DISTINCT A.DBCD,A.CD, 0 AS F1, 1 AS F2 \r\n"
                                              "FROM Id AS A\r\n")
                             + ChemWhere
                             + QStringLiteral("\r\n"
                                              ")\r\n"
                                              "GROUP BY DBCD, CD \r\n"
                                              ") AS A\r\n"
                                              "WHERE (SF1>0) or (SF2>0)\r\n"
                                              ")\r\n"
                                              "AS Z ON (A.DBCD = Z.DBCD) AND (A.CD = Z.CD)");
    EXPECT_EQ(text, expected);
}

TEST(QueryListSql, FormulaVariablesConditionAndTheSelectOfPatientsInNoTemplate)
{
    const struct
    {
        int choiceTp;
        const char *formula;
        QStringList names;
        QString where;
        bool patientsInNone;
    } cases[] = {
        {2, "1 and 2", {"F1", "F2"}, "(SF1>0) and (SF2>0)", false},
        {3, "not 1", {"F1"}, "not (SF1>0)", true},
        {3, "1 or not 2", {"F1", "F2"}, "(SF1>0) or not (SF2>0)", true},
        // A repeated number: one variable, one select, its sum tested twice.
        {3, "2 and (1 or 2)", {"F2", "F1"}, "(SF2>0) and ((SF1>0) or (SF2>0))", false},
        // Digits as written name the variable; the template is found by value.
        {3, "not 01", {"F01"}, "not (SF01>0)", true},
        // Blanks are the reader's, never the typed ones.
        {1, "1   or    2", {"F1", "F2"}, "(SF1>0) or (SF2>0)", false},
        // The condition groups as the reader does, whatever the database's precedence.
        {3, "1 and not 2 or 2", {"F1", "F2"}, "(SF1>0) and not (SF2>0) or (SF2>0)", false},
        {3, "not 1 and not 2 or 1", {"F1", "F2"}, "not (SF1>0) and not (SF2>0) or (SF1>0)", true},
        {3, "1 AND (NOT 2 OR 2)", {"F1", "F2"}, "(SF1>0) and (not (SF2>0) or (SF2>0))", false},
    };
    // Variables come in the order in which they first appear, so "2 and (1 or 2)" gives F2 then
    // F1.
    for (const auto &c : cases) {
        TListFixture f;
        const QString text =
            f.sql.GetSQL(c.choiceTp, {f.ds(), f.chem()}, f.formula(QString::fromLatin1(c.formula)), true);
        QStringList names;
        for (const TZQLVariable &v : f.sql.Variables())
            names.append(v.Name);
        EXPECT_EQ(names, c.names) << c.formula;
        EXPECT_EQ(f.sql.WhereOfExpr(), c.where) << c.formula;
        EXPECT_TRUE(text.contains(QStringLiteral("\r\nWHERE ") + c.where + CRLF)) << c.formula;
        // There is one UNION between each pair of variable selects, plus one for the all-zero
        // select that lets patients in no template reach a condition such as "not 1". Worked: "1
        // or not 2" has two variables and the all-zero select, so it has two UNIONs.
        EXPECT_EQ(text.count(QStringLiteral("UNION")), c.names.size() - 1 + (c.patientsInNone ? 1 : 0)) << c.formula;
        // With one variable, the all-zero select has a fixed text to look for.
        if (c.names.size() == 1) {
            const QString allZero = QStringLiteral("UNION\r\nSELECT DISTINCT A.DBCD,A.CD, 0 AS ") + c.names.at(0)
                                    + QStringLiteral(" FROM Id AS A\r\n\r\n)");
            EXPECT_EQ(text.contains(allZero), c.patientsInNone) << c.formula;
        }
        // Each select flags its own variable over the template of its number.
        for (const TZQLVariable &v : f.sql.Variables()) {
            // Number 1 is the ds template and any other number the chem template, so F01 still
            // flags over the diagnosis text.
            QStringList flags;
            for (const QString &name : c.names)
                flags.append((name == v.Name ? QStringLiteral("1 AS ") : QStringLiteral("0 AS ")) + name);
            EXPECT_TRUE(text.contains(QStringLiteral("SELECT DISTINCT A.DBCD,A.CD, ") + flags.join(QStringLiteral(", "))
                                      + QStringLiteral(" \r\nFROM Id AS A\r\n")
                                      + (v.Number == 1 ? DsWhere : ChemWhere)))
                << c.formula << ' ' << qPrintable(v.Name);
        }
    }
}

// Patients 1 and 2 have the diagnosis date of template 1, patients 2 and 3
// the chemotherapy date of template 2, patient 4 neither.
class TPatientsDb
{
public:
    // Patient 3's diagnosis has another date, so it falls outside template 1. Its two identical
    // chemotherapy rows collapse under the DISTINCT of the selects.
    TPatientsDb()
    {
        sqlite3_open(":memory:", &FDb);
        sqlite3_exec(FDb,
                     "CREATE TABLE Id (DBCD INTEGER, CD INTEGER);"
                     "CREATE TABLE Ds (DBCD INTEGER, PatientCD INTEGER, DsSDate INTEGER);"
                     "CREATE TABLE Chem (DBCD INTEGER, PatientCD INTEGER, ChemSDate INTEGER);"
                     "INSERT INTO Id VALUES (1, 1), (1, 2), (1, 3), (1, 4);"
                     "INSERT INTO Ds VALUES (1, 1, 14505), (1, 2, 14505), (1, 3, 14000);"
                     "INSERT INTO Chem VALUES (1, 2, 14505), (1, 3, 14505), (1, 3, 14505);",
                     nullptr, nullptr, nullptr);
    }
    ~TPatientsDb() { sqlite3_close(FDb); }

    // The patient codes the text selects, ascending; -1 when it cannot run.
    QList<qint32> Select(const QString &sql) const
    {
        sqlite3_stmt *statement = nullptr;
        // A text the database cannot prepare fails the test and yields {-1}, which matches no
        // expected list.
        if (sqlite3_prepare_v2(FDb, sql.toUtf8().constData(), -1, &statement, nullptr) != SQLITE_OK) {
            ADD_FAILURE() << sqlite3_errmsg(FDb);
            return {-1};
        }
        QList<qint32> codes;
        while (sqlite3_step(statement) == SQLITE_ROW)
            codes.append(sqlite3_column_int(statement, 1));
        sqlite3_finalize(statement);
        // Sorting makes the comparison independent of row order.
        std::sort(codes.begin(), codes.end());
        return codes;
    }

private:
    sqlite3 *FDb = nullptr;
};

TEST(QueryListSql, FormulaSelectsThePatientsForWhomItHolds)
{
    const TPatientsDb db;
    const struct
    {
        int choiceTp;
        const char *formula;
        QList<qint32> patients;
    } cases[] = {
        {1, "1 or 2", {1, 2, 3}},       {2, "1 and 2", {2}},         {3, "not 1", {3, 4}},
        {3, "1 and not 2", {1}},        {3, "not 1 and not 2", {4}}, {3, "not (1 or 2) or 1 and 2", {2, 4}},
        {3, "2 and (01 or 2)", {2, 3}},
    };
    for (const auto &c : cases) {
        TListFixture f;
        const QString text =
            f.sql.GetSQL(c.choiceTp, {f.ds(), f.chem()}, f.formula(QString::fromLatin1(c.formula)), true);
        // Worked: "not (1 or 2) or 1 and 2" holds for patient 4, who is in neither template, and
        // for patient 2, who is in both. "2 and (01 or 2)" reduces to template 2's patients, 2 and
        // 3.
        EXPECT_EQ(db.Select(text), c.patients) << c.formula;
    }
}

TEST(QueryListSql, ChosenTemplatesComeInOrderOfTheirCodes)
{
    TZCheckedVocTree list;
    for (quint16 cd : {7, 3, 5}) {
        // Node IDs are ten times the code, so each chosen ID shows which code it came from.
        TZVocNode *node = addNode(list, nullptr, cd, "Шаблон", QByteArray::number(cd * 10).constData());
        node->Data()->VL = "data " + QByteArray::number(cd);
    }
    list.MakeQuickItems();
    for (qint32 cd : {7, 3})
        list.AppendChecked(list.GetNodeOfCd(cd));
    // Checked in the order 7, 3, the templates come back by ascending code: "30" first with its
    // VL, then "70".
    const QList<TZQLTemplate> chosen = ZGetChosenTemplates(list);
    ASSERT_EQ(chosen.size(), 2);
    EXPECT_EQ(chosen.at(0).ID, QStringLiteral("30"));
    EXPECT_EQ(chosen.at(0).DataVL, "data 3");
    EXPECT_EQ(chosen.at(1).ID, QStringLiteral("70"));
}

TEST(QueryListSql, ChoicesThatCannotBeBuiltRaise)
{
    TListFixture f;
    // True only when GetSQL throws EZRuntimeError with the GetSQL message; no throw, or any other
    // message, gives false.
    const auto raises = [&](int choiceTp, const QList<TZQLTemplate> &chosen, const QString &formula) {
        if (!formula.isEmpty())
            f.formula(formula);
        try {
            f.sql.GetSQL(choiceTp, chosen, f.expr, false);
        } catch (const EZRuntimeError &e) {
            return e.Message() == QStringLiteral("Ошибка в процедуре TfrmQT_Load.GetSQL!");
        }
        return false;
    };
    // Choice -1 raises.
    EXPECT_TRUE(raises(-1, {f.ds()}, QString()));
    EXPECT_TRUE(raises(1, {f.ds()}, QString())); // no formula read
    // The formula names template 3, which is not among the chosen.
    EXPECT_TRUE(raises(3, {f.ds()}, QStringLiteral("1 or 3")));
}

TEST(QueryListSql, DrugReportTextsLeaveOutOneTherapyEach)
{
    TListFixture f;
    const TZQLTemplate t = f.ds();
    QString without[2];
    // Each text leaves one table's bit out of AllTables: the first drops the hormone file, the
    // second the chemotherapy file. They must differ for the checks below to tell them apart.
    f.tmp.GetSQL_JOIN_WHERE(t.DataVL, TZQueryTmp::AllTables & ~(1 << f.tmp.FileNumber_G_Horm()), without[0], true);
    f.tmp.GetSQL_JOIN_WHERE(t.DataVL, TZQueryTmp::AllTables & ~(1 << f.tmp.FileNumber_F_Chem()), without[1], true);
    ASSERT_NE(without[0], without[1]);

    f.sql.ZPrepareSQL_Rep_Prep(qtRepPrep1, t);
    EXPECT_EQ(f.sql.SQLText_JOIN_WHERE_1(), without[0]);
    EXPECT_EQ(f.sql.SQLText_JOIN_WHERE_2(), without[1]);
    // The first drug report keeps only the two join-and-where texts.
    EXPECT_TRUE(f.sql.SQLText_Rep_Prep_WL().isEmpty());

    f.sql.ZPrepareSQL_Rep_Prep(qtRepPrep2, t);
    const QString patients = QStringLiteral("SELECT\r\nA.DBCD,A.CD,A.MapNumber,A.Family,A.Name,A.Patronymic,"
                                            "A.BirthSDate,A.Sex\r\nFROM Id AS A\r\n");
    // The second report builds each composed text over both join-and-where texts. Patients are
    // joined by UNION and course counts by UNION, while dose sums use UNION ALL, which keeps equal
    // rows from the two halves apart.
    EXPECT_EQ(f.sql.SQLText_Rep_Prep_WL(), patients + without[0] + "\r\nUNION\r\n" + patients + without[1]);
    const QString drugs = QStringLiteral("SELECT\r\nA.DBCD,A.CD AS Id_CD,C.Top AS Ds_Top,H.PrepCd AS Prep_PrepCd,"
                                         "H.PrepUnit AS Prep_PrepUnit, SUM(H.PrepDose) AS ZSUM_DOSE\r\n"
                                         "FROM Id AS A\r\n");
    const QString drugsBy = QStringLiteral("\r\nGROUP BY A.DBCD,A.CD,C.Top,H.PrepCd,H.PrepUnit");
    EXPECT_EQ(f.sql.SQLText_Rep_Prep_DP(),
              drugs + without[0] + drugsBy + "\r\nUNION ALL\r\n" + drugs + without[1] + drugsBy);
    const QString courses = QStringLiteral("SELECT\r\nA.DBCD,A.CD AS Id_CD,C.Top AS Ds_Top,H.PrepCd AS Prep_PrepCd,"
                                           "H.CourseTp AS Prep_CourseTp,COUNT(DISTINCT H.CourseCd) AS ZCourseCount\r\n"
                                           "FROM Id AS A\r\n");
    const QString coursesBy = QStringLiteral("\r\nGROUP BY A.DBCD,A.CD,C.Top,H.PrepCd,H.CourseTp");
    EXPECT_EQ(f.sql.SQLText_Rep_Prep_CC(),
              courses + without[0] + coursesBy + "\r\nUNION\r\n" + courses + without[1] + coursesBy);
}

TEST(QueryListSql, TemplateLimitsOfEachKind)
{
    const struct
    {
        quint8 kind;
        int chosen;
        bool allowed;
        QString message;
    } cases[] = {
        {qtQueryList, 15, true, {}},
        {qtQueryList, 16, false,
         "При формировании запроса уже использовано 16 шаблонов!\r\n"
         "Использование большего количества шаблонов не предусмотрено."},
        {qtQueryTest, 16, false,
         "При формировании запроса уже использовано 16 шаблонов!\r\n"
         "Использование большего количества шаблонов не предусмотрено."},
        {qtOLAP, 40, true, {}},
        {qtQueryListExt, 40, true, {}},
        {qtRepPrep1, 0, true, {}},
        {qtRepPrep1, 1, false,
         "При формировании запроса отчетов по препаратам\r\nможно использовать только один шаблон!"},
        {qtRepPrep2, 1, false,
         "При формировании запроса отчетов по препаратам\r\nможно использовать только один шаблон!"},
    };
    for (const auto &c : cases) {
        // Query lists and tests refuse at 16 templates already used, while OLAP and extended lists
        // pass at 40. Drug reports refuse at one, so only the first template is allowed. Refusals
        // come as info notes.
        const TZResult result = ZCanChooseQueryTemplate(c.kind, c.chosen);
        EXPECT_EQ(result.Ok, c.allowed) << int(c.kind) << ' ' << c.chosen;
        const QList<TZNote> notes = c.allowed ? QList<TZNote>() : QList<TZNote>{{TZNote::nkInfo, c.message}};
        EXPECT_EQ(result.Notes, notes) << int(c.kind) << ' ' << c.chosen;
    }
}

TEST(QueryListSql, TextsLongerThan32000CharactersAreRefusedAndDiscarded)
{
    TListFixture f;
    // A template whose text grows by one character per letter of the family
    // name, and by six per drug code of five digits.
    const auto padded = [&](int drugs, int letters) {
        return f.stored("1", [&] {
            QList<qint32> codes;
            for (int i = 0; i < drugs; ++i)
                codes.append(10000 + i);
            f.prep->LoadFromCodes(codes);
            f.family->Load(true, false, QByteArray(letters, 'X'));
        });
    };
    const auto length = [&](const TZQLTemplate &t) { return f.sql.GetSQL(0, {t}, f.expr, true).size(); };
    // The drug reports send their join-and-where texts alone.
    const auto prepLength = [&](const TZQLTemplate &t) {
        f.sql.ZPrepareSQL_Rep_Prep(qtRepPrep1, t);
        return std::max(f.sql.SQLText_JOIN_WHERE_1().size(), f.sql.SQLText_JOIN_WHERE_2().size());
    };
    // The drug codes and letters that make a measured text exactly as long as allowed.
    const auto fit = [&](const std::function<qsizetype(const TZQLTemplate &)> &measure) {
        // Worked: the drug codes first fill all but about 100 characters, six per code, and then
        // each letter adds one character. If padded(drugs, 1) measures 40 under the limit, letters
        // is 41 and the text sits exactly at the limit.
        const int drugs = int((ZMaxQuerySQLLength - measure(padded(0, 1)) - 100) / 6);
        return std::make_pair(drugs, int(1 + ZMaxQuerySQLLength - measure(padded(drugs, 1))));
    };
    const auto [drugs, letters] = fit(length);
    const auto [prepDrugs, prepLetters] = fit(prepLength);
    // The fits must leave at least one letter for the drug reports and fewer than 255 letters for
    // the family name.
    ASSERT_GT(prepLetters, 0);
    ASSERT_LT(letters, 255);
    const QString refusal =
        QStringLiteral("Невозможно выпольнить данный запрос!\r\nСледует уменьшить количество параметров.");

    const struct
    {
        quint8 kind;
        int drugs;
        int letters;
        bool passes;
    } cases[] = {
        {qtQueryList, drugs, letters, true},
        {qtQueryList, drugs, letters + 1, false},
        {qtQueryTest, drugs, letters + 1, false},
        {qtOLAP, drugs, letters + 1, false},
        {qtQueryListExt, drugs, letters, true},
        {qtRepPrep1, prepDrugs, prepLetters, true},
        {qtRepPrep1, prepDrugs, prepLetters + 1, false},
        // The second report's composed texts hold each join-and-where text twice.
        {qtRepPrep2, prepDrugs, prepLetters, false},
    };
    for (const auto &c : cases) {
        const TZQLTemplate t = padded(c.drugs, c.letters);
        // A refusal clears every text, so no half-built text is left to be sent.
        const TZResult result = f.sql.ZPrepareSQLTexts(c.kind, 0, {t}, f.expr, true);
        EXPECT_EQ(result.Ok, c.passes) << int(c.kind) << ' ' << c.letters;
        if (c.passes) {
            EXPECT_TRUE(result.Notes.isEmpty());
            // The first drug report sends its first join-and-where text; the other kinds send
            // SQLText.
            const QString &sent = c.kind == qtRepPrep1 ? f.sql.SQLText_JOIN_WHERE_1() : f.sql.SQLText();
            EXPECT_FALSE(sent.isEmpty());
            continue;
        }
        EXPECT_EQ(result.Notes, (QList<TZNote>{{TZNote::nkError, refusal}}));
        EXPECT_TRUE(f.sql.SQLText().isEmpty());
        EXPECT_TRUE(f.sql.SQLText_JOIN_WHERE_1().isEmpty());
        EXPECT_TRUE(f.sql.SQLText_JOIN_WHERE_2().isEmpty());
        EXPECT_TRUE(f.sql.SQLText_Rep_Prep_WL().isEmpty());
    }
    // The fitted templates measure exactly the limit, so the passing cases sit on it and the
    // failing ones go one letter past it.
    EXPECT_EQ(length(padded(drugs, letters)), ZMaxQuerySQLLength);
    EXPECT_EQ(prepLength(padded(prepDrugs, prepLetters)), ZMaxQuerySQLLength);
}

// The sexes a selection's patients can be of: one template's sex
// criterion, or what a formula leaves of its templates' (1 the men's, 2
// the women's, 3 either's, 4 any patient's); none stands for both.
TEST(QueryListSql, TheSelectionKeepsTheSexesItsPatientsCanBeOf)
{
    using Sexes = std::optional<QList<qint32>>;
    const struct
    {
        const char *Formula;
        Sexes Expected;
    } cases[] = {
        {"1", QList<qint32>{1}},
        {"3", std::nullopt},
        {"4", std::nullopt},
        {"1 and 4", QList<qint32>{1}},
        {"1 or 4", std::nullopt},
        {"1 or 2", std::nullopt},
        {"1 and 2", QList<qint32>{}},
        {"(1 or 2) and not 2", QList<qint32>{1}},
        {"2 and not 1", QList<qint32>{2}},
    };
    TListFixture f;
    // Template 1 keeps men, template 2 women, template 3 both codes, and template 4 has no sex
    // criterion.
    const QList<TZQLTemplate> chosen{f.dsOf("1", {1}), f.dsOf("2", {2}), f.dsOf("3", {2, 1}), f.ds("4")};
    // Worked: "1 and 2" needs a patient who is both a man and a woman, so no sex remains. "(1 or
    // 2) and not 2" leaves the men, and "1 or 4" reaches any patient, so no sex list is kept.
    for (const auto &c : cases) {
        const QString formula = QString::fromLatin1(c.Formula);
        // A single number runs that template alone with choice 0; longer formulas run all four
        // templates as choice 3.
        if (formula.size() == 1)
            f.sql.GetSQL(0, {chosen.at(formula.toInt() - 1)}, f.expr, true);
        else
            f.sql.GetSQL(3, chosen, f.formula(formula), true);
        const auto listed = [](const Sexes &sexes) { return sexes ? std::optional(vec(*sexes)) : std::nullopt; };
        EXPECT_EQ(listed(f.sql.SelectionDates().Sexes()), listed(c.Expected)) << c.Formula;
    }
}
