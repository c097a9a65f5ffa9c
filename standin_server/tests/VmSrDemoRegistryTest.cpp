// A freshly made demo registry is a small real one: every coded value of
// its patients resolves in its vocabulary or reference, form No. 35 has
// figures in every table the demo can fill and they agree with the same
// questions asked in SQL, the population covers every year, district and
// sex of the demo, and what registry staff rely on holds: no record after
// the death or before the birth or its diagnosis, a region that is the sum
// of its districts, summary tables equal to the line they total, and one
// rate in the rates report and the analytic block.
#include "standin_server/VmSrDatabase.h"
#include "standin_server/VmSrDemoPatients.h"
#include "standin_server/VmSrReportService.h"
#include "standin_server/VmSrVocIndex.h"
#include "testing/ArrayCells.h"
#include "testing/ReportFixture.h"
#include <QDate>
#include <QHash>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

namespace {

class DemoRegistry : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        dir = std::make_unique<QTemporaryDir>();
        const QString file = dir->filePath(QStringLiteral("demo.sqlite"));
        TVmSrDatabase::Create(file, ZVmSrSeedSql(), [](TVmSrDatabase &db) { ZVmSrAddDemoPatients(db, 3000); });
        db = std::make_unique<TVmSrDatabase>();
        db->Open(file);
    }
    static void TearDownTestSuite()
    {
        db.reset();
        dir.reset();
    }

    static qint64 Number(const QString &sql)
    {
        TVmSrQuery query(db->Handle(), sql);
        return query.Step() ? query.Value(0).toLongLong() : -1;
    }
    static QList<qint64> Values(const QString &sql)
    {
        TVmSrQuery query(db->Handle(), sql);
        QList<qint64> values;
        while (query.Step())
            values << query.Value(0).toLongLong();
        return values;
    }

    static inline std::unique_ptr<QTemporaryDir> dir;
    static inline std::unique_ptr<TVmSrDatabase> db;
};

// Where a coded column's values come from: a global tree vocabulary, a
// small vocabulary (its codes, or a bit set of them), or a reference table.
struct TSource
{
    enum TKind { Tree, Small, Bits, Table } Kind;
    qint32 Voc = 0;
    const char *Id = nullptr; // small vocabulary, or the SQL of the reference's codes
};

struct TColumn
{
    const char *Table;
    const char *Column;
    TSource Source;
    QList<qint64> NoValue; // the codes meaning "not given"
};

TSource Tree(qint32 voc)
{
    return {TSource::Tree, voc, nullptr};
}
TSource Small(const char *id)
{
    return {TSource::Small, 0, id};
}
TSource Bits(const char *id)
{
    return {TSource::Bits, 0, id};
}
TSource Ref(const char *sql)
{
    return {TSource::Table, 0, sql};
}

} // namespace

