/*
 * Checks that TZRepInfo turns the chosen year, territory, districts, organisations, period and
 * options into report title texts, and that it picks, loads and unloads report templates by the
 * kind of their code. TRepFixture loads session info from a fake server that returns one fixed
 * row, and builds the region vocabulary, the district tree and the organisation tree. Each title
 * test checks nodes first, then calls Load and Load_ObsOrg, and only then reads the texts.
 * TTemplatesFixture builds three templates whose loader reads an in-memory row map and records
 * every code it is asked for, so a test can count real loads. TZRepInfo_AB is checked on its own
 * for the table layout that each report type fixes.
 */
#include "queries_reports/ZRepInfo.h"
#include "QueryFixtures.h"
#include "codec/ZStringProc.h"
#include "codec/ZSystem.h"
#include "foundation/TZLVoc.h"
#include "foundation/TZRTmp.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/DataPacket.h"
#include "platform/remote/IAppServer.h"
#include "session/ZSysInfo.h"
#include <QMap>
#include <gtest/gtest.h>

namespace {

// Territory kinds passed to Load. The fixture sets codes.TerrCd_Areas to TerrAreas, and only cases
// with that kind name the checked districts.
constexpr qint16 TerrRegion = 1;
constexpr qint16 TerrAreas = 2;

// A server that answers any GetRecords request with the same encoded packet, whatever its
// arguments. Call does nothing and returns an empty variant.
class TSysInfoServer : public IAppServer
{
public:
    QVariant Call(qint32, QVariantList &) override { return {}; }
    QByteArray GetRecords(const QString &, qint32, bool) override
    {
        // RegionCD 83 is the code of the first entry in TRepFixture::regions, and the title tests
        // expect that entry's name as the region text.
        return TDataPacket{{{"RegionCD", ftSmallint},
                            {"OrgName", ftString, 64},
                            {"CurrYear", ftSmallint},
                            {"MapNumberTP", ftSmallint},
                            {"BoolValues", ftInteger},
                            {"SuppInfo", ftBlob},
                            {"DBCD", ftInteger},
                            {"LocDBCD", ftSmallint},
                            {"BasicLocDB", ftBoolean},
                            {"DBVERINFO", ftInteger}},
                           {{83, QString("Орг"), 2025, 2, 0, QByteArray(), 83 * 16777216, 1, true, 7}}}
            .Encode();
    }
};

// The registry of region 83, its districts and observing organisations.
struct TRepFixture
{
    // sysInfo.Load reads the single row from TSysInfoServer. The organisation tree gets two
    // top-level nodes with codes 5 and 6, and the title tests look them up by those codes.
    TRepFixture()
    {
        sysInfo.Load();
        fillTerritories(areas);
        addNode(obsOrgs, nullptr, 5, "Онкодиспансер", "5");
        addNode(obsOrgs, nullptr, 6, "ЦРБ", "6");
        // Runs after the last addNode, before check looks nodes up with GetNodeOfCd.
        obsOrgs.MakeQuickItems();
        codes.TerrCd_Areas = TerrAreas;
    }

    // Clears every check, then checks the nodes in the order listed, so the order of checking is
    // the list order. The title texts depend on that order: {3, 2} names "Район Б" before "Район
    // А".
    void check(TZCheckedVocTree &voc, const QList<qint32> &codes)
    {
        voc.ClearChecked_();
        for (qint32 cd : codes)
            voc.AppendChecked(voc.GetNodeOfCd(cd));
    }

