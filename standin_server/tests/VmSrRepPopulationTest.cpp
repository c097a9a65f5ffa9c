// The population behind the rates of the rates report and the analytic
// blocks, over the hand-worked registry of ReportFixture.h (2024: seven
// tumours of men, four of women, 90 000 people of each sex): a year or a
// district without anybody leaves its rates without a number and is named
// in the note; one sex chosen and a site of one sex divide by that sex.
#include "standin_server/VmSrABService.h"
#include "standin_server/VmSrDatabase.h"
#include "standin_server/VmSrReportService.h"
#include "testing/ArrayCells.h"
#include "testing/ReportFixture.h"
#include "testing/StandinServiceFixture.h"
#include <cmath>
#include <functional>
#include <gtest/gtest.h>

namespace {

using ReportFixture::Day;

constexpr qint32 ProstateLine = 40; // the rates report's C61 line, men
constexpr qint32 CervixLine = 37;   // C53, women

class RepPopulation : public StandinServiceFixture
{
protected:
    void SetUp() override { ReportFixture::Add(Db); }

    // Block 24 (both sexes, men, women: count, crude, standardised) of the
    // years, one row a territory.
    static TVmSrABParams Block24(QList<qint32> territories, qint32 from, qint32 to)
    {
        TVmSrABParams p = ReportFixture::WholeRegion(24, 8, from, to);
        p.Territories = territories;
        return p;
    }
};

} // namespace

// 2023 has no population (the fixture's tumours of 2023: patients 7 and
// 13): over 2023-2024 no rate is a number, the count stays, and both
// reports name the year; 2024 alone is as before.
TEST_F(RepPopulation, AYearWithoutPopulationLeavesTheRatesWithoutANumberAndIsNamed)
{
    const TVmSrRTResult rt = ZVmSrCalcRT(Db, ReportFixture::Period(Day(2023, 1, 1), Day(2024, 12, 31)));
    const TCells crude = Elements(rt.Crude), standardised = Elements(rt.Standardised);
    EXPECT_TRUE(std::isnan(crude.at({3, 0})));
    EXPECT_TRUE(std::isnan(crude.at({3, 13})));
    EXPECT_TRUE(std::isnan(standardised.at({3, 0})));
    EXPECT_TRUE(std::isnan(standardised.at({3, 1})));
    EXPECT_EQ(rt.Note, QStringLiteral("Нет данных о численности населения за 2023 год по региону\r\n"
                                      "Показатели, для которых нет численности населения, не рассчитаны."));

    QString note;
    const QVariantList ab = ZVmSrCalcAB(Db, Block24({0}, 2023, 2024), QDeadlineTimer::Forever, nullptr, &note);
    EXPECT_EQ(Elements(ab[0]).at({0, 0}), 13); // eleven of 2024, two of 2023
    for (int column : {1, 2, 4, 5, 7, 8})
        EXPECT_TRUE(std::isnan(Elements(ab[1]).at({0, column}))) << column;
    EXPECT_EQ(note, rt.Note);

    const TVmSrRTResult year2024 = ZVmSrCalcRT(Db, ReportFixture::Period(Day(2024, 1, 1), Day(2024, 12, 31)));
    EXPECT_NEAR(Elements(year2024.Crude).at({3, 0}), 11.0 / 180000 * 1e5, 1e-9);
    EXPECT_EQ(year2024.Note, QString());
}

