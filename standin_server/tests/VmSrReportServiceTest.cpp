// Forms No. 7 and No. 35, the rates and the cell lists over the hand-worked
// registry of ReportFixture.h, and what the calls answer on the wire.
#include "standin_server/VmSrReportService.h"
#include "codec/TZRc6RApi.h"
#include "platform/core/TZVarArray.h"
#include "platform/remote/DispCatalogue.h"
#include "standin_server/VmSrDispatcher.h"
#include "testing/ArrayCells.h"
#include "testing/ReportFixture.h"
#include "testing/StandinServiceFixture.h"
#include <QtEndian>
#include <cmath>
#include <gtest/gtest.h>
#include <map>

namespace {

QVariantList Options(bool isForm_2012 = true, bool isPeriod = false, qint32 beg = -32767, qint32 end = -32767)
{
    return {isPeriod,
            isPeriod ? QVariant(beg) : QVariant(qint16(-32767)),
            isPeriod ? QVariant(end) : QVariant(qint16(-32767)),
            isForm_2012,
            false,
            false};
}

class ReportService : public StandinServiceFixture
{
protected:
    void SetUp() override { ReportFixture::Add(Db); }

    TVmSrRepParams Params(const QVariantList &options = Options(), const QVariant &areas = {},
                          const QVariant &obsOrgs = {}, bool obsIgnore = false)
    {
        TVmSrRepParams params;
        EXPECT_EQ(params.Read(2024, areas, obsOrgs, options), QString());
        params.ObsIgnore = obsIgnore;
        return params;
    }
};

using TCodes = QList<qint32>;

} // namespace

TEST_F(ReportService, Form7CountsNewCasesByLineSexAndAgeGroup)
{
    const TVmSrF7Result r = ZVmSrCalcF7(Db, Params());
    // [line code, column]: column 0 all ages, 1 + five-year group.
    ExpectOnly(r.TemplateResult, {
                                     {{1, 0}, 7},
                                     {{1, 1}, 1},
                                     {{1, 10}, 1},
                                     {{1, 14}, 2},
                                     {{1, 15}, 1},
                                     {{1, 17}, 1},
                                     {{1, 18}, 1},
                                     {{2, 0}, 4},
                                     {{2, 9}, 1},
                                     {{2, 12}, 1},
                                     {{2, 13}, 1}, // the patient without a
                                                   // birth date: no group
                                     {{7, 0}, 1},
                                     {{7, 15}, 1}, // stomach, 73 years
                                     {{9, 0}, 1},
                                     {{9, 14}, 1}, // colon, the second tumour
                                     {{11, 0}, 1},
                                     {{11, 10}, 1}, // rectum
                                     {{19, 0}, 1},
                                     {{19, 17}, 1}, // lung, born 29.02, 83 the day before the birthday
                                     {{21, 0}, 1},
                                     {{21, 18}, 1}, // skin, 94: 85 and over
                                     {{22, 0}, 1},
                                     {{24, 0}, 1},
                                     {{24, 13}, 1}, // breast
                                     {{25, 0}, 1},
                                     {{25, 9}, 1}, // cervix, 43 the day before the birthday
                                     {{26, 0}, 1},
                                     {{26, 12}, 1}, // corpus uteri, 59 on the birthday
                                     {{28, 0}, 1},
                                     {{28, 14}, 1}, // prostate
                                     {{35, 0}, 1},
                                     {{35, 1}, 1}, // lymphoid, a child of 4
                                 });
    // Table 2010: rural residents, multiple tumours.
    ExpectOnly(r.Table2100, {{{1}, 4}, {{3}, 2}});
}

TEST_F(ReportService, Form7OlderEditionAndTerritoryChoices)
{
    ExpectOnly(ZVmSrCalcF7(Db, Params(Options(false))).Table2100, {{{1}, 7}, {{2}, 4}});

    const TCells byArea = Elements(ZVmSrCalcF7(Db, Params(Options(), QVariantList{2})).TemplateResult);
    EXPECT_EQ(byArea.at({1, 0}), 1);
    EXPECT_EQ(byArea.at({2, 0}), 2);
    const TCells byOrg = Elements(ZVmSrCalcF7(Db, Params(Options(), {}, QVariantList{2})).TemplateResult);
    EXPECT_EQ(byOrg.at({1, 0}), 0);
    EXPECT_EQ(byOrg.at({2, 0}), 1);

    // A period of the first half year.
    using ReportFixture::Day;
    const TCells half =
        Elements(ZVmSrCalcF7(Db, Params(Options(true, true, Day(2024, 1, 1), Day(2024, 6, 30)))).TemplateResult);
    EXPECT_EQ(half.at({1, 0}), 4); // from July on: the child, the second tumour, the skin
    EXPECT_EQ(half.at({2, 0}), 2);
}

