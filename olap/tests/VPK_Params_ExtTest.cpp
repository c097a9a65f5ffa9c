#include "olap/VPK_Params_Ext.h"
#include "foundation/ZDialogs.h"
#include "platform/dataset/ClientDataSet.h"
#include <QComboBox>
#include <QLineEdit>
#include <QLocale>
#include <QRadioButton>
#include <algorithm>
#include <gtest/gtest.h>
#include <map>
#include <random>

namespace {

// Ten patients: deaths of the tumour at days 100, 200, 500 and 600, one
// last seen alive at day 366, five alive at day 800.
QList<TZVPK_Row> TenPatients()
{
    QList<TZVPK_Row> rows{{1, 100}, {1, 200}, {0, 366}, {1, 500}, {1, 600}};
    for (int i = 0; i < 5; ++i)
        rows.append({0, 800});
    return rows;
}

class RussianLocale
{
public:
    RussianLocale() { QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia)); }
    ~RussianLocale() { QLocale::setDefault(FPrevious); }

private:
    QLocale FPrevious;
};

} // namespace

// Two years of follow-up checked against the published estimators: the
// actuarial life table (those last seen alive count half of their year) and
// the product-limit estimator (one-day intervals), each with Greenwood's error.
TEST(ZVPK_ComputeTest, LifeTableAgreesWithPublishedEstimators)
{
    struct Case
    {
        const char *What;
        TZVPK_Params Params;
        double Survival;
        double Error;
    };
    const Case cases[] = {
        {"actuarial, yearly intervals", {730, 365, 1, 5, 0, 0, 0}, 0.586667, 0.159034},
        {"product-limit, daily intervals", {730, 1, 2, 5, 0, 0, 0}, 0.571429, 0.163775},
        // Six of the ten not dead at day 730: the one last seen alive at day
        // 366 counts as alive at the end.
        {"direct, one interval", {730, 730, 1, 5, 0, 0, 0}, 0.6, 0.154919},
    };
    QList<TZVPK_Row> shuffled = TenPatients();
    std::shuffle(shuffled.begin(), shuffled.end(), std::mt19937(7));
    for (const Case &c : cases) {
        for (const auto &rows : {TenPatients(), shuffled}) {
            const TZVPK_Result result = ZVPK_Compute(rows, c.Params);
            ASSERT_TRUE(result.Valid) << c.What;
            EXPECT_NEAR(result.Survival, c.Survival, 5e-6) << c.What;
            EXPECT_NEAR(result.Error, c.Error, 5e-6) << c.What;
            EXPECT_DOUBLE_EQ(result.SurvivalCurve.last().X, result.Survival) << c.What;
            EXPECT_DOUBLE_EQ(result.ErrorCurve.last().X, result.Error) << c.What;
        }
    }
}

// Observed survival: a death of another cause lowers survival like any
// death unless Leave takes a share of the withdrawn to survive.
TEST(ZVPK_ComputeTest, WithdrawnByLeaveAndOtherCauseDeaths)
{
    QList<TZVPK_Row> rows{{1, 10}, {1, 20}, {2, 30}, {2, 40}};
    for (int i = 0; i < 6; ++i)
        rows.append({0, 400});
    struct Case
    {
        int Leave;
        int TreatOtherDeath;
        int App;
        double Survival; // 1 - (2 deaths + the lost share of 2 withdrawn) / 10 exposed
    };
    const Case cases[] = {
        {5, 0, 0, 0.6}, // every withdrawn lost: all-cause survival
        {6, 0, 0, 0.8}, // every withdrawn survives
        {0, 0, 0, 0.7}, // half of them
        {3, 0, 1, 0.8}, // the a-priori survival as typed: 1 survives
        {4, 0, 0, 0.6}, // 0 is lost
        {1, 0, 0, 0.8}, // the survival so far, 1 in the first interval
        {5, 1, 0, 0.6},
    };
    for (const Case &c : cases) {
        const TZVPK_Result result = ZVPK_Compute(rows, {365, 365, 2, c.Leave, 0, c.TreatOtherDeath, c.App});
        ASSERT_TRUE(result.Valid) << c.Leave;
        EXPECT_NEAR(result.Survival, c.Survival, 1e-12) << "Leave " << c.Leave << " other " << c.TreatOtherDeath;
    }
    // Typed as a percentage it is out of 0..1: no value, shown blank.
    for (const int app : {50, 100, -1})
        EXPECT_FALSE(ZVPK_Compute(rows, {365, 365, 2, 3, 0, 0, app}).Valid) << app;
    EXPECT_FALSE(ZVPK_Compute(rows, {365, 365, 2, 7, 0, 0, 0}).Valid);
}

