/*
 * Base of the report classes. It looks up the template, then builds a user data set whose first
 * and next events call NeedData and whose end is the negation of FMoreData. It reports through the
 * engine it was given, or through one it creates and owns. Missing template files become a kept
 * refusal, while missing template objects raise EZRuntimeError. A registry of creators, keyed by
 * class name, builds classes by name for the exports.
 */
#include "reports_library/TZFR_Custom.h"
#include "foundation/ZDesktopOpen.h"
#include "reports_library/TZOfficeApp.h"
#include "reports_library/TZWorkbook.h"
#include "reports_library/ZRepTemplates.h"
#include <QDir>
#include <QHash>

TZFR_Custom::TZFR_Custom(QWidget *AAppHandle, const QString &AReportName, const QString &AUDSName, TZReport *AReport,
                         bool AIsLoad)
    : FAppHandle(AAppHandle), FReportName(AReportName)
{
    // An empty path means the templates folder has no file of that name.
    const QString fileName = ZFindTemplateFile(AReportName + QStringLiteral(".fr3"));
    if (fileName.isEmpty()) {
        Refuse(ZTemplateNotFound(AReportName + QStringLiteral(".fr3")));
        // Returning before CreateEngine leaves FUDS and FReport null.
        return;
    }
    CreateEngine(AUDSName, AReport);
    // When AIsLoad is false the engine exists but stays empty even though the template was found.
    if (AIsLoad)
        FReport->LoadFromFile(fileName);
}

TZFR_Custom::TZFR_Custom(QWidget *AAppHandle, const QString &AReportName, const QString &AUDSName, TZReport *AReport,
                         TZPartTemplates)
    : FAppHandle(AAppHandle), FReportName(AReportName)
{
    // This constructor does no template lookup, so the engine and data set are always created
    // here.
    CreateEngine(AUDSName, AReport);
}

void TZFR_Custom::CreateEngine(const QString &AUDSName, TZReport *AReport)
{
    FUDS = std::make_unique<TZUserDataSet>();
    FUDS->UserName = AUDSName;
    // First and next both fetch a band, and moving back does nothing. FMoreData starts true, so
    // the data set is not at its end before the first NeedData.
    FUDS->OnFirst = [this] { NeedData(); };
    FUDS->OnNext = [this] { NeedData(); };
    FUDS->OnPrior = [] {};
    FUDS->OnCheckEOF = [this] { return !FMoreData; };
    // Without a shared engine, the class creates its own; FOwnReport frees it together with the
    // class. A shared engine is only pointed to.
    if (!AReport) {
        FOwnReport = std::make_unique<TZReport>();
        AReport = FOwnReport.get();
    }
    FReport = AReport;
}

TZFR_Custom::~TZFR_Custom() = default;

void TZFR_Custom::BindUserDataSet(const QString &AMasterBandName)
{
    // RequireBand throws before SetDataSet runs, so a template without the band binds nothing.
    FReport->SetDataSet(RequireBand(AMasterBandName), FUDS.get());
}

TZBand *TZFR_Custom::RequireBand(const QString &AName) const
{
    TZBand *band = FReport->FindBand(AName);
    if (!band)
        throw EZRuntimeError(QStringLiteral("В шаблоне отчета %1 нет бэнда %2!").arg(FReportName, AName));
    return band;
}

TZMemo *TZFR_Custom::RequireMemo(const QString &AName) const
{
    TZMemo *memo = FReport->FindMemo(AName);
    if (!memo)
        throw EZRuntimeError(QStringLiteral("В шаблоне отчета %1 нет объекта %2!").arg(FReportName, AName));
    return memo;
}

TZLine *TZFR_Custom::RequireLine(const QString &AName) const
{
    TZLine *line = FReport->FindLine(AName);
    if (!line)
        throw EZRuntimeError(QStringLiteral("В шаблоне отчета %1 нет объекта %2!").arg(FReportName, AName));
    return line;
}

void TZFR_Custom::PrepareReport()
{
    FReport->PrepareReport(true);
}

// This default writes nothing and keeps no refusal, so RunExcelLoad on a class that does not
// override it returns an empty result.
void TZFR_Custom::LoadToExcel(const QVariant &) {}

void TZFR_Custom::LoadToWord(const QVariant &) {}

std::unique_ptr<TZWorkbook> TZFR_Custom::ExcelAddWorkbook(const QString &ABase)
{
    const QString name = ABase + QLatin1Char('.') + ZWorkbookTemplateExt;
    const QString path = ZFindTemplateFile(name);
    if (path.isEmpty()) {
        // The refusal is kept for TakeRefusal, and the caller receives nullptr.
        Refuse(ZTemplateNotFound(name));
        return nullptr;
    }
    return TZWorkbook::Open(path);
}

QString TZFR_Custom::DocumentTitle() const
{
    // An empty caption gives "Отчет". The period is appended after a space only when set, so
    // caption "A" with period "B" gives "A B".
    const QString report = GetPreviewCaption().isEmpty() ? QStringLiteral("Отчет") : GetPreviewCaption();
    return FDocumentPeriod.isEmpty() ? report : report + QLatin1Char(' ') + FDocumentPeriod;
}

QString TZFR_Custom::PeriodTitle(bool AIsPeriod, const QString &AYear, const QString &ABeg, const QString &AEnd)
{
    // For example, (true, y, "a", "b") gives "a-b", while (false, "y", …) gives "y" and ignores
    // the begin and end.
    return AIsPeriod ? ABeg + QLatin1Char('-') + AEnd : AYear;
}

void TZFR_Custom::ExcelActivate(const QVariant &AExcelApp, const TZWorkbook &AWorkbook) const
{
    TZOfficeApp *app = ZOfficeAppOf(AExcelApp);
    if (!app)
        throw EZRuntimeError(QStringLiteral("Не задано приложение для загрузки отчета!"));
    // Each load is a new workbook, as a new unsaved book would be.
    app->AddDocument(ZWriteTempDocument(DocumentTitle(), QStringLiteral("xlsx"),
                                        [&AWorkbook](const QString &APath) { AWorkbook.SaveToFile(APath); }));
}

namespace {

QHash<QString, TZFRCreator> &Classes()
{
    // A function-local static is built on first use, so registrars in other translation units can
    // register during static initialisation without depending on its order.
    static QHash<QString, TZFRCreator> classes;
    return classes;
}

} // namespace

TZFRCreator ZRegisterReportClass(const QString &AClassName, TZFRCreator ACreator)
{
    // take removes any earlier creator, so an empty ACreator leaves the name unregistered.
    TZFRCreator previous = Classes().take(AClassName);
    if (ACreator)
        Classes().insert(AClassName, std::move(ACreator));
    return previous;
}

std::unique_ptr<TZFR_Custom> ZCreateReportClass(const QString &AClassName, QWidget *AAppHandle,
                                                const QString &AReportName)
{
    const auto found = Classes().constFind(AClassName);
    if (found == Classes().constEnd())
        throw EZRuntimeError(QStringLiteral("В библиотеке отчетов нет отчета %1!").arg(AClassName));
    // The creator receives the window and report name; a refusal inside its construction is left
    // to the caller.
    return found.value()(AAppHandle, AReportName);
}

void TZFR_Custom::SendProgress(quint32 AMsg, qintptr ARecord) const
{
    // Without a preview form, the progress message is dropped.
    if (FPreviewForm)
        FPreviewForm->Perform(AMsg, 0, ARecord);
}