TEST_F(ReportService, Form35PartsAndSummaryTables)
{
    // The older form: the deaths in part 2, the stages in part 3.
    const TVmSrF35Result r = ZVmSrCalcF35(Db, Params(Options(false)));
    // [line code, part, column].
    ExpectOnly(
        r.TemplateResult,
        {
            // part 1: registered, of them found actively, observed at the end, of them 5 years and more, died, left
            {{1, 1, 4}, 11},
            {{1, 1, 5}, 4},
            {{1, 1, 6}, 11},
            {{1, 1, 7}, 1},
            {{1, 1, 8}, 3},
            {{1, 1, 9}, 1},
            {{4, 1, 4}, 1},
            {{4, 1, 5}, 1},
            {{4, 1, 6}, 2},
            {{6, 1, 4}, 1},
            {{6, 1, 8}, 1},
            {{10, 1, 4}, 1},
            {{10, 1, 8}, 2},
            {{11, 1, 4}, 2},
            {{11, 1, 6}, 2},
            {{12, 1, 4}, 2},
            {{12, 1, 5}, 1},
            {{12, 1, 6}, 3},
            {{12, 1, 7}, 1},
            {{13, 1, 4}, 1},
            {{13, 1, 5}, 1},
            {{13, 1, 6}, 1},
            {{14, 1, 4}, 1},
            {{14, 1, 5}, 1},
            {{14, 1, 6}, 1},
            {{16, 1, 4}, 1},
            {{16, 1, 6}, 1},
            {{19, 1, 9}, 1},
            {{20, 1, 4}, 1},
            {{20, 1, 6}, 1},
            // part 2: died, of the tumour, within a year of the diagnosis
            {{1, 2, 4}, 3},
            {{1, 2, 5}, 3},
            {{1, 2, 6}, 2},
            {{6, 2, 4}, 1},
            {{6, 2, 5}, 1},
            {{6, 2, 6}, 1},
            {{10, 2, 4}, 2},
            {{10, 2, 5}, 2},
            {{10, 2, 6}, 1},
            // part 3: new tumours, confirmed morphologically (methods 1 and 2: all but
            // patient 14), stages I to IV, unknown
            {{1, 3, 4}, 11},
            {{1, 3, 5}, 10},
            {{1, 3, 6}, 4},
            {{1, 3, 7}, 3},
            {{1, 3, 8}, 1},
            {{1, 3, 9}, 1},
            {{1, 3, 10}, 2},
            {{4, 3, 4}, 1},
            {{4, 3, 5}, 1},
            {{4, 3, 7}, 1},
            {{5, 3, 4}, 1},
            {{5, 3, 5}, 1},
            {{5, 3, 6}, 1},
            {{6, 3, 4}, 1},
            {{6, 3, 10}, 1},
            {{10, 3, 4}, 1},
            {{10, 3, 5}, 1},
            {{10, 3, 9}, 1},
            {{11, 3, 4}, 2},
            {{11, 3, 5}, 2},
            {{11, 3, 6}, 1},
            {{11, 3, 7}, 1},
            {{12, 3, 4}, 1},
            {{12, 3, 5}, 1},
            {{12, 3, 6}, 1},
            {{13, 3, 4}, 1},
            {{13, 3, 5}, 1},
            {{13, 3, 8}, 1},
            {{14, 3, 4}, 1},
            {{14, 3, 5}, 1},
            {{14, 3, 6}, 1},
            {{16, 3, 4}, 1},
            {{16, 3, 5}, 1},
            {{16, 3, 7}, 1},
            {{20, 3, 4}, 1},
            {{20, 3, 5}, 1},
            {{20, 3, 10}, 1},
        });
    ExpectOnly(r.Table2110, {{{1}, 11}, {{2}, 11}, {{3}, 1}});
    ExpectOnly(r.Table2120, {{{1}, 2}});
    ExpectOnly(r.Table2210, {{{1}, 3}});
    ExpectOnly(r.Table2310, {{{1}, 11}, {{2}, 10}});

    // Ignoring the missing information counts the kidney patient last seen in 2022.
    const TCells ignoring = Elements(ZVmSrCalcF35(Db, Params(Options(), {}, {}, true)).TemplateResult);
    EXPECT_EQ(ignoring.at({1, 1, 6}), 12);
    EXPECT_EQ(ignoring.at({1, 1, 7}), 2);
    EXPECT_EQ(ignoring.at({17, 1, 6}), 1);
}