namespace {

// A dozen patients over three years: deaths of the tumour, deaths of
// other causes, one last seen alive inside the first year and three seen
// alive on the last day of a year or of the period, one past the period.
QList<TZVPK_Row> Dozen()
{
    return {{1, 50},  {1, 120}, {2, 200}, {0, 300}, {0, 365},  {1, 400},
            {2, 500}, {1, 700}, {0, 730}, {1, 900}, {0, 1095}, {0, 1200}};
}

} // namespace

// The observed life table worked out by hand, year by year (at risk,
// exposed, lost = deaths + deaths of other causes):
//   (0, 365]:    12, 12 - 300/2 = 11.5, 2 + 1 -> 8.5 / 11.5
//   (365, 730]:   7, 7,                 2 + 1 -> 4 / 7
//   (730, 1095]:  3, 3,                 1     -> 2 / 3
// The patients seen alive on days 365, 730 and 1095 survive their year.
TEST(ZVPK_ComputeTest, DozenPatientsObservedLifeTable)
{
    const TZVPK_Result result = ZVPK_Compute(Dozen(), {1095, 365, 1, 5, 0, 0, 0});
    ASSERT_TRUE(result.Valid);
    const double s1 = 8.5 / 11.5, s2 = s1 * 4 / 7, s3 = s2 * 2 / 3;
    const QList<std::pair<double, double>> table{{1, 0}, {s1, 365}, {s2, 730}, {s3, 1095}};
    ASSERT_EQ(result.SurvivalCurve.size(), table.size());
    for (int i = 0; i < table.size(); ++i) {
        EXPECT_NEAR(result.SurvivalCurve[i].X, table[i].first, 1e-12) << i;
        EXPECT_EQ(result.SurvivalCurve[i].Y, table[i].second) << i;
    }
    const double greenwood = 3 / (11.5 * 8.5) + 3 / (7. * 4) + 1 / (3. * 2);
    EXPECT_NEAR(result.Error, s3 * std::sqrt(greenwood), 1e-12);

    // The direct method: 5 of the 12 not dead at day 1095.
    EXPECT_NEAR(ZVPK_Compute(Dozen(), {1095, 1095, 1, 5, 0, 0, 0}).Survival, 5 / 12., 1e-12);
}

// One-day intervals give the product-limit estimator, deaths of other
// causes counted as deaths: the curve is its step function day by day.
TEST(ZVPK_ComputeTest, DozenPatientsKaplanMeierByDays)
{
    const TZVPK_Result result = ZVPK_Compute(Dozen(), {1095, 1, 2, 5, 0, 0, 0});
    ASSERT_TRUE(result.Valid);
    // day of a death -> (at risk, deaths)
    const std::map<int, std::pair<int, int>> events{{50, {12, 1}}, {120, {11, 1}}, {200, {10, 1}}, {400, {7, 1}},
                                                    {500, {6, 1}}, {700, {5, 1}},  {900, {3, 1}}};
    ASSERT_EQ(result.SurvivalCurve.size(), 1096);
    double km = 1;
    double greenwood = 0;
    for (int day = 0; day <= 1095; ++day) {
        const auto event = events.find(day);
        if (event != events.end()) {
            const auto [n, d] = event->second;
            km *= 1 - double(d) / n;
            greenwood += double(d) / (n * (n - d));
        }
        ASSERT_NEAR(result.SurvivalCurve[day].X, km, 1e-12) << day;
        ASSERT_EQ(result.SurvivalCurve[day].Y, day);
    }
    EXPECT_NEAR(km, 9 / 12. * 4 / 7. * 2 / 3., 1e-12);
    EXPECT_NEAR(result.Error, km * std::sqrt(greenwood), 1e-12);
}

