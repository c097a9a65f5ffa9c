// A figure that two reports show means the same in both: "died within a
// year of diagnosis" in form No. 35 and the analytic block, the crude
// incidence rate of the rates report and of the analytic block, a rate over
// several years, form No. 35's summary tables against the line they total,
// and the rows the card refuses, left out of every report alike, each over
// a registry small enough to count by hand.
#include "standin_server/VmSrABService.h"
#include "standin_server/VmSrDatabase.h"
#include "standin_server/VmSrReportService.h"
#include "testing/ArrayCells.h"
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

    // The older form, whose form No. 35 holds the deaths in part 2 and the
    // tumours of the year in part 3.
    static TVmSrRepParams Year(qint32 year)
    {
        TVmSrRepParams params;
        const QVariantList options{false, qint16(-32767), qint16(-32767), false, false, false};
        EXPECT_EQ(params.Read(year, {}, {}, options), QString());
        return params;
    }
    void AddPopulation(qint32 year, qint32 perAge) { ReportFixture::AddPopulation(Db, 0, year, perAge); }

    // A man of 60 with a tumour of the topography diagnosed on the day, in
    // his first year on record (registration day the diagnosis).
    void AddTumour(qint32 cd, qint32 day, qint32 top, qint32 death = -32767)
    {
        AddPatient(cd, 1, day, day, top, death);
    }
    // A patient of the sex, 60 at the registration, with one tumour,
    // registered in life for the first time.
    void AddPatient(qint32 cd, qint16 sex, qint32 reg, qint32 day, qint32 top, qint32 death)
    {
        Exec(Db,
             QStringLiteral("INSERT INTO Patient (DBCD, CD, BirthSDate, Sex, RegionCD, AreaCD, AreaTP, RegSDate, "
                            "UnRegSDate, ObserverCD, DsCount, DeathSDate, DeathCauseCD, RegTP) "
                            "VALUES (?, ?, ?, ?, 50, 1, 1, ?, -32767, 1, 1, ?, ?, 1)"),
             {DBCD, cd, reg - 60 * 366, sex, reg, death, death == -32767 ? 0 : top});
        Exec(Db,
             QStringLiteral("INSERT INTO Ds (DBCD, PatientCD, DsCD, DsSDate, Main, Top, Stage, Method, "
                            "HowDiscover) VALUES (?, ?, 1, ?, 1, ?, 0, 1, 1)"),
             {DBCD, cd, day, top});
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

    const TCells late =
        Elements(ZVmSrCalcAB(Db, ReportFixture::WholeRegion(12, 12, Day(2024, 1, 1), Day(2024, 12, 31)))[0]);
    EXPECT_EQ(late.at({0, 0}), 2);
    EXPECT_EQ(late.at({0, 5}), 1);

    const TCells lethality =
        Elements(ZVmSrCalcAB(Db, ReportFixture::WholeRegion(13, 13, Day(2025, 1, 1), Day(2025, 12, 31)))[0]);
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

    const QVariantList ab = ZVmSrCalcAB(Db, ReportFixture::WholeRegion(25, 11, 2024, 2024));
    EXPECT_EQ(Elements(ab[0]).at({0, 0}), 11);
    EXPECT_NEAR(Elements(ab[1]).at({0, 1}), crude, 1e-9);
}

