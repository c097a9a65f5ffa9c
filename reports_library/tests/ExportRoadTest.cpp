// One report the whole way through the export layer: the export body
// creates a report class, which drives a report object through its
// interface while the engine prepares the pages; the preview is shown (here
// the modal show is a hook) and may load the report into a workbook; then
// everything the export created is freed, also when something raises.
#include "codec/ZSystem.h"
#include "foundation/ZDialogs.h"
#include "reports_library/DLLF_EXP.h"
#include "reports_library/DM_RES.h"
#include "reports_library/TZFR_Custom.h"
#include "reports_library/TZOfficeApp.h"
#include "reports_library/TZWorkbook.h"
#include "reports_library/ZFR.h"
#include "testing/LibraryReportFixture.h"
#include <QLabel>
#include <QProcess>
#include <gtest/gtest.h>

// The transfer object of the test report.
class TZQROBJ_Test
{
public:
    // Alive counts live transfer objects, so ExpectAllFreed can prove the export freed the one its
    // report class made.
    TZQROBJ_Test() { ++Alive; }
    ~TZQROBJ_Test() { --Alive; }
    static inline int Alive = 0;

    QString Title;
    QString Name;
};

namespace {

// The report-object interface of the test report, laid out as every list
// report's: Load, RepInitialize, QuickRepNeedData.
class TZRep_Test : public ZRepIntf::TZRepObject
{
public:
    virtual void Load(TZQROBJ_Test *AQROBJ) = 0;
    virtual void RepInitialize() = 0;
    virtual void QuickRepNeedData(bool &MoreData) = 0;

protected:
    ~TZRep_Test() = default;
};

// The client's side: rows delivered one per band, every call recorded.
class TFakeRep : public TZRep_Test
{
public:
    QStringList Rows;
    QStringList Calls;
    QString ThrowIn;    // the call that raises, e.g. "Load" or "QuickRepNeedData"
    int ThrowOnRun = 1; // in which run of the rows (1 the preview, 2 the Excel load)

    // Clears the record and run count between cases. Rows, ThrowIn and the cursor stay, since
    // Load's own RepInitialize restarts the cursor.
    void Restart()
    {
        Calls.clear();
        FRun = 0;
    }

    // The run is counted before Raise, so ThrowOnRun 2 hits the second Load, the Excel load. A
    // raise here comes before the transfer object is touched.
    void Load(TZQROBJ_Test *AQROBJ) override
    {
        Calls << QStringLiteral("Load");
        ++FRun;
        Raise(QStringLiteral("Load"));
        FQROBJ = AQROBJ;
        FQROBJ->Title = QStringLiteral("Список пациентов");
        RepInitialize();
    }
    void RepInitialize() override
    {
        Calls << QStringLiteral("RepInitialize");
        FCursor = 0;
    }
    // With three rows this is called four times per run: three rows, then MoreData false with
    // nothing written.
    void QuickRepNeedData(bool &MoreData) override
    {
        Calls << QStringLiteral("QuickRepNeedData");
        Raise(QStringLiteral("QuickRepNeedData"));
        MoreData = FCursor < Rows.size();
        if (MoreData)
            FQROBJ->Name = Rows[FCursor++];
    }

private:
    // Raises only when both the call name and the run number match. An empty ThrowIn matches no
    // call.
    void Raise(const QString &call)
    {
        if (call == ThrowIn && FRun == ThrowOnRun)
            throw EZRuntimeError(QStringLiteral("Сбой отчета в ") + call);
    }

    TZQROBJ_Test *FQROBJ = nullptr;
    int FRun = 0;
    int FCursor = 0;
};

// The library's side, as every report class is built.
class TZFR_Test : public TZFR_Of<TZRep_Test>
{
public:
    static inline int Alive = 0;
    static inline TZExportType Export = etExcel;
    static inline bool PartMissing = false;
    static inline TZfrxPreviewForm *ProgressTarget = nullptr;

