#include "olap/ZScriptLoad.h"
#include "platform/cube/TfcCube.h"
#include "platform/cube/TfcSlice.h"
#include "platform/dataset/ClientDataSet.h"
#include <QLocale>
#include <cmath>
#include <gtest/gtest.h>
#include <memory>
#include <numeric>

namespace {

class RussianLocale
{
public:
    RussianLocale() { QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia)); }
    ~RussianLocale() { QLocale::setDefault(FPrevious); }

private:
    QLocale FPrevious;
};

// Rate rows of one region and year: cases of two sites by sex and age
// group with the population of the row's group and of all ages, which the
// measures read from the population. Together groups 13, 14 and 15 hold 30,
// 50 and 20 cases of populations 40000, 35000 and 30000; the sex-1 rows of
// group 13 are not next to each other and share one population.
struct RateFixture
{
    TClientDataSet Cds;
    TfcCube Cube;
    TfcSlice Slice{&Cube};
    std::shared_ptr<TZOLAP_Population> Population = std::make_shared<TZOLAP_Population>();

    explicit RateFixture(const QString &yearField = QStringLiteral("DS_Year"),
                         const QString &ageField = QStringLiteral("Z_AgeGroup"))
    {
        const QString ageBase = ageField.mid(2);
        for (const QString &name : {QStringLiteral("Z_RegionCD"), yearField, QStringLiteral("Z_Sex"), ageBase,
                                    QStringLiteral("Value_1"), QStringLiteral("Value_3"), QStringLiteral("Value_4")})
            Cds.AddField(name, ftInteger);
        Cds.AddField(ageField, ftString, 10);
        Cds.CreateDataSet();
        Cube.SetDataSet(&Cds);
        Cube.SetBaseField(ageField, ageBase);
        Cube.Open();
    }

    void Add(int year, int sex, int group, int cases, int population, int allAges = 500000)
    {
        Cds.InsertRecord({1, year, sex, group, cases, population, allAges, QStringLiteral("гр. %1").arg(group)});
        Population->Set(1, 0, year, sex, group, population);
        Population->Set(1, 0, year, sex, TZOLAP_Population::AllAges, allAges);
    }

    void AddWorkedExample()
    {
        Add(2020, 1, 13, 6, 20000);
        Add(2020, 1, 14, 30, 17000);
        Add(2020, 2, 13, 20, 20000);
        Add(2020, 1, 13, 4, 20000);
        Add(2020, 2, 14, 20, 18000);
        Add(2020, 1, 15, 20, 30000);
        Add(2020, 1, 19, 7, 0);   // outside the age groups
        Add(2020, 2, 0, 3, 1000); // group 0: counts in the crude rate only
    }

    void AddAll(const QString &ageField = QStringLiteral("Z_AgeGroup"),
                const QString &yearField = QStringLiteral("DS_Year"))
    {
        for (int id : {1, 2, 21, 31, 32, 4, 41, 412, 413})
            Add_Measure(&Slice, id, yearField, ageField, {}, Population);
    }
};

using Members = QList<QPair<QString, QVariant>>;

} // namespace