TEST_F(DemoRegistry, EveryCodedValueResolvesInItsVocabularyOrReference)
{
    using namespace ZVmSrVoc;
    const char *const medOrg = "SELECT CD FROM MEDORG";
    const QList<qint64> none{-1};
    const TColumn columns[] = {
        {"Id", "Sex", Small("01/08"), {}},
        {"Id", "PolicyCompanyCD", Ref("SELECT CD FROM POLCOMP"), {}},
        {"Patient", "Sex", Small("01/08"), {}},
        {"Patient", "EthnicGroupCD", Tree(Ethnic), none},
        {"Patient", "RegionCD", Tree(Region), {}},
        {"Patient", "AreaCD", Ref("SELECT CD FROM AREA"), {}},
        {"Patient", "SubAreaCD", Ref("SELECT CD FROM SUBAREA"), {}},
        {"Patient", "AreaTP", Small("01/13"), {}},
        {"Patient", "ProfGroupCD", Tree(Prof), none},
        {"Patient", "RegTP", Small("01/19"), {}},
        {"Patient", "UnRegTp", Small("01/20"), none},
        {"Patient", "ObserverCD", Ref("SELECT CD FROM OBSORG"), {}},
        {"Patient", "Disablement", Small("01/23"), none},
        {"Patient", "ClinicalGroup", Small("07/2"), none},
        {"Patient", "DeathCauseCD", Tree(Sick), {0}},
        {"Patient", "Autopsy", Small("01/27"), none},
        {"Ds", "Top", Tree(Sick), {}},
        {"Ds", "Morph", Tree(Morph), {}},
        {"Ds", "Side", Small("02/07"), none},
        {"Ds", "DsRegTp", Small("02/04"), {}},
        {"Ds", "TNM_T", Small("02/09_T"), {}},
        {"Ds", "TNM_N", Small("02/09_N"), {}},
        {"Ds", "TNM_M", Small("02/09_M"), {}},
        {"Ds", "Plural", Small("02/08"), {}},
        {"Ds", "ResAutopsy", Small("02/18"), none},
        {"Ds", "LateComp", Small("02/17"), none},
        {"Ds", "Stage", Small("02/10"), {}},
        {"Ds", "HowDiscover", Small("02/11"), {}},
        {"Ds", "Method", Small("02/12"), {}},
        {"Ds", "LocMet", Bits("02/13"), {0}},
        {"Ds", "WhyOld", Small("02/14"), none},
        {"Ds", "PrimaryTreat", Small("02/15"), none},
        {"Ds", "WhyIncomplete", Small("02/16"), none},
        {"Oper", "Oper", Tree(Oper), {}},
        {"Oper", "OperCond", Small("11/1"), {}},
        {"Oper", "OperWhere", Ref(medOrg), {}},
        {"Oper", "OperWho", Ref("SELECT CD FROM SURGDOC"), {}},
        {"Oper", "OperCompIntra", Tree(Comp), {0}},
        {"Oper", "OperCompAfter", Tree(Comp), {0}},
        {"Ray", "RayAim", Small("11/2"), {}},
        {"Ray", "RayKind", Small("03/4"), {}},
        {"Ray", "RayMethod", Small("03/5"), {}},
        {"Ray", "RayWay", Small("03/3"), {}},
        {"Ray", "RayRadio", Small("03/6"), none},
        {"Ray", "RayCond", Small("11/1"), {}},
        {"Ray", "RayWhere", Ref(medOrg), {}},
        {"Ray", "RayComp", Tree(Comp), {0}},
        {"Chem", "ChemKind", Small("05/3"), {}},
        {"Chem", "ChemAim", Small("11/2"), {}},
        {"Chem", "ChemCond", Small("11/1"), {}},
        {"Chem", "ChemWhere", Ref(medOrg), {}},
        {"Chem", "ChemComp", Tree(Comp), {0}},
        {"Horm", "HormKind", Bits("04/3"), {}},
        {"Horm", "HormAim", Small("11/2"), {}},
        {"Horm", "HormCond", Small("11/1"), {}},
        {"Horm", "HormWhere", Ref(medOrg), {}},
        {"Horm", "HormComp", Tree(Comp), {0}},
        {"Prep", "PrepCD", Tree(Prep), {}},
        {"Prep", "PrepUnit", Small("06/3"), {}},
        {"Obs", "ObsState", Small("07/1"), {}},
        {"ObsDs", "ObsDsState", Small("08/3"), none},
        {"Hosp", "Z_Primary", Small("09/3"), {}},
        {"Hosp", "Aim", Small("09/4"), {}},
        {"Hosp", "SendOrg", Ref("SELECT CD FROM SENDORG"), {}},
        {"Hosp", "SendOrgDs", Tree(Sick), {}},
        {"Hosp", "Section", Ref("SELECT CD FROM ZSECTION"), {}},
        {"Hosp", "Treatment", Bits("09/8"), {}},
        {"Hosp", "State", Small("09/9"), {}},
        {"ZIGX", "TestLab", Ref("SELECT CD FROM ZLAB"), {}},
        {"ZIGXRES", "ResLab", Ref("SELECT CD FROM ZLAB"), {}},
        {"ZData", "ZValue", Ref("SELECT CD FROM ZREF WHERE RefCD = 1"), {}},
    };
    const TVmSrVocIndex voc(*db);
    const QList<qint64> userDrugs = Values(QStringLiteral("SELECT CD FROM USERPREP"));
    for (const TColumn &c : columns) {
        const QList<qint64> used = Values(QStringLiteral("SELECT DISTINCT %1 FROM %2 WHERE %1 IS NOT NULL")
                                              .arg(QLatin1String(c.Column), QLatin1String(c.Table)));
        EXPECT_FALSE(used.isEmpty()) << c.Table << "." << c.Column << ": no values";
        const QList<qint64> reference =
            c.Source.Kind == TSource::Table ? Values(QString::fromLatin1(c.Source.Id)) : QList<qint64>();
        const QSet<qint32> small =
            c.Source.Id && c.Source.Kind != TSource::Table ? voc.SmallCodes(c.Source.Id) : QSet<qint32>();
        QStringList unresolved;
        for (const qint64 value : used) {
            if (c.NoValue.contains(value))
                continue;
            bool resolves = false;
            switch (c.Source.Kind) {
            case TSource::Tree:
                resolves = voc.HasCode(c.Source.Voc, qint32(value))
                           || (c.Source.Voc == ZVmSrVoc::Prep && userDrugs.contains(value));
                break;
            case TSource::Small:
                resolves = small.contains(qint32(value));
                break;
            case TSource::Bits:
                resolves = value > 0;
                for (int bit = 0; bit < 32; ++bit)
                    if ((value >> bit) & 1)
                        resolves = resolves && small.contains(bit);
                break;
            case TSource::Table:
                resolves = reference.contains(value);
                break;
            }
            if (!resolves)
                unresolved << QString::number(value);
        }
        EXPECT_TRUE(unresolved.isEmpty())
            << c.Table << "." << c.Column
            << " has codes outside its vocabulary: " << unresolved.join(QStringLiteral(", ")).toStdString();
    }
}