    TZFR_Test(QWidget *AAppHandle, const QString &AReportName)
        : TZFR_Of<TZRep_Test>(AAppHandle, AReportName, QStringLiteral("frxUDS_TEST"))
    {
        ++Alive;
        // The transfer object is made only when the report template was found. Without it the
        // export stops with the message before any Load, as the "report template missing" case
        // expects.
        if (IsTemplateFound())
            FQROBJ = std::make_unique<TZQROBJ_Test>();
    }
    ~TZFR_Test() override { --Alive; }

    // The base Load comes first, then the data set is bound and the band handler set, all before
    // the report object's Load and before pages are prepared. The handler copies the transfer
    // fields into the memo of whichever band prints.
    void Load(TZRep_Test *AZRep) override
    {
        TZFR_Of<TZRep_Test>::Load(AZRep);
        BindUserDataSet(QStringLiteral("MasterData_D"));
        Report()->OnBeforePrint = [this](TZBand &band) {
            if (band.Name == QLatin1String("ReportTitle"))
                Report()->FindMemo(QStringLiteral("Memo_Title"))->Text = FQROBJ->Title;
            else if (band.Name == QLatin1String("MasterData_D"))
                Report()->FindMemo(QStringLiteral("Memo_Name"))->Text = FQROBJ->Name;
        };
        FZRep->Load(FQROBJ.get());
    }
    // An empty TZResult means every part was found. The refusal names F35_2.fr3, and since Load
    // already ran by then, that case records Load and RepInitialize.
    TZResult LoadParts() override
    {
        if (!PartMissing)
            return {};
        return ZTemplateNotFound(QStringLiteral("F35_2.fr3"));
    }
    // Depends on the report object's Load having written Title.
    QString GetPreviewCaption() const override { return QStringLiteral("Отчет: ") + FQROBJ->Title; }
    void Load_PreviewFormHandle(TZfrxPreviewForm *AHandle) override
    {
        TZFR_Of<TZRep_Test>::Load_PreviewFormHandle(AHandle);
        // Records the handle the preview passes, so cases can check that only puProgress makes it
        // arrive.
        ProgressTarget = AHandle;
    }
    TZExportType ExportType() const override { return Export; }

    // Load runs again so rows restart from the first, which is the second OneRun. The "TEST_"
    // workbook template is found as "test_.VMD"; when it is missing the method returns without
    // writing, after the refusal is shown.
    void LoadToExcel(const QVariant &AExcelApp) override
    {
        FZRep->Load(FQROBJ.get());
        const std::unique_ptr<TZWorkbook> workbook = ExcelAddWorkbook(QStringLiteral("TEST_"));
        if (!workbook)
            return;
        TZWorksheet &sheet = workbook->WorkSheets(1);
        sheet.SetCell(1, 1, FQROBJ->Title);
        int row = 3;
        // Rows fill A3 downward, three rows reaching A5. The template's row 9 is then deleted,
        // which moves the break after row 10 up to 9.
        for (NeedData(); FMoreData; NeedData())
            sheet.SetCell(row++, 1, FQROBJ->Name);
        sheet.DeleteRow(9);
        ExcelActivate(AExcelApp, *workbook);
    }

protected:
    // Forwards to the one-flag shape. FMoreData, read by LoadToExcel's loop, is false after the
    // last row.
    void NeedData() override { FZRep->QuickRepNeedData(FMoreData); }

private:
    std::unique_ptr<TZQROBJ_Test> FQROBJ;
};

// Band names match those tested in OnBeforePrint and bound as the user data set.
const char *ReportTemplate = R"(<report>
  <page name="ReportPage">
    <band kind="ReportTitle" name="ReportTitle" height="30">
      <memo name="Memo_Title" left="0" top="0" width="400" height="20"/>
    </band>
    <band kind="MasterData" name="MasterData_D" height="20">
      <memo name="Memo_Name" left="0" top="0" width="400" height="20"/>
    </band>
  </page>
</report>)";

// Row 9 is the one LoadToExcel deletes. The merge and the page break let the test check that both
// survive the load.
const char *WorkbookTemplate = R"(<workbook>
  <sheet name="Список">
    <col index="1" width="40"/>
    <cell ref="A1" bold="1" size="12">Заголовок</cell>
    <cell ref="A2" borders="lrtb">Пациент</cell>
    <cell ref="A9">Строка шаблона</cell>
    <cell ref="A10">Итог</cell>
    <merge ref="A1:C1"/>
    <break after="10"/>
  </sheet>