// The worked example: every rate measure of the whole table, of one sex
// and of one age group, checked against hand-computed values.
TEST(ZScriptLoadTest, RateMeasuresOfTheWorkedExample)
{
    const RussianLocale russian;
    RateFixture f;
    f.AddWorkedExample();
    f.AddAll();

    // The crude rate counts every case, the 7 without an age group too.
    const QVariantMap total = f.Slice.EvaluateCell({});
    EXPECT_NEAR(total["RAWCOUNT"].toDouble(), 100000 * 110 / 1e6, 1e-9);
    EXPECT_NEAR(total["CUMULATIVE"].toDouble(), 1.422619, 1e-6);
    EXPECT_NEAR(total["CUMULATIVE_RISK"].toDouble(), 1.412548, 1e-6);
    EXPECT_NEAR(total["AVR_AGE"].toDouble(), 67.0, 1e-9);
    EXPECT_NEAR(total["MID_AGE"].toDouble(), 67.0, 1e-9);
    EXPECT_NEAR(total["STANDART"].toDouble(), 8.619048, 1e-6);
    EXPECT_NEAR(total["STANDART_ERROR"].toDouble(), 0.869618, 1e-6);
    // 8.619048 ± 1.96 × 0.869618 and ± 2.56 × 0.869618 (2.576 would give 6,38 - 10,86).
    EXPECT_EQ(total["STANDART_95"].toString(), "6,91 - 10,32");
    EXPECT_EQ(total["STANDART_99"].toString(), "6,39 - 10,85");

    // One sex: its own population of all ages, counted once for its rows.
    const QVariantMap men = f.Slice.EvaluateCell(Members{{"Z_Sex", 1}});
    EXPECT_NEAR(men["RAWCOUNT"].toDouble(), 100000 * 67 / 500000., 1e-9);
    EXPECT_NEAR(men["STANDART"].toDouble(), 10. / 20000 * 4000 + 30. / 17000 * 3000 + 20. / 30000 * 2000, 1e-9);

    // Split by the age group: that group's population.
    const QVariantMap group13 = f.Slice.EvaluateCell(Members{{"Z_AgeGroup", 13}});
    EXPECT_NEAR(group13["RAWCOUNT"].toDouble(), 75, 1e-9);
    EXPECT_NEAR(f.Slice.EvaluateCell(Members{{"Z_AgeGroup", 0}})["RAWCOUNT"].toDouble(), 300, 1e-9);
}

// One case in one group of the men: the standardised rate's error equals
// the rate, so its lower bound would fall below 0; a rate is never negative.
TEST(ZScriptLoadTest, ConfidenceIntervalOfARareRateStopsAtZero)
{
    const RussianLocale russian;
    RateFixture f;
    f.Add(2020, 1, 13, 1, 100000);
    f.AddAll();
    const QVariantMap cell = f.Slice.EvaluateCell(Members{{"Z_Sex", 1}});
    ASSERT_GT(cell["STANDART"].toDouble(), 0);
    ASSERT_NEAR(cell["STANDART_ERROR"].toDouble(), cell["STANDART"].toDouble(), 1e-12);
    for (const char *interval : {"STANDART_95", "STANDART_99"})
        EXPECT_TRUE(cell[interval].toString().startsWith("0,00 - ")) << cell[interval].toString().toStdString();
}

// Medians where the half falls into the first group or exactly on a group's end.
TEST(ZScriptLoadTest, GroupedMedian)
{
    struct Case
    {
        QList<std::pair<int, int>> Cases; // group, cases
        double Median;
    };
    const Case cases[] = {
        {{{1, 4}}, 2.5},
        {{{1, 2}, {2, 2}}, 5},
        {{{3, 1}, {18, 3}}, 85 + 5 * (2 - 1) / 3.},
    };
    for (const Case &c : cases) {
        RateFixture f;
        for (const auto &[group, count] : c.Cases)
            f.Add(2020, 1, group, count, 1000);
        Add_Measure(&f.Slice, 32, "DS_Year", "Z_AgeGroup");
        EXPECT_NEAR(f.Slice.EvaluateCell({})["MID_AGE"].toDouble(), c.Median, 1e-9) << c.Median;
    }
}

TEST(ZScriptLoadTest, EmptyCellsAndZeroPopulations)
{
    const RussianLocale russian;
    RateFixture f;
    f.Add(2020, 1, 13, 5, 0, 0);
    f.Add(2020, 1, 19, 2, 0, 0);
    f.AddAll();

    // Nobody in the population: no rate is a number.
    for (const QVariantMap &cell : {f.Slice.EvaluateCell(Members{{"Z_Sex", 2}}), f.Slice.EvaluateCell({})})
        for (const char *rate :
             {"RAWCOUNT", "CUMULATIVE", "CUMULATIVE_RISK", "STANDART", "STANDART_ERROR", "STANDART_95"})
            EXPECT_EQ(cell[rate], QVariant(" ")) << rate;
    const QVariantMap empty = f.Slice.EvaluateCell(Members{{"Z_Sex", 2}});
    EXPECT_EQ(empty["AVR_AGE"], QVariant(" "));
    EXPECT_EQ(empty["MID_AGE"], QVariant(" "));
    // A row outside the age groups counts in no age group, not even in the
    // mean's divisor.
    EXPECT_NEAR(f.Slice.EvaluateCell({})["AVR_AGE"].toDouble(), 62.5, 1e-9);

    // The age-group field as a filter, the cell not split by it.
    f.Slice.SetFilter("Z_AgeGroup", {13});
    EXPECT_EQ(f.Slice.EvaluateCell({})["RAWCOUNT"], QVariant("*"));
    EXPECT_EQ(f.Slice.EvaluateCell(Members{{"Z_AgeGroup", 13}})["RAWCOUNT"], QVariant(" "));
}

