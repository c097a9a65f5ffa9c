// The population by age group that every rate divides by: the view the
// rate tables join gives the registry's example year (85 and over the open
// group) by its slots; a year kept with its open group at 70- or 75- leaves
// the groups that group covers without population in the views, the rates
// report and the analytic block, which name them, while the groups below
// and all ages keep their own, worked by hand; a registry of an earlier
// server gets the views on its first start.
#include "standin_server/VmSrABService.h"
#include "standin_server/VmSrDatabase.h"
#include "standin_server/VmSrPopService.h"
#include "standin_server/VmSrReportService.h"
#include "testing/ArrayCells.h"
#include "testing/ReportFixture.h"
#include "testing/StandinServiceFixture.h"
#include <cmath>
#include <gtest/gtest.h>
#include <optional>

namespace {

qint64 Value(TVmSrDatabase &db, const QString &sql, qint32 sex, qint32 a = 0, qint32 b = 0)
{
    TVmSrQuery query(db.Handle(), sql);
    query.Bind(1, sex);
    if (a || b)
        query.Bind(2, a).Bind(3, b);
    EXPECT_TRUE(query.Step()) << sql.toStdString();
    return query.Value(0).toLongLong();
}

} // namespace

TEST(VmSrPopView, AgeGroupsAndAllAgesOfTheRegion)
{
    TVmSrTestRegistry registry;
    TVmSrDatabase &db = registry.Db;
    const QString view = QStringLiteral("SELECT Population FROM MZ_POP_DATA WHERE DBCD = 838860800 AND YEAR_ = 2025 "
                                        "AND Sex = ? AND AgeGROUP = ?");
    for (qint32 sex : {1, 2}) {
        qint64 groups = 0;
        for (qint32 group = 1; group <= 17; ++group) {
            QString columns;
            for (int a = 5 * (group - 1); a < 5 * group; ++a)
                columns += QStringLiteral("+G_%1").arg(a);
            const qint64 expected = Value(
                db,
                QStringLiteral("SELECT 0%1 FROM POPDATA WHERE AreaCd = 0 AND Year_ = 2025 AND Sex = ?").arg(columns),
                sex);
            TVmSrQuery query(db.Handle(), view);
            query.Bind(1, sex).Bind(2, group);
            ASSERT_TRUE(query.Step());
            EXPECT_EQ(query.Value(0).toLongLong(), expected) << sex << " " << group;
            groups += expected;
        }
        TVmSrQuery oldest(db.Handle(), view);
        oldest.Bind(1, sex).Bind(2, 18);
        ASSERT_TRUE(oldest.Step());
        const qint64 open = Value(db,
                                  QStringLiteral("SELECT G_85 FROM POPDATA WHERE AreaCd = 0 AND Year_ = 2025 "
                                                 "AND Sex = ?"),
                                  sex);
        EXPECT_GT(open, 0);
        EXPECT_EQ(oldest.Value(0).toLongLong(), open);

        TVmSrQuery all(db.Handle(), view);
        all.Bind(1, sex).Bind(2, 100);
        ASSERT_TRUE(all.Step());
        const qint64 total =
            Value(db, QStringLiteral("SELECT IIF(? = 1, MCount, FCount) FROM POPINFO WHERE Year_ = 2025"), sex);
        EXPECT_EQ(all.Value(0).toLongLong(), total);
        EXPECT_EQ(groups + open, total);
    }
    // Districts are not part of the region's rates.
    EXPECT_EQ(Value(db, QStringLiteral("SELECT COUNT(*) FROM MZ_POP_DATA WHERE Sex = ?"), 1), 19);
}