// Form No. 35 for the last whole year of the demo: every table it can fill
// has figures, and the summary tables and the totals line of parts 2 and 3
// are the counts SQL gives for the same definitions: the older form's
// deaths and stages here, the newer editions' stages and radical treatment
// below.
TEST_F(DemoRegistry, Form35HasFiguresInEveryTableTheDemoCanFill)
{
    const int year = 2025;
    TVmSrRepParams params;
    const QVariantList options{false, qint16(-32767), qint16(-32767), false, false, false};
    ASSERT_EQ(params.Read(year, {}, {}, options), QString());
    const TVmSrF35Result r = ZVmSrCalcF35(*db, params);
    const TCells parts = Elements(r.TemplateResult);
    const TCells t2110 = Elements(r.Table2110), t2120 = Elements(r.Table2120), t2210 = Elements(r.Table2210),
                 t2310 = Elements(r.Table2310);

    const qint32 beg = params.Beg, end = params.End;
    const qint32 fiveYearsAgo = qint32(QDate(1960, 4, 15).daysTo(QDate(year - 5, 12, 31)));
    const QString main = QStringLiteral("FROM Ds d JOIN Patient p ON p.DBCD = d.DBCD AND p.CD = d.PatientCD "
                                        "WHERE d.Main AND p.RegSDate > -32767 AND p.RegSDate <= %1 ")
                             .arg(end);
    const QString inYear = QStringLiteral(" BETWEEN %1 AND %2").arg(beg).arg(end);
    const QString observed =
        QStringLiteral("AND NOT (p.UnRegSDate > -32767 AND p.UnRegSDate <= %1) "
                       "AND NOT (p.DeathSDate > -32767 AND p.DeathSDate <= %1) "
                       "AND (p.RegSDate%2 OR EXISTS (SELECT 1 FROM Obs o WHERE o.DBCD = p.DBCD AND "
                       "o.PatientCD = p.CD AND o.ObsSDate%2)) ")
            .arg(end)
            .arg(inYear);
    const QString died = QStringLiteral("AND p.DeathSDate") + inYear;
    const QString lineOne = QStringLiteral("AND d.Top BETWEEN 0 AND 9699 "); // C00-C96
    const struct
    {
        const char *Cell;
        double Figure;
        QString Sql;
    } cells[] = {
        {"2110.1 registered in the year", t2110.at({1}),
         QStringLiteral("SELECT COUNT(*) ") + main + lineOne + "AND p.RegSDate" + inYear},
        {"2110.2 under observation at the end", t2110.at({2}),
         QStringLiteral("SELECT COUNT(*) ") + main + lineOne + observed},
        {"2110.3 of them five years and more", t2110.at({3}),
         QStringLiteral("SELECT COUNT(*) ") + main + lineOne + observed
             + QStringLiteral("AND p.RegSDate <= %1").arg(fiveYearsAgo)},
        {"2120.1 registered and died in the year", t2120.at({1}),
         QStringLiteral("SELECT COUNT(*) ") + main + lineOne + "AND p.RegSDate" + inYear + " " + died},
        {"2210.1 died in the year", t2210.at({1}), QStringLiteral("SELECT COUNT(*) ") + main + lineOne + died},
        {"2200 line 1 column 6 died within a year of the diagnosis", parts.at({1, 2, 6}),
         QStringLiteral("SELECT COUNT(*) ") + main + died
             + " AND d.Top BETWEEN 0 AND 9699 AND p.DeathSDate - d.DsSDate < 365"},
        {"2310.1 tumours of the year", t2310.at({1}),
         QStringLiteral("SELECT COUNT(*) FROM Ds d JOIN Patient p ON p.DBCD = d.DBCD AND p.CD = d.PatientCD "
                        "WHERE p.RegSDate > -32767 AND p.RegSDate <= %1 %2AND d.DsSDate%3")
             .arg(end)
             .arg(lineOne, inYear)},
        {"2310.2 confirmed morphologically", t2310.at({2}),
         QStringLiteral("SELECT COUNT(*) FROM Ds d JOIN Patient p ON p.DBCD = d.DBCD AND p.CD = d.PatientCD "
                        "WHERE p.RegSDate > -32767 AND p.RegSDate <= %1 %2AND d.Method IN (1, 2) AND d.DsSDate%3")
             .arg(end)
             .arg(lineOne, inYear)},
    };
    for (const auto &c : cells) {
        EXPECT_GT(c.Figure, 0) << c.Cell;
        EXPECT_EQ(c.Figure, Number(c.Sql)) << c.Cell;
    }
    // Every column of the totals line of each part has figures.
    for (const int column : {4, 5, 6, 7, 8, 9})
        EXPECT_GT(parts.at({1, 1, column}), 0) << "2100 column " << column;
    for (const int column : {4, 5, 6})
        EXPECT_GT(parts.at({1, 2, column}), 0) << "2200 column " << column;
    for (const int column : {4, 5, 6, 7, 8, 9, 10})
        EXPECT_GT(parts.at({1, 3, column}), 0) << "2300 column " << column;
}