// The women have people of all ages but nobody in an age group, and two
// cases without an age. Their cell of group 13 has no case: its cumulative
// and standardised rates sum no group, 0, and so do the measures over
// them; the crude rate and the ages have no number. Their cell of all ages
// has cases and nobody in the groups: no cumulative or standardised rate,
// its crude rate over the people of all ages.
TEST(ZScriptLoadTest, ACellOfNobodyIsZeroWithoutACaseAndBlankWithCases)
{
    const RussianLocale russian;
    RateFixture f;
    f.Add(2020, 1, 13, 5, 1000);
    f.Add(2020, 2, 19, 2, 0, 1000);
    f.AddAll();

    const QVariantMap group = f.Slice.EvaluateCell(Members{{"Z_Sex", 2}, {"Z_AgeGroup", 13}});
    for (const char *zero : {"CUMULATIVE", "CUMULATIVE_RISK", "STANDART", "STANDART_ERROR"})
        EXPECT_EQ(group[zero], QVariant(0.0)) << zero;
    for (const char *interval : {"STANDART_95", "STANDART_99"})
        EXPECT_EQ(group[interval], QVariant("0,00 - 0,00")) << interval;
    for (const char *blank : {"RAWCOUNT", "AVR_AGE", "MID_AGE"})
        EXPECT_EQ(group[blank], QVariant(" ")) << blank;

    const QVariantMap women = f.Slice.EvaluateCell(Members{{"Z_Sex", 2}});
    for (const char *blank : {"CUMULATIVE", "CUMULATIVE_RISK", "STANDART", "STANDART_ERROR", "STANDART_95"})
        EXPECT_EQ(women[blank], QVariant(" ")) << blank;
    EXPECT_NEAR(women["RAWCOUNT"].toDouble(), 200, 1e-9);
}

// Mortality rates key their populations on the year of death and read the
// age group at death.
TEST(ZScriptLoadTest, RateFieldsGoIntoTextsAndValues)
{
    const QString text = ZMeasure_Text(1, "DeathDate_Y", "Z_DeathDate_AgeGroup");
    EXPECT_TRUE(text.contains("'DeathDate_Y'"));
    EXPECT_TRUE(text.contains("ItemByName('Z_DeathDate_AgeGroup')"));
    EXPECT_FALSE(text.contains("DS_Year"));
    EXPECT_FALSE(text.contains("'Z_AgeGroup'"));

    RateFixture f("DeathDate_Y", "Z_DeathDate_AgeGroup");
    f.Add(2019, 1, 18, 1, 50000, 100000);
    f.Add(2020, 1, 18, 1, 50000, 100000);
    f.AddAll("Z_DeathDate_AgeGroup", "DeathDate_Y");
    const QVariantMap cell = f.Slice.EvaluateCell(Members{{"Z_Sex", 1}}); // the men's: the women have no figures
    EXPECT_NEAR(cell["RAWCOUNT"].toDouble(), 1, 1e-9);
    EXPECT_NEAR(cell["STANDART"].toDouble(), 2. / 100000 * 500, 1e-9);
    EXPECT_NEAR(cell["AVR_AGE"].toDouble(), 87.5, 1e-9);
}