</workbook>)";

// A report class registered for one test only.
class TScopedClass
{
public:
    TScopedClass(const QString &name, TZFRCreator creator) : FName(name)
    {
        FPrevious = ZRegisterReportClass(name, std::move(creator));
    }
    ~TScopedClass() { ZRegisterReportClass(FName, FPrevious); }

private:
    QString FName;
    TZFRCreator FPrevious;
};

class ExportRoad : public LibraryReportFixture
{
protected:
    // Statics outlive each test, so they are reset here. The workbook template is written in
    // another case on purpose, to exercise the case-blind lookup.
    void SetUp() override
    {
        WriteTemplate(QStringLiteral("TEST.fr3"), ReportTemplate);
        WriteTemplate(QStringLiteral("test_.VMD"), WorkbookTemplate);
        TZFR_Test::Export = etExcel;
        TZFR_Test::PartMissing = false;
        TZFR_Test::ProgressTarget = nullptr;
        Rep.Rows = {QStringLiteral("Иванов И.И."), QStringLiteral("Петрова А.С."), QStringLiteral("Сидоров П.П.")};
    }

    // Report name "TEST" picks the template TEST.fr3.
    void Run(int use = puNone)
    {
        ZShowModal_Rep(
            &Window, &Rep,
            [] {
                return TZReportChoice{QStringLiteral("TZFR_Test"), QStringLiteral("TEST")};
            },
            use);
    }
    // Both counters must be back to zero, and the borrowed window and resource module cleared.
    void ExpectAllFreed()
    {
        EXPECT_EQ(TZFR_Test::Alive, 0);
        EXPECT_EQ(TZQROBJ_Test::Alive, 0);
        EXPECT_EQ(ZAppHandle(), nullptr);
        EXPECT_EQ(ZResourceModule(), nullptr);
    }

    TFakeRep Rep;
    TScopedClass Class{QStringLiteral("TZFR_Test"),
                       [](QWidget *h, const QString &name) { return std::make_unique<TZFR_Test>(h, name); }};
};

// One pass: Load, its own RepInitialize, three rows, and the call that ends them.
const QStringList OneRun = {
    "Load", "RepInitialize", "QuickRepNeedData", "QuickRepNeedData", "QuickRepNeedData", "QuickRepNeedData"};

TEST_F(ExportRoad, PreparesShowsLoadsIntoAWorkbookAndFreesEverything)
{
    TFakeOffice office;
    // OnShow stands in for the modal show. Perform sends the load message, which runs the whole
    // Excel load before returning.
    OnShow = [&](TZfrxPreviewForm &preview) {
        // While the preview is up the client's window is the library's.
        EXPECT_EQ(ZAppHandle(), &Window);
        EXPECT_EQ(preview.parentWidget(), &Window);
        ASSERT_NE(ZResourceModule(), nullptr);
        EXPECT_EQ(ZResourceModule()->ImageList_Preview.size(), 3);
        EXPECT_EQ(TZFR_Test::Alive, 1);

        EXPECT_EQ(preview.windowTitle(), QStringLiteral("Отчет: Список пациентов"));
        ASSERT_NE(preview.PreparedPages(), nullptr);
        ASSERT_EQ(preview.PreparedPages()->Count(), 1);
        EXPECT_EQ(preview.PreparedPages()->Page(0).Texts(),
                  QStringList({"Список пациентов", "Иванов И.И.", "Петрова А.С.", "Сидоров П.П."}));
        EXPECT_TRUE(preview.IsLoadButtonShown());
        EXPECT_EQ(Rep.Calls, OneRun);

        ASSERT_TRUE(preview.Perform(ZFR_WM_LOADTOEXCEL));
    };
    Run();

    EXPECT_EQ(Shown, 1);
    EXPECT_EQ(Rep.Calls, OneRun + OneRun) << "the Excel load runs the rows again from Load on";
    EXPECT_TRUE(Sink.Shown().isEmpty()) << Sink.Shown().value(0).Text.toStdString();
    ExpectAllFreed();

    ASSERT_TRUE(office.App);
    ASSERT_EQ(office.App->Documents().size(), 1);
    const QString book = office.App->Documents().first();
    const QString strings = Unzip(book, QStringLiteral("xl/sharedStrings.xml"));
    const QString sheet = Unzip(book, QStringLiteral("xl/worksheets/sheet1.xml"));
    // The unpacked parts are kept as strings, so the written book is removed before checking them.
    QFile::remove(book);
    for (const char *text : {"Список пациентов", "Пациент", "Иванов И.И.", "Сидоров П.П.", "Итог"})
        EXPECT_TRUE(strings.contains(QString::fromUtf8(text))) << text;
    EXPECT_FALSE(strings.contains(QStringLiteral("Строка шаблона"))) << "the unused template row is deleted";
    EXPECT_TRUE(sheet.contains(QStringLiteral("<mergeCell ref=\"A1:C1\"/>"))) << sheet.toStdString();
    EXPECT_TRUE(sheet.contains(QStringLiteral("<brk id=\"9\""))) << "the page break moved up with its row";
}