TEST_F(DemoRegistry, Form35NewerEditionsCountStagesAndRadicalTreatment)
{
    const int year = 2025;
    for (const bool is2016 : {false, true}) {
        SCOPED_TRACE(is2016 ? "2016" : "2012");
        TVmSrRepParams params;
        const QVariantList options{false, qint16(-32767), qint16(-32767), !is2016, false, is2016};
        ASSERT_EQ(params.Read(year, {}, {}, options), QString());
        const TVmSrF35Result r = ZVmSrCalcF35(*db, params);
        const TCells parts = Elements(r.TemplateResult), t2310 = Elements(r.Table2310);
        // The tumours of the year of line 01 (C00-C96) with their treatments.
        const QString tumours =
            QStringLiteral("SELECT COUNT(*) FROM (SELECT d.Stage, d.Method, d.PrimaryTreat, "
                           "EXISTS (SELECT 1 FROM Oper t WHERE t.DBCD = d.DBCD AND t.PatientCD = d.PatientCD AND "
                           "t.DsCD = d.DsCD) AS s, "
                           "EXISTS (SELECT 1 FROM Ray t WHERE t.DBCD = d.DBCD AND t.PatientCD = d.PatientCD AND "
                           "t.DsCD = d.DsCD) AS r, "
                           "EXISTS (SELECT 1 FROM Chem t WHERE t.DBCD = d.DBCD AND t.PatientCD = d.PatientCD AND "
                           "t.DsCD = d.DsCD) OR EXISTS (SELECT 1 FROM Horm t WHERE t.DBCD = d.DBCD AND "
                           "t.PatientCD = d.PatientCD AND t.DsCD = d.DsCD) AS m "
                           "FROM Ds d JOIN Patient p ON p.DBCD = d.DBCD AND p.CD = d.PatientCD "
                           "WHERE p.RegSDate > -32767 AND p.RegSDate <= %1 AND d.Top BETWEEN 0 AND 9699 "
                           "AND d.DsSDate BETWEEN %2 AND %1) WHERE ")
                .arg(params.End)
                .arg(params.Beg);
        const struct
        {
            const char *Cell;
            double Figure;
            const char *Where;
        } cells[] = {
            {"2200.4 tumours of the year", parts.at({1, 2, 4}), "1"},
            {"2200.5 confirmed morphologically", parts.at({1, 2, 5}), "Method IN (1, 2)"},
            {"2200.6 stage I", parts.at({1, 2, 6}), "Stage BETWEEN 1 AND 4"},
            {"2200.7 stage II", parts.at({1, 2, 7}), "Stage BETWEEN 5 AND 8"},
            {"2200.8 stage III", parts.at({1, 2, 8}), "Stage BETWEEN 9 AND 12"},
            {"2200.9 stage IV", parts.at({1, 2, 9}), "Stage BETWEEN 13 AND 16"},
            {"2300.4 subject to radical treatment", parts.at({1, 3, 4}), "PrimaryTreat IN (1, 2)"},
            {"2300.5 completed", parts.at({1, 3, 5}), "PrimaryTreat = 1"},
            {"2300.6 surgery alone", parts.at({1, 3, 6}), "PrimaryTreat = 1 AND s AND NOT r AND NOT m"},
            {"2300.7 radiation alone", parts.at({1, 3, 7}), "PrimaryTreat = 1 AND r AND NOT s AND NOT m"},
            {"2300.8 drugs alone", parts.at({1, 3, 8}), "PrimaryTreat = 1 AND m AND NOT s AND NOT r"},
            {"2300.9 combined or complex", parts.at({1, 3, 9}), "PrimaryTreat = 1 AND s AND (r OR m)"},
            {"2300.10 chemoradiation", parts.at({1, 3, 10}), "PrimaryTreat = 1 AND r AND m AND NOT s"},
            {"2310.1 subject to radical treatment", t2310.at({1}), "PrimaryTreat IN (1, 2)"},
            {"2310.2 completed", t2310.at({2}), "PrimaryTreat = 1"},
        };
        for (const auto &c : cells) {
            EXPECT_GT(c.Figure, 0) << c.Cell;
            EXPECT_EQ(c.Figure, Number(tumours + QLatin1String(c.Where))) << c.Cell;
        }
        EXPECT_EQ(parts.at({1, 2, 10}), 0) << "part 2 ends with column 9";
    }
}

