// Every export of the library reaches a report class of its own: walked
// over a templates folder without templates, each export ends with the
// missing-template message of its class (or classes); walked over the
// library's templates with a minimal report object of its kind (no rows),
// each builds its report and shows the preview. None answers that the
// library has no such report.
#include "foundation/ZSystem.h"
#include "testing/LibraryReportFixture.h"
#include <QWidget>

namespace {

// Form No. 7 and No. 35 choose their template from the object.
class TMinimalF7 : public ZRepIntf::TZRep_F7
{
public:
    void Load(TZQROBJ_F7 *) override {}
    void RepInitialize() override {}
    // Clearing MoreData at the first request leaves the report with no rows, so it is built from
    // its bands alone; the other flags stay as the caller passed them.
    void QuickRepNeedData(bool &MoreData, bool &, bool &, bool &, qint32 &) override { MoreData = false; }
    // These two answers feed the template choice, so both tests look for the same template of this
    // form on every run.
    bool IsForm_2012() override { return true; }
    void Get_SuppInfo(qint32 &, QString &) override {}
    bool Get_IsForm_2016() override { return true; }
    void Load_RTmp_From_Prepare(qint16) override {}
    void Get_Params(TZRepOptSet &, QString &, QString &, QString &) override {}
    void Get_RepState(TZRepStateSet) override {}
};

class TMinimalF35 : public ZRepIntf::TZRep_F35
{
public:
    void Load(TZQROBJ_F35 *) override {}
    void RepInitialize() override {}
    // Both the row flag and the part flag are cleared, so neither more rows of the current part
    // nor a further part is asked for.
    void QuickRepNeedData(bool &MoreData, bool &, bool &, bool &, qint32 &, bool &MoreData_Part) override
    {
        MoreData = false;
        MoreData_Part = false;
    }
    void T_BeforePrint(bool &, bool &, qint32) override {}
    void PH_BeforePrint(bool &, qint32) override {}
    void Load_NextPart() override {}
    // The report is treated as a single part, numbered 1.
    qint32 GetPartNumber() override { return 1; }
    bool IsForm_2012() override { return true; }
    void Get_SuppInfo(qint32 &, QString &) override {}
    bool Get_IsForm_2016() override { return true; }
    void Load_RTmp_From_Prepare(qint16) override {}
    void Get_Params(TZRepOptSet &, QString &, QString &, QString &) override {}
    void Get_RepState(TZRepStateSet) override {}
};

// Only parameters are asked of this object; its out values stay as the caller passed them.
class TMinimalSuppInfo : public ZRepIntf::TZRep_SuppInfo_SysInfo
{
public:
    void Get_Params(QString &, QString &, QString &) override {}
};

class TMinimalRT : public ZRepIntf::TZRep_RT
{
public:
    void Load(TZQROBJ_RT *) override {}
    void RepInitialize() override {}
    void QuickRepNeedData(bool &MoreData, bool &, bool &, bool &, qint32 &) override { MoreData = false; }
    bool IsForm_2012() override { return true; }
};

// One minimal class serves the three list reports; it is instantiated below for the QL, PREP and
// OW object types.
template <class TQROBJ>
class TMinimalList : public ZRepIntf::TZRep_List<TQROBJ>
{
public:
    void Load(TQROBJ *) override {}
    void RepInitialize() override {}
    void QuickRepNeedData(bool &MoreData, bool &, bool &, bool &, qint32 &) override { MoreData = false; }
};

class TMinimalAB : public ZRepIntf::TZRep_AB
{
public:
    void Load(TZQROBJ_AB *) override {}
    void RepInitialize() override {}
    // The AB request has three flags instead of five; only the first is set, which ends the data
    // at once.
    void QuickRepNeedData(bool &MoreData, bool &, bool &) override { MoreData = false; }
};

class TMinimalEI : public ZRepIntf::TZRep_EI
{
public:
    // The EI report is loaded with a text editor as well as its object; the minimal object writes
    // nothing into either.
    void Load(QTextEdit *, TZQROBJ_EI *) override {}
    void RepInitialize() override {}
    void QuickRepNeedData(bool &MoreData) override { MoreData = false; }
};

class TMinimalRK : public ZRepIntf::TZRep_RK
{
public:
    void Load(TZQROBJ_RK *) override {}
    void RepInitialize() override {}
    void QuickRepNeedData(bool &MoreData) override { MoreData = false; }
};

// The exports are run against a templates object on which UseTemplates is never called, so each
// must end in a message rather than a built report or an exception.
TEST(LibraryEntries, NoExportAnswersThatTheReportIsMissing)
{
    const TReportTemplates none;
    TZRecordingMessageSink sink;
    QWidget window;
    QWidget *w = &window;
    TMinimalF7 f7;
    TMinimalF35 f35;
    TMinimalSuppInfo suppInfo;
    // The pointers are taken once so the lambdas below can capture them by value; only F7, F35 and
    // F7_2016 get real objects, every other export gets nullptr.
    const auto pf7 = &f7;
    const auto pf35 = &f35;
    const auto pSupp = &suppInfo;
    // Beyond what the template choice asks, the objects are never reached:
    // each export stops at its template.
    const std::pair<const char *, std::function<void()>> exports[] = {
        {"F7", [w, pf7] { ShowModal_Rep_FR_F7(w, pf7); }},
        {"F35", [w, pf35] { ShowModal_Rep_FR_F35(w, pf35); }},
        {"F7_2016", [w, pf7, pf35, pSupp] { ShowModal_Rep_FR_F7_2016(w, pf7, pf35, pSupp); }},
        {"RT", [w] { ShowModal_Rep_FR_RT(w, nullptr); }},
        {"QL", [w] { ShowModal_Rep_FR_QL(w, nullptr); }},
        {"AB_1_1", [w] { ShowModal_Rep_FR_AB_1_1(w, nullptr); }},
        {"AB_1_2", [w] { ShowModal_Rep_FR_AB_1_2(w, nullptr); }},
        {"AB_1_3", [w] { ShowModal_Rep_FR_AB_1_3(w, nullptr); }},
        {"AB_1_4", [w] { ShowModal_Rep_FR_AB_1_4(w, nullptr); }},
        {"AB_1_5", [w] { ShowModal_Rep_FR_AB_1_5(w, nullptr); }},
        {"AB_1_6", [w] { ShowModal_Rep_FR_AB_1_6(w, nullptr); }},
        {"AB_3_1", [w] { ShowModal_Rep_FR_AB_3_1(w, nullptr); }},
        {"AB_3_2", [w] { ShowModal_Rep_FR_AB_3_2(w, nullptr); }},
        {"AB_3_3", [w] { ShowModal_Rep_FR_AB_3_3(w, nullptr); }},
        {"AB_5_1", [w] { ShowModal_Rep_FR_AB_5_1(w, nullptr); }},
        {"AB_6_1", [w] { ShowModal_Rep_FR_AB_6_1(w, nullptr); }},
        {"AB_5_2_T", [w] { ShowModal_Rep_FR_AB_5_2_T(w, nullptr); }},
        {"AB_6_2_T", [w] { ShowModal_Rep_FR_AB_6_2_T(w, nullptr); }},
        {"AB_5_2_L", [w] { ShowModal_Rep_FR_AB_5_2_L(w, nullptr); }},
        {"AB_6_2_L", [w] { ShowModal_Rep_FR_AB_6_2_L(w, nullptr); }},
        {"AB_5_3_L", [w] { ShowModal_Rep_FR_AB_5_3_L(w, nullptr); }},
        {"AB_6_3_L", [w] { ShowModal_Rep_FR_AB_6_3_L(w, nullptr); }},
        {"PREP_1", [w] { ShowModal_Rep_FR_PREP_1(w, nullptr); }},
        {"PREP_2", [w] { ShowModal_Rep_FR_PREP_2(w, nullptr); }},
        {"OW", [w] { ShowModal_Rep_FR_OW(w, nullptr); }},
        {"EI", [w] { ShowModal_Rep_FR_EI(w, nullptr); }},
        {"RK", [w] { ShowModal_Rep_FR_RK(w, nullptr); }},
    };
    for (const auto &[name, run] : exports) {
        // Cleared before each export so that Shown() holds only the messages of the export being
        // run.
        sink.Clear();
        try {
            run();
        } catch (const Exception &e) {
            ADD_FAILURE() << name << ": " << e.Message().toStdString();
            continue;
        }
        // ASSERT rather than EXPECT because the next line calls last(), which needs a non-empty
        // list; an export that shows no message ends the whole test here.
        ASSERT_FALSE(sink.Shown().isEmpty()) << name;
        // Only the last message is checked, so for F7_2016, which reaches more than one class, the
        // final message must still be a missing-template one.
        EXPECT_TRUE(sink.Shown().last().Text.startsWith(QStringLiteral("Не найден"))) << name;
    }
}

TEST(LibraryEntries, EveryExportShowsItsReportForAMinimalObject)
{
    TReportTemplates templates;
    // Unlike the first test, UseTemplates runs here, so the exports find their templates and go on
    // to build and preview the report.
    templates.UseTemplates();
    TZRecordingMessageSink sink;
    QWidget window;
    QWidget *w = &window;
    TMinimalF7 f7;
    TMinimalF35 f35;
    TMinimalSuppInfo suppInfo;
    TMinimalRT rt;
    TMinimalList<TZQROBJ_QL> ql;
    TMinimalList<TZQROBJ_PREP> prep;
    TMinimalList<TZQROBJ_OW> ow;
    TMinimalAB ab;
    TMinimalEI ei;
    TMinimalRK rk;
    // The lambdas capture by reference; every object outlives the array because all are locals of
    // this test.
    const std::pair<const char *, std::function<void()>> exports[] = {
        {"F7", [&] { ShowModal_Rep_FR_F7(w, &f7); }},
        {"F35", [&] { ShowModal_Rep_FR_F35(w, &f35); }},
        {"F7_2016", [&] { ShowModal_Rep_FR_F7_2016(w, &f7, &f35, &suppInfo); }},
        {"EI", [&] { ShowModal_Rep_FR_EI(w, &ei); }},
        {"RT", [&] { ShowModal_Rep_FR_RT(w, &rt); }},
        {"QL", [&] { ShowModal_Rep_FR_QL(w, &ql); }},
        {"AB_1_1", [&] { ShowModal_Rep_FR_AB_1_1(w, &ab); }},
        {"AB_1_2", [&] { ShowModal_Rep_FR_AB_1_2(w, &ab); }},
        {"AB_1_3", [&] { ShowModal_Rep_FR_AB_1_3(w, &ab); }},
        {"AB_1_4", [&] { ShowModal_Rep_FR_AB_1_4(w, &ab); }},
        {"AB_1_5", [&] { ShowModal_Rep_FR_AB_1_5(w, &ab); }},
        {"AB_1_6", [&] { ShowModal_Rep_FR_AB_1_6(w, &ab); }},
        {"AB_3_1", [&] { ShowModal_Rep_FR_AB_3_1(w, &ab); }},
        {"AB_3_2", [&] { ShowModal_Rep_FR_AB_3_2(w, &ab); }},
        {"AB_3_3", [&] { ShowModal_Rep_FR_AB_3_3(w, &ab); }},
        {"AB_5_1", [&] { ShowModal_Rep_FR_AB_5_1(w, &ab); }},
        {"AB_6_1", [&] { ShowModal_Rep_FR_AB_6_1(w, &ab); }},
        {"AB_5_2_T", [&] { ShowModal_Rep_FR_AB_5_2_T(w, &ab); }},
        {"AB_6_2_T", [&] { ShowModal_Rep_FR_AB_6_2_T(w, &ab); }},
        {"AB_5_2_L", [&] { ShowModal_Rep_FR_AB_5_2_L(w, &ab); }},
        {"AB_6_2_L", [&] { ShowModal_Rep_FR_AB_6_2_L(w, &ab); }},
        {"AB_5_3_L", [&] { ShowModal_Rep_FR_AB_5_3_L(w, &ab); }},
        {"AB_6_3_L", [&] { ShowModal_Rep_FR_AB_6_3_L(w, &ab); }},
        {"PREP_1", [&] { ShowModal_Rep_FR_PREP_1(w, &prep); }},
        {"PREP_2", [&] { ShowModal_Rep_FR_PREP_2(w, &prep); }},
        {"OW", [&] { ShowModal_Rep_FR_OW(w, &ow); }},
        {"RK", [&] { ShowModal_Rep_FR_RK(w, &rk); }},
    };
    for (const auto &[name, run] : exports) {
        sink.Clear();
        // Shown counts the previews opened so far; reading it before each export lets the check
        // below isolate that export's previews.
        const int before = templates.Shown;
        try {
            run();
        } catch (const Exception &e) {
            ADD_FAILURE() << name << ": " << e.Message().toStdString();
            continue;
        }
        // Exactly one new preview per export: zero means the report never reached the preview, two
        // means it was shown twice.
        EXPECT_EQ(templates.Shown, before + 1) << name;
        // Any message at all fails the export; value(0) streams the first one into the failure
        // text.
        EXPECT_TRUE(sink.Shown().isEmpty()) << name << ": " << sink.Shown().value(0).Text.toStdString();
    }
}

} // namespace
