/*
 * Registers, when the library loads, the function that shows the combined 2016 form No. 7. That
 * function checks the templates, then prepares into one engine, in order, an optional title page,
 * form No. 7 and the parts of form No. 35. It then opens one preview whose Excel and MedStat
 * actions go to whichever form objects were made. TZFR_F7_2016 drives the combined Excel load:
 * form No. 7 creates the workbook and keeps it, and form No. 35 is handed that workbook and writes
 * after it.
 */
#include "reports_library/ZFR_F7_2016.h"
#include "platform/core/ScopeGuard.h"
#include "reports_library/DLLF_EXP.h"
#include "reports_library/DM_RES.h"
#include "reports_library/ZFR.h"
#include "reports_library/ZFR_F35.h"
#include "reports_library/ZFR_F7.h"

namespace {

const QString TitleTemplate = QStringLiteral("F7_2016_Title");
const QString F7Template = QStringLiteral("F7_2016_F7");

// Eight names: the title, form No. 7, and each of the three form No. 35 parts in a normal and a
// "_LS" variant. Each name becomes a ".fr3" path in the templates folder.
QStringList TemplatePaths()
{
    QStringList names = {TitleTemplate, F7Template};
    for (int part = 1; part <= 3; ++part)
        names << QStringLiteral("F7_2016_F35_%1").arg(part) << QStringLiteral("F7_2016_F35_%1_LS").arg(part);
    QStringList paths;
    for (const QString &name : names)
        paths << ZTemplatesPath() + name + QStringLiteral(".fr3");
    return paths;
}

// Gives the client's window back when the export ends normally.
struct TBinding
{
    explicit TBinding(QWidget *AAppHandle) { ZBindAppHandle(AAppHandle); }
    ~TBinding() { ZUnbindAppHandle(); }
};

void ShowModal_F7_2016(QWidget *AAppHandle, ZRepIntf::TZRep_F7 *AZRep_F7, ZRepIntf::TZRep_F35 *AZRep_F35,
                       ZRepIntf::TZRep_SuppInfo_SysInfo *ASuppInfo)
{
    // Both report objects null is a caller error. Otherwise the parameters come from form No. 7's
    // object, or from form No. 35's when that is the only one.
    if (!AZRep_F7 && !AZRep_F35)
        throw Exception(QStringLiteral("Некорректный вызов функции ShowModal_Rep_FR_F7_2016!"));
    TZRepOptSet options;
    QString year, begDate, endDate;
    if (AZRep_F7)
        AZRep_F7->Get_Params(options, year, begDate, endDate);
    else
        AZRep_F35->Get_Params(options, year, begDate, endDate);
    QString missing;
    // The check comes before the binding, so a refused call returns without binding the window.
    if (!ZCheckTemplateFiles(TemplatePaths(), missing)) {
        ZShowReportResult(AAppHandle, TZResult::Refused(QStringLiteral("Не найдены шаблоны отчетов: \r\n") + missing),
                          TZReportMessages::Dialogs);
        return;
    }
    TBinding binding(AAppHandle);
    TZReport engine;
    std::unique_ptr<TZFR_F7> f7;
    std::unique_ptr<TZFR_F35_NEW> f35;
    // rosOnlyF35 leaves form No. 7 out and rosOnlyF7 leaves form No. 35 out. The combined object
    // exists only when both forms are made.
    if (AZRep_F7 && !options.testFlag(rosOnlyF35))
        f7 = std::make_unique<TZFR_F7>(AAppHandle, F7Template, &engine, false);
    if (AZRep_F35 && !options.testFlag(rosOnlyF7))
        f35 = std::make_unique<TZFR_F35_NEW>(AAppHandle, QStringLiteral("ReportName"), &engine);
    std::unique_ptr<TZFR_F7_2016> both;
    if (f7 && f35) {
        both = std::make_unique<TZFR_F7_2016>(AAppHandle, QStringLiteral("ReportName"));
        both->Load(f7.get(), f35.get());
    }
    bool prepared = false;
    // The title page needs both the rosPrintTitle option and the organisation data; memos missing
    // from the title template are skipped.
    if (options.testFlag(rosPrintTitle) && ASuppInfo) {
        QString orgName, address, okpo;
        ASuppInfo->Get_Params(orgName, address, okpo);
        engine.LoadFromFile(ZFindTemplateFile(TitleTemplate + QStringLiteral(".fr3")));
        const auto set = [&](const char *AName, const QString &AText) {
            if (TZMemo *memo = engine.FindMemo(QLatin1String(AName)))
                memo->Text = AText;
        };
        set("Memo_Data_Report_Date", QStringLiteral("за ") + year + QStringLiteral(" г."));
        set("Memo_Data_F7_OrgName", orgName);
        set("Memo_Data_F7_Address", address);
        set("Memo_Data_F7_KodOKPO", okpo);
        engine.PrepareReport(true);
        prepared = true;
    }
    if (f7) {
        AZRep_F7->Load_RTmp_From_Prepare(1);
        engine.LoadFromFile(ZFindTemplateFile(F7Template + QStringLiteral(".fr3")));
        f7->Load(AZRep_F7);
        // prepared tells each later part whether pages already exist. Form No. 7 gets true only
        // when no title page went in before it, and form No. 35 gets the flag as left by the steps
        // above.
        engine.PrepareReport(!prepared);
        prepared = true;
    }
    if (f35) {
        AZRep_F35->Load_RTmp_From_Prepare(2);
        f35->Load(AZRep_F35);
        f35->PrepareParts(prepared);
    }

    TdmResource resource;
    TZfrxPreviewForm preview(ZAppHandle());
    preview.setWindowTitle(QStringLiteral("ФОРМА №7"));
    preview.SetPreparedPages(&engine.PreparedPages());
    TZAutomationProc toExcel;
    TZLoadToMiacProc toMedStat;
    // With both forms, the MedStat action stays empty and Excel goes through the combined load.
    // With one form, both actions go to that form's object.
    if (both) {
        toExcel = [&](const QVariant &AApp) { return both->LoadToExcel(AApp); };
    } else if (f7) {
        toExcel = [&](const QVariant &AApp) { return f7->RunExcelLoad(AApp); };
        toMedStat = [&] { return f7->LoadToMedStat(); };
    } else {
        toExcel = [&](const QVariant &AApp) { return f35->RunExcelLoad(AApp); };
        toMedStat = [&] { return f35->LoadToMedStat(); };
    }
    preview.Init(etExcel, resource.ImageList_Preview, {}, toExcel, toMedStat);
    ZShowPreviewModal(preview);
    // Detaches the engine's pages from the preview before the locals holding them are destroyed.
    preview.SetPreparedPages(nullptr);
}

// A static instance, so the registration runs at library load, before any call.
struct TInstall
{
    TInstall() { ZSetShowModal_F7_2016(ShowModal_F7_2016); }
} Install;

} // namespace

