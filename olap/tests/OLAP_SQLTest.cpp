#include "olap/OLAP_SQL.h"
#include "codec/ZSystem.h"
#include "olap/ZOLAP_Func.h"
#include "platform/dataset/ClientDataSet.h"
#include "testing/ClientSqlRegistry.h"
#include <gtest/gtest.h>

namespace {

// Lines joined as the builder writes them, each followed by CR LF.
QByteArray Lines(std::initializer_list<const char *> lines)
{
    QByteArray text;
    for (const char *line : lines)
        text += QByteArray(line) + "\r\n";
    return text;
}

const QByteArray Filter = "SELECT DISTINCT A.DBCD,A.CD FROM Id AS A\r\n"
                          "JOIN Patient AS B ON (A.DBCD=B.DBCD)AND(A.CD=B.CD)\r\n"
                          "WHERE (B.Sex = 1)";
const char *const K1 = "CAST(BIN_SHR(Z_3.DBCD, 24) AS VARCHAR(3))||'-'||CAST(Z_2.CD AS VARCHAR(10))"
                       "||'-'||CAST(Z_3.DSCD AS VARCHAR(5)) AS Value_1";
const char *const K2 = "CAST(BIN_SHR(Z_2.DBCD, 24) AS VARCHAR(3))||'-'||CAST(Z_2.CD AS VARCHAR(10)) AS Value_2";

// A small registry in region 1 (database code 1 << 24): five men and a
// woman. The men's diagnoses (year Y, age group AG): patient 1 two, of 2020
// and 2021 in group 5; patient 2 one of 2020 in group 6; patient 3 one of
// 2020 in group 5; patient 5 none; patient 6, without a birth date, one of
// 2020 in no group. Born in month 3: patients 1, 2 and the woman; in month
// 7: patients 3, 5 and 6. The region's population by year, age group (100:
// all ages) and sex.
const char *const SmallRegistry =
    "CREATE TABLE Id (DBCD INTEGER, CD INTEGER);"
    "CREATE TABLE Patient (DBCD INTEGER, CD INTEGER, Sex INTEGER, BirthM INTEGER, RegionCD INTEGER);"
    "CREATE TABLE Ds (DBCD INTEGER, PatientCD INTEGER, DsCD INTEGER, Y INTEGER, AG INTEGER);"
    "CREATE TABLE MZ_POP_DATA (DBCD INTEGER, YEAR_ INTEGER, AgeGROUP INTEGER, Sex INTEGER, Population INTEGER);"
    "INSERT INTO Id VALUES (16777216, 1), (16777216, 2), (16777216, 3), (16777216, 4), (16777216, 5),"
    "  (16777216, 6);"
    "INSERT INTO Patient VALUES (16777216, 1, 1, 3, 1), (16777216, 2, 1, 3, 1), (16777216, 3, 1, 7, 1),"
    "  (16777216, 4, 2, 3, 1), (16777216, 5, 1, 7, 1), (16777216, 6, 1, 7, 1);"
    "INSERT INTO Ds VALUES (16777216, 1, 1, 2020, 5), (16777216, 1, 2, 2021, 5), (16777216, 2, 3, 2020, 6),"
    "  (16777216, 3, 4, 2020, 5), (16777216, 4, 5, 2020, 5), (16777216, 6, 6, 2020, -6552);"
    "INSERT INTO MZ_POP_DATA VALUES (16777216, 2020, 5, 1, 1000), (16777216, 2020, 6, 1, 800),"
    "  (16777216, 2021, 5, 1, 1100), (16777216, 2020, 100, 1, 50000), (16777216, 2021, 100, 1, 51000),"
    "  (16777216, 2020, 5, 2, 999), (16777216, 2020, 100, 2, 52000), (33554432, 2020, 5, 1, 7);";

struct TSqlFixture : ::testing::Test
{
    // The catalogue rows of sex, a diagnosis year, an operation year and
    // the value fields, as the catalogue adds them.
    void Add(int code, const char *name, const QString &sql, qint32 sortNum, quint16 tables, bool isRate = false)
    {
        TZOLAP_FieldDef def;
        def.Code = code;
        def.FieldName = name;
        def.FullFieldName = sql;
        def.SortNum = sortNum;
        def.TableEnumSet = tables;
        def.IsRate = isRate;
        olap.Add(TZOLAP_FS_SET().Include(code), def);
    }
    void AddSex() { Add(5, "Sex", "Z_2.Sex", 1, 4); }
    void AddValues()
    {
        Add(65, "Value_1", "Value_1", 3, 0, true);
        Add(66, "Value_2", "Value_2", 3, 0, true);
    }