    TZRepCodes codes;
    // The region's MedStat code as the session keeps it.
    const QString medStat = QStringLiteral("1183");
    TSysInfoServer server;
    TClientDataSet cds;
    // cds and server are declared above sysInfo, so both exist before sysInfo is built from their
    // addresses.
    TZSysInfo sysInfo{&cds, &server, QStringLiteral("Provider_SysInfo")};
    TSVocHolder regions{{{"Северная область", "83", 83}, {"Южная область", "84", 84}}};
    TZCheckedVocTree areas;
    TZCheckedVocTree obsOrgs;
};

// A list string of report lines with the given texts.
QByteArray linesString(const QList<QByteArray> &texts)
{
    // amLast appends each new line at the end, so the lines keep the order of texts. LoadToString
    // then fills the string that DataVL returns.
    TZLVocRTmp list;
    list.ZAddMode = amLast;
    for (const QByteArray &text : texts)
        list.ZAdd()->Data()->Text = text;
    list.LoadToString();
    return list.DataVL();
}

// The three templates of the report-template form over their line lists,
// loaded from stored rows by code; the server answers every template with
// a type of its own vocabulary.
struct TTemplatesFixture
{
    // The loader throws the missing-template error for a code absent from rows. Otherwise it
    // appends the code to loaded and hands back the row's name and data. owned keeps every
    // template alive for the fixture's lifetime, and the raw pointer goes into rtmps.
    TZRTmp *make(qint32 tp, const QList<TZLVocRTmp *> &lists)
    {
        const auto loader = [this](qint32 cd, qint32 &rtp, qint32 &gAccess, QByteArray &name, QByteArray &dataVL) {
            if (!rows.contains(cd))
                throw EZRuntimeError(QStringLiteral("Шаблон отчета не найден!"));
            loaded.append(cd);
            rtp = 40 + cd;
            gAccess = 0;
            name = rows[cd].first;
            dataVL = rows[cd].second;
        };
        owned.push_back(std::make_unique<TZRTmp>(tp, loader, lists));
        return owned.back().get();
    }

    TZLVocRTmp list1, list2, list3;
    // Row 12 drops the last byte of its list string before encoding, which gives the damaged
    // template. Row 21 joins two encoded list strings, one per part: part 1 has one line and part
    // 2 has two.
    QMap<qint32, QPair<QByteArray, QByteArray>> rows{
        {11, {"F7", StringToZ2String(linesString({"Всего", "Губа"}))}},
        {12, {"F7 broken", StringToZ2String(linesString({"Всего"}).chopped(1))}},
        {21, {"F35", StringToZ2String(linesString({"Ч1"})) + StringToZ2String(linesString({"Ч2", "Ч2б"}))}},
        {31, {"RT", StringToZ2String(linesString({"Показатель"}))}},
    };
    // Code 99 has a kind, but the tests expect no template for it. A test adds code 50 with a kind
    // but no stored row.
    QMap<qint32, qint32> kinds{{11, rtForm7}, {12, rtForm7}, {21, rtForm35}, {31, rtRates}, {99, 7}};
    QList<qint32> loaded;
    std::vector<std::unique_ptr<TZRTmp>> owned;
    // make reads rows, loaded and owned. Those members are declared above f7, f35 and rt, so they
    // are initialised before these three calls run.
    TZRTmp *f7 = make(rtForm7, {&list1});
    TZRTmp *f35 = make(rtForm35, {&list1, &list2, &list3});
    TZRTmp *rt = make(rtRates, {&list1});
    TZRTmps rtmps{{f7, f35, rt}};
    // value(cd, 0) gives 0 for any code missing from kinds.
    TZFunction_GetRTmpTp kindOf = [this](qint32 cd) { return kinds.value(cd, 0); };
};

// Line count of a list, used to see whether a template filled or emptied it.
int lines(const TZLVoc &list)
{
    return list.Count();
}

} // namespace