// A rate is per 100 000 person-years: over several years the cases of them
// all divided by the population of every year, each counted for the part of
// it the period covers. One tumour of a man of 60 in each of 2020 to 2024,
// 1000 to 1400 people per age and sex.
TEST_F(OneFigure, RatesOverAPeriodDivideByThePersonYearsOfEveryYearItCovers)
{
    double people = 0; // both sexes, 2020 to 2024
    for (qint32 year = 2020; year <= 2024; ++year) {
        const qint32 perAge = 1000 + 100 * (year - 2020);
        AddPopulation(year, perAge);
        people += 2 * 90 * perAge;
        AddTumour(year, Day(year, 3, 1), 1609);
    }
    const TVmSrRTResult rates = ZVmSrCalcRT(Db, ReportFixture::Period(Day(2020, 1, 1), Day(2024, 12, 31)));
    const TCells fiveYears = Elements(rates.Crude), standardised = Elements(rates.Standardised);
    EXPECT_NEAR(fiveYears.at({3, 0}), 5 / people * 1e5, 1e-9);
    EXPECT_NEAR(fiveYears.at({3, 13}), 5 / (people / 18) * 1e5, 1e-9); // ages 60-64
    // The standardised rate: that group's rate weighted by 4000 of 100 000.
    EXPECT_NEAR(standardised.at({3, 0}), 0.04 * 5 / (people / 18) * 1e5, 1e-9);

    // The first half of 2024 (182 of its 366 days) holds its tumour; the
    // twelve months from July 2023 hold it too, over parts of two years.
    const double people2024 = 2 * 90 * 1400, people2023 = 2 * 90 * 1300;
    EXPECT_NEAR(Elements(ZVmSrCalcRT(Db, ReportFixture::Period(Day(2024, 1, 1), Day(2024, 6, 30))).Crude).at({3, 0}),
                1 / (people2024 * 182 / 366) * 1e5, 1e-9);
    EXPECT_NEAR(Elements(ZVmSrCalcRT(Db, ReportFixture::Period(Day(2023, 7, 1), Day(2024, 6, 30))).Crude).at({3, 0}),
                1 / (people2023 * 184 / 365 + people2024 * 182 / 366) * 1e5, 1e-9);

    // The same as the analytic block over those years.
    const QVariantList ab = ZVmSrCalcAB(Db, ReportFixture::WholeRegion(25, 11, 2020, 2024));
    EXPECT_NEAR(Elements(ab[1]).at({0, 1}), fiveYears.at({3, 0}), 1e-9);
    EXPECT_NEAR(Elements(ab[1]).at({0, 2}), standardised.at({3, 0}), 1e-9);
}

// The summary tables of form No. 35 total line 01 (C00-C96) of their part:
// an in-situ tumour (D05.1), counted in no line, is in none of them either.
TEST_F(OneFigure, Form35SummaryTablesCountTheTumoursOfLineOne)
{
    ReportFixture::Add(Db);
    AddTumour(20, Day(2024, 4, 1), 10501, Day(2024, 9, 1)); // registered and died in 2024
    AddTumour(21, Day(2024, 5, 1), 10501);                  // under observation at the end

    const TVmSrF35Result r = ZVmSrCalcF35(Db, Year(2024));
    const TCells parts = Elements(r.TemplateResult);
    const TCells t2110 = Elements(r.Table2110), t2210 = Elements(r.Table2210), t2310 = Elements(r.Table2310);
    EXPECT_EQ(t2110.at({1}), parts.at({1, 1, 4}));
    EXPECT_EQ(t2110.at({2}), parts.at({1, 1, 6}));
    EXPECT_EQ(t2110.at({3}), parts.at({1, 1, 7}));
    EXPECT_EQ(t2210.at({1}), parts.at({1, 2, 4}));
    EXPECT_EQ(t2310.at({1}), parts.at({1, 3, 4}));
    EXPECT_EQ(t2310.at({2}), parts.at({1, 3, 5}));
    // The fixture's own figures: the in-situ tumours change none.
    EXPECT_EQ(t2110.at({1}), 11);
    EXPECT_EQ(t2110.at({2}), 11);
    EXPECT_EQ(t2310.at({1}), 11);
    EXPECT_EQ(t2210.at({1}), 3);
    EXPECT_EQ(Elements(r.Table2120).at({1}), 2);
}