TEST(ZScriptLoadTest, CatalogueAndAddingOnce)
{
    TfcCube cube;
    TfcSlice slice(&cube);
    Add_Measure(&slice, 4, "DS_Year", "Z_AgeGroup");
    Add_Measure(&slice, 4, "DS_Year", "Z_AgeGroup");
    Add_Measure(&slice, 99, "DS_Year", "Z_AgeGroup");
    Add_Measure(nullptr, 4, "DS_Year", "Z_AgeGroup");
    ASSERT_EQ(slice.CalculatedFacts().size(), 1);
    EXPECT_EQ(slice.CalculatedFacts()[0].Name, "STANDART");
    EXPECT_EQ(slice.CalculatedFacts()[0].Caption, "Стандартизованный");
    EXPECT_EQ(slice.CalculatedFacts()[0].CalculatedOrder, 40);
    EXPECT_TRUE(slice.CalculatedFacts()[0].Formula.contains("W := [0, 12000, 10000, 9000"));
    EXPECT_EQ(std::accumulate(std::begin(ZWorldStdWeights), std::end(ZWorldStdWeights), 0), 100000);

    TZVPK_Settings vpk;
    vpk.RateName = "Выживаемость (прямой метод)";
    Add_Measure(&slice, 53, "DS_Year", "Z_AgeGroup", vpk);
    Add_Measure(&slice, 5, "DS_Year", "Z_AgeGroup", vpk);
    const TfcCalculatedFact *error = slice.FindCalculatedFact(51);
    ASSERT_NE(error, nullptr); // comes with the interval that reads it
    EXPECT_EQ(error->Caption, "Ошибка Выживаемость (прямой метод)");
    EXPECT_EQ(slice.FindCalculatedFact(53)->Caption, "Доверительный интервал Выживаемость (прямой метод) (99%)");
    EXPECT_EQ(slice.FindCalculatedFact(5)->Caption, "Выживаемость (прямой метод)");
    EXPECT_TRUE(slice.FindCalculatedFact(5)->Formula.contains("NewDate > 1825"));
    EXPECT_TRUE(slice.FindCalculatedFact(51)->Formula.contains("if 1 = 1 then"));
    for (const TfcCalculatedFact &fact : slice.CalculatedFacts())
        EXPECT_TRUE(fact.Formula.endsWith("\r\n")) << fact.Name.toStdString();
}

// Survival per cell over the cell's detail rows, with the parameters the
// measure was built with.
TEST(ZScriptLoadTest, SurvivalMeasuresPerCell)
{
    const RussianLocale russian;
    TClientDataSet cds;
    for (const char *name : {"Sex", "AliveInfo", "TreatDays"})
        cds.AddField(name, ftInteger);
    cds.AddField("Z_AliveInfo", ftString, 10);
    cds.AddField("Z_TreatDays", ftString, 10);
    cds.CreateDataSet();
    const QList<std::pair<int, int>> men{{1, 100}, {1, 200}, {0, 366}, {1, 500}, {1, 600},
                                         {0, 800}, {0, 800}, {0, 800}, {0, 800}, {0, 800}};
    for (const auto &[status, days] : men)
        cds.InsertRecord({1, status, days, "текст", "текст"});
    cds.InsertRecord({2, 0, 100, "текст", "текст"});
    TfcCube cube;
    cube.SetDataSet(&cds);
    cube.SetBaseField("Z_AliveInfo", "AliveInfo");
    cube.SetBaseField("Z_TreatDays", "TreatDays");
    cube.Open();
    TfcSlice slice(&cube);
    TZVPK_Settings actuarial;
    actuarial.Params = {730, 365, 1, 5, 0, 0, 0};
    for (int id : {5, 51, 52, 53})
        Add_Measure(&slice, id, "DS_Year", "Z_AgeGroup", actuarial);
    // Later settings do not change a measure already added.
    Add_Measure(&slice, 5, "DS_Year", "Z_AgeGroup");

    const QVariantMap cell = slice.EvaluateCell(Members{{"Sex", 1}});
    EXPECT_NEAR(cell["SURVIVAL"].toDouble(), 0.586667, 5e-6);
    EXPECT_NEAR(cell["SURVIVAL_ERR"].toDouble(), 0.159034, 5e-6);
    // 0.586667 ± 1.96 × 0.159034 and ± 2.56 × 0.159034 (2.576 would give 0,177 - 0,996).
    EXPECT_EQ(cell["SURVIVAL_95"], QVariant("0,275 - 0,898"));
    EXPECT_EQ(cell["SURVIVAL_99"], QVariant("0,180 - 0,994"));

    // All censored: survival 1, an interval that stays within 0..1.
    const QVariantMap censored = slice.EvaluateCell(Members{{"Sex", 2}});
    EXPECT_EQ(censored["SURVIVAL"].toDouble(), 1);
    EXPECT_EQ(censored["SURVIVAL_99"], QVariant("1,000 - 1,000"));
    const QVariantMap none = slice.EvaluateCell(Members{{"Sex", 3}});
    EXPECT_EQ(none["SURVIVAL"], QVariant(" "));
    EXPECT_EQ(none["SURVIVAL_95"], QVariant(" "));
}