TEST(RepInfo, TitleTextsFromTheChosenParameters)
{
    TRepFixture f;
    TZRepInfo info(f.codes, f.medStat, &f.sysInfo, &f.regions.svoc, &f.areas);
    // Per case: the districts and organisations to check, the year and territory kind for Load,
    // and whether the organisation tree is passed at all. Then come the expected texts and counts.
    const struct
    {
        qint16 year, terr;
        QList<qint32> districts, orgs;
        bool withOrgs;
        QString yearText, areasText, codes, ids;
        int areaCount;
        QString orgsText;
        int orgCount;
    } cases[] = {
        {2024,
         TerrAreas,
         {3, 2},
         {6, 5},
         true,
         "2024",
         "Район Б, Район А",
         "2, 3",
         "1.2, 1.1",
         2,
         "ЦРБ, Онкодиспансер",
         2},
        {2024, TerrAreas, {2}, {}, true, "2024", "Район А", "2", "1.1", 1, "", 0},
        // The whole region: districts still checked are counted, never named.
        {2023, TerrRegion, {3, 2}, {5}, true, "2023", "", "", "", 2, "Онкодиспансер", 1},
        {0, TerrAreas, {}, {5}, false, "", "", "", "", 0, "", 0},
    };
    // Both trees are checked again before Load in every case, so the checks of one case never
    // carry into the next.
    for (const auto &c : cases) {
        f.check(f.areas, c.districts);
        f.check(f.obsOrgs, c.orgs);
        info.Load(c.year, c.terr, QStringLiteral("9999"));
        // With withOrgs false, Load_ObsOrg gets nullptr, and the organisation text is empty and
        // the count is 0 even though organisation 5 is checked.
        info.Load_ObsOrg(c.withOrgs ? &f.obsOrgs : nullptr);
        EXPECT_EQ(info.GetStr_Year(), c.yearText) << c.year;
        EXPECT_EQ(info.GetStr_Region(), QStringLiteral("Северная область"));
        // First case: districts checked 3 then 2 give names in checking order, "Район Б, Район А",
        // codes sorted, "2, 3", and identifiers in checking order, "1.2, 1.1".
        EXPECT_EQ(info.GetStr_Areas(), c.areasText) << c.year;
        EXPECT_EQ(info.GetStr_AreaCodes(), c.codes) << c.year;
        EXPECT_EQ(info.GetStr_AreaIDs(), c.ids) << c.year;
        EXPECT_EQ(info.Get_AreaCount(), c.areaCount) << c.year;
        EXPECT_EQ(info.GetStr_ObsOrg(), c.orgsText) << c.year;
        EXPECT_EQ(info.Get_ObsOrgCount(), c.orgCount) << c.year;
    }
    // The identifiers keep the order of checking after the codes were asked.
    f.check(f.areas, {3, 2});
    // An empty third argument to Load gives the same codes and identifiers. Asking for the codes
    // first does not reorder the identifiers.
    info.Load(2024, TerrAreas, QString());
    EXPECT_EQ(info.GetStr_AreaCodes(), QStringLiteral("2, 3"));
    EXPECT_EQ(info.GetStr_AreaIDs(), QStringLiteral("1.2, 1.1"));

    // Clear resets the year to 0 and the territory to -1, and empties the district names.
    info.Clear();
    EXPECT_EQ(info.Year(), 0);
    EXPECT_EQ(info.Terr(), -1);
    EXPECT_TRUE(info.GetStr_Areas().isEmpty());
}

TEST(RepInfo, PeriodEditionsOptionsAndTheMedStatCode)
{
    TRepFixture f;
    TZRepInfo info(f.codes, f.medStat, &f.sysInfo, &f.regions.svoc, &f.areas);
    // Before any period is loaded, both bound getters, called through member pointers, throw an
    // error whose message begins with the procedure name.
    for (auto text : {&TZRepInfo::GetStr_Period_Beg, &TZRepInfo::GetStr_Period_End}) {
        try {
            (info.*text)();
            ADD_FAILURE() << "a bound not set gave a text";
        } catch (const EZRuntimeError &e) {
            EXPECT_TRUE(e.Message().startsWith(QStringLiteral("Ошибка в процедуре TZRepInfo.GetStr_Period_")));
        }
    }
    info.Load_Period(23271, 23636); // 01.01.2024 .. 31.12.2024
    info.Load_IsForm_2012(true);
    info.Set_IsForm_2016(true);
    info.Set_RepOptSet(rosPrintTitle | rosLandscape);
    EXPECT_TRUE(info.Get_IsPeriod());
    EXPECT_EQ(info.GetStr_Period_Beg(), QStringLiteral("01.01.24"));
    EXPECT_EQ(info.GetStr_Period_End(), QStringLiteral("31.12.24"));
    EXPECT_EQ(quint8(info.Get_RepOptSet().toInt()), 0x42);

    // Clear_Period drops the period and the form-2012 flag, but keeps the form-2016 flag and the
    // report options.
    info.Clear_Period();
    EXPECT_FALSE(info.Get_IsPeriod());
    EXPECT_FALSE(info.Get_IsForm_2012());
    EXPECT_TRUE(info.Get_IsForm_2016());
    EXPECT_EQ(info.Get_RepOptSet(), rosPrintTitle | rosLandscape);
    EXPECT_THROW(info.GetStr_Period_Beg(), EZRuntimeError);

    // Get_SuppInfo returns the year last given to Load and the MedStat code given to the
    // constructor.
    info.Load(2024, TerrRegion, QStringLiteral("9999"));
    qint32 year = 0;
    QString medStat;
    info.Get_SuppInfo(year, medStat);
    EXPECT_EQ(year, 2024);
    EXPECT_EQ(medStat, QStringLiteral("1183"));
}