namespace {

using ReportFixture::Day;
using ReportFixture::DBCD;

constexpr qint32 Year = 2024;
constexpr qint16 District = 1; // "Центральный"
constexpr int Groups = 18;

// The population of 2024 kept with the open group L, both sexes alike: the
// region by single years (1000 + 10a at age a below it), district 1 by
// five-year groups (3000 + 100g in group g below it); the open group holds
// 40 000 in the region and 15 000 in the district.
constexpr int RegionOpen = 40000, DistrictOpen = 15000;

// A report group's (0 for 0-4 ... 17 for 85 and over) population by hand:
// none for a group the open group covers.
std::optional<double> GroupByHand(qint16 area, int openGroup, int g)
{
    if (g >= openGroup)
        return std::nullopt;
    if (area != 0)
        return 3000 + 100 * g;
    double people = 0;
    for (int a = 5 * g; a < 5 * g + 5; ++a)
        people += 1000 + 10 * a;
    return people;
}

double AllAgesByHand(qint16 area, int openGroup)
{
    double people = area == 0 ? RegionOpen : DistrictOpen;
    for (int g = 0; g < openGroup; ++g)
        people += *GroupByHand(area, openGroup, g);
    return people;
}

void KeepYear(TVmSrDatabase &db, int openGroup)
{
    for (qint16 area : {qint16(0), District}) {
        QStringList columns, values;
        for (int slot = 0; slot <= 5 * openGroup; ++slot) {
            const int g = slot / 5;
            const int people = slot == 5 * openGroup ? (area == 0 ? RegionOpen : DistrictOpen)
                               : area == 0           ? 1000 + 10 * slot
                               : slot % 5 == 0       ? 3000 + 100 * g
                                                     : 0;
            columns << QStringLiteral("G_%1").arg(slot);
            values << QString::number(people);
        }
        for (int sex : {1, 2})
            db.ExecScript(
                QStringLiteral("INSERT INTO POPDATA (%1, Sex, AreaCd, Year_, DBCD) VALUES (%2, %3, %4, %5, %6)")
                    .arg(columns.join(QLatin1Char(',')), values.join(QLatin1Char(',')))
                    .arg(sex)
                    .arg(area)
                    .arg(Year)
                    .arg(DBCD));
    }
    ReportFixture::Exec(db,
                        QStringLiteral("INSERT INTO POPINFO (DBCD, Year_, IsFullInfo_Region, LastGroup_Region, "
                                       "IsFullInfo_Area, LastGroup_Area) VALUES (?, ?, 1, ?, 0, ?)"),
                        {DBCD, Year, openGroup, openGroup});
}

// A patient of district 1 with a stomach tumour of 1 June 2024 at the age.
void AddTumour(TVmSrDatabase &db, qint32 cd, qint16 sex, int age)
{
    ReportFixture::Exec(db,
                        QStringLiteral("INSERT INTO Patient (DBCD, CD, BirthSDate, Sex, RegionCD, AreaCD, AreaTP, "
                                       "RegSDate, UnRegSDate, ObserverCD, DsCount, DeathSDate, DeathCauseCD, RegTP) "
                                       "VALUES (?, ?, ?, ?, 50, ?, 1, ?, -32767, 1, 1, -32767, 0, 1)"),
                        {DBCD, cd, Day(Year - age, 1, 1), sex, District, Day(Year, 6, 1)});
    ReportFixture::Exec(db,
                        QStringLiteral("INSERT INTO Ds (DBCD, PatientCD, DsCD, DsSDate, Main, Top, Stage, Method, "
                                       "HowDiscover) VALUES (?, ?, 1, ?, 1, 1609, 0, 1, 1)"),
                        {DBCD, cd, Day(Year, 6, 1)});
}

std::optional<double> Rate(double cases, std::optional<double> people)
{
    return people ? std::optional<double>(cases / *people * 1e5) : std::nullopt;
}

void ExpectRate(double value, std::optional<double> expected, const std::string &where)
{
    if (expected)
        EXPECT_NEAR(value, *expected, 1e-9) << where;
    else
        EXPECT_TRUE(std::isnan(value)) << where << ": " << value;
}

struct TOpenGroupCase
{
    const char *Name;
    int OpenGroup; // 14 70-, 15 75-
    qint16 Area;   // 0 the region
    const char *Note;
};

class PopOpenGroup : public StandinServiceFixture, public ::testing::WithParamInterface<TOpenGroupCase>
{
protected:
    // Men of 67, 72 and 77 and a woman of 50, all of district 1.
    void SetUp() override
    {
        KeepYear(Db, GetParam().OpenGroup);
        AddTumour(Db, 1, 1, 67);
        AddTumour(Db, 2, 1, 72);
        AddTumour(Db, 3, 1, 77);
        AddTumour(Db, 4, 2, 50);
    }