// The second run raises. The box joins the library's prefix and the report object's message with
// CR LF, and the prepared pages stay.
TEST_F(ExportRoad, AFailingExcelLoadIsShownAndThePreviewGoesOn)
{
    TFakeOffice office;
    Rep.ThrowIn = QStringLiteral("QuickRepNeedData");
    Rep.ThrowOnRun = 2;
    OnShow = [&](TZfrxPreviewForm &preview) {
        preview.Perform(ZFR_WM_LOADTOEXCEL);
        ASSERT_EQ(Sink.Shown().size(), 1);
        EXPECT_EQ(Sink.Shown()[0].Title, QStringLiteral("СООБЩЕНИЕ ОБ ОШИБКЕ"));
        EXPECT_EQ(Sink.Shown()[0].Text,
                  QStringLiteral("Ошибка при выгрузке отчета в книгу XLSX!\r\nСбой отчета в QuickRepNeedData"));
        EXPECT_EQ(preview.PreparedPages()->Count(), 1) << "the prepared report stays";
    };
    Run();

    EXPECT_EQ(Shown, 1);
    EXPECT_TRUE(office.App->Documents().isEmpty());
    ExpectAllFreed();
}

TEST_F(ExportRoad, MissingWorkbookTemplateWritesNothing)
{
    TFakeOffice office;
    // ExcelAddWorkbook finds nothing, so one refusal is shown and no document reaches the office
    // application.
    RemoveTemplate(QStringLiteral("test_.VMD"));
    OnShow = [&](TZfrxPreviewForm &preview) { preview.Perform(ZFR_WM_LOADTOEXCEL); };
    Run();

    ASSERT_EQ(Sink.Shown().size(), 1);
    EXPECT_TRUE(Sink.Shown()[0].Text.startsWith(QStringLiteral("Не найден шаблон отчета!\r\n")));
    EXPECT_TRUE(office.App->Documents().isEmpty());
    ExpectAllFreed();
}

