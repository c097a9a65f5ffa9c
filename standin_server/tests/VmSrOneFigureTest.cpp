// A figure that two reports show means the same in both: "died within a
// year of diagnosis" in form No. 35 and the analytic block, and the crude
// incidence rate of the rates report and of the analytic block, each over a
// registry small enough to count by hand.
#include "standin_server/VmSrABService.h"
#include "standin_server/VmSrDatabase.h"
#include "standin_server/VmSrReportService.h"
#include "standin_server/tests/ArrayCells.h"
#include "testing/ReportFixture.h"
#include "testing/StandinServiceFixture.h"
#include <gtest/gtest.h>

namespace {

using ReportFixture::Day;
using ReportFixture::DBCD;
using ReportFixture::Exec;

class OneFigure : public StandinServiceFixture
{
protected:
    // A man with a stomach tumour of stage IV (code 13) diagnosed on 1 March 2024 who
    // died of it the given number of days later.
    void AddDeathAfter(qint32 cd, qint32 days)
    {
        const qint32 ds = Day(2024, 3, 1);
        Exec(Db,
             QStringLiteral("INSERT INTO Patient (DBCD, CD, BirthSDate, Sex, RegionCD, AreaCD, AreaTP, RegSDate, "
                            "UnRegSDate, ObserverCD, DsCount, DeathSDate, DeathCauseCD) "
                            "VALUES (?, ?, ?, 1, 50, 1, 1, ?, -32767, 1, 1, ?, 1609)"),
             {DBCD, cd, Day(1950, 1, 1), ds, ds + days});
        Exec(Db,
             QStringLiteral("INSERT INTO Ds (DBCD, PatientCD, DsCD, DsSDate, Main, Top, Stage, Method, "
                            "HowDiscover) VALUES (?, ?, 1, ?, 1, 1609, 13, 1, 2)"),
             {DBCD, cd, ds});
    }

    static TVmSrABParams Region(qint32 kind, qint32 lastColumn, qint32 beg, qint32 end)
    {
        TVmSrABParams p;
        p.Kind = kind;
        p.RowTp = 1;
        p.LastColumn = lastColumn;
        p.Territories = {0};
        p.Localisations = {30000}; // the root "C" of the topography
        p.LocTp = 3;
        p.Beg = beg;
        p.End = end;
        return p;
    }

    static TVmSrRepParams Year(qint32 year)
    {
        TVmSrRepParams params;
        const QVariantList options{false, qint16(-32767), qint16(-32767), true, false, false};
        EXPECT_EQ(params.Read(year, {}, {}, options), QString());
        return params;
    }
};

} // namespace

// 364 days is within the year, 365 no longer: form No. 35 (table 2200,
// column 6, deaths of 2025), late detection (report 12, column 5) and
// one-year lethality (report 13, column 2) all count one of the two.
TEST_F(OneFigure, DiedWithinAYearIsFewerThan365Days)
{
    AddDeathAfter(1, 364);
    AddDeathAfter(2, 365);

    const TCells f35 = Elements(ZVmSrCalcF35(Db, Year(2025)).TemplateResult);
    EXPECT_EQ(f35.at({1, 2, 4}), 2); // both died in 2025
    EXPECT_EQ(f35.at({1, 2, 6}), 1);

    const TCells late = Elements(ZVmSrCalcAB(Db, Region(12, 12, Day(2024, 1, 1), Day(2024, 12, 31)))[0]);
    EXPECT_EQ(late.at({0, 0}), 2);
    EXPECT_EQ(late.at({0, 5}), 1);

    const TCells lethality = Elements(ZVmSrCalcAB(Db, Region(13, 13, Day(2025, 1, 1), Day(2025, 12, 31)))[0]);
    EXPECT_EQ(lethality.at({0, 2}), 1);
    EXPECT_EQ(lethality.at({0, 6}), 1); // 183 to 364 days
}

// Eleven tumours of 2024 among 180 000 people, one of a woman without a
// birth date: both crude rates count all eleven; the age-specific rates
// only know the ten with an age.
TEST_F(OneFigure, CrudeRateCountsTumoursWithoutABirthDate)
{
    ReportFixture::Add(Db);
    const double crude = 11.0 / 180000 * 1e5;

    const TCells rates = Elements(ZVmSrCalcRT(Db, Year(2024)).Crude);
    EXPECT_NEAR(rates.at({3, 0}), crude, 1e-9);
    EXPECT_NEAR(rates.at({2, 0}), 4.0 / 90000 * 1e5, 1e-9);
    double byAge = 0;
    for (int g = 1; g <= 18; ++g)
        byAge += rates.at({3, g}) * 10000 / 1e5; // 10 000 people per group of both sexes
    EXPECT_NEAR(byAge, 10, 1e-9);

    const QVariantList ab = ZVmSrCalcAB(Db, Region(25, 11, 2024, 2024));
    EXPECT_EQ(Elements(ab[0]).at({0, 0}), 11);
    EXPECT_NEAR(Elements(ab[1]).at({0, 1}), crude, 1e-9);
}