// District 3 ("Заречный") has rows of nobody in 2024 and district 1 none:
// its rates have no number beside the region's, in the rates report and in
// block 24's row of the district.
TEST_F(RepPopulation, ADistrictOfNobodyHasNoRateAndIsNamed)
{
    ReportFixture::AddPopulation(Db, 3, 2024, 0);
    TVmSrRepParams district3 = ReportFixture::Period(Day(2024, 1, 1), Day(2024, 12, 31));
    district3.Areas = {3};
    const TVmSrRTResult rt = ZVmSrCalcRT(Db, district3);
    EXPECT_TRUE(std::isnan(Elements(rt.Crude).at({3, 0})));
    EXPECT_EQ(rt.Note, QStringLiteral("Нет данных о численности населения за 2024 год по району \"Заречный\"\r\n"
                                      "Показатели, для которых нет численности населения, не рассчитаны."));

    QString note;
    const TCells rates =
        Elements(ZVmSrCalcAB(Db, Block24({0, 3, 1}, 2024, 2024), QDeadlineTimer::Forever, nullptr, &note)[1]);
    EXPECT_NEAR(rates.at({0, 1}), 11.0 / 180000 * 1e5, 1e-9);
    EXPECT_TRUE(std::isnan(rates.at({1, 1})));
    EXPECT_TRUE(std::isnan(rates.at({2, 1})));
    EXPECT_EQ(note, QStringLiteral("Нет данных о численности населения за 2024 год по району \"Центральный\"\r\n"
                                   "Нет данных о численности населения за 2024 год по району \"Заречный\"\r\n"
                                   "Показатели, для которых нет численности населения, не рассчитаны."));
}

// Men chosen: block 24's "both sexes" columns are the men's, 7 tumours
// over 90 000 men, not over 180 000 people; the women's rates have no
// number (none of them is counted).
TEST_F(RepPopulation, Block24WithMenChosenDividesByMen)
{
    TVmSrABParams men = Block24({0}, 2024, 2024);
    men.Sexes = {1};
    const QVariantList ab = ZVmSrCalcAB(Db, men);
    const TCells counts = Elements(ab[0]), rates = Elements(ab[1]);
    EXPECT_EQ(counts.at({0, 0}), 7);
    EXPECT_NEAR(rates.at({0, 1}), 7.0 / 90000 * 1e5, 1e-9);
    EXPECT_NEAR(rates.at({0, 1}), rates.at({0, 4}), 1e-9);
    EXPECT_NEAR(rates.at({0, 2}), rates.at({0, 5}), 1e-9);
    EXPECT_EQ(counts.at({0, 6}), 0);
    EXPECT_TRUE(std::isnan(rates.at({0, 7})));
    EXPECT_TRUE(std::isnan(rates.at({0, 8})));
}

// A site of one sex over both sexes divides by that sex, as the rates
// report's line of the site does: prostate (patient 6) and cervix
// (patient 3), one tumour each over 90 000, in block 24's both-sexes
// columns by localisation and by territory, and in block 23.
TEST_F(RepPopulation, ASiteOfOneSexDividesByThatSex)
{
    ReportFixture::Exec(Db,
                        QStringLiteral("INSERT INTO ABLOC (LocTp, CD, TopFrom, TopTo, Sex) VALUES "
                                       "(9, 1, 6100, 6199, 1), (9, 2, 5300, 5399, 2)"),
                        {});
    const TCells rt = Elements(ZVmSrCalcRT(Db, ReportFixture::Period(Day(2024, 1, 1), Day(2024, 12, 31))).Crude);
    EXPECT_NEAR(rt.at({ProstateLine, 0}), 1.0 / 90000 * 1e5, 1e-9);
    EXPECT_NEAR(rt.at({CervixLine, 0}), 1.0 / 90000 * 1e5, 1e-9);

    TVmSrABParams byLocalisation = Block24({0}, 2024, 2024);
    byLocalisation.RowTp = 2;
    byLocalisation.LocTp = 9;
    byLocalisation.Localisations = {1, 2};
    const TCells rates = Elements(ZVmSrCalcAB(Db, byLocalisation)[1]);
    EXPECT_NEAR(rates.at({0, 1}), rt.at({ProstateLine, 0}), 1e-9);
    EXPECT_NEAR(rates.at({0, 1}), rates.at({0, 4}), 1e-9); // the men's
    EXPECT_TRUE(std::isnan(rates.at({0, 7})));             // no women's rate of the prostate
    EXPECT_NEAR(rates.at({1, 1}), rt.at({CervixLine, 0}), 1e-9);

    TVmSrABParams byTerritory = Block24({0}, 2024, 2024);
    byTerritory.LocTp = 9;
    byTerritory.Localisations = {1};
    EXPECT_NEAR(Elements(ZVmSrCalcAB(Db, byTerritory)[1]).at({0, 1}), rt.at({ProstateLine, 0}), 1e-9);

    TVmSrABParams block23 = byLocalisation;
    block23.Kind = 23;
    block23.LastColumn = 18;
    EXPECT_NEAR(Elements(ZVmSrCalcAB(Db, block23)[1]).at({0, 0}), rt.at({ProstateLine, 0}), 1e-9);
}