// The population behind the rates: every year of the demo's tumours, the
// region and every district, both sexes, single years of age, and the
// system population of the region for every year; and the demo has
// patients in every district and access group and namesakes born on the
// same day for the duplicate check.
TEST_F(DemoRegistry, PopulationAndPatientsCoverEveryYearDistrictAndGroup)
{
    const qint64 first = Number(QStringLiteral("SELECT MIN(DsSDate) FROM Ds"));
    const int firstYear = QDate(1960, 4, 15).addDays(first).year();
    const QList<qint64> areas = QList<qint64>{0} + Values(QStringLiteral("SELECT CD FROM AREA"));
    for (int year = firstYear; year <= 2026; ++year) {
        for (const qint64 area : areas)
            for (const int sex : {1, 2})
                EXPECT_GT(Number(QStringLiteral("SELECT SUM(G_0 + G_40 + G_85) FROM POPDATA WHERE Year_ = %1 AND "
                                                "AreaCd = %2 AND Sex = %3")
                                     .arg(year)
                                     .arg(area)
                                     .arg(sex)),
                          0)
                    << year << " " << area << " " << sex;
        EXPECT_EQ(Number(QStringLiteral("SELECT COUNT(*) FROM SYSPOPDATA WHERE Year_ = %1 AND G_60 > 0").arg(year)), 2)
            << year;
    }
    EXPECT_EQ(Number(QStringLiteral("SELECT COUNT(*) FROM POPINFO WHERE IsFullInfo_Region AND Year_ = 2020")), 1);

    EXPECT_EQ(Values(QStringLiteral("SELECT DISTINCT AreaCD FROM Patient ORDER BY 1")),
              Values(QStringLiteral("SELECT CD FROM AREA ORDER BY 1")));
    EXPECT_EQ(Values(QStringLiteral("SELECT DISTINCT GAccess FROM Id ORDER BY 1")), (QList<qint64>{0, 10, 20, 30}));
    EXPECT_GT(Number(QStringLiteral("SELECT COUNT(*) FROM (SELECT 1 FROM Id GROUP BY Family, Name, Patronymic, "
                                    "BirthSDate HAVING COUNT(*) > 1)")),
              0);
}

namespace {

// The demo's years: from its first diagnosis to the last whole year.
QList<int> DemoYears(qint64 firstDay)
{
    QList<int> years;
    for (int year = QDate(1960, 4, 15).addDays(firstDay).year(); year <= 2025; ++year)
        years << year;
    return years;
}

} // namespace