// Rows the card refuses count in no report, and each report says how many
// it left out: a man with C53.9, a woman with C61, a death a month before
// the diagnosis, all of 2024, and a dead man's tumour without a diagnosis
// date (registered and dead in 2024: only form No. 35 would count him).
// One stomach tumour of a man is all that is left.
TEST_F(OneFigure, RowsTheCardRefusesAreLeftOutOfEveryReportAndCounted)
{
    AddPopulation(2024, 1000);
    AddTumour(1, Day(2024, 3, 1), 1609);
    AddPatient(2, 1, Day(2024, 4, 1), Day(2024, 4, 1), 5309, -32767);
    AddPatient(3, 2, Day(2024, 5, 1), Day(2024, 5, 1), 6100, -32767);
    AddPatient(4, 1, Day(2024, 6, 1), Day(2024, 6, 1), 3401, Day(2024, 5, 1));
    AddPatient(5, 1, Day(2024, 2, 1), -32767, 1807, Day(2024, 8, 1));
    const QString sexAndDeath = QStringLiteral("Не учтено опухолей с ошибками в карте пациента: 3 (локализация не "
                                               "соответствует полу пациента - 2; дата смерти раньше даты диагноза "
                                               "- 1). Исправьте эти карты.");

    const TVmSrF7Result f7 = ZVmSrCalcF7(Db, Year(2024));
    const TCells form7 = Elements(f7.TemplateResult);
    EXPECT_EQ(form7.at({1, 0}), 1); // men, C00-C96
    EXPECT_EQ(form7.at({2, 0}), 0); // women
    EXPECT_EQ(f7.Note, sexAndDeath);
    EXPECT_EQ(ZVmSrQueryCellF7(Db, Year(2024), 2000, 0, 1), QList<qint32>{1});

    const TVmSrF35Result f35 = ZVmSrCalcF35(Db, Year(2024));
    const TCells form35 = Elements(f35.TemplateResult);
    EXPECT_EQ(form35.at({1, 1, 4}), 1); // registered in 2024
    EXPECT_EQ(form35.at({1, 1, 8}), 0); // died in 2024
    EXPECT_EQ(form35.at({1, 3, 4}), 1); // diagnosed in 2024
    EXPECT_EQ(f35.Note, QStringLiteral("Не учтено опухолей с ошибками в карте пациента: 4 (локализация не "
                                       "соответствует полу пациента - 2; дата смерти раньше даты диагноза - 1; у "
                                       "умершего пациента нет даты диагноза - 1). Исправьте эти карты."));
    EXPECT_EQ(ZVmSrQueryCellF35(Db, Year(2024), 2100, 4, 1), QList<qint32>{1});

    const TVmSrRTResult rt = ZVmSrCalcRT(Db, Year(2024));
    EXPECT_NEAR(Elements(rt.Crude).at({3, 0}), 1.0 / 180000 * 1e5, 1e-9);
    EXPECT_EQ(rt.Note, sexAndDeath);

    QString note;
    const QVariantList ab =
        ZVmSrCalcAB(Db, ReportFixture::WholeRegion(25, 11, 2024, 2024), QDeadlineTimer::Forever, nullptr, &note);
    EXPECT_EQ(Elements(ab[0]).at({0, 0}), 1);
    EXPECT_NEAR(Elements(ab[1]).at({0, 1}), 1.0 / 180000 * 1e5, 1e-9);
    EXPECT_EQ(note, sexAndDeath);

    // A report whose period holds none of them says nothing.
    EXPECT_EQ(ZVmSrCalcF7(Db, Year(2023)).Note, QString());
}

