// One value for one figure: the analytic table's rates against the rates
// report and the analytic block of the stand-in, over the hand-worked
// registry of ReportFixture.h with a rare site (C15.9) of a man in 2024 and
// a woman in 2025, in different age groups. The population is the
// region's only (the fixture's 2024, the seed's 2025), or with districts 1
// and 2 in 2024.
#include "OLAPStandin.h"
#include "olap/OLAP.h"
#include "olap/ZOLAP_Func.h"
#include "olap/ZOLAP_Table.h"
#include "testing/ArrayCells.h"
#include "testing/ReportFixture.h"
#include <cmath>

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
        db.ExecScript(QStringLiteral("DELETE FROM POPDATA WHERE AreaCd <> 0"));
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

    // The rates table by sex, year of diagnosis, age group and topography
    // of the patients the filter selects.
    void LoadRates(TZOLAP_Table &table, const QByteArray &filter = AllPatients)
    {
        ASSERT_TRUE(LoadedRows(table.Load(filter, FieldCodes({RegionCode, SexCode, DsYearCode, AgeGroupCode, TopCode}),
                                          rtDsCount_StatRate)));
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
    table.Slice().SetFilter(QStringLiteral("Z_DS_Year"), {2024, 2025});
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

namespace {

// Districts 1 (400 people of each sex at each age) and 2 (600) make up the
// region of 2024 (1000); the fixture's tumours of 2024 are nine in
// district 1 (patients 1, 2, 5, 6 twice, 14, 16, 17 and the rare site's
// man) and three in district 2 (patients 3, 4, 15).
class OLAPDistrictRates : public OLAPRatesStandin
{
protected:
    void SetUp() override
    {
        OLAPRatesStandin::SetUp();
        ReportFixture::AddPopulation(db, 1, 2024, 400);
        ReportFixture::AddPopulation(db, 2, 2024, 600);
    }

    static TVmSrRepParams District2024(qint32 district)
    {
        TVmSrRepParams params = ReportFixture::Period(Day(2024, 1, 1), Day(2024, 12, 31));
        params.Areas = {district};
        return params;
    }
};

} // namespace

// A district's cell divides by the district's people, as the rates report
// for the district does; the table as a whole, covering both districts, by
// the region's; a table of district 1's patients only by district 1's.
TEST_F(OLAPDistrictRates, ADistrictCellDividesByTheDistrictsPopulation)
{
    TZOLAP_Table table(&cds, vocs);
    LoadRates(table);
    const struct
    {
        qint32 District;
        double Crude;
    } districts[] = {{1, 9.0 / 72000 * 1e5}, {2, 3.0 / 108000 * 1e5}};
    for (const auto &d : districts) {
        const QVariantMap cell =
            table.Slice().EvaluateCell(Members{{"Z_Patient_AreaCD", d.District}, {"Z_DS_Year", 2024}});
        const TVmSrRTResult rt = ZVmSrCalcRT(db, District2024(d.District));
        EXPECT_NEAR(Elements(rt.Crude).at({3, 0}), d.Crude, 1e-9) << d.District;
        EXPECT_NEAR(cell["RAWCOUNT"].toDouble(), d.Crude, 1e-9) << d.District;
        EXPECT_NEAR(cell["STANDART"].toDouble(), Elements(rt.Standardised).at({3, 0}), 1e-9) << d.District;
    }
    EXPECT_NEAR(table.Slice().EvaluateCell(Members{{"Z_DS_Year", 2024}})["RAWCOUNT"].toDouble(), 12.0 / 180000 * 1e5,
                1e-9);

    TZOLAP_Table district1(&cds, vocs);
    LoadRates(district1, AllPatients + "\r\nWHERE B.AreaCD = 1");
    EXPECT_NEAR(district1.Slice().EvaluateCell(Members{{"Z_DS_Year", 2024}})["RAWCOUNT"].toDouble(), 9.0 / 72000 * 1e5,
                1e-9);
}

// 2023 has no population: over 2023-2024 the table's rates are blank and
// its note names 2023 among the years of its rows without population, the
// rates report and block 24 have no number and name it; 2024 alone keeps
// its rate.
TEST_F(OLAPDistrictRates, AYearWithoutPopulationIsBlankInEveryReportAndNamed)
{
    TZOLAP_Table table(&cds, vocs);
    LoadRates(table);
    EXPECT_EQ(table.PopulationNote(),
              QStringLiteral("Нет данных о численности населения за 2015, 2018, 2019, 2020, 2023 годы по региону\r\n"
                             "Показатели, для которых нет численности населения, не рассчитаны."));
    table.Slice().SetFilter(QStringLiteral("Z_DS_Year"), {2023, 2024});
    const QVariantMap both = table.Slice().EvaluateCell({});
    for (const char *rate : {"RAWCOUNT", "STANDART", "STANDART_ERROR"})
        EXPECT_EQ(both[rate], QVariant(" ")) << rate;
    EXPECT_NEAR(table.Slice().EvaluateCell(Members{{"Z_DS_Year", 2024}})["RAWCOUNT"].toDouble(), 12.0 / 180000 * 1e5,
                1e-9);

    const QString note = QStringLiteral("Нет данных о численности населения за 2023 год по региону\r\n"
                                        "Показатели, для которых нет численности населения, не рассчитаны.");
    const TVmSrRTResult rt = ZVmSrCalcRT(db, ReportFixture::Period(Day(2023, 1, 1), Day(2024, 12, 31)));
    EXPECT_TRUE(std::isnan(Elements(rt.Crude).at({3, 0})));
    EXPECT_EQ(rt.Note, note);
    QString abNote;
    const QVariantList ab =
        ZVmSrCalcAB(db, ReportFixture::WholeRegion(24, 8, 2023, 2024), QDeadlineTimer::Forever, nullptr, &abNote);
    EXPECT_TRUE(std::isnan(Elements(ab[1]).at({0, 1})));
    EXPECT_EQ(abNote, note);

    // The table's window tells the user as it opens.
    const QString tableNote = table.PopulationNote();
    TfrmOLAP form(&cds, vocs, nullptr);
    ASSERT_TRUE(LoadedRows(
        form.Load(AllPatients, FieldCodes({RegionCode, SexCode, DsYearCode, AgeGroupCode}), rtDsCount_StatRate)));
    ASSERT_EQ(sink.Shown().size(), 1);
    EXPECT_EQ(sink.Shown()[0].Text, tableNote);
}

// The prostate (patient 6, C61 in 2024) over both sexes divides by the
// men, as the rates report's prostate line does: one tumour over 90 000.
TEST_F(OLAPDistrictRates, ProstateOverBothSexesIsTheMensRate)
{
    TZOLAP_Table table(&cds, vocs);
    LoadRates(table);
    const TCells rt = Elements(ZVmSrCalcRT(db, ReportFixture::Period(Day(2024, 1, 1), Day(2024, 12, 31))).Crude);
    EXPECT_NEAR(rt.at({40, 0}), 1.0 / 90000 * 1e5, 1e-9); // line 40: C61, men
    EXPECT_NEAR(table.Slice().EvaluateCell(Members{{"Z_Top", 6100}, {"Z_DS_Year", 2024}})["RAWCOUNT"].toDouble(),
                rt.at({40, 0}), 1e-9);
}