// No record of a patient falls after his death or before his birth, and no
// treatment or examination before the diagnosis it belongs to.
TEST_F(DemoRegistry, NoRecordAfterTheDeathOrBeforeTheBirthOrTheDiagnosis)
{
    const struct
    {
        const char *Table, *Date, *Patient;
        bool OfDiagnosis;
    } dates[] = {
        {"Ds", "DsSDate", "PatientCD", false},
        {"Ds", "BegSpecTreatSDate", "PatientCD", false},
        {"Ds", "EndSpecTreatSDate", "PatientCD", false},
        {"Oper", "OperSDate", "PatientCD", true},
        {"Ray", "RaySDate", "PatientCD", true},
        {"Ray", "RayEndSDate", "PatientCD", true},
        {"Chem", "ChemSDate", "PatientCD", true},
        {"Chem", "ChemEndSDate", "PatientCD", true},
        {"Horm", "HormSDate", "PatientCD", true},
        {"Horm", "HormEndSDate", "PatientCD", true},
        {"ZIGX", "TestSDate", "PatientCD", true},
        {"Obs", "ObsSDate", "PatientCD", false},
        {"Hosp", "BegSDate", "PatientCD", false},
        {"Hosp", "EndSDate", "PatientCD", false},
        {"Patient", "RegSDate", "CD", false},
        {"Patient", "UnRegSDate", "CD", false},
    };
    for (const auto &d : dates) {
        const QString from = QStringLiteral("FROM %1 t JOIN Patient p ON p.DBCD = t.DBCD AND p.CD = t.%3 "
                                            "WHERE t.%2 > -32767 ")
                                 .arg(QLatin1String(d.Table), QLatin1String(d.Date), QLatin1String(d.Patient));
        EXPECT_GT(Number(QStringLiteral("SELECT COUNT(*) ") + from), 0) << d.Table << "." << d.Date;
        EXPECT_EQ(Number(QStringLiteral("SELECT COUNT(*) ") + from
                         + QStringLiteral("AND p.DeathSDate > -32767 AND t.%1 > p.DeathSDate").arg(d.Date)),
                  0)
            << d.Table << "." << d.Date << " after the death";
        EXPECT_EQ(
            Number(QStringLiteral("SELECT COUNT(*) ") + from + QStringLiteral("AND t.%1 < p.BirthSDate").arg(d.Date)),
            0)
            << d.Table << "." << d.Date << " before the birth";
        if (d.OfDiagnosis) {
            EXPECT_EQ(Number(QStringLiteral("SELECT COUNT(*) FROM %1 t JOIN Ds d ON d.DBCD = t.DBCD AND "
                                            "d.PatientCD = t.PatientCD AND d.DsCD = t.DsCD WHERE t.%2 > -32767 "
                                            "AND t.%2 < d.DsSDate")
                                 .arg(QLatin1String(d.Table), QLatin1String(d.Date))),
                      0)
                << d.Table << "." << d.Date << " before its diagnosis";
        }
    }
}

// Every year the region's population is the sum of its districts by sex
// and age group, equal to the system population, and changes little from
// one year to the next.
TEST_F(DemoRegistry, RegionPopulationIsTheSumOfItsDistricts)
{
    QStringList groups;
    for (int g = 0; g < 18; ++g) {
        QStringList ages;
        for (int a = 5 * g; a <= (g == 17 ? 100 : 5 * g + 4); ++a)
            ages << QStringLiteral("G_%1").arg(a);
        groups << QStringLiteral("SUM(%1)").arg(ages.join(QLatin1Char('+')));
    }
    const QString byGroup = groups.join(QStringLiteral(" || ',' || "));
    const auto text = [&](const QString &sql) {
        TVmSrQuery query(db->Handle(), sql);
        return query.Step() ? query.Value(0).toString() : QString();
    };
    qint64 before = 0;
    for (const int year : DemoYears(Number(QStringLiteral("SELECT MIN(DsSDate) FROM Ds")))) {
        for (const int sex : {1, 2}) {
            const QString where = QStringLiteral("FROM POPDATA WHERE Year_ = %1 AND Sex = %2 ").arg(year).arg(sex);
            const QString region = text(QStringLiteral("SELECT ") + byGroup + " " + where + "AND AreaCd = 0");
            EXPECT_FALSE(region.isEmpty()) << year;
            EXPECT_EQ(region, text(QStringLiteral("SELECT ") + byGroup + " " + where + "AND AreaCd > 0"))
                << year << " " << sex;
            EXPECT_EQ(region,
                      text(QStringLiteral("SELECT ") + byGroup
                           + QStringLiteral(" FROM SYSPOPDATA WHERE Year_ = %1 AND Sex = %2").arg(year).arg(sex)))
                << year << " " << sex;
        }
        const qint64 total = Number(QStringLiteral("SELECT MCount + FCount FROM POPINFO WHERE Year_ = %1").arg(year));
        if (before > 0) {
            EXPECT_LT(std::abs(double(total) / double(before) - 1), 0.01) << year;
        }
        before = total;
    }
}