// The layout follows from the report type alone. Types 14 and 21 give -1 for the last column and
// the last detail row, and types 24, 25, 27 and 28 give varying column types with last detail row
// 0.
TEST(RepInfo, AnalyticBlockLayoutFollowsTheReportType)
{
    const struct
    {
        qint32 repTp, lastCol, colOffset, lastDetailRow;
        bool various;
    } cases[] = {
        {8, 8, 0, 1, false},    {9, 6, 0, 1, false},   {10, 7, 0, 1, false},   {11, 7, 0, 1, false},
        {12, 12, 0, 1, false},  {13, 12, 1, 1, false}, {14, -1, 0, -1, false}, {18, 6, 0, 1, false},
        {19, 7, 1, 1, false},   {20, 5, 1, 1, false},  {23, 18, 0, 2, false},  {26, 18, 0, 2, false},
        {24, 8, 0, 0, true},    {27, 8, 0, 0, true},   {25, 11, 0, 0, true},   {28, 11, 0, 0, true},
        {21, -1, 0, -1, false},
    };
    for (const auto &c : cases) {
        const TZRepInfo_AB info(QStringLiteral("Северная область"), c.repTp, QStringLiteral("Заболеваемость"));
        EXPECT_EQ(info.LastCol(), c.lastCol) << c.repTp;
        EXPECT_EQ(info.ColOffset(), c.colOffset) << c.repTp;
        EXPECT_EQ(info.ZLastDetailRow(), c.lastDetailRow) << c.repTp;
        EXPECT_EQ(info.ZIsVariousColTp(), c.various) << c.repTp;
    }
    // Loading type 8 into an object built for type 24 changes RepTp and LastCol, but
    // ZIsVariousColTp stays true, as fixed at construction.
    TZRepInfo_AB info(QStringLiteral("Северная область"), 24, QStringLiteral("Заболеваемость"));
    info.Load(8, 2, QStringLiteral("Заголовок"), nullptr);
    EXPECT_EQ(info.RepTp(), 8);
    EXPECT_EQ(info.RowTp(), 2);
    EXPECT_EQ(info.Title(), QStringLiteral("Заголовок"));
    EXPECT_EQ(info.LastCol(), 8);
    EXPECT_TRUE(info.ZIsVariousColTp());
}

TEST(RepTemplates, LoadedByTheKindOfTheirCode)
{
    TRepFixture f;
    TTemplatesFixture t;
    TZRepInfo info(f.codes, f.medStat, &f.sysInfo, &f.regions.svoc, &f.areas, t.kindOf, &t.rtmps);
    ASSERT_TRUE(info.IsRTmps());

    // kindOf maps 11 to rtForm7, so f7 is chosen, and its loader fills list1 with the two lines of
    // row 11.
    info.Load_RTmp(11, gaNone, nullptr, nullptr, nullptr, nullptr, lvmView);
    EXPECT_EQ(info.ZRTmp(), t.f7);
    EXPECT_EQ(lines(t.list1), 2);
    EXPECT_EQ(t.f7->ZName(), "F7");

    // Once unloaded, the template of the kind is found again for the next report.
    info.UnLoad_RTmp();
    EXPECT_EQ(lines(t.list1), 0);
    info.Load_RTmp(31, gaNone, nullptr, nullptr, nullptr, nullptr, lvmView);
    EXPECT_EQ(info.ZRTmp(), t.rt);
    info.UnLoad_RTmp();
    info.Load_RTmp(11, gaNone, nullptr, nullptr, nullptr, nullptr, lvmView);
    EXPECT_EQ(info.ZRTmp(), t.f7);
    EXPECT_EQ(t.loaded, QList<qint32>({11, 31, 11}));

    // A code of no kind leaves no template and asks for none.
    info.Load_RTmp(99, gaNone, nullptr, nullptr, nullptr, nullptr, lvmView);
    EXPECT_EQ(info.ZRTmp(), nullptr);
    EXPECT_EQ(t.loaded.size(), 3);
}

