#include "reports_library/ZFR.h"
#include "codec/ZSystem.h"
#include "foundation/ZDialogs.h"
#include "foundation/ZWaitCursor.h"
#include "platform/report/ReportTemplate.h"
#include "reports_library/TZOfficeApp.h"
#include <QAction>
#include <QLabel>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>
#include <optional>

namespace {

// What a load writes, as its messages name it: the file kinds, not the
// programs that may open them.
QString LoadTarget(bool AExcel)
{
    return AExcel ? QStringLiteral("книгу XLSX") : QStringLiteral("документ ODT");
}

// Restores the status text and the cursor whatever way a load ends.
class TLoadStateGuard
{
public:
    explicit TLoadStateGuard(QLabel *panel) : FPanel(panel) {}
    ~TLoadStateGuard()
    {
        if (FReplaced)
            FPanel->setText(FSaved);
    }

    void WaitCursor() { FCursor.emplace(); }

    void ShowStatus(const QString &text)
    {
        FSaved = FPanel->text();
        FReplaced = true;
        FPanel->setText(text);
    }

private:
    QLabel *FPanel;
    QString FSaved;
    bool FReplaced = false;
    std::optional<TZWaitCursor> FCursor;
};

} // namespace

void ZShowReportResult(QWidget *AWindow, const TZResult &AResult, TZReportMessages ALook)
{
    if (ALook == TZReportMessages::Dialogs)
        ZShowResult(AResult);
    else
        ZShowResultBox(AResult, AWindow);
}

TZfrxPreviewForm::TZfrxPreviewForm(QWidget *parent) : TZReportPreview(parent) {}

TZfrxPreviewForm::~TZfrxPreviewForm()
{
    SpareAction()->setVisible(false);
    disconnect(FLoadButtonClick);
}

void TZfrxPreviewForm::Init(TZExportType AExportType, const QList<QIcon> &AExportImageList,
                            TZAutomationProc AZLoadToWordProc, TZAutomationProc AZLoadToExcelProc,
                            TZLoadToMiacProc AZLoadToMIACProc)
{
    FZLoadToWordProc = std::move(AZLoadToWordProc);
    FZLoadToExcelProc = std::move(AZLoadToExcelProc);
    FZLoadToMIACProc = std::move(AZLoadToMIACProc);

    QToolButton *button = LoadButton();
    disconnect(FLoadButtonClick);
    int image = -1;
    switch (AExportType) {
    case etWord:
    case etExcel:
        image = AExportType == etWord ? 0 : 1;
        button->setToolTip(QStringLiteral("Выгрузить в ") + LoadTarget(AExportType == etExcel));
        FZServerType = AExportType == etWord ? stWord : stExcel;
        FLoadButtonClick = connect(button, &QToolButton::clicked, this, &TZfrxPreviewForm::LoadButtonClick);
        SpareAction()->setVisible(true);
        break;
    case etNone:
        break;
    default:
        SpareAction()->setVisible(false);
        button->setToolTip(QString());
        FZServerType = stNoneServerType;
        break;
    }
    if (image >= 0) {
        ToolImages()[SpareButtonImage] = AExportImageList.value(image);
        ApplyToolImages();
    }

    if (FZLoadToMIACProc) {
        FMedStatButton = new QToolButton(ToolBar());
        FMedStatButton->setText(QStringLiteral("Загрузить в Медстат"));
        FMedStatButton->setToolTip(QStringLiteral("Загрузить в Медстат"));
        FMedStatButton->setToolButtonStyle(Qt::ToolButtonIconOnly);
        ToolImages().append(AExportImageList.value(2));
        FMedStatButton->setIcon(ToolImages().last());
        // Directly after the load button.
        const QList<QAction *> actions = ToolBar()->actions();
        const int at = actions.indexOf(SpareAction()) + 1;
        ToolBar()->insertWidget(actions.value(at), FMedStatButton);
        connect(FMedStatButton, &QToolButton::clicked, this, [this] {
            try {
                ZShowReportResult(parentWidget(), FZLoadToMIACProc());
            } catch (const std::exception &error) {
                ShowError(error);
            }
        });
    }
}

bool TZfrxPreviewForm::IsLoadButtonShown() const
{
    return SpareAction()->isVisible();
}

void TZfrxPreviewForm::LoadButtonClick()
{
    // Posted, so that the click returns before the long load starts.
    if (FZServerType == stExcel)
        PostMessage(ZFR_WM_LOADTOEXCEL);
    else if (FZServerType == stWord)
        PostMessage(ZFR_WM_LOADTOWORD);
}

void TZfrxPreviewForm::PostMessage(quint32 AMsg, qintptr AWParam, qintptr ALParam)
{
    QMetaObject::invokeMethod(
        this, [this, AMsg, AWParam, ALParam] { Perform(AMsg, AWParam, ALParam); }, Qt::QueuedConnection);
}

bool TZfrxPreviewForm::Perform(quint32 AMsg, qintptr, qintptr ALParam)
{
    switch (AMsg) {
    case ZFR_WM_LOADTOWORD:
    case ZFR_WM_LOADTOEXCEL:
        try {
            AutomationLoad(AMsg == ZFR_WM_LOADTOEXCEL);
        } catch (const std::exception &error) {
            ShowError(error);
        }
        return true;
    case ZFR_WM_PROGRESS:
        StatusPanel(1)->setText(QString::number(ALParam));
        StatusBar()->repaint();
        return true;
    case ZFR_WM_PROGRESSEND:
        StatusPanel(0)->clear();
        StatusPanel(1)->clear();
        StatusBar()->repaint();
        return true;
    default:
        return false;
    }
}

// Loads the report into a workbook or a text document, written as a file
// and shown on the desktop (TZOfficeApp), through the running instance or a
// new one. A failure of the program's own kind is shown with the load's
// title; any other failure passes on to the caller.
void TZfrxPreviewForm::AutomationLoad(bool AExcel)
{
    const QString progId = AExcel ? QStringLiteral("Excel.Application") : QStringLiteral("Word.Application");
    const QString target = LoadTarget(AExcel);
    const TZAutomationProc &proc = AExcel ? FZLoadToExcelProc : FZLoadToWordProc;
    try {
        TLoadStateGuard guard(StatusPanel(0));
        IZOfficeConnector *connector = ZOfficeConnector();
        guard.WaitCursor();
        if (FZServerType == stExcel || FZServerType == stWord)
            guard.ShowStatus(QStringLiteral("Отчет выгружается в ") + target);
        repaint();
        if (proc) {
            TZOfficeApp *app = connector->GetActiveObject(progId);
            if (!app)
                app = connector->CreateOleObject(progId);
            ZShowReportResult(parentWidget(), proc(ZOfficeAppVariant(app)));
            app->SetVisible(true);
        }
    } catch (const Exception &error) {
        ZMessageBoxError(this, QStringLiteral("Ошибка при выгрузке отчета в %1!\r\n%2").arg(target, error.Message()));
    }
}

void TZfrxPreviewForm::ShowError(const std::exception &error)
{
    // The report engine fails a print or a PDF for want of a printer or a
    // writable file: the user's to mend, and a new try can be made.
    if (const auto *output = dynamic_cast<const EReportError *>(&error))
        ZHandleException(EZOutputError(output->Message()));
    else
        ZHandleException(error);
}
