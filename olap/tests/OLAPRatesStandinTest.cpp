// One value for one figure: the analytic table's rates against the rates
// report and the analytic block of the stand-in, over the hand-worked
// registry of ReportFixture.h with a rare site (C15.9) of a man in 2024 and
// a woman in 2025, in different age groups.
#include "OLAPStandin.h"
#include "olap/ZOLAP_Func.h"
#include "olap/ZOLAP_Table.h"
#include "testing/ArrayCells.h"
#include "testing/ReportFixture.h"

namespace {

using ReportFixture::Day;
using Members = QList<QPair<QString, QVariant>>;

constexpr int RegionCode = 2;
constexpr qint32 RareSite = 1509;

class OLAPRatesStandin : public OLAPStandinBase
{
protected:
    QStringList InitArgs() const override { return {}; }
    void SetUp() override
    {
        OLAPStandinBase::SetUp();
        db.Open(standin->DbFile());
        ReportFixture::Add(db);
        const struct
        {
            qint32 CD;
            qint16 Sex;
            qint32 Birth, Ds;
        } rare[] = {{30, 1, Day(1960, 1, 1), Day(2024, 6, 1)}, {31, 2, Day(1957, 1, 1), Day(2025, 6, 1)}};
        for (const auto &p : rare) {
            ReportFixture::Exec(db,
                                QStringLiteral("INSERT INTO Id (DBCD, CD, Family, BirthSDate, Sex) VALUES "
                                               "(?, ?, 'РЕДКИЙ', ?, ?)"),
                                {ReportFixture::DBCD, p.CD, p.Birth, p.Sex});
            ReportFixture::Exec(db,
                                QStringLiteral("INSERT INTO Patient (DBCD, CD, BirthSDate, Sex, RegionCD, AreaCD, "
                                               "AreaTP, RegSDate, DsCount) VALUES (?, ?, ?, ?, 50, 1, 1, ?, 1)"),
                                {ReportFixture::DBCD, p.CD, p.Birth, p.Sex, p.Ds});
            ReportFixture::Exec(db,
                                QStringLiteral("INSERT INTO Ds (DBCD, PatientCD, DsCD, DsSDate, Main, Top, Stage, "
                                               "Method) VALUES (?, ?, 1, ?, 1, ?, 1, 1)"),
                                {ReportFixture::DBCD, p.CD, p.Ds, RareSite});
        }
        LogInAdmin();
        BindAnalyticData(cds, Session().AppServer);
    }

    // The rates table by sex, year of diagnosis, age group and topography.
    void LoadRates(TZOLAP_Table &table)
    {
        ASSERT_TRUE(LoadedRows(table.Load(
            AllPatients, FieldCodes({RegionCode, SexCode, DsYearCode, AgeGroupCode, TopCode}), rtDsCount_StatRate)));
        for (int id : {1, 4, 41})
            table.AddMeasure(id);
    }

    TVmSrDatabase db;
    TClientDataSet cds;
    TZOLAP_Vocs vocs;
};

} // namespace

// The rare site over both sexes and both years: each age group divided by
// the population of both sexes of both years, as the rates report over the
// two years divides it, though each sex has a case in one year and group.
TEST_F(OLAPRatesStandin, StandardisedRateOfARareSiteOverSexesAndYearsIsTheRatesReports)
{
    TZOLAP_Table table(&cds, vocs);
    LoadRates(table);
    const QVariantMap cell = table.Slice().EvaluateCell(Members{{"Z_Top", RareSite}});
    const TVmSrRTResult rt = ZVmSrCalcRT(db, ReportFixture::Period(Day(2024, 1, 1), Day(2025, 12, 31)));
    const TCells standardised = Elements(rt.Standardised);
    ASSERT_GT(standardised.at({9, 0}), 0); // line 9: C15, both sexes
    EXPECT_NEAR(cell["STANDART"].toDouble(), standardised.at({9, 0}), 1e-9);
    EXPECT_NEAR(cell["STANDART_ERROR"].toDouble(), standardised.at({9, 1}), 1e-9);
}

// The crude rate of 2024 counts the woman without a birth date, in the
// analytic table as in the rates report and analytic block 24; the rate of
// an age group only those with an age: she is not 85 or over.
TEST_F(OLAPRatesStandin, CrudeRateWithATumourWithoutABirthDateIsOneValue)
{
    TZOLAP_Table table(&cds, vocs);
    LoadRates(table);
    const TCells crude = Elements(ZVmSrCalcRT(db, ReportFixture::Period(Day(2024, 1, 1), Day(2024, 12, 31))).Crude);
    EXPECT_NEAR(crude.at({3, 0}), 12.0 / 180000 * 1e5, 1e-9); // the fixture's eleven and the rare site's man
    EXPECT_NEAR(table.Slice().EvaluateCell(Members{{"Z_DS_Year", 2024}})["RAWCOUNT"].toDouble(), crude.at({3, 0}),
                1e-9);
    EXPECT_NEAR(table.Slice().EvaluateCell(Members{{"Z_DS_Year", 2024}, {"Z_AgeGroup", 18}})["RAWCOUNT"].toDouble(),
                crude.at({3, 18}), 1e-9);

    EXPECT_NEAR(Elements(ZVmSrCalcAB(db, ReportFixture::WholeRegion(24, 8, 2024, 2024))[1]).at({0, 1}),
                crude.at({3, 0}), 1e-9);
}