    TClientDataSet cds;
    TZOLAP olap{&cds, nullptr};
    TClientSqlRegistry registry{QString::fromLatin1(SmallRegistry)};
};

} // namespace

TEST_F(TSqlFixture, DiagnosisCountOverAFilterWithoutDiagnosisCriteria)
{
    Add(4, "BirthDate_M", "Z_2.BirthM", 3, 4);
    AddSex();
    AddValues();
    QByteArray filter = Filter;
    olap.Load_SQL(filter, true, false, false, false, true, "", "");
    // The filter gains the diagnoses of the men; the table counts them by
    // sex and month of birth.
    EXPECT_EQ(registry.Rows(filter),
              (QStringList{"16777216|1|1", "16777216|1|2", "16777216|2|3", "16777216|3|4", "16777216|6|6"}));
    EXPECT_EQ(registry.Rows(olap.SQLText()), (QStringList{"1|3|3", "1|7|2"}));
}

TEST_F(TSqlFixture, PatientCountWithoutDiagnosisFieldsIsOneRowPerRecordOfThePatientJoin)
{
    AddSex();
    Add(66, "Value_2", "Value_2", 3, 0, true);
    QByteArray filter = Filter;
    olap.Load_SQL(filter, false, true, false, false, olap.DsFieldsIsSelected(), "", "");
    // The filter keeps one row per man; the table has a row per diagnosis
    // of a man, keyed by region and patient, and none for a man without.
    EXPECT_EQ(registry.Rows(filter),
              (QStringList{"16777216|1", "16777216|2", "16777216|3", "16777216|5", "16777216|6"}));
    EXPECT_EQ(registry.Rows(olap.SQLText()), (QStringList{"1|1-1", "1|1-1", "1|1-2", "1|1-3", "1|1-6"}));
}

TEST_F(TSqlFixture, OperationFieldAddsItsLeftJoinOnlyToThePlainForm)
{
    AddSex();
    Add(76, "Oper_OperDate_Y", ZGetSQL_SDate_PartExt("Z_41.OperSDate", 1), 3, 64);
    Add(107, "Horm_BegHormDate_Y", ZGetSQL_SDate_PartExt("Z_44.HormSDate", 1), 3, 512);
    AddValues();
    QByteArray filter = Filter;
    olap.Load_SQL(filter, true, true, false, false, true, "", "");
    const QByteArray &plain = olap.SQLText();
    EXPECT_TRUE(plain.contains(QByteArray("    ") + K1 + ",\r\n    " + K2 + "\r\n  FROM\r\n"));
    EXPECT_TRUE(plain.endsWith(Lines(
        {"  JOIN Ds      AS Z_3 ON (Z_1.DBCD=Z_3.DBCD)AND(Z_1.CD=Z_3.PatientCD)AND(Z_1.DsCD = Z_3.DsCD)",
         "  LEFT JOIN Oper AS Z_41 ON (Z_1.DBCD=Z_41.DBCD)AND(Z_1.CD=Z_41.PatientCD)AND(Z_1.DsCD = Z_41.DsCD)",
         "  LEFT JOIN Horm AS Z_44 ON (Z_1.DBCD=Z_44.DBCD)AND(Z_1.CD=Z_44.PatientCD)AND(Z_1.DsCD = Z_44.DsCD)"})));

    filter = Filter;
    olap.Load_SQL(filter, false, true, false, false, false, "", "");
    EXPECT_TRUE(
        olap.SQLText().endsWith(Lines({"  LEFT JOIN Oper AS Z_41 ON (Z_1.DBCD=Z_41.DBCD)AND(Z_1.CD=Z_41.PatientCD)",
                                       "  LEFT JOIN Horm AS Z_44 ON (Z_1.DBCD=Z_44.DBCD)AND(Z_1.CD=Z_44.PatientCD)"})));

    filter = Filter;
    olap.Load_SQL(filter, true, false, false, false, true, "", "");
    EXPECT_FALSE(olap.SQLText().contains("LEFT JOIN"));
    EXPECT_TRUE(olap.SQLText().contains("COUNT(Z_3.DSCD) AS Value_1,"));
}