// Every year of the demo is kept with its open group at 85 or over, so its
// population by age group, which every rate divides by, is the sum of each
// group's ages (85 to 100 the last), and all ages every age.
TEST_F(DemoRegistry, PopulationGroupsOfEveryYearAreTheSumsOfTheirAges)
{
    EXPECT_EQ(Number(QStringLiteral("SELECT COUNT(*) FROM POPINFO WHERE LastGroup_Region < 17 OR LastGroup_Area < 17")),
              0);
    QHash<QString, QVariant> view;
    TVmSrQuery groups(db->Handle(), QStringLiteral("SELECT AreaCd, YEAR_, Sex, AgeGROUP, Population FROM POPGROUPS"));
    while (groups.Step())
        view.insert(QStringLiteral("%1/%2/%3/%4")
                        .arg(groups.Value(0).toInt())
                        .arg(groups.Value(1).toInt())
                        .arg(groups.Value(2).toInt())
                        .arg(groups.Value(3).toInt()),
                    groups.Value(4));
    QStringList columns;
    for (int a = 0; a <= 100; ++a)
        columns << QStringLiteral("G_%1").arg(a);
    TVmSrQuery rows(db->Handle(),
                    QStringLiteral("SELECT AreaCd, Year_, Sex, %1 FROM POPDATA").arg(columns.join(QLatin1Char(','))));
    int checked = 0;
    while (rows.Step()) {
        const QString key = QStringLiteral("%1/%2/%3/")
                                .arg(rows.Value(0).toInt())
                                .arg(rows.Value(1).toInt())
                                .arg(rows.Value(2).toInt());
        qint64 all = 0;
        for (int g = 0; g < 18; ++g) {
            qint64 people = 0;
            for (int a = 5 * g; a <= (g == 17 ? 100 : 5 * g + 4); ++a)
                people += rows.Value(3 + a).toLongLong();
            all += people;
            EXPECT_EQ(view.value(key + QString::number(g + 1)), QVariant(people)) << key.toStdString() << g;
        }
        EXPECT_EQ(view.value(key + QStringLiteral("100")), QVariant(all)) << key.toStdString();
        ++checked;
    }
    EXPECT_EQ(view.size(), 19 * checked);
}

// Each year: form No. 35's summary cells are the columns of line 01 they
// total, and the rates report gives the analytic block's rates (report 25)
// for men, women and both sexes.
TEST_F(DemoRegistry, SummaryTablesAndRatesAgreeEveryYear)
{
    for (const int year : DemoYears(Number(QStringLiteral("SELECT MIN(DsSDate) FROM Ds")))) {
        TVmSrRepParams params;
        const QVariantList options{false, qint16(-32767), qint16(-32767), false, false, false};
        ASSERT_EQ(params.Read(year, {}, {}, options), QString());
        const TVmSrF35Result f35 = ZVmSrCalcF35(*db, params);
        const TCells parts = Elements(f35.TemplateResult);
        const TCells t2110 = Elements(f35.Table2110), t2210 = Elements(f35.Table2210), t2310 = Elements(f35.Table2310);
        EXPECT_EQ(t2110.at({1}), parts.at({1, 1, 4})) << year;
        EXPECT_EQ(t2110.at({2}), parts.at({1, 1, 6})) << year;
        EXPECT_EQ(t2110.at({3}), parts.at({1, 1, 7})) << year;
        EXPECT_EQ(t2210.at({1}), parts.at({1, 2, 4})) << year;
        EXPECT_EQ(t2310.at({1}), parts.at({1, 3, 4})) << year;
        EXPECT_EQ(t2310.at({2}), parts.at({1, 3, 5})) << year;

        const TVmSrRTResult rt = ZVmSrCalcRT(*db, params);
        const TCells crude = Elements(rt.Crude), standardised = Elements(rt.Standardised);
        const TCells rates = Elements(ZVmSrCalcAB(*db, ReportFixture::WholeRegion(25, 11, year, year))[1]);
        // Rates report lines 1 men, 2 women, 3 both; the block's columns
        // by sex 0 both, 1 men, 2 women, four each.
        for (const auto &[line, base] : {std::pair{3, 0}, std::pair{1, 4}, std::pair{2, 8}}) {
            EXPECT_GT(crude.at({line, 0}), 0) << year << " " << line;
            EXPECT_NEAR(crude.at({line, 0}), rates.at({0, base + 1}), 1e-9) << year << " " << line;
            EXPECT_NEAR(standardised.at({line, 0}), rates.at({0, base + 2}), 1e-9) << year << " " << line;
            EXPECT_NEAR(standardised.at({line, 1}), rates.at({0, base + 3}), 1e-9) << year << " " << line;
        }
    }
}