// A cell covers every stratum (region, year, sex) of its members, cases or
// not: a rare site with a case of a man in 2024 and of a woman in 2025, in
// different age groups, divides each group by the population of both sexes
// and both years, the cell of 2025 by both sexes of that year.
TEST(ZScriptLoadTest, RatesDivideByEveryStratumTheCellCovers)
{
    TClientDataSet cds;
    for (const char *name : {"Z_RegionCD", "DS_Year", "Z_Sex", "AgeGroup", "Top", "Value_1"})
        cds.AddField(name, ftInteger);
    cds.AddField("Z_AgeGroup", ftString, 10);
    cds.CreateDataSet();
    cds.InsertRecord({1, 2024, 1, 13, 1500, 1, "60-64"});
    cds.InsertRecord({1, 2025, 2, 14, 1500, 1, "65-69"});
    cds.InsertRecord({1, 2025, 1, 13, 1600, 4, "60-64"});
    TfcCube cube;
    cube.SetDataSet(&cds);
    cube.SetBaseField("Z_AgeGroup", "AgeGroup");
    cube.Open();
    TfcSlice slice(&cube);
    // 1000 people per group of each sex in 2024, 1100 in 2025; 18 groups.
    auto population = std::make_shared<TZOLAP_Population>();
    for (int year : {2024, 2025})
        for (int sex : {1, 2}) {
            const double people = year == 2024 ? 1000 : 1100;
            for (int group = 1; group <= 18; ++group)
                population->Set(1, 0, year, sex, group, people);
            population->Set(1, 0, year, sex, TZOLAP_Population::AllAges, 18 * people);
        }
    for (int id : {1, 2, 4, 41})
        Add_Measure(&slice, id, "DS_Year", "Z_AgeGroup", {}, population);

    const double both = 2 * 1000 + 2 * 1100; // a group of both sexes over both years
    const QVariantMap site = slice.EvaluateCell(Members{{"Top", 1500}});
    EXPECT_NEAR(site["STANDART"].toDouble(), 1 / both * 4000 + 1 / both * 3000, 1e-12);
    EXPECT_NEAR(site["STANDART_ERROR"].toDouble(),
                std::sqrt(4000. * 4000 / (both * both) + 3000. * 3000 / (both * both)), 1e-12);
    EXPECT_NEAR(site["CUMULATIVE"].toDouble(), 2 / both * 500, 1e-12);
    EXPECT_NEAR(site["RAWCOUNT"].toDouble(), 100000 * 2 / (18 * both), 1e-12);

    const QVariantMap of2025 = slice.EvaluateCell(Members{{"Top", 1500}, {"DS_Year", 2025}});
    EXPECT_NEAR(of2025["STANDART"].toDouble(), 1 / 2200. * 3000, 1e-12);
    const QVariantMap men = slice.EvaluateCell(Members{{"Top", 1500}, {"Z_Sex", 1}});
    EXPECT_NEAR(men["STANDART"].toDouble(), 1 / 2100. * 4000, 1e-12);
    // Split by the age group: that group of every stratum.
    EXPECT_NEAR(slice.EvaluateCell(Members{{"Top", 1500}, {"Z_AgeGroup", 14}})["RAWCOUNT"].toDouble(), 100000 / both,
                1e-12);
    // A filter on a stratum field keeps its values only: the women of both years.
    slice.SetFilter("Z_Sex", {2});
    EXPECT_NEAR(slice.EvaluateCell(Members{{"Top", 1500}})["STANDART"].toDouble(), 1 / 2100. * 3000, 1e-12);
}