TEST_F(TSqlFixture, RatesJoinTheGroupedCountWithBothPopulations)
{
    Add(2, "RegionCD", "Z_2.RegionCD", 1, 4);
    AddSex();
    Add(28, "DS_Year", "Z_3.Y", 1, 8);
    Add(32, "AgeGroup", "Z_3.AG", 2, 12);
    Add(65, "Value_1", "Value_1", 3, 0, true);
    Add(67, "Value_3", "Value_3", 3, 0, true);
    Add(67, "Value_4", "Value_4", 3, 0, true);
    QByteArray filter = Filter;
    olap.Load_SQL(filter, true, false, true, false, true, "DS_Year", "Agegroup");

    // The diagnoses of men by region, year and age group, each with the
    // population of its group and of all ages of its year and sex; the one
    // without an age has no group's population but stays for the crude rate.
    EXPECT_EQ(registry.Rows(olap.SQLText()), (QStringList{"1|1|2020|-6552|1||50000", "1|1|2020|5|2|1000|50000",
                                                          "1|1|2020|6|1|800|50000", "1|1|2021|5|1|1100|51000"}));

    filter = Filter;
    olap.Load_SQL(filter, true, true, true, false, true, "DS_Year", "Agegroup");
    EXPECT_TRUE(olap.SQLText().isEmpty());
    filter = Filter;
    olap.Load_SQL(filter, false, false, true, false, true, "DS_Year", "Agegroup");
    EXPECT_TRUE(olap.SQLText().isEmpty());
}

TEST_F(TSqlFixture, NoKeysGiveNoText)
{
    AddSex();
    QByteArray filter = Filter;
    olap.Load_SQL(filter, false, false, false, false, false, "", "");
    EXPECT_TRUE(olap.SQLText().isEmpty());
    TZFieldsAA fields;
    EXPECT_TRUE(ZGet_OLAP_SQL_Main(Filter, fields, false, true, false, false).isEmpty());
}

TEST_F(TSqlFixture, SurvivalIsOrderedByTreatmentDays)
{
    Add(122, "AliveInfo", "Z_2.Alive", 3, 12);
    Add(123, "TreatDays", QString::fromLatin1(ZGet_TreatDaysSQL({1, 2})), 0, 12);
    AddValues();
    QByteArray filter = Filter;
    olap.Load_SQL(filter, true, true, false, true, true, "", "");
    const QByteArray &sql = olap.SQLText();
    EXPECT_TRUE(sql.startsWith("SELECT \r\n    (\r\n  SELECT FIRST 1\r\n"));
    EXPECT_TRUE(sql.contains(")\r\n AS TreatDays, \r\n    Z_2.Alive AS AliveInfo, \r\n"));
    EXPECT_TRUE(sql.endsWith("AND(Z_1.DsCD = Z_3.DsCD)\r\n\r\nORDER BY TreatDays"));
}