// The region's women of 2024 are missing (the editor left midway): every
// rate over both sexes is no number, though the men alone would give one,
// and the note names the women of 2024, in the rates report and in blocks
// 23 to 28; the men's rates stay.
TEST_F(RepPopulation, OneSexMissingForAYearLeavesTheBothSexesRatesWithoutANumber)
{
    ReportFixture::Exec(Db, QStringLiteral("DELETE FROM POPDATA WHERE Year_ = 2024 AND Sex = 2"), {});
    const QString note = QStringLiteral("Нет данных о численности женщин за 2024 год по региону\r\n"
                                        "Показатели, для которых нет численности населения, не рассчитаны.");
    const TVmSrRTResult rt = ZVmSrCalcRT(Db, ReportFixture::Period(Day(2024, 1, 1), Day(2024, 12, 31)));
    EXPECT_TRUE(std::isnan(Elements(rt.Crude).at({3, 0}))); // was 11 over the 90 000 men, 12.22
    EXPECT_TRUE(std::isnan(Elements(rt.Standardised).at({3, 0})));
    EXPECT_NEAR(Elements(rt.Crude).at({1, 0}), 7.0 / 90000 * 1e5, 1e-9);
    EXPECT_EQ(rt.Note, note);

    const struct
    {
        qint32 Kind;
        QList<int> Both; // the columns of array 1 over both sexes
        int Men;         // a men's rate column
    } blocks[] = {{23, {0, 1, 13}, -1}, {24, {1, 2}, 4}, {25, {1, 2, 3}, 5},
                  {26, {0, 13}, -1},    {27, {1, 2}, 4}, {28, {1, 2, 3}, 5}};
    for (const auto &b : blocks) {
        TVmSrABParams p = Block24({0}, 2024, 2024);
        p.Kind = b.Kind;
        p.LastColumn = b.Kind == 23 || b.Kind == 26 ? 18 : 11;
        QString blockNote;
        const TCells block = Elements(ZVmSrCalcAB(Db, p, QDeadlineTimer::Forever, nullptr, &blockNote)[1]);
        for (int column : b.Both)
            EXPECT_TRUE(std::isnan(block.at({0, column}))) << b.Kind << " " << column;
        if (b.Men >= 0) {
            EXPECT_FALSE(std::isnan(block.at({0, b.Men}))) << b.Kind;
        }
        EXPECT_EQ(blockNote, note) << b.Kind;
    }
}

// Nobody aged 85 and over in 2024, and patient 17 (a man of 94) has a
// tumour: the standardised rates that would count him and their errors are
// no number and his sex and group are named, in the rates report and block
// 25; the crude rates and the women's standardised rate stay, but for the
// women of that age alone, who have no rate at all.
TEST_F(RepPopulation, AnAgeGroupWithCasesAndNobodyLeavesTheStandardisedRateWithoutANumber)
{
    ReportFixture::Exec(Db, QStringLiteral("UPDATE POPDATA SET G_85 = 0 WHERE Year_ = 2024"), {});
    const QString note =
        QStringLiteral("Нет данных о численности мужчин в возрасте 85 лет и старше за 2024 год по региону\r\n"
                       "Показатели, для которых нет численности населения, не рассчитаны.");
    const TVmSrRTResult rt = ZVmSrCalcRT(Db, ReportFixture::Period(Day(2024, 1, 1), Day(2024, 12, 31)));
    const TCells standardised = Elements(rt.Standardised);
    for (qint32 line : {1, 3}) { // men, both sexes
        EXPECT_TRUE(std::isnan(standardised.at({line, 0}))) << line;
        EXPECT_TRUE(std::isnan(standardised.at({line, 1}))) << line;
    }
    EXPECT_FALSE(std::isnan(standardised.at({2, 0})));
    EXPECT_NEAR(Elements(rt.Crude).at({3, 0}), 11.0 / 170000 * 1e5, 1e-9);
    EXPECT_EQ(rt.Note, note);

    TVmSrABParams block25 = Block24({0}, 2024, 2024);
    block25.Kind = 25;
    block25.LastColumn = 11;
    QString abNote;
    const TCells rates = Elements(ZVmSrCalcAB(Db, block25, QDeadlineTimer::Forever, nullptr, &abNote)[1]);
    for (int column : {2, 3, 6, 7}) // both sexes' and men's standardised rate and error
        EXPECT_TRUE(std::isnan(rates.at({0, column}))) << column;
    EXPECT_NEAR(rates.at({0, 1}), 11.0 / 170000 * 1e5, 1e-9);
    EXPECT_NEAR(rates.at({0, 10}), standardised.at({2, 0}), 1e-9);
    EXPECT_EQ(abNote, note);

    // The women of 85 and over alone: nobody and no case, so no rate at all
    // (the standardised rate was 0).
    block25.Ages = {18};
    const TCells eldest = Elements(ZVmSrCalcAB(Db, block25)[1]);
    EXPECT_TRUE(std::isnan(eldest.at({0, 9})));
    EXPECT_TRUE(std::isnan(eldest.at({0, 10})));
}