// Later tumours are found inside the patient's follow-up, never on or after
// its last day (the death, the removal or the demo's today), so no day and
// no half-year gathers them: the incidence of every half-year of the rates
// report stays within a quarter of its neighbours'.
TEST_F(DemoRegistry, LaterTumoursFallInsideTheFollowUp)
{
    const qint32 today = qint32(QDate(1960, 4, 15).daysTo(QDate(2026, 6, 30)));
    const QString later = QStringLiteral("SELECT COUNT(*) FROM Ds d JOIN Patient p ON p.DBCD = d.DBCD AND "
                                         "p.CD = d.PatientCD WHERE NOT d.Main ");
    EXPECT_GT(Number(later), 0);
    EXPECT_EQ(Number(later
                     + QStringLiteral("AND d.DsSDate >= CASE WHEN p.DeathSDate > -32767 THEN p.DeathSDate "
                                      "WHEN p.UnRegSDate > -32767 THEN p.UnRegSDate ELSE %1 END")
                           .arg(today)),
              0);
    EXPECT_EQ(Number(QStringLiteral("SELECT COUNT(*) FROM Patient p WHERE DsCount <> (SELECT COUNT(*) FROM Ds d "
                                    "WHERE d.DBCD = p.DBCD AND d.PatientCD = p.CD)")),
              0);

    // Crude rate of all sites, both sexes (line 3), per half-year from the
    // first whole one.
    QList<double> rates;
    for (QDate from(2016, 1, 1); from < QDate(2026, 7, 1); from = from.addMonths(6)) {
        TVmSrRepParams params;
        const QVariantList options{true,
                                   qint32(QDate(1960, 4, 15).daysTo(from)),
                                   qint32(QDate(1960, 4, 15).daysTo(from.addMonths(6).addDays(-1))),
                                   true,
                                   false,
                                   false};
        ASSERT_EQ(params.Read(0, {}, {}, options), QString());
        rates << Elements(ZVmSrCalcRT(*db, params).Crude).at({3, 0});
    }
    for (qsizetype i = 1; i < rates.size(); ++i)
        EXPECT_LT(std::abs(rates[i] / rates[i - 1] - 1), 0.25)
            << "half-year " << i << ": " << rates[i] << " after " << rates[i - 1];
}

// The card allows an end of special treatment only where radical treatment
// was completed (1): no demo tumour has one otherwise.
TEST_F(DemoRegistry, SpecialTreatmentEndsOnlyWhereRadicalTreatmentWasCompleted)
{
    EXPECT_GT(Number(QStringLiteral("SELECT COUNT(*) FROM Ds WHERE EndSpecTreatSDate > -32767")), 0);
    EXPECT_EQ(Number(QStringLiteral("SELECT COUNT(*) FROM Ds WHERE EndSpecTreatSDate > -32767 AND PrimaryTreat <> 1")),
              0);
}

// A diagnosis's IsInfo is what the card writes on saving it: which course
// lists it has (1 operations, 2 radiation, 4 hormones, 8 chemotherapy) and
// 16 when every course of it was ambulatory (condition 1), none at all
// included; a row the card would rewrite on a mere open and cancel is a fault.
TEST_F(DemoRegistry, EveryDiagnosisTellsItsCoursesAsTheCardDoes)
{
    const auto has = [](const char *table, const QString &where) {
        return QStringLiteral("EXISTS (SELECT 1 FROM %1 c WHERE c.DBCD = d.DBCD AND c.PatientCD = d.PatientCD AND "
                              "c.DsCD = d.DsCD%2)")
            .arg(QLatin1String(table), where);
    };
    QString derived = QStringLiteral("0");
    QString inHospital = QStringLiteral("0");
    for (const auto &[table, bit] : {std::pair{"Oper", 1}, {"Ray", 2}, {"Horm", 4}, {"Chem", 8}}) {
        derived += QStringLiteral(" + %1 * %2").arg(bit).arg(has(table, {}));
        inHospital += QStringLiteral(" OR ") + has(table, QStringLiteral(" AND c.%1Cond <> 1").arg(table));
    }
    const QString expected = QStringLiteral("(%1 + CASE WHEN %2 THEN 0 ELSE 16 END)").arg(derived, inHospital);
    EXPECT_EQ(Number(QStringLiteral("SELECT COUNT(*) FROM Ds d WHERE IsInfo <> ") + expected), 0);
    // Each bit occurs, and ambulatory courses beside the lists.
    for (const int bit : {1, 2, 4, 8, 16})
        EXPECT_GT(Number(QStringLiteral("SELECT COUNT(*) FROM Ds WHERE IsInfo & %1").arg(bit)), 0) << bit;
    EXPECT_GT(Number(QStringLiteral("SELECT COUNT(*) FROM Ds WHERE IsInfo > 16")), 0);
}