TZFR_F7_2016::TZFR_F7_2016(QWidget *AAppHandle, const QString &AReportName)
    : FAppHandle(AAppHandle), FReportName(AReportName)
{}

void TZFR_F7_2016::Load(TZFR_F7 *AZFR_F7, TZFR_F35_NEW *AZFR_F35_NEW)
{
    FZFR_F7 = AZFR_F7;
    FZFR_F35 = AZFR_F35_NEW;
}

TZResult TZFR_F7_2016::LoadToExcel(const QVariant &AExcelApp)
{
    // Runs on every exit, including the early return and any exception. Form No. 35 lets go of the
    // workbook before form No. 7 clears it, and both drop the combined flag so a later single-form
    // load works alone.
    const auto reset = ZFinally([f7 = FZFR_F7, f35 = FZFR_F35] {
        f35->Load_Workbook(nullptr);
        f7->ClearWorkbook();
        f7->Load_IsExportToExcel_F7_And_F35(false);
        f35->Load_IsExportToExcel_F7_And_F35(false);
    });
    FZFR_F7->Load_IsExportToExcel_F7_And_F35(true);
    FZFR_F35->Load_IsExportToExcel_F7_And_F35(true);
    const TZResult f7 = FZFR_F7->RunExcelLoad(AExcelApp);
    // No workbook kept means form No. 7's load did not produce one; its result is returned and
    // form No. 35 is not written.
    if (!FZFR_F7->Workbook())
        return f7;
    FZFR_F35->Load_Workbook(FZFR_F7->Workbook());
    return FZFR_F35->RunExcelLoad(AExcelApp);
}