// Fixed intervals of 30 days from day 0, each closed by its last day; the
// curve has a point at the end of every interval and none past the period.
TEST(ZVPK_ComputeTest, CurveThroughTheEndsOfFixedIntervals)
{
    const QList<TZVPK_Row> rows{{1, 10}, {0, 20}, {1, 30}, {0, 50}, {1, 90}};
    const TZVPK_Result result = ZVPK_Compute(rows, {60, 30, 2, 5, 0, 0, 0});
    ASSERT_TRUE(result.Valid);
    // (0, 30]: 5 at risk, 2 deaths; (30, 60]: 2 at risk, no death; day 90 is past the period.
    const QList<std::pair<double, double>> expected{{1, 0}, {0.6, 30}, {0.6, 60}};
    ASSERT_EQ(result.SurvivalCurve.size(), expected.size());
    for (int i = 0; i < expected.size(); ++i) {
        EXPECT_NEAR(result.SurvivalCurve[i].X, expected[i].first, 1e-12) << i;
        EXPECT_EQ(result.SurvivalCurve[i].Y, expected[i].second) << i;
    }
    EXPECT_EQ(result.ErrorCurve.first().X, 0);
    EXPECT_NEAR(result.Error, 0.6 * std::sqrt(2 / (5. * 3)), 1e-12);

    // A last interval cut by the period ends at the period.
    const TZVPK_Result cut = ZVPK_Compute(rows, {45, 30, 2, 5, 0, 0, 0});
    EXPECT_EQ(cut.SurvivalCurve.last().Y, 45);
    // Nobody left at risk: the curve stops.
    const TZVPK_Result gone = ZVPK_Compute({{1, 10}, {0, 20}}, {365, 30, 2, 5, 0, 0, 0});
    EXPECT_EQ(gone.SurvivalCurve.size(), 2);
    EXPECT_EQ(gone.Survival, 0.5);
}

TEST(ZVPK_ComputeTest, EdgeCasesGiveNoValueOrSoundOne)
{
    const TZVPK_Params km{1825, 30, 2, 5, 0, 0, 0};
    EXPECT_FALSE(ZVPK_Compute({}, km).Valid);
    EXPECT_FALSE(ZVPK_Compute({{3, 10}, {-1, 20}, {0, -5}}, km).Valid);
    EXPECT_FALSE(ZVPK_Compute(TenPatients(), {1825, 0, 2, 5, 0, 0, 0}).Valid);
    EXPECT_FALSE(ZVPK_Compute(TenPatients(), {0, 30, 2, 5, 0, 0, 0}).Valid);

    const TZVPK_Result censored = ZVPK_Compute({{0, 10}, {0, 400}, {0, 2000}}, km);
    ASSERT_TRUE(censored.Valid);
    EXPECT_EQ(censored.Survival, 1);
    EXPECT_EQ(censored.Error, 0);

    const TZVPK_Result dead = ZVPK_Compute({{1, 10}, {1, 15}}, km);
    ASSERT_TRUE(dead.Valid);
    EXPECT_EQ(dead.Survival, 0);
    EXPECT_EQ(dead.Error, 0);

    // Rows of an unknown status are not among those at risk.
    const TZVPK_Result unknown = ZVPK_Compute({{1, 10}, {0, 2000}, {9, 20}}, km);
    EXPECT_EQ(unknown.Survival, 0.5);
}

TEST(Get_VPK_CurveTest, WalksTheDataSetForSurvivalAndError)
{
    TClientDataSet cds;
    cds.AddField("AliveInfo", ftInteger);
    cds.AddField("TreatDays", ftInteger);
    cds.CreateDataSet();
    for (const TZVPK_Row &row : TenPatients())
        cds.InsertRecord({row.AliveInfo, row.TreatDays});

    const QList<TZXYRecord> survival = Get_VPK_Curve(&cds, 0, 730, 365, 1, 5, 0, 0, 0);
    ASSERT_EQ(survival.size(), 3);
    EXPECT_EQ(survival.first().X, 1);
    EXPECT_NEAR(survival[1].X, 0.8, 1e-12);
    EXPECT_EQ(survival[1].Y, 365);
    EXPECT_NEAR(survival.last().X, 0.586667, 5e-6);
    EXPECT_EQ(survival.last().Y, 730);
    const QList<TZXYRecord> error = Get_VPK_Curve(&cds, 1, 730, 365, 1, 5, 0, 0, 0);
    EXPECT_NEAR(error.last().X, 0.159034, 5e-6);

    EXPECT_TRUE(Get_VPK_Curve(nullptr, 0, 730, 365, 1, 5, 0, 0, 0).isEmpty());
    TClientDataSet other;
    other.AddField("Days", ftInteger);
    other.CreateDataSet();
    EXPECT_TRUE(Get_VPK_Curve(&other, 0, 730, 365, 1, 5, 0, 0, 0).isEmpty());
}

