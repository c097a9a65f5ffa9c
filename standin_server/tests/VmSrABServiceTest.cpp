// The analytic-block reports over the hand-worked registry of
// ReportFixture.h with its treatments: each report group's counts and
// shares or rates, rows by localisation, and the in-situ list that the
// registry's codes cannot tell apart.
#include "standin_server/VmSrABService.h"
#include "standin_server/VmSrDatabase.h"
#include "standin_server/VmSrVocIndex.h"
#include "testing/ArrayCells.h"
#include "testing/ReportFixture.h"
#include "testing/StandinServiceFixture.h"
#include <cmath>
#include <gtest/gtest.h>

namespace {

using ReportFixture::Day;

class ABService : public StandinServiceFixture
{
protected:
    void SetUp() override
    {
        ReportFixture::Add(Db);
        ReportFixture::AddTreatments(Db);
    }

    // One row of the whole region over every C tumour in 2024 (days or years).
    static TVmSrABParams Region(qint32 AKind, qint32 ALastColumn)
    {
        TVmSrABParams p;
        p.Kind = AKind;
        p.RowTp = 1;
        p.LastColumn = ALastColumn;
        p.Territories = {0};
        p.Localisations = {30000}; // the root "C" of the topography
        p.LocTp = 3;
        p.Beg = AKind >= 23 ? 2024 : Day(2024, 1, 1);
        p.End = AKind >= 23 ? 2024 : Day(2024, 12, 31);
        return p;
    }