// The 2012 and 2016 editions hold the stages in part 2 (columns 4 to 9, no
// column of an unknown stage) and the radical treatment in part 3; part 1
// and the deaths of table 2210 are the older form's.
TEST_F(ReportService, Form35NewerEditionsHoldStagesInPart2AndRadicalTreatmentInPart3)
{
    ReportFixture::AddTreatments(Db);
    const TCells older = Elements(ZVmSrCalcF35(Db, Params(Options(false))).TemplateResult);
    for (const bool is2016 : {false, true}) {
        SCOPED_TRACE(is2016 ? "2016" : "2012");
        QVariantList options = Options(!is2016);
        options[5] = is2016;
        const TVmSrF35Result r = ZVmSrCalcF35(Db, Params(options));
        TCells expected;
        for (const auto &[index, value] : older) {
            if (index[1] == 1)
                expected[index] = value;
            if (index[1] == 3 && index[2] <= 9)
                expected[{index[0], 2, index[2]}] = value;
        }
        // Subject to radical treatment (patients 1 to 6), completed (1, 2,
        // 5, 6): surgery alone (1, stomach), radiation alone (6, prostate),
        // drugs alone (5, lymphoid), surgery with radiation (2, breast).
        const TCells radical = {
            {{1, 3, 4}, 6},  {{1, 3, 5}, 4},  {{1, 3, 6}, 1},  {{1, 3, 7}, 1},  {{1, 3, 8}, 1},
            {{1, 3, 9}, 1},  {{4, 3, 4}, 1},  {{4, 3, 5}, 1},  {{4, 3, 6}, 1},  {{10, 3, 4}, 1},
            {{12, 3, 4}, 1}, {{12, 3, 5}, 1}, {{12, 3, 9}, 1}, {{13, 3, 4}, 1}, {{16, 3, 4}, 1},
            {{16, 3, 5}, 1}, {{16, 3, 7}, 1}, {{20, 3, 4}, 1}, {{20, 3, 5}, 1}, {{20, 3, 8}, 1},
        };
        expected.insert(radical.begin(), radical.end());
        ExpectOnly(r.TemplateResult, expected);
        ExpectOnly(r.Table2210, {{{1}, 3}});
        ExpectOnly(r.Table2310, {{{1}, 6}, {{2}, 4}});
        EXPECT_EQ(ZVmSrQueryCellF35(Db, Params(options), 2300, 9, 12), TCodes{2});
        EXPECT_EQ(ZVmSrQueryCellF35(Db, Params(options), 2300, 4, 1), (TCodes{1, 2, 3, 4, 5, 6}));
        EXPECT_EQ(ZVmSrQueryCellF35(Db, Params(options), 2200, 10, 1), TCodes{});
    }
}

TEST_F(ReportService, RatesPerHundredThousandAndWorldStandard)
{
    const TVmSrRTResult r = ZVmSrCalcRT(Db, Params());
    const TCells crude = Elements(r.Crude);
    const TCells stand = Elements(r.Standardised);
    // Line 1 men, 3 both sexes; 5000 people per age group and sex.
    EXPECT_NEAR(crude.at({1, 0}), 7.0 / 90000 * 1e5, 1e-9);
    EXPECT_NEAR(crude.at({1, 14}), 2.0 / 5000 * 1e5, 1e-9);
    EXPECT_NEAR(crude.at({3, 0}), 11.0 / 180000 * 1e5, 1e-9); // with the woman without a birth date
    EXPECT_NEAR(crude.at({2, 1}), 0, 1e-9);
    EXPECT_NEAR(stand.at({1, 0}), 5.4, 1e-9);
    EXPECT_NEAR(stand.at({1, 1}), 20 * std::sqrt(0.02025), 1e-9);
    EXPECT_NEAR(stand.at({3, 0}), (27000.0 / 1e5 + (6000 + 4000 + 4000) / 1e5) / 10000 * 1e5, 1e-9);
}