// In each case the export ends before any preview. A report object's own exception passes on to
// the caller with no box, while a missing template shows a box and raises nothing.
TEST_F(ExportRoad, EndingsWithoutAPreviewFreeEverything)
{
    struct TCase
    {
        const char *name;
        bool templateMissing;
        bool partMissing;
        const char *throwIn;
        QStringList calls;
        const char *message; // shown in the error box
        const char *raised;  // passed on to the client
    };
    const TCase cases[] = {
        {"report template missing", true, false, "", {}, "Не найден шаблон отчета!\r\nФайл: TEST.fr3", ""},
        // Like form No. 35 missing a part template: the object was loaded by then.
        {"part template missing",
         false,
         true,
         "",
         {"Load", "RepInitialize"},
         "Не найден шаблон отчета!\r\nФайл: F35_2.fr3",
         ""},
        {"the report object raises in Load", false, false, "Load", {"Load"}, "", "Сбой отчета в Load"},
        {"the report object raises while pages are prepared",
         false,
         false,
         "QuickRepNeedData",
         {"Load", "RepInitialize", "QuickRepNeedData"},
         "",
         "Сбой отчета в QuickRepNeedData"},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.name);
        // A previous case may have removed TEST.fr3, so it is written again before each case.
        WriteTemplate(QStringLiteral("TEST.fr3"), ReportTemplate);
        if (c.templateMissing)
            RemoveTemplate(QStringLiteral("TEST.fr3"));
        TZFR_Test::PartMissing = c.partMissing;
        Rep.Restart();
        Rep.ThrowIn = QString::fromUtf8(c.throwIn);
        Sink.Clear();
        Shown = 0;

        QString raised;
        try {
            Run();
        } catch (const Exception &e) {
            raised = e.Message();
        }
        EXPECT_EQ(raised, QString::fromUtf8(c.raised));
        EXPECT_EQ(Rep.Calls, c.calls);
        EXPECT_EQ(Shown, 0);
        // Only cases with a message expect a box. The text must end with the searched folder, as
        // ZTemplateNotFound builds it.
        if (*c.message) {
            ASSERT_EQ(Sink.Shown().size(), 1);
            EXPECT_EQ(Sink.Shown()[0].Title, QStringLiteral("СООБЩЕНИЕ ОБ ОШИБКЕ"));
            // The folder searched is named, so that a misplaced installation shows.
            EXPECT_EQ(Sink.Shown()[0].Text,
                      QString::fromUtf8(c.message) + QStringLiteral("\r\nПапка шаблонов: ") + ZTemplatesPath());
        } else {
            EXPECT_TRUE(Sink.Shown().isEmpty());
        }
        ExpectAllFreed();
    }
}

// The load button follows ExportType, since etNone hides it. The progress target arrives only with
// puProgress, and the right-aligned panel only with puStatusBar.
TEST_F(ExportRoad, WhatThePreviewOffersFollowsTheClassAndTheExport)
{
    struct TCase
    {
        const char *name;
        TZExportType exportType;
        int use;
        bool loadButton;
        bool progressTarget;
        bool rightPanel;
    };
    const TCase cases[] = {
        {"a form", etExcel, puNone, true, false, false},
        {"the registration card", etNone, puNone, false, false, false},
        {"a list report", etExcel, puProgress | puStatusBar, true, true, true},
        {"the data-entry report", etExcel, puProgress, true, true, false},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.name);
        TZFR_Test::Export = c.exportType;
        TZFR_Test::ProgressTarget = nullptr;
        OnShow = [&](TZfrxPreviewForm &preview) {
            EXPECT_EQ(preview.IsLoadButtonShown(), c.loadButton);
            EXPECT_EQ(TZFR_Test::ProgressTarget, c.progressTarget ? &preview : nullptr);
            EXPECT_EQ((preview.StatusPanel(1)->alignment() & Qt::AlignHorizontal_Mask) == Qt::AlignRight, c.rightPanel);
        };
        Run(c.use);
        EXPECT_EQ(Shown, 1);
        Shown = 0;
    }
}

// Report objects that only answer the template choice.
class TStubF7 : public ZRepIntf::TZRep_F7
{
public:
    bool Form2012 = false;
    void Load(TZQROBJ_F7 *) override {}
    void RepInitialize() override {}
    void QuickRepNeedData(bool &, bool &, bool &, bool &, qint32 &) override {}
    bool IsForm_2012() override { return Form2012; }
    void Get_SuppInfo(qint32 &, QString &) override {}
    bool Get_IsForm_2016() override { return false; }
    void Load_RTmp_From_Prepare(qint16) override {}
    void Get_Params(TZRepOptSet &, QString &, QString &, QString &) override {}
    // Records each state passed, so the guard test can see the set and the clear in order.
    void Get_RepState(TZRepStateSet ARepStateSet) override { States << int(ARepStateSet.toInt()); }
    QList<int> States;
};