    // The arguments of the block-8 call over every C tumour of 2024 (days)
    // by the given rows and territories.
    static QVariantList CallArgs(qint32 ARowTp, const QVariant &ATerritories)
    {
        return {8,
                ARowTp,
                8,
                50,
                ATerritories,
                QVariantList{30000},
                QVariantList{0, Day(2024, 1, 1), Day(2024, 12, 31)},
                QVariant(),
                QVariant(),
                QVariant(),
                QVariant(),
                QVariant(),
                QVariantList{3, 0}};
    }
};

// Counts of row 0 by column, and the shares of the columns that have one.
struct TCase
{
    const char *Name;
    TVmSrABParams Params;
    TCells Counts;
    TCells Shares;
};

TCells Row0(std::initializer_list<std::pair<const int, double>> AColumns)
{
    TCells cells;
    for (const auto &[column, value] : AColumns)
        cells[{0, column}] = value;
    return cells;
}

TEST_F(ABService, EachGroupCountsTheRegistrysTumoursByItsColumns)
{
    const double third = 100.0 / 3;
    TVmSrABParams lethality = Region(13, 13);
    lethality.Beg = Day(2025, 1, 1); // looks at the tumours of 2024
    lethality.End = Day(2025, 12, 31);
    const TCase cases[] = {
        // Stages I (patients 2, 6's second tumour, 15, 16), II (1, 6, 17),
        // III (3), IV (4), none (5, 14); confirmed morphologically, by
        // methods 1 and 2 as report 10 counts it: all but 14; found actively
        // (way 1): 1, 3, 15.
        {"diagnosis", Region(8, 8), Row0({{0, 11}, {1, 4}, {2, 3}, {3, 1}, {4, 1}, {5, 2}, {6, 10}, {7, 3}}),
         Row0({{0, 100},
               {1, 400.0 / 11},
               {2, 300.0 / 11},
               {3, 100.0 / 11},
               {4, 100.0 / 11},
               {5, 200.0 / 11},
               {6, 1000.0 / 11},
               {7, 300.0 / 11}})},
        // Found actively (way 1): patients 1 (stage II), 3 (III), 15 (I).
        {"prevention", Region(9, 6), Row0({{0, 11}, {1, 3}, {2, 2}, {3, 1}}),
         Row0({{0, 100}, {1, 300.0 / 11}, {2, 200.0 / 3}, {3, third}})},
        // Methods 1 (7 tumours), 2 (3), 3 (patient 14).
        {"morphology", Region(10, 7), Row0({{0, 11}, {1, 10}, {2, 7}, {3, 3}, {4, 1}}),
         Row0({{0, 100}, {1, 1000.0 / 11}, {2, 700.0 / 11}, {3, 300.0 / 11}, {4, 100.0 / 11}})},
        {"confirmation methods", Region(11, 7), Row0({{0, 11}, {1, 7}, {2, 3}, {6, 1}}),
         Row0({{0, 100}, {1, 700.0 / 11}, {2, 300.0 / 11}, {6, 100.0 / 11}})},
        // Late: patient 4 in stage IV, 3 in stage III of the cervix; 4 and 14
        // died within a year; no reason recorded for either late one.
        {"late detection", Region(12, 12), Row0({{0, 11}, {1, 1}, {2, 1}, {3, 2}, {5, 2}, {12, 2}}),
         Row0({{0, 100}, {1, 100.0 / 11}, {2, 100.0 / 11}, {3, 200.0 / 11}, {5, 200.0 / 11}, {12, 100}})},
        // Of 2024's tumours patient 4 died after 94 days (stage IV), 14 after
        // 334 (no stage), neither treated.
        {"one-year lethality", lethality, Row0({{0, 11}, {1, 11}, {2, 2}, {5, 1}, {6, 1}, {10, 1}, {11, 1}, {12, 2}}),
         Row0({{0, 100}, {1, 100}, {2, 200.0 / 11}, {5, 50}, {6, 50}, {10, 50}, {11, 50}, {12, 100}})},
        // Completed: 1 surgery, 2 surgery and radiation, 5 drugs, 6 radiation.
        {"radical methods", Region(19, 8), Row0({{0, 11}, {1, 4}, {2, 1}, {3, 1}, {4, 1}, {5, 1}}),
         Row0({{0, 100}, {1, 400.0 / 11}, {2, 25}, {3, 25}, {4, 25}, {5, 25}})},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        const QVariantList r = ZVmSrCalcAB(Db, c.Params);
        ASSERT_EQ(r.size(), 3);
        ExpectOnly(r[0], c.Counts);
        ExpectOnly(r[1], c.Shares);
        ExpectOnly(r[2], {});
    }
}

TEST_F(ABService, StandardisedMortalityWithItsErrorByLocalisation)
{
    // Men who died of their tumour in 2024, all in the C list: patient 4 at
    // 84, 9 at 74, 14 at 49 (world weights 500, 2000, 6000); 5000 a group
    // of each sex.
    TVmSrABParams p = Region(28, 11);
    p.RowTp = 2;
    const QVariantList r = ZVmSrCalcAB(Db, p);
    const double error = std::sqrt(500.0 * 500 + 2000.0 * 2000 + 6000.0 * 6000);
    ExpectOnly(r[0], Row0({{0, 3}, {4, 3}}));
    ExpectOnly(r[1], Row0({{1, 3.0 / 180000 * 1e5},
                           {2, 0.85},
                           {3, error / 10000},
                           {5, 3.0 / 90000 * 1e5},
                           {6, 1.7},
                           {7, error / 5000}}));
}

TEST_F(ABService, RowsByLocalisationWithinTheChosenDistricts)
{
    // District 1 in 2024: breast (patient 2, stage I) and prostate (6, stage II);
    // the lines are the headings C50 and C34 and the category C61.
    TVmSrABParams p = Region(8, 8);
    p.RowTp = 2;
    p.Territories = {1};
    p.Localisations = {5099, 6100, 3499};
    const QVariantList r = ZVmSrCalcAB(Db, p);
    ExpectOnly(r[0], {{{0, 0}, 1}, {{0, 1}, 1}, {{0, 6}, 1}, {{1, 0}, 1}, {{1, 2}, 1}, {{1, 6}, 1}});

    // No tumour of these is in situ: zeros in the shape asked for.
    p.LocTp = 4;
    p.Localisations = {30100, 10599, 10699};
    const QVariantList none = ZVmSrCalcAB(Db, p);
    ExpectOnly(none[0], {});
    EXPECT_EQ(Elements(none[0]).size(), 27u);
}

TEST_F(ABService, InSituListCountsTheCodesUnderEachOfItsLines)
{
    // An intraductal carcinoma in situ of the breast (D05.1) in district 1 in
    // 2024: the lines of its category and of the list's root count it, the
    // cervix's line does not.
    const TVmSrVocIndex voc(Db);
    const qint32 root = voc.CodeOf(ZVmSrVoc::Sick, "D00-D09", -1);
    const qint32 breast = voc.CodeOf(ZVmSrVoc::Sick, "D05", -1);
    const qint32 cervix = voc.CodeOf(ZVmSrVoc::Sick, "D06", -1);
    const qint32 intraductal = voc.CodeOf(ZVmSrVoc::Sick, "D05.1", -1);
    ASSERT_TRUE(root >= 0 && breast >= 0 && cervix >= 0 && intraductal >= 0);
    ReportFixture::Exec(Db,
                        QStringLiteral("INSERT INTO Patient (DBCD, CD, BirthSDate, Sex, RegionCD, AreaCD, AreaTP, "
                                       "RegSDate, DsCount) VALUES (?, 30, ?, 2, 50, 1, 1, ?, 1)"),
                        {ReportFixture::DBCD, Day(1970, 1, 1), Day(2024, 5, 5)});
    ReportFixture::Exec(Db,
                        QStringLiteral("INSERT INTO Ds (DBCD, PatientCD, DsCD, DsSDate, Main, Top, Stage, Method, "
                                       "HowDiscover) VALUES (?, 30, 1, ?, 1, ?, 17, 1, 1)"),
                        {ReportFixture::DBCD, Day(2024, 5, 5), intraductal});
    TVmSrABParams p = Region(8, 8);
    p.RowTp = 2;
    p.LocTp = 4;
    p.Localisations = {root, breast, cervix};
    const TCells counts = Elements(ZVmSrCalcAB(Db, p)[0]);
    EXPECT_EQ(counts.at({0, 0}), 1);
    EXPECT_EQ(counts.at({1, 0}), 1);
    EXPECT_EQ(counts.at({2, 0}), 0);
}

TEST_F(ABService, ConfirmationMethodsFallInTheColumnsOfTheirVocabularyItems)
{
    // Besides the fixture's methods 1 (7 tumours), 2 (3) and 3 (1), one
    // stomach tumour in 2024 for each of X-ray (4), endoscopic (5),
    // exploratory operation (6), laboratory (7), unknown (9), and two
    // instrumental (8): 18 in all.
    const qint32 stomach = TVmSrVocIndex(Db).CodeOf(ZVmSrVoc::Sick, "C16.2", -1);
    ASSERT_GE(stomach, 0);
    const qint16 methods[] = {4, 5, 6, 7, 8, 8, 9};
    qint32 cd = 40;
    for (const qint16 method : methods) {
        ReportFixture::Exec(Db,
                            QStringLiteral("INSERT INTO Patient (DBCD, CD, BirthSDate, Sex, RegionCD, AreaCD, "
                                           "AreaTP, RegSDate, DsCount) VALUES (?, ?, ?, 1, 50, 1, 1, ?, 1)"),
                            {ReportFixture::DBCD, cd, Day(1950, 3, 3), Day(2024, 6, 6)});
        ReportFixture::Exec(Db,
                            QStringLiteral("INSERT INTO Ds (DBCD, PatientCD, DsCD, DsSDate, Main, Top, Stage, "
                                           "Method, HowDiscover) VALUES (?, ?, 1, ?, 1, ?, 9, ?, 2)"),
                            {ReportFixture::DBCD, cd, Day(2024, 6, 6), stomach, method});
        ++cd;
    }
    const auto share = [](double n) { return 100.0 * n / 18; };
    const auto row = [&](std::initializer_list<std::pair<const int, double>> counts) {
        TCells shares;
        for (const auto &[column, n] : counts)
            shares[{0, column}] = share(n);
        return std::pair{Row0(counts), shares};
    };
    const struct
    {
        const char *Name;
        qint32 Kind;
        std::pair<TCells, TCells> Expected;
    } reports[] = {
        // Morphologically (1, 2), histological, cytological, clinical only,
        // X-ray, endoscopic, the other methods (6 to 9).
        {"report 10", 10, row({{0, 18}, {1, 10}, {2, 7}, {3, 3}, {4, 1}, {5, 1}, {6, 1}, {7, 5}})},
        // Histological, cytological, exploratory operation, laboratory,
        // instrumental (4, 5, 8), clinical only, not given (9).
        {"report 11", 11, row({{0, 18}, {1, 7}, {2, 3}, {3, 1}, {4, 1}, {5, 4}, {6, 1}, {7, 1}})},
    };
    for (const auto &report : reports) {
        SCOPED_TRACE(report.Name);
        const QVariantList r = ZVmSrCalcAB(Db, Region(report.Kind, 7));
        ExpectOnly(r[0], report.Expected.first);
        ExpectOnly(r[1], report.Expected.second);
    }
}

} // namespace