TEST_F(ReportService, CellListsHoldExactlyThePatientsCounted)
{
    struct TCase
    {
        bool isF35;
        qint32 table, column, row;
        TCodes expected;
    };
    const TCase cases[] = {
        {false, 2000, 0, 2, {2, 3, 15, 16}},
        {false, 2000, 14, 1, {6}}, // both tumours of one patient: one code
        {false, 2000, 17, 19, {4}},
        {false, 2000, 5, 1, {}},        // an empty cell
        {false, 2000, 0, 87, {}},       // a row the form does not have
        {false, 2100, 1, 1, {1, 4, 6}}, // table 2010: rural residents
        {true, 2100, 6, 1, {1, 2, 3, 5, 6, 7, 8, 13, 15, 16, 17}},
        {true, 2100, 9, 19, {11}},
        {true, 2200, 6, 10, {4}},
        {true, 2300, 10, 1, {5, 14}},
        {true, 2120, 1, 1, {4, 14}},
        {true, 2310, 2, 1, {1, 2, 3, 4, 5, 6, 15, 16, 17}},
    };
    const TVmSrRepParams params = Params();
    const TVmSrRepParams older = Params(Options(false)); // form No. 35's deaths and stages of parts 2 and 3
    for (const TCase &c : cases) {
        const TCodes got = c.isF35 ? ZVmSrQueryCellF35(Db, older, c.table, c.column, c.row)
                                   : ZVmSrQueryCellF7(Db, params, c.table, c.column, c.row);
        EXPECT_EQ(got, c.expected) << c.table << " " << c.column << " " << c.row;
    }
}

TEST_F(ReportService, CallsAnswerTheShapesAndCodesTheClientReads)
{
    TVmSrSession &session = As(1);
    const auto call = [&](qint32 dispId, const QVariantList &in) {
        const TZReply reply = Call(session, dispId, in);
        EXPECT_EQ(reply.Status, TZReplyStatus::Ok) << reply.ErrorText.toStdString();
        return reply;
    };

    TZReply f7 = call(ZDisp::Rep_F7_Calc, {2024, 1, 50, QVariant(), QVariant(), Options()});
    EXPECT_EQ(ZDispOut(f7.Args, ZArg::Rep_F7_Calc::Code).toInt(), 0);
    EXPECT_EQ(Elements(ZDispOut(f7.Args, ZArg::Rep_F7_Calc::TemplateResult)).at({1, 0}), 7);

    TZReply bad = call(ZDisp::Rep_F7_Calc, {1949, 1, 50, QVariant(), QVariant(), Options()});
    EXPECT_EQ(ZDispOut(bad.Args, ZArg::Rep_F7_Calc::Code).toInt(), ZVmSr_Error);
    EXPECT_FALSE(ZDispOut(bad.Args, ZArg::Rep_F7_Calc::Text).toString().isEmpty());
    TZReply badOptions = call(ZDisp::Rep_RT_Calc, {2024, 1, 50, QVariant(), QVariantList{true}});
    EXPECT_EQ(ZDispOut(badOptions.Args, ZArg::Rep_RT_Calc::Code).toInt(), ZVmSr_Error);
    TZReply badAreas = call(ZDisp::Rep_RT_Calc, {2024, 1, 50, QStringLiteral("1,2"), Options()});
    EXPECT_EQ(ZDispOut(badAreas.Args, ZArg::Rep_RT_Calc::Code).toInt(), ZVmSr_Error);

    TZReply cell =
        call(ZDisp::Rep_F35_QueryCell, {2024, 1, 50, QVariant(), QVariant(), false, Options(false), 2300, 10, 1});
    EXPECT_EQ(ZDispOut(cell.Args, ZArg::Rep_F35_QueryCell::Code).toInt(), 10);
    EXPECT_EQ(ZDispOut(cell.Args, ZArg::Rep_F35_QueryCell::Codes).toByteArray(), QByteArray("5,14"));
    TZReply none = call(ZDisp::Rep_F7_QueryCell, {2024, 1, 50, QVariant(), QVariant(), Options(), 2000, 5, 1});
    EXPECT_EQ(ZDispOut(none.Args, ZArg::Rep_F7_QueryCell::Code).toInt(), 5);

    // Enciphered results decipher one after the other with one restart at the end.
    class TCipher : public IVmSrSessionCipher
    {
    public:
        TCipher() { FApi.SetKeyAsStr(QStringLiteral("0123456789abcdefghij")); }
        void Encipher(QByteArray &data) override { FApi.Restart(), FApi.Encrypt(data); }
        void Decipher(QByteArray &data) override { FApi.Restart(), FApi.Decrypt(data); }
        TZRc6RApi FApi;
    };
    session.SetCipher(std::make_unique<TCipher>());
    session.SetDataEncryption(true);
    TZReply f35 = call(ZDisp::Rep_F35_Calc, {2024, 1, 50, QVariant(), QVariant(), false, Options(false)});
    TZRc6RApi client;
    client.SetKeyAsStr(QStringLiteral("0123456789abcdefghij"));
    const TZDispOutArg names[] = {ZArg::Rep_F35_Calc::TemplateResult, ZArg::Rep_F35_Calc::Table2110,
                                  ZArg::Rep_F35_Calc::Table2120, ZArg::Rep_F35_Calc::Table2210,
                                  ZArg::Rep_F35_Calc::Table2310};
    QList<QVariant> arrays;
    for (int i = 0; i < 5; ++i) {
        QVariant value = ZDispOut(f35.Args, names[i]);
        client.DecryptVariant(value, 4, true, i == 4);
        arrays.append(value);
    }
    EXPECT_EQ(Elements(arrays[0]).at({1, 3, 4}), 11);
    ExpectOnly(arrays[4], {{{1}, 11}, {{2}, 10}});
}

