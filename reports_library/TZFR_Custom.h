#pragma once
// The pattern every report class of the library follows (TZFR_ and the
// report kind).
//
// Construction: the class looks its template (report name + ".fr3") up in
// the templates folder. When it is missing the class keeps the refusal "Не
// найден шаблон отчета!" and stays without engine and data set
// (IsTemplateFound false); the export shows the refusal and ends. Otherwise
// it creates its user data set, takes the shared report engine or creates
// its own, and loads the template.
//
// Row delivery: Load binds the report object and calls its Load with the
// class's transfer object; BindUserDataSet makes the user data set the data
// set of the template's master data band. While the pages are prepared the
// data set's first and next events call NeedData, which asks the report
// object for the next band (QuickRepNeedData with the class's own flags) and
// keeps MoreData; the data set ends exactly when MoreData came back false.
// The report engine's before-print hook fills the band's memos from the
// transfer object.
//
// Excel load: LoadToExcel restarts the report object's rows, opens a new
// workbook from the template "<base>.vmd" (ExcelAddWorkbook; missing: the
// refusal kept, nothing written), writes the cells, deletes the rows it left
// unused and hands the workbook to the spreadsheet program (ExcelActivate).
//
// A class registers itself once (TZFRRegistrar) under its class name; the
// exports create it by that name.
#include "codec/ZSystem.h"
#include "platform/report/TZReport.h"
#include "reports_library/ZFR.h"
#include "reports_library/ZRepIntf.h"
#include <functional>
#include <memory>
#include <utility>

class QWidget;
class TZWorkbook;

class TZFR_Custom
{
public:
    TZFR_Custom(QWidget *AAppHandle, const QString &AReportName, const QString &AUDSName, TZReport *AReport = nullptr,
                bool AIsLoad = true);
    // A class whose templates are loaded later, part by part: no template
    // is looked up now.
    struct TZPartTemplates
    {};
    TZFR_Custom(QWidget *AAppHandle, const QString &AReportName, const QString &AUDSName, TZReport *AReport,
                TZPartTemplates);
    virtual ~TZFR_Custom();
    TZFR_Custom(const TZFR_Custom &) = delete;
    TZFR_Custom &operator=(const TZFR_Custom &) = delete;

    bool IsTemplateFound() const { return FReport != nullptr; }
    QString ReportName() const { return FReportName; }
    TZReport *Report() const { return FReport; }

    // The export layer's calls, in the order of the export body.
    virtual void LoadObject(ZRepIntf::TZRepObject *AZRep) = 0;
    // Further templates loaded and prepared after Load (form No. 35);
    // refused when one is missing.
    virtual TZResult LoadParts() { return {}; }
    virtual QString GetPreviewCaption() const { return FPreviewCaption; }
    // What the written workbook is named after: the report and its period;
    // the preview's caption and FDocumentPeriod where the class names
    // nothing else.
    virtual QString DocumentTitle() const;
    // The preview that receives the progress of the Excel load (list reports).
    virtual void Load_PreviewFormHandle(TZfrxPreviewForm *AHandle) { FPreviewForm = AHandle; }
    // Prepares the pages anew.
    virtual void PrepareReport();

    // What the preview offers: the load button and the load procedures.
    virtual TZExportType ExportType() const { return etExcel; }
    virtual void LoadToExcel(const QVariant &AExcelApp);
    virtual void LoadToWord(const QVariant &AWordApp);
    virtual bool HasMedStat() const { return false; }
    virtual TZResult LoadToMedStat() { return {}; }
    // What stopped the construction or the last load (a missing template),
    // handed over once to the export or the preview that shows it.
    TZResult TakeRefusal() { return std::exchange(FRefusal, {}); }
    // A load into the office program and what stopped it.
    TZResult RunExcelLoad(const QVariant &AExcelApp)
    {
        LoadToExcel(AExcelApp);
        return TakeRefusal();
    }
    TZResult RunWordLoad(const QVariant &AWordApp)
    {
        LoadToWord(AWordApp);
        return TakeRefusal();
    }

protected:
    // Asks the report object for the next band; sets FMoreData.
    virtual void NeedData() = 0;
    // Makes the user data set the data set of the master data band; raises
    // when the template has no such band.
    void BindUserDataSet(const QString &AMasterBandName);
    // Template objects the class cannot do without; raise EZRuntimeError
    // naming the report and the object when the template lacks one.
    TZBand *RequireBand(const QString &AName) const;
    TZMemo *RequireMemo(const QString &AName) const;
    TZLine *RequireLine(const QString &AName) const;