// A user held to his districts (the seed's user 5: districts 3 and 7)
// counts in some of his districts, by district or by localisation within
// them, never in another district or the whole region.
TEST_F(ABService, AUserHeldToHisDistrictsCountsOnlyInThem)
{
    const QString notHis = QStringLiteral("не входит в районы пользователя");
    const QString wholeRegion = QStringLiteral("Расчет по всему региону недоступен");
    const struct
    {
        qint16 User;
        qint32 RowTp;
        QVariant Territories;
        QString Refusal; // empty: counted
    } cases[] = {
        {5, 1, QVariantList{3, 7}, {}},  {5, 2, QVariantList{3}, {}},        {5, 1, QVariantList{0}, wholeRegion},
        {5, 2, QVariant(), wholeRegion}, {5, 1, QVariantList{3, 2}, notHis}, {1, 1, QVariantList{0}, {}},
        {1, 2, QVariant(), {}},
    };
    for (const auto &c : cases) {
        const TZReply reply = Call(c.User, ZDisp::Rep_AB_Calc, CallArgs(c.RowTp, c.Territories));
        ASSERT_EQ(reply.Status, TZReplyStatus::Ok) << reply.ErrorText.toStdString();
        const qint32 code = ZDispOut(reply.Args, ZArg::Rep_AB_Calc::Code).toInt();
        const QString text = ZDispOut(reply.Args, ZArg::Rep_AB_Calc::Text).toString();
        const std::string what = QStringLiteral("user %1, rows %2, territories %3")
                                     .arg(c.User)
                                     .arg(c.RowTp)
                                     .arg(c.Territories.toStringList().join(','))
                                     .toStdString();
        if (c.Refusal.isEmpty()) {
            EXPECT_EQ(code, 0) << what << ": " << text.toStdString();
        } else {
            EXPECT_EQ(code, ZVmSr_Error) << what;
            EXPECT_TRUE(text.contains(c.Refusal)) << what << ": " << text.toStdString();
        }
    }
}