// A man who died on 1 June 2024, his stomach tumour (no stage, no
// treatment) found ten days later and registered on 15 June. A posthumous
// card (types 3 and 4) may hold such a tumour: every report counts it by
// its own dates (diagnosed, registered and dead in 2024) and names nothing;
// the death before the diagnosis is a death within a year of it at day 0,
// as survival takes it, in form No. 35 (table 2200, column 6), in the late
// detection of block 12 (column 5) and in the one-year lethality of block
// 13 over 2025, within its first 30 days. A card registered in life (types
// 1 and 2) may not: every report leaves it out and names it.
TEST_F(OneFigure, ATumourFoundAfterTheDeathCountsOnlyOnAPosthumousCard)
{
    AddPopulation(2024, 1000);
    AddPatient(1, 1, Day(2024, 6, 15), Day(2024, 6, 11), 1609, Day(2024, 6, 1));
    const QString named = QStringLiteral("Не учтено опухолей с ошибками в карте пациента: 1 (дата смерти раньше даты "
                                         "диагноза - 1). Исправьте эти карты.");
    const struct
    {
        qint16 RegTp;
        int Counted;
        QString Note;
    } cases[] = {{3, 1, QString()}, {4, 1, QString()}, {1, 0, named}, {2, 0, named}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.RegTp);
        Exec(Db, QStringLiteral("UPDATE Patient SET RegTP = ?"), {c.RegTp});
        const double crude = c.Counted / 180000.0 * 1e5;

        const TVmSrF7Result f7 = ZVmSrCalcF7(Db, Year(2024));
        EXPECT_EQ(Elements(f7.TemplateResult).at({1, 0}), c.Counted); // men, C00-C96
        EXPECT_EQ(f7.Note, c.Note);
        EXPECT_EQ(ZVmSrQueryCellF7(Db, Year(2024), 2000, 0, 1).size(), c.Counted);

        const TVmSrF35Result f35 = ZVmSrCalcF35(Db, Year(2024));
        const TCells form35 = Elements(f35.TemplateResult);
        EXPECT_EQ(form35.at({1, 1, 4}), c.Counted); // registered in 2024
        EXPECT_EQ(form35.at({1, 2, 4}), c.Counted); // died in 2024
        EXPECT_EQ(form35.at({1, 2, 6}), c.Counted); // within a year: a death before the diagnosis is day 0
        EXPECT_EQ(form35.at({1, 3, 4}), c.Counted); // diagnosed in 2024
        EXPECT_EQ(f35.Note, c.Note);

        const TVmSrRTResult rt = ZVmSrCalcRT(Db, Year(2024));
        EXPECT_NEAR(Elements(rt.Crude).at({3, 0}), crude, 1e-9);
        EXPECT_EQ(rt.Note, c.Note);

        for (qint32 kind : {25, 28}) { // incidence, mortality
            QString note;
            const QVariantList ab = ZVmSrCalcAB(Db, ReportFixture::WholeRegion(kind, 11, 2024, 2024),
                                                QDeadlineTimer::Forever, nullptr, &note);
            EXPECT_EQ(Elements(ab[0]).at({0, 0}), c.Counted) << kind;
            EXPECT_NEAR(Elements(ab[1]).at({0, 1}), crude, 1e-9) << kind;
            EXPECT_EQ(note, c.Note) << kind;
        }

        QString note;
        const QVariantList late =
            ZVmSrCalcAB(Db, ReportFixture::WholeRegion(12, 12, Day(2024, 1, 1), Day(2024, 12, 31)),
                        QDeadlineTimer::Forever, nullptr, &note);
        const TCells lateCounts = Elements(late[0]);
        EXPECT_EQ(lateCounts.at({0, 0}), c.Counted); // diagnosed in 2024
        EXPECT_EQ(lateCounts.at({0, 4}), c.Counted); // registered after the death
        EXPECT_EQ(lateCounts.at({0, 5}), c.Counted); // died within a year
        EXPECT_NEAR(Elements(late[1]).at({0, 5}), 100.0 * c.Counted, 1e-9);
        EXPECT_EQ(note, c.Note);

        const QVariantList lethality =
            ZVmSrCalcAB(Db, ReportFixture::WholeRegion(13, 13, Day(2025, 1, 1), Day(2025, 12, 31)),
                        QDeadlineTimer::Forever, nullptr, &note);
        const TCells dead = Elements(lethality[0]);
        EXPECT_EQ(dead.at({0, 0}), c.Counted);  // diagnosed in 2024
        EXPECT_EQ(dead.at({0, 2}), c.Counted);  // died within a year
        EXPECT_EQ(dead.at({0, 3}), c.Counted);  // within 0 to 30 days: at day 0
        EXPECT_EQ(dead.at({0, 4}), 0);          // 31 to 91 days
        EXPECT_EQ(dead.at({0, 11}), c.Counted); // of no stage
        EXPECT_EQ(dead.at({0, 12}), c.Counted); // untreated
        for (int column : {2, 3, 11, 12})
            EXPECT_NEAR(Elements(lethality[1]).at({0, column}), 100.0 * c.Counted, 1e-9) << column;
        EXPECT_EQ(note, c.Note);
    }
}