// The days from a diagnosis to the patient's last contact: the diagnosis
// itself, its operations, the later of the start and end of its radiation,
// chemotherapy and hormone therapy, and every observation and hospital stay
// of the patient. A dead patient's last contact is his death, whatever else
// is recorded. A diagnosis without a date has no survival time (-1), dead
// or alive, and a death before the diagnosis gives negative days on a card
// registered in life (types 1 and 2): survival leaves both out. On a
// posthumous card (type 3) or one without a type a tumour found after the
// death is a death on the day of its diagnosis.
TEST(OLAP_SQLTest, TreatmentDaysReachTheLastContactOfTheDiagnosis)
{
    TClientSqlRegistry registry(QStringLiteral(
        "CREATE TABLE Patient (DBCD INTEGER, CD INTEGER, DeathSDate INTEGER, RegTP INTEGER);"
        "CREATE TABLE Ds (DBCD INTEGER, PatientCD INTEGER, DsCD INTEGER, DsSDate INTEGER);"
        "CREATE TABLE Oper (DBCD INTEGER, PatientCD INTEGER, DsCD INTEGER, OperSDate INTEGER);"
        "CREATE TABLE Ray (DBCD INTEGER, PatientCD INTEGER, DsCD INTEGER, RaySDate INTEGER, RayEndSDate INTEGER);"
        "CREATE TABLE Chem (DBCD INTEGER, PatientCD INTEGER, DsCD INTEGER, ChemSDate INTEGER, ChemEndSDate INTEGER);"
        "CREATE TABLE Horm (DBCD INTEGER, PatientCD INTEGER, DsCD INTEGER, HormSDate INTEGER, HormEndSDate INTEGER);"
        "CREATE TABLE Obs (DBCD INTEGER, PatientCD INTEGER, ObsSDate INTEGER);"
        "CREATE TABLE Hosp (DBCD INTEGER, PatientCD INTEGER, BegSDate INTEGER, EndSDate INTEGER);"
        "INSERT INTO Patient VALUES (1, 1, -32767, 1), (1, 2, NULL, 1), (1, 3, -32767, 1), (1, 4, 300, 1), "
        "(1, 5, 120, 1), (1, 6, 500, 3), (1, 7, 90, 2), (1, 8, 90, 3), (1, 9, 90, NULL), (1, 10, 90, -1);"
        // Patient 1: diagnosis 1 of day 100 ends with its radiation (180),
        // diagnosis 2 of day 200 with the start of its chemotherapy (260);
        // the observation of day 170 counts for both.
        "INSERT INTO Ds VALUES (1, 1, 1, 100), (1, 1, 2, 200);"
        "INSERT INTO Oper VALUES (1, 1, 1, 150);"
        "INSERT INTO Ray VALUES (1, 1, 1, 160, 180);"
        "INSERT INTO Chem VALUES (1, 1, 2, 260, 250);"
        "INSERT INTO Horm VALUES (1, 1, 2, 210, 230);"
        "INSERT INTO Obs VALUES (1, 1, 170);"
        // Patient 2: a hospital stay ending on day 90 after the diagnosis of
        // day 40; an operation of another diagnosis does not count.
        "INSERT INTO Ds VALUES (1, 2, 3, 40);"
        "INSERT INTO Hosp VALUES (1, 2, 50, 90);"
        "INSERT INTO Oper VALUES (1, 2, 9, 400);"
        // Patient 3: a diagnosis with nothing after it, and one without a date.
        "INSERT INTO Ds VALUES (1, 3, 4, 30), (1, 3, 5, -32767);"
        // Patient 4 died on day 300, 200 days after his diagnosis, his last
        // observation on day 250; patient 5 died on day 120 with a stay
        // wrongly dated after it.
        "INSERT INTO Ds VALUES (1, 4, 6, 100), (1, 5, 7, 100);"
        "INSERT INTO Obs VALUES (1, 4, 250);"
        "INSERT INTO Hosp VALUES (1, 5, 110, 200);"
        // Patient 6 died on day 500, his diagnosis has no date (once 150
        // years of survival); patients 7 to 10 died on day 90, 10 days
        // before the diagnosis of day 100, each with an observation after
        // it: registered in life again, posthumously, of no type, of the
        // empty type -1.
        "INSERT INTO Ds VALUES (1, 6, 8, -32767), (1, 7, 9, 100), (1, 8, 10, 100), (1, 9, 11, 100), "
        "(1, 10, 12, 100);"
        "INSERT INTO Obs VALUES (1, 7, 130), (1, 8, 130), (1, 9, 130), (1, 10, 130);"));
    // Only a card registered in life gives negative days; with no type in
    // life in the vocabulary none does, the untyped card (-1) included.
    const struct
    {
        QList<qint32> RegTpsInLife;
        const char *Patient7;
    } cases[] = {{{1, 2}, "9|-10"}, {{}, "9|0"}};
    for (const auto &c : cases) {
        const QByteArray sql = "SELECT Z_3.DsCD, " + ZGet_TreatDaysSQL(c.RegTpsInLife)
                               + " FROM Patient AS Z_1 JOIN Ds AS Z_3 ON (Z_1.DBCD=Z_3.DBCD)AND(Z_1.CD=Z_3.PatientCD)";
        EXPECT_EQ(registry.Rows(sql), (QStringList{"10|0", "11|0", "12|0", "1|80", "2|60", "3|50", "4|0", "5|-1",
                                                   "6|200", "7|20", "8|-1", c.Patient7}))
            << c.RegTpsInLife.size();
    }
}