TEST_F(ABService, ACodeChosenTwiceCountsOnceAndACalculationStopsAtItsDeadlineOrItsSessionsEnd)
{
    TVmSrABParams p = Region(8, 8);
    p.RowTp = 1;
    p.Territories = {0};
    p.Localisations = {13, 14};
    const QVariantList once = ZVmSrCalcAB(Db, p);
    p.Localisations = {13, 14, 13, 14, 13};
    EXPECT_EQ(ZVmSrCalcAB(Db, p), once);
    EXPECT_THROW(ZVmSrCalcAB(Db, p, QDeadlineTimer(0)), Exception);

    // The call of a session the server ended (its requests are cancelled)
    // stops with the reason instead of running to its deadline.
    const QVariantList args = CallArgs(1, QVariantList{0});
    const TZReply done = Call(1, ZDisp::Rep_AB_Calc, args);
    EXPECT_EQ(done.Status, TZReplyStatus::Ok) << done.ErrorText.toStdString();
    As(1).Cancel();
    const TZReply stopped = Call(1, ZDisp::Rep_AB_Calc, args);
    EXPECT_NE(stopped.Status, TZReplyStatus::Ok);
    EXPECT_TRUE(stopped.ErrorText.contains(QStringLiteral("сеанс завершен"))) << stopped.ErrorText.toStdString();
}