// A dead patient's tumour without a diagnosis date (-1 days) and a death
// before the diagnosis (-10) have no survival time: the curve is the ten
// patients' alone, and the two are counted for the table's note; a row of
// an unknown status is no case at all.
TEST(Get_VPK_CurveTest, RowsWithoutASurvivalTimeAreLeftOutAndCounted)
{
    TClientDataSet cds;
    cds.AddField("AliveInfo", ftInteger);
    cds.AddField("TreatDays", ftInteger);
    cds.CreateDataSet();
    for (const TZVPK_Row &row : TenPatients() + QList<TZVPK_Row>{{1, -1}, {1, -10}, {9, -3}})
        cds.InsertRecord({row.AliveInfo, row.TreatDays});

    EXPECT_NEAR(Get_VPK_Curve(&cds, 0, 730, 365, 1, 5, 0, 0, 0).last().X, 0.586667, 5e-6);
    EXPECT_EQ(ZVPK_LeftOut(ZVPK_Rows(&cds)), 2);
    EXPECT_EQ(ZVPK_LeftOutNote(2), QStringLiteral("Выживаемость: не учтено случаев без даты диагноза или с датой "
                                                  "смерти раньше даты диагноза: 2. Исправьте эти карты."));
    EXPECT_EQ(ZVPK_LeftOutNote(0), QString());
}

TEST(Get_VPK_ScriptTest, PlaceholdersTakeTheParameters)
{
    const QString text = Get_VPK_Script(1, 1825, 30, 2, 3, 1, 1, 40); // APP as typed: 40, out of 0..1
    EXPECT_FALSE(text.contains(u':' + QStringLiteral("PERIOD")));
    for (const char *placeholder : {":INTERVAL", ":SELECT", ":LEAVE", ":CORRECT", ":TREATDEATHCORRECT", ":POK", ":APP"})
        EXPECT_FALSE(text.contains(QLatin1String(placeholder))) << placeholder;
    for (const char *piece : {"NewDate > 1825", "PrevDate + 30", "(1 - 2 / 2) * AliveD", "case 3 of", "Result := 40;",
                              "(40 > 1)", "(1 = 1)", "if 1 = 1 then", "Correct := 1;"})
        EXPECT_TRUE(text.contains(QLatin1String(piece))) << piece;
    for (const char *step : {"GetVPKOutCome", "GetTargetMult", "CheckPeriod", "CheckInterval", "WriteD"})
        EXPECT_TRUE(text.contains(QLatin1String(step))) << step;
    EXPECT_TRUE(text.endsWith(QStringLiteral("end;\r\n")));
    EXPECT_FALSE(text.contains(QRegularExpression(QStringLiteral("[^\r]\n"))));
}

TEST(ZVPK_CompareTest, ComparesTwoValuesByTheirErrors)
{
    const RussianLocale russian;
    EXPECT_EQ(ZVPK_Compare("0,8", "0,7", "0,03", "0,04"),
              QStringList({"Показатель в выборке больше", "Значение критерия : 2", "Уровень значимости 99% : Нет",
                           "Уровень значимости 95% : Да", "Уровень значимости 80% : Да"}));
    const QStringList swapped = ZVPK_Compare("0,7", "0,8", "0,04", "0,03");
    ASSERT_EQ(swapped.size(), 5);
    EXPECT_EQ(swapped[0], "Показатель в выборке меньше");
    EXPECT_EQ(swapped[1], "Значение критерия : -2");
    // The critical values are 2,58, 1,96 and 1,28: z between them and the
    // unrounded 2,5758, 1,2816 (or 1,29) decides.
    EXPECT_EQ(ZVPK_Compare("2,578", "0", "1", "0")[2], "Уровень значимости 99% : Нет");
    EXPECT_EQ(ZVPK_Compare("2,58", "0", "1", "0")[2], "Уровень значимости 99% : Да");
    EXPECT_EQ(ZVPK_Compare("1,959", "0", "1", "0")[3], "Уровень значимости 95% : Нет");
    EXPECT_EQ(ZVPK_Compare("1,96", "0", "1", "0")[3], "Уровень значимости 95% : Да");
    EXPECT_EQ(ZVPK_Compare("1,281", "0", "1", "0")[4], "Уровень значимости 80% : Да");
    EXPECT_EQ(ZVPK_Compare("1,279", "0", "1", "0")[4], "Уровень значимости 80% : Нет");

    EXPECT_EQ(ZVPK_Compare("0,5", "0,5", "0,1", "0,1"), QStringList{"Показатели равны"});
    EXPECT_TRUE(ZVPK_Compare("0,5", "0,5", "0", "0").isEmpty());
    EXPECT_TRUE(ZVPK_Compare("0,8", "abc", "0,03", "0,04").isEmpty());
    EXPECT_TRUE(ZVPK_Compare("", "0,7", "0,03", "0,04").isEmpty());
}