class TStubF35 : public ZRepIntf::TZRep_F35
{
public:
    bool Form2012 = false;
    void Load(TZQROBJ_F35 *) override {}
    void RepInitialize() override {}
    void QuickRepNeedData(bool &, bool &, bool &, bool &, qint32 &, bool &) override {}
    void T_BeforePrint(bool &, bool &, qint32) override {}
    void PH_BeforePrint(bool &, qint32) override {}
    void Load_NextPart() override {}
    qint32 GetPartNumber() override { return 1; }
    bool IsForm_2012() override { return Form2012; }
    void Get_SuppInfo(qint32 &, QString &) override {}
    bool Get_IsForm_2016() override { return false; }
    void Load_RTmp_From_Prepare(qint16) override {}
    void Get_Params(TZRepOptSet &, QString &, QString &, QString &) override {}
    void Get_RepState(TZRepStateSet) override {}
};

// A report class whose template is never there: it records what it was
// created as, and the export ends after the message.
class TZFR_Absent : public TZFR_Custom
{
public:
    TZFR_Absent(QWidget *h, const QString &name) : TZFR_Custom(h, name, QStringLiteral("frxUDS")) {}
    void LoadObject(ZRepIntf::TZRepObject *) override { ADD_FAILURE() << "loaded without a template"; }

protected:
    void NeedData() override {}
};

// Each entry must create exactly one class under the expected name. Form 7 of 2012 changes the
// report name to F7_NEW, while form 35 of 2012 changes the class to TZFR_F35_NEW. AB 5_1 and 6_1
// share TZFR_AB_56_1. Report objects other than F7 and F35 are null, since nothing is loaded.
TEST(ExportEntries, EachEntryCreatesItsClassWithItsReportName)
{
    QTemporaryDir empty;
    Load_VelmoraPath(empty.filePath(QStringLiteral("Bin/")));
    TZRecordingMessageSink sink;
    QStringList created;
    std::vector<std::unique_ptr<TScopedClass>> classes;
    for (const char *name : {"TZFR_F7", "TZFR_F35", "TZFR_F35_NEW", "TZFR_EI", "TZFR_RT", "TZFR_QL", "TZFR_AB_1_1",
                             "TZFR_AB_1_6", "TZFR_AB_3_2", "TZFR_AB_56_1", "TZFR_AB_56_2_T", "TZFR_AB_56_2_L",
                             "TZFR_AB_56_3_L", "TZFR_PREP_1", "TZFR_PREP_2", "TZFR_OW", "TZFR_RK"}) {
        const QString className = QString::fromLatin1(name);
        classes.push_back(
            std::make_unique<TScopedClass>(className, [&created, className](QWidget *h, const QString &rep) {
                created << className + QLatin1Char(' ') + rep;
                return std::make_unique<TZFR_Absent>(h, rep);
            }));
    }
    TStubF7 f7;
    TStubF35 f35;
    QWidget window;

    struct TCase
    {
        const char *name;
        std::function<void()> run;
        const char *created;
    };
    const TCase cases[] = {
        {"F7",
         [&] {
             f7.Form2012 = false;
             ShowModal_Rep_FR_F7(&window, &f7);
         },
         "TZFR_F7 F7"},
        {"F7 of 2012",
         [&] {
             f7.Form2012 = true;
             ShowModal_Rep_FR_F7(&window, &f7);
         },
         "TZFR_F7 F7_NEW"},
        {"F35",
         [&] {
             f35.Form2012 = false;
             ShowModal_Rep_FR_F35(&window, &f35);
         },
         "TZFR_F35 F35"},
        {"F35 of 2012",
         [&] {
             f35.Form2012 = true;
             ShowModal_Rep_FR_F35(&window, &f35);
         },
         "TZFR_F35_NEW F35"},
        {"EI", [&] { ShowModal_Rep_FR_EI(&window, nullptr); }, "TZFR_EI EI"},
        {"RT", [&] { ShowModal_Rep_FR_RT(&window, nullptr); }, "TZFR_RT RT"},
        {"QL", [&] { ShowModal_Rep_FR_QL(&window, nullptr); }, "TZFR_QL QL"},
        {"AB 1_1", [&] { ShowModal_Rep_FR_AB_1_1(&window, nullptr); }, "TZFR_AB_1_1 AB_1_1"},
        {"AB 1_6", [&] { ShowModal_Rep_FR_AB_1_6(&window, nullptr); }, "TZFR_AB_1_6 AB_1_6"},
        {"AB 3_2", [&] { ShowModal_Rep_FR_AB_3_2(&window, nullptr); }, "TZFR_AB_3_2 AB_3_2"},
        {"AB 5_1", [&] { ShowModal_Rep_FR_AB_5_1(&window, nullptr); }, "TZFR_AB_56_1 AB_56_1"},
        {"AB 6_1", [&] { ShowModal_Rep_FR_AB_6_1(&window, nullptr); }, "TZFR_AB_56_1 AB_56_1"},
        {"AB 6_2_T", [&] { ShowModal_Rep_FR_AB_6_2_T(&window, nullptr); }, "TZFR_AB_56_2_T AB_56_2_T"},
        {"AB 5_2_L", [&] { ShowModal_Rep_FR_AB_5_2_L(&window, nullptr); }, "TZFR_AB_56_2_L AB_56_2_L"},
        {"AB 6_3_L", [&] { ShowModal_Rep_FR_AB_6_3_L(&window, nullptr); }, "TZFR_AB_56_3_L AB_56_3_L"},
        {"PREP 1", [&] { ShowModal_Rep_FR_PREP_1(&window, nullptr); }, "TZFR_PREP_1 PREP_1"},
        {"PREP 2", [&] { ShowModal_Rep_FR_PREP_2(&window, nullptr); }, "TZFR_PREP_2 PREP_2"},
        {"OW", [&] { ShowModal_Rep_FR_OW(&window, nullptr); }, "TZFR_OW OW"},
        {"RK", [&] { ShowModal_Rep_FR_RK(&window, nullptr); }, "TZFR_RK RK"},
    };
    for (const TCase &c : cases) {
        created.clear();
        sink.Clear();
        c.run();
        EXPECT_EQ(created, QStringList(QString::fromLatin1(c.created))) << c.name;
        ASSERT_EQ(sink.Shown().size(), 1) << c.name;
        EXPECT_TRUE(sink.Shown()[0].Text.startsWith(QStringLiteral("Не найден шаблон отчета!\r\n"))) << c.name;
        EXPECT_EQ(ZAppHandle(), nullptr) << c.name;
    }
    // Resets the program path, since the temporary folder goes away at scope end.
    Load_VelmoraPath(QString());
}