TEST(OLAP_SQLTest, FilterRewrites)
{
    struct
    {
        const char *Name;
        QByteArray Filter;
        bool IsDsInfo, FoundC;
        QByteArray Expected;
    } const cases[] = {
        {"diagnosis criteria keep their own join", "SELECT A.DBCD,A.CD FROM Id AS A JOIN Ds AS C ON x WHERE (C.Top=5)",
         true, true, "SELECT DISTINCT A.DBCD, A.CD, C.DsCD FROM Id AS A JOIN Ds AS C ON x WHERE (C.Top=5)"},
        {"patients only", "SELECT A.DBCD,A.CD FROM Id AS A JOIN Ds AS C ON x WHERE (C.Top=5)", false, true,
         "SELECT DISTINCT A.DBCD, A.CD FROM Id AS A JOIN Ds AS C ON x WHERE (C.Top=5)"},
        {"a union becomes a derived table joined with the diagnoses",
         "SELECT A.DBCD FROM Id AS A WHERE (a) UNION SELECT A.DBCD FROM Id AS A WHERE (b)", true, false,
         "SELECT DISTINCT U.DBCD, U.CD, C.DsCD FROM \r\n(\r\n"
         "SELECT DISTINCT A.DBCD, A.CD FROM Id AS A WHERE (a) UNION SELECT A.DBCD FROM Id AS A WHERE (b)) AS U\r\n"
         "JOIN Ds AS C ON (U.DBCD=C.DBCD)AND(U.CD=C.PatientCD)"},
        {"a filter without conditions gets the join at its end", "SELECT DISTINCT A.DBCD,A.CD FROM Id AS A", true,
         false,
         "SELECT DISTINCT A.DBCD, A.CD, C.DsCD FROM Id AS A\r\n"
         "JOIN Ds AS C ON (A.DBCD=C.DBCD)AND(A.CD=C.PatientCD)\r\n"},
    };
    for (const auto &c : cases) {
        QByteArray filter = c.Filter;
        Prepare_FilterSQL(filter, c.IsDsInfo, c.FoundC);
        EXPECT_EQ(filter, c.Expected) << c.Name;
    }
}

TEST_F(TSqlFixture, DiagnosisCriteriaWithoutDiagnosisRowsJoinDiagnosesByPatient)
{
    // The rewritten filter has no DsCD, so the join must not ask for it.
    AddSex();
    Add(66, "Value_2", "Value_2", 3, 0, true);
    QByteArray filter =
        "SELECT DISTINCT A.DBCD,A.CD FROM Id AS A\r\nJOIN Ds AS C ON (A.DBCD=C.DBCD)\r\nWHERE (C.Top=5)";
    olap.Load_SQL(filter, false, true, false, false, false, "", "");
    EXPECT_FALSE(filter.contains("DsCD"));
    EXPECT_FALSE(olap.SQLText().contains("Z_1.DsCD"));
    EXPECT_TRUE(olap.SQLText().contains("JOIN Ds      AS Z_3 ON (Z_1.DBCD=Z_3.DBCD)AND(Z_1.CD=Z_3.PatientCD)\r\n"));
}

TEST_F(TSqlFixture, GroupedCountWithoutFieldsIsOneTotalRow)
{
    Add(65, "Value_1", "Value_1", 3, 0, true);
    QByteArray filter = Filter;
    olap.Load_SQL(filter, true, false, false, false, true, "", "");
    EXPECT_TRUE(olap.SQLText().endsWith("  GROUP BY\r\n    TempCD\r\n) AS Q_1\r\n"));
    EXPECT_EQ(olap.SQLText().count("GROUP BY"), 1);
}

TEST(OLAP_SQLTest, CompositeKeys)
{
    EXPECT_EQ(ZGet_ComplexCD_Value1(), K1);
    EXPECT_EQ(ZGet_ComplexCD_Value2(), K2);
    EXPECT_EQ(ZGet_ComplexCD("X.DBCD", {}, {}, ""), "CAST(BIN_SHR(X.DBCD, 24) AS VARCHAR(3))");
    EXPECT_THROW(ZGet_ComplexCD("X.DBCD", {"X.CD"}, {}, "K"), EZRuntimeError);
    EXPECT_THROW(ZGet_ComplexCD("X.DBCD", {"X.CD"}, {4}, "K"), EZRuntimeError);
    try {
        ZGet_ComplexCD("X.DBCD", {"X.CD"}, {1}, "K");
        FAIL();
    } catch (const EZRuntimeError &e) {
        EXPECT_EQ(e.Message(), "Неверные параметры при вызове процедуры ZGet_ComplexCD");
    }
}

TEST(OLAP_SQLTest, ParseCompositeKey)
{
    qint32 first = 0, second = 0;
    ZParse_ComplexCD("12-345", first, second);
    EXPECT_EQ(first, 12);
    EXPECT_EQ(second, 345);
    ZParse_ComplexCD("0-16777215", first, second);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 16777215);
    for (const char *bad : {"345", "-345", "12-", "a-1", "1-2-3", ""})
        EXPECT_THROW(ZParse_ComplexCD(bad, first, second), EZRuntimeError) << bad;
}