    static double MenCases(int g) { return g == 13 || g == 14 || g == 15 ? 1 : 0; }
    static double WomenCases(int g) { return g == 10 ? 1 : 0; }
};

const TOpenGroupCase OpenGroupCases[] = {
    {"Region70", 14, 0, "Нет данных о численности мужчин в возрасте 70-74, 75-79 лет за 2024 год по региону"},
    {"District70", 14, District,
     "Нет данных о численности мужчин в возрасте 70-74, 75-79 лет за 2024 год по району \"Центральный\""},
    {"Region75", 15, 0, "Нет данных о численности мужчин в возрасте 75-79 лет за 2024 год по региону"},
    {"District75", 15, District,
     "Нет данных о численности мужчин в возрасте 75-79 лет за 2024 год по району \"Центральный\""},
};

} // namespace

// The views: each group below the open group its own five years, the
// groups from the open group on none, all ages every slot; the region's
// alike in the view the rate tables join.
TEST_P(PopOpenGroup, ViewsLeaveTheGroupsOfTheOpenGroupWithoutPopulation)
{
    const TOpenGroupCase &c = GetParam();
    for (const char *view : {"POPGROUPS", "MZ_POP_DATA"}) {
        if (c.Area != 0 && QLatin1String(view) == QLatin1String("MZ_POP_DATA"))
            continue;
        const QString where = QLatin1String(view) == QLatin1String("POPGROUPS")
                                  ? QStringLiteral(" AND AreaCd = %1").arg(c.Area)
                                  : QString();
        for (int group = 1; group <= Groups + 1; ++group) {
            const int ageGroup = group > Groups ? 100 : group;
            const QVariant people =
                Scalar(QStringLiteral("SELECT Population FROM %1 WHERE YEAR_ = 2024 AND Sex = 1 AND AgeGROUP = ?%2")
                           .arg(QLatin1String(view), where),
                       {ageGroup});
            const std::optional<double> expected =
                ageGroup == 100 ? AllAgesByHand(c.Area, c.OpenGroup) : GroupByHand(c.Area, c.OpenGroup, group - 1);
            if (expected)
                EXPECT_EQ(people.toDouble(), *expected) << view << " " << ageGroup;
            else
                EXPECT_TRUE(people.isNull()) << view << " " << ageGroup << ": " << people.toDouble();
        }
    }
}