    // A new workbook from the template ABase + ".vmd"; nullptr, the refusal
    // kept, when the templates folder has none.
    std::unique_ptr<TZWorkbook> ExcelAddWorkbook(const QString &ABase);
    // A report's period in a document title: the year, or "from-to".
    static QString PeriodTitle(bool AIsPeriod, const QString &AYear, const QString &ABeg, const QString &AEnd);
    // Keeps the refusal that stops the step.
    void Refuse(const TZResult &ARefusal) { FRefusal = ARefusal; }
    // Writes the workbook to a new file and gives it to the spreadsheet
    // program (a TZOfficeApp *), which opens it once made visible.
    void ExcelActivate(const QVariant &AExcelApp, const TZWorkbook &AWorkbook) const;
    // A progress message of a load to the preview window, when there is one.
    void SendProgress(quint32 AMsg, qintptr ARecord) const;

    QWidget *FAppHandle = nullptr;
    QString FReportName;
    QString FPreviewCaption;
    // The period of the report as its title shows it, for the document title.
    QString FDocumentPeriod;
    TZfrxPreviewForm *FPreviewForm = nullptr;
    bool FMoreData = true;

private:
    void CreateEngine(const QString &AUDSName, TZReport *AReport);

    std::unique_ptr<TZUserDataSet> FUDS;
    TZReport *FReport = nullptr;
    // The report engine when the class created it rather than sharing one.
    std::unique_ptr<TZReport> FOwnReport;
    TZResult FRefusal;
};

// A report class over one kind of report object.
template <class TMirror>
class TZFR_Of : public TZFR_Custom
{
public:
    using TZFR_Custom::TZFR_Custom;

    void LoadObject(ZRepIntf::TZRepObject *AZRep) final { Load(static_cast<TMirror *>(AZRep)); }
    // Binds the report object; derived classes go on to fill the template.
    virtual void Load(TMirror *AZRep) { FZRep = AZRep; }

protected:
    TMirror *FZRep = nullptr;
};

// Creates a report class for the application window and the report name.
using TZFRCreator = std::function<std::unique_ptr<TZFR_Custom>(QWidget *AAppHandle, const QString &AReportName)>;

// Registers the class (an empty creator removes it); returns the creator
// registered before under that name.
TZFRCreator ZRegisterReportClass(const QString &AClassName, TZFRCreator ACreator);
// Raises EZRuntimeError for a class that is not registered.
std::unique_ptr<TZFR_Custom> ZCreateReportClass(const QString &AClassName, QWidget *AAppHandle,
                                                const QString &AReportName);

struct TZFRRegistrar
{
    TZFRRegistrar(const QString &AClassName, TZFRCreator ACreator)
    {
        ZRegisterReportClass(AClassName, std::move(ACreator));
    }
};

// Sets the report state [rssExportToExcel] on a form No. 7 or No. 35 object
// for the length of an Excel load and passes the empty set again however
// the load ends.
template <class TMirror>
class TZExcelStateGuard
{
public:
    explicit TZExcelStateGuard(TMirror *AZRep) : FZRep(AZRep) { FZRep->Get_RepState(TZRepStateSet(rssExportToExcel)); }
    ~TZExcelStateGuard()
    {
        try {
            FZRep->Get_RepState(TZRepStateSet());
        } catch (const std::exception &error) {
            ZHandleException(error);
        }
    }
    TZExcelStateGuard(const TZExcelStateGuard &) = delete;
    TZExcelStateGuard &operator=(const TZExcelStateGuard &) = delete;

private:
    TMirror *FZRep;
};