namespace {

struct TStratumShape
{
    const char *Shape;
    std::function<void(TVmSrDatabase &)> Arrange;
    qint32 Area, From, To;
    double Crude;   // line 3, all ages
    qint32 Kept;    // the line of the other sex, whose standardised rate stays
    int KeptColumn; // its standardised rate in block 25
    const char *Line;
};

class RepPopulationStratum : public RepPopulation, public ::testing::WithParamInterface<TStratumShape>
{};

const TStratumShape StratumShapes[] = {
    {"WomenOfAYear",
     [](TVmSrDatabase &db) {
         ReportFixture::Exec(db, QStringLiteral("UPDATE Patient SET Sex = 2 WHERE CD = 17"), {});
         ReportFixture::Exec(db, QStringLiteral("UPDATE POPDATA SET G_85 = 0 WHERE Year_ = 2024 AND Sex = 2"), {});
     },
     0, 2024, 2024, 11.0 / 175000 * 1e5, 1, 6,
     "Нет данных о численности женщин в возрасте 85 лет и старше за 2024 год по региону"},
    {"OneYearOfThree",
     [](TVmSrDatabase &db) {
         for (qint32 year : {2023, 2024, 2025})
             ReportFixture::AddPopulation(db, 1, year, 1000);
         ReportFixture::Exec(db, QStringLiteral("UPDATE POPDATA SET G_85 = 0 WHERE AreaCd = 1 AND Year_ = 2024"), {});
     },
     1, 2023, 2025, 9.0 / 530000 * 1e5, 2, 10,
     "Нет данных о численности мужчин в возрасте 85 лет и старше за 2024 год по району \"Центральный\""},
};

} // namespace