// The rates report: the men's rate of each group is its case over its own
// population, none from the open group on, and those groups with a case
// are named; all ages divide by every slot; the women's standardised rate
// (a woman of 50, weight 5000 of 100 000) is as before, the men's, whose
// cases fall in the open group, none. Block 23 of the territory gives the
// same rates of both sexes and the same note; block 24 of the ages 65-74
// has its crude rate only where both groups have their own population.
TEST_P(PopOpenGroup, RatesDivideEachGroupByItsOwnPopulationAndNameTheOpenGroups)
{
    const TOpenGroupCase &c = GetParam();
    const QString note = QString::fromUtf8(c.Note)
                         + QStringLiteral("\r\nПоказатели, для которых нет численности населения, не рассчитаны.");
    TVmSrRepParams params = ReportFixture::Period(Day(Year, 1, 1), Day(Year, 12, 31));
    if (c.Area != 0)
        params.Areas = {c.Area};
    const TVmSrRTResult rt = ZVmSrCalcRT(Db, params);
    const TCells crude = Elements(rt.Crude), standardised = Elements(rt.Standardised);
    for (int g = 0; g < Groups; ++g)
        ExpectRate(crude.at({1, 1 + g}), Rate(MenCases(g), GroupByHand(c.Area, c.OpenGroup, g)),
                   "men, group " + std::to_string(g));
    const double all = AllAgesByHand(c.Area, c.OpenGroup);
    EXPECT_NEAR(crude.at({1, 0}), 3 / all * 1e5, 1e-9);
    EXPECT_NEAR(crude.at({3, 0}), 4 / (2 * all) * 1e5, 1e-9);
    EXPECT_TRUE(std::isnan(standardised.at({1, 0})));
    EXPECT_NEAR(standardised.at({2, 0}), 0.05 / *GroupByHand(c.Area, c.OpenGroup, 10) * 1e5, 1e-9);
    EXPECT_EQ(rt.Note, note);

    TVmSrABParams block23 = ReportFixture::WholeRegion(23, 18, Year, Year);
    block23.Territories = {c.Area};
    QString abNote;
    const TCells byAge = Elements(ZVmSrCalcAB(Db, block23, QDeadlineTimer::Forever, nullptr, &abNote)[1]);
    EXPECT_NEAR(byAge.at({0, 0}), crude.at({3, 0}), 1e-9);
    for (int g = 0; g < Groups; ++g) {
        const std::optional<double> people = GroupByHand(c.Area, c.OpenGroup, g);
        ExpectRate(byAge.at({0, 1 + g}), Rate(MenCases(g) + WomenCases(g), people ? *people * 2 : people),
                   "block 23, group " + std::to_string(g));
    }
    EXPECT_EQ(abNote, note);

    TVmSrABParams block24 = ReportFixture::WholeRegion(24, 8, Year, Year);
    block24.Territories = {c.Area};
    block24.Ages = {14, 15};
    const std::optional<double> g65 = GroupByHand(c.Area, c.OpenGroup, 13), g70 = GroupByHand(c.Area, c.OpenGroup, 14);
    ExpectRate(Elements(ZVmSrCalcAB(Db, block24)[1]).at({0, 1}), g70 ? Rate(2, 2 * (*g65 + *g70)) : std::nullopt,
               "block 24, ages 65-74");
}

INSTANTIATE_TEST_SUITE_P(Layouts, PopOpenGroup, ::testing::ValuesIn(OpenGroupCases),
                         [](const ::testing::TestParamInfo<TOpenGroupCase> &info) { return info.param.Name; });

// A registry of the earlier server keeps the view the rate tables join as
// it made it (the open group 70- as the population of 70-74) and no view by
// territory: the server's start makes both anew, and a later start leaves
// them as they are.
TEST(VmSrPopView, ARegistryOfTheEarlierServerGetsTheViewsOnItsStart)
{
    TVmSrTestRegistry registry;
    TVmSrDatabase &db = registry.Db;
    KeepYear(db, 14);
    db.ExecScript(QStringLiteral("DROP VIEW MZ_POP_DATA; DROP VIEW POPGROUPS;"
                                 "CREATE VIEW MZ_POP_DATA AS SELECT DBCD, Year_ AS YEAR_, 15 AS AgeGROUP, Sex, "
                                 "G_70+G_71+G_72+G_73+G_74 AS Population FROM POPDATA WHERE AreaCd = 0"));
    const QString group70 =
        QStringLiteral("SELECT Population FROM MZ_POP_DATA WHERE YEAR_ = 2024 AND Sex = 1 AND AgeGROUP = 15");
    ASSERT_EQ(registry.Scalar(group70).toInt(), RegionOpen);

    TVmSrDispatcher started(db);
    ZVmSrRegisterServices(started);
    EXPECT_TRUE(registry.Scalar(group70).isNull());
    EXPECT_EQ(registry
                  .Scalar(QStringLiteral("SELECT Population FROM MZ_POP_DATA WHERE YEAR_ = 2024 AND Sex = 1 "
                                         "AND AgeGROUP = 100"))
                  .toDouble(),
              AllAgesByHand(0, 14));
    EXPECT_EQ(registry.Scalar(QStringLiteral("SELECT COUNT(*) FROM POPGROUPS WHERE YEAR_ = 2024")).toInt(),
              2 * 2 * (Groups + 1));

    const QVariant schema = registry.Scalar(QStringLiteral("PRAGMA schema_version"));
    ZVmSrEnsurePopGroupViews(db);
    EXPECT_EQ(registry.Scalar(QStringLiteral("PRAGMA schema_version")), schema);
}