TEST(RepTemplates, MissingOrDamagedTemplateLeavesNone)
{
    TRepFixture f;
    TTemplatesFixture t;
    // Set before info is built, though kindOf reads kinds at each call through the captured
    // fixture.
    t.kinds[50] = rtForm35; // of a kind, but not stored
    TZRepInfo info(f.codes, f.medStat, &f.sysInfo, &f.regions.svoc, &f.areas, t.kindOf, &t.rtmps);
    const struct
    {
        qint32 code;
        QString message;
    } cases[] = {
        {12, QStringLiteral("Строка данных шаблона отчёта \"F7 broken\" повреждена!")},
        {50, QStringLiteral("Шаблон отчета не найден!")},
    };
    // Each case first loads template 11, so a failed load must also drop the earlier template:
    // afterwards ZRTmp is null and list1 is empty.
    for (const auto &c : cases) {
        info.Load_RTmp(11, gaNone, nullptr, nullptr, nullptr, nullptr, lvmView);
        try {
            info.Load_RTmp(c.code, gaNone, nullptr, nullptr, nullptr, nullptr, lvmView);
            ADD_FAILURE() << c.code;
        } catch (const EZRuntimeError &e) {
            // The damaged row's message names its template, "F7 broken". The missing code gives
            // the loader's own message.
            EXPECT_EQ(e.Message(), c.message);
        }
        EXPECT_EQ(info.ZRTmp(), nullptr) << c.code;
        EXPECT_EQ(lines(t.list1), 0) << c.code;
    }
}

TEST(RepTemplates, PreparedTemplateReloadsItsLinesForTheLibrary)
{
    TRepFixture f;
    TTemplatesFixture t;
    TZRepInfo info(f.codes, f.medStat, &f.sysInfo, &f.regions.svoc, &f.areas, t.kindOf, &t.rtmps);
    // Prepare only records the codes: no loader call and no current template.
    info.Load_RTmp_Prepare(11, nullptr);
    info.Load_RTmp_Prepare(21, nullptr);
    EXPECT_TRUE(t.loaded.isEmpty());
    EXPECT_EQ(info.ZRTmp(), nullptr);

    // The form No. 7 and form No. 35 parts share list 1: one at a time.
    info.Load_RTmp_From_Prepare(rtForm7);
    EXPECT_EQ(lines(t.list1), 2);
    info.Load_RTmp_From_Prepare(rtForm35);
    EXPECT_EQ(lines(t.list1), 1);
    EXPECT_EQ(lines(t.list2), 2);
    EXPECT_EQ(t.loaded, QList<qint32>({11, 21}));
    EXPECT_EQ(t.f35->ZLVocMode(), lvmView);
}

TEST(RepTemplates, WithoutListOrCallbackNothingIsLoaded)
{
    TRepFixture f;
    TTemplatesFixture t;
    // One TZRepInfo gets an empty callback and the other a null template list. Either way IsRTmps
    // is false, and all three load calls do nothing.
    TZRepInfo withoutCallback(f.codes, f.medStat, &f.sysInfo, &f.regions.svoc, &f.areas, {}, &t.rtmps);
    TZRepInfo withoutList(f.codes, f.medStat, &f.sysInfo, &f.regions.svoc, &f.areas, t.kindOf, nullptr);
    for (TZRepInfo *info : {&withoutCallback, &withoutList}) {
        EXPECT_FALSE(info->IsRTmps());
        info->Load_RTmp(11, gaNone, nullptr, nullptr, nullptr, nullptr, lvmView);
        info->Load_RTmp_Prepare(11, nullptr);
        info->Load_RTmp_From_Prepare(rtForm7);
        EXPECT_EQ(info->ZRTmp(), nullptr);
    }
    EXPECT_TRUE(t.loaded.isEmpty());

    TZLVocRTmp other;
    // second has no loader and its own list. It is only used here to test lookup by type.
    TZRTmp second(rtForm7, nullptr, {&other});
    const TZRTmps rtmps({t.rt, t.f7, &second});
    // TpToZRTmp returns the first template of the type in list order, so f7 is found ahead of
    // second. A type with no template gives nullptr.
    EXPECT_EQ(rtmps.TpToZRTmp(rtForm7), t.f7);
    EXPECT_EQ(rtmps.TpToZRTmp(rtForm35), nullptr);
}