TEST(ExportEntries, ExcelStateIsSetForTheLoadAndClearedHoweverItEnds)
{
    // rssExportToExcel is bit 1, so the one-byte set holds 2.
    const int exporting = int(TZRepStateSet(rssExportToExcel).toInt());
    ASSERT_EQ(exporting, 2) << "the state is bit 1 of its byte";
    TStubF7 f7;
    {
        // The guard passes the Excel state on construction and an empty set on destruction, also
        // while an exception unwinds.
        TZExcelStateGuard<ZRepIntf::TZRep_F7> guard(&f7);
        EXPECT_EQ(f7.States, QList<int>({exporting}));
    }
    EXPECT_EQ(f7.States, QList<int>({exporting, 0}));

    f7.States.clear();
    try {
        TZExcelStateGuard<ZRepIntf::TZRep_F7> guard(&f7);
        throw EZRuntimeError(QStringLiteral("Excel не отвечает"));
    } catch (const EZRuntimeError &) {}
    EXPECT_EQ(f7.States, QList<int>({exporting, 0}));
}

TEST(ExportEntries, AClassTheLibraryDoesNotHaveIsAnError)
{
    // An empty creator leaves the name unregistered. The entry raises EZRuntimeError naming the
    // class and still clears the module state.
    TScopedClass none(QStringLiteral("TZFR_RK"), {});
    QWidget window;
    try {
        ShowModal_Rep_FR_RK(&window, nullptr);
        FAIL() << "no class, no report";
    } catch (const EZRuntimeError &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("В библиотеке отчетов нет отчета TZFR_RK!"));
    }
    EXPECT_EQ(ZAppHandle(), nullptr);
    EXPECT_EQ(ZResourceModule(), nullptr);
}

} // namespace