TEST(TfrmVPK_Params_ExtTest, PresetsOfTheFourMethods)
{
    TfrmVPK_Params_Ext dialog;
    // Created with the third method chosen.
    EXPECT_TRUE(dialog.RB_Alg.at(2)->isChecked());
    EXPECT_EQ(dialog.Get_RateName(), "Выживаемость (метод Каплана-Мейера)");

    struct Case
    {
        int Alg;
        int Period, Interval, Select;
        const char *RateName;
        bool Editable;
    };
    const Case cases[] = {
        {1, 1825, 1825, 1, "Выживаемость (прямой метод)", false},
        {2, 1825, 365, 1, "Выживаемость (актуариальный метод)", false},
        {3, 1825, 30, 2, "Выживаемость (метод Каплана-Мейера)", false},
        {4, 1825, 1, 2, "Выживаемость (гибридный метод)", true},
    };
    for (const Case &c : cases) {
        dialog.LoadAlg(c.Alg);
        EXPECT_EQ(dialog.Get_Period(), c.Period) << c.Alg;
        EXPECT_EQ(dialog.Get_Interval(), c.Interval) << c.Alg;
        EXPECT_EQ(dialog.Get_Select(), c.Select) << c.Alg;
        EXPECT_EQ(dialog.Get_Leave(), 5) << c.Alg;
        EXPECT_EQ(dialog.Get_TreatOtherDeat(), 0) << c.Alg;
        EXPECT_EQ(dialog.Get_Correct(), 0) << c.Alg;
        EXPECT_EQ(dialog.Get_RateName(), QString::fromUtf8(c.RateName)) << c.Alg;
        EXPECT_EQ(dialog.Memo_Period->isEnabled(), c.Editable) << c.Alg;
        EXPECT_EQ(dialog.ZCB_Leave->isEnabled(), c.Editable) << c.Alg;
        EXPECT_FALSE(dialog.Memo_APP->isEnabled()) << c.Alg;
    }
    // LoadAlg leaves the radio buttons alone and ignores unknown methods.
    EXPECT_TRUE(dialog.RB_Alg.at(2)->isChecked());
    dialog.LoadAlg(9);
    EXPECT_EQ(dialog.Get_RateName(), "Выживаемость (гибридный метод)");
    // Choosing a radio button applies its preset.
    dialog.RB_Alg.at(1)->setChecked(true);
    EXPECT_EQ(dialog.Get_Interval(), 365);
}

TEST(TfrmVPK_Params_ExtTest, AprioriSurvivalOnlyForTheCorrectedHybrid)
{
    TfrmVPK_Params_Ext dialog;
    dialog.LoadAlg(4);
    dialog.ZCB_Correct->setCurrentIndex(1);
    EXPECT_TRUE(dialog.Memo_APP->isEnabled());
    dialog.Memo_APP->setText("80");
    EXPECT_EQ(dialog.Get_VAPP(), 80);
    dialog.Memo_APP->setText("8,5");
    EXPECT_EQ(dialog.Get_VAPP(), 0);
    dialog.Memo_APP->setText("80");
    dialog.ZCB_Correct->setCurrentIndex(0);
    EXPECT_FALSE(dialog.Memo_APP->isEnabled());
    EXPECT_TRUE(dialog.Memo_APP->text().isEmpty());
}

TEST(TfrmVPK_Params_ExtTest, OkRefusesPeriodsThatAreNotWholeNumbers)
{
    TZRecordingMessageSink sink;
    TfrmVPK_Params_Ext dialog;
    dialog.LoadAlg(4);
    dialog.Memo_Interval->setText("1,5");
    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    ASSERT_EQ(sink.Shown().size(), 1);
    EXPECT_EQ(dialog.Get_Interval(), 0);
    EXPECT_EQ(dialog.Params().Interval, 0);

    dialog.Memo_Interval->setText("7");
    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(sink.Shown().size(), 1);
    EXPECT_EQ(dialog.Params().Interval, 7);
}