// A stratum with cases and nobody while the rest of the group has people,
// worked by hand; the rates report's lines 1 to 3 are all sites of men, of
// women and of both sexes, and patient 17 (94, district 1) has the one
// tumour of 85 and over:
// - made a woman, with the region's women of 85 and over of 2024 nobody:
//   the both-sexes rate of the group was her tumour over the 5 000 men
//   (20.0); the crude rate of all ages is eleven tumours over 175 000;
// - district 1 with its people in 2023-2025 but nobody of 85 and over in
//   2024: over the three years the group's rate was his tumour over the
//   20 000 of 2023 and 2025 (5.0); the crude rate is the district's nine
//   tumours over 540 000 person-years less 2024's 10 000 of 85 and over.
// Each leaves the group's rate and the standardised rates over it without
// a number in the rates report and blocks 23 and 25, and the note names
// the territory, year, sex and group; the other sex's standardised rate
// and the crude rate of all ages stay.
TEST_P(RepPopulationStratum, LeavesItsGroupsRatesWithoutANumber)
{
    const TStratumShape &shape = GetParam();
    shape.Arrange(Db);
    const QString note = QString::fromUtf8(shape.Line)
                         + QStringLiteral("\r\nПоказатели, для которых нет численности населения, не рассчитаны.");
    TVmSrRepParams params = ReportFixture::Period(Day(shape.From, 1, 1), Day(shape.To, 12, 31));
    if (shape.Area != 0)
        params.Areas = {shape.Area};
    const TVmSrRTResult rt = ZVmSrCalcRT(Db, params);
    const TCells crude = Elements(rt.Crude), standardised = Elements(rt.Standardised);
    EXPECT_TRUE(std::isnan(crude.at({3, 18})));
    EXPECT_TRUE(std::isnan(standardised.at({3, 0})));
    EXPECT_TRUE(std::isnan(standardised.at({3, 1})));
    EXPECT_FALSE(std::isnan(standardised.at({shape.Kept, 0})));
    EXPECT_NEAR(crude.at({3, 0}), shape.Crude, 1e-9);
    EXPECT_EQ(rt.Note, note);

    TVmSrABParams block23 = Block24({shape.Area}, shape.From, shape.To);
    block23.Kind = 23;
    block23.LastColumn = 18;
    QString abNote;
    const TCells byAge = Elements(ZVmSrCalcAB(Db, block23, QDeadlineTimer::Forever, nullptr, &abNote)[1]);
    EXPECT_TRUE(std::isnan(byAge.at({0, 18})));
    EXPECT_NEAR(byAge.at({0, 0}), shape.Crude, 1e-9);
    EXPECT_EQ(abNote, note);

    TVmSrABParams block25 = Block24({shape.Area}, shape.From, shape.To);
    block25.Kind = 25;
    block25.LastColumn = 11;
    const TCells rates = Elements(ZVmSrCalcAB(Db, block25, QDeadlineTimer::Forever, nullptr, &abNote)[1]);
    EXPECT_TRUE(std::isnan(rates.at({0, 2})));
    EXPECT_TRUE(std::isnan(rates.at({0, 3})));
    EXPECT_NEAR(rates.at({0, shape.KeptColumn}), standardised.at({shape.Kept, 0}), 1e-9);
    EXPECT_EQ(abNote, note);
}

INSTANTIATE_TEST_SUITE_P(Shapes, RepPopulationStratum, ::testing::ValuesIn(StratumShapes),
                         [](const ::testing::TestParamInfo<TStratumShape> &info) { return info.param.Shape; });

// The group rows of the female (30007, C51-C58) and male (30008, C60-C63)
// genitals carry no sex of their own in the localisation list; every site
// under them is of one sex in the vocabulary, so block 25 divides them by
// that sex: the cervix and the uterus of 2024 over 90 000 women (not
// 180 000 people), the prostate over 90 000 men.
TEST_F(RepPopulation, GroupRowsOfOneSexSitesDivideByThatSex)
{
    TVmSrABParams block25 = Block24({0}, 2024, 2024);
    block25.Kind = 25;
    block25.LastColumn = 11;
    block25.RowTp = 2;
    block25.Localisations = {30007, 30008};
    const QVariantList ab = ZVmSrCalcAB(Db, block25);
    const TCells counts = Elements(ab[0]), rates = Elements(ab[1]);
    EXPECT_EQ(counts.at({0, 0}), 2);
    EXPECT_NEAR(rates.at({0, 1}), 2.0 / 90000 * 1e5, 1e-9); // was 1.11, over both sexes
    EXPECT_NEAR(rates.at({0, 1}), rates.at({0, 9}), 1e-9);  // the women's
    EXPECT_EQ(counts.at({1, 0}), 1);
    EXPECT_NEAR(rates.at({1, 1}), 1.0 / 90000 * 1e5, 1e-9);
    EXPECT_NEAR(rates.at({1, 2}), rates.at({1, 6}), 1e-9); // the men's standardised

    TVmSrABParams block23 = block25;
    block23.Kind = 23;
    block23.LastColumn = 18;
    EXPECT_NEAR(Elements(ZVmSrCalcAB(Db, block23)[1]).at({0, 0}), 2.0 / 90000 * 1e5, 1e-9);
}