// A user held to his districts (the seed's user 5: districts 3 and 7)
// reports on some of his districts, never on another district or the
// whole region; a user with every district on any.
TEST_F(ReportService, AUserHeldToHisDistrictsReportsOnlyOnThem)
{
    const QString notHis = QStringLiteral("не входит в районы пользователя");
    const QString wholeRegion = QStringLiteral("Расчет по всему региону недоступен");
    const struct
    {
        qint16 User;
        QVariant Areas;
        QString Refusal; // empty: the report is made
    } cases[] = {
        {5, QVariantList{3}, {}},        {5, QVariantList{3, 7}, {}},
        {5, QVariant(), wholeRegion},    {5, QVariantList{2}, notHis},
        {5, QVariantList{3, 2}, notHis}, {5, QVariantList{0}, wholeRegion},
        {1, QVariantList{2}, {}},        {1, QVariant(), {}},
    };
    for (const auto &c : cases) {
        const QString what = QStringLiteral("user %1, districts %2").arg(c.User).arg(c.Areas.toStringList().join(','));
        for (const qint32 dispId : {ZDisp::Rep_F7_Calc, ZDisp::Rep_RT_Calc}) {
            const QVariantList args = dispId == ZDisp::Rep_F7_Calc
                                          ? QVariantList{2024, 1, 50, c.Areas, QVariant(), Options()}
                                          : QVariantList{2024, 1, 50, c.Areas, Options()};
            const TZReply reply = Call(c.User, dispId, args);
            ASSERT_EQ(reply.Status, TZReplyStatus::Ok) << reply.ErrorText.toStdString();
            const bool f7 = dispId == ZDisp::Rep_F7_Calc;
            const qint32 code = ZDispOut(reply.Args, f7 ? ZArg::Rep_F7_Calc::Code : ZArg::Rep_RT_Calc::Code).toInt();
            const QString text =
                ZDispOut(reply.Args, f7 ? ZArg::Rep_F7_Calc::Text : ZArg::Rep_RT_Calc::Text).toString();
            if (c.Refusal.isEmpty()) {
                EXPECT_EQ(code, 0) << what.toStdString() << ": " << text.toStdString();
            } else {
                EXPECT_EQ(code, ZVmSr_Error) << what.toStdString();
                EXPECT_TRUE(text.contains(c.Refusal)) << what.toStdString() << ": " << text.toStdString();
            }
        }
    }
}

TEST_F(ReportService, StoredTemplatesListTheFormLines)
{
    const QByteArray f7 = ZVmSrRTmpDataVL(Db, 7);
    // One Z2 list: its length, the line count, then the lines.
    ASSERT_GE(f7.size(), 4);
    EXPECT_EQ(qFromLittleEndian<quint16>(f7.constData()), f7.size() - 2);
    EXPECT_EQ(qFromLittleEndian<quint16>(f7.constData() + 2), 36);
    const QByteArray f35 = ZVmSrRTmpDataVL(Db, 35);
    qsizetype at = 0;
    for (int part = 1; part <= 3; ++part) {
        ASSERT_LT(at + 4, f35.size());
        const quint16 length = qFromLittleEndian<quint16>(f35.constData() + at);
        EXPECT_EQ(qFromLittleEndian<quint16>(f35.constData() + at + 2), 20) << part;
        at += 2 + length;
    }
    EXPECT_EQ(at, f35.size());
}
