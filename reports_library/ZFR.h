#pragma once
// The preview of every report of the library: the engine's preview with a
// load button for Word or Excel, an optional MedStat button, and status
// panels that the list reports use for progress during their Excel load.
#include "platform/core/TZResult.h"
#include "platform/report/ReportPreview.h"
#include <QVariant>
#include <functional>

class QToolButton;

enum TZExportType { etNone, etWord, etExcel };
enum TZServerType { stNoneServerType, stExcel, stWord };

// Writes the report into the application object (a TZOfficeApp *); refused
// when a template is missing.
using TZAutomationProc = std::function<TZResult(const QVariant &AApp)>;
// Loads the form into a MedStat table: what it came to.
using TZLoadToMiacProc = std::function<TZResult()>;

// How the library's messages look: its system boxes, which belong to the
// client's window, or the program's own message dialogs (the combined
// form's check of its templates, made before it takes the client's window).
enum class TZReportMessages { Boxes, Dialogs };
// The library's window side: shows the notes of what a report class, a load
// or an export came to, each as the message of its kind; AWindow is the
// client's window the boxes belong to.
void ZShowReportResult(QWidget *AWindow, const TZResult &AResult, TZReportMessages ALook = TZReportMessages::Boxes);

// The preview's own messages.
constexpr quint32 ZFR_WM_LOADTOWORD = 0x0400 + 405;  // 1429, posted by the load button
constexpr quint32 ZFR_WM_LOADTOEXCEL = 0x0400 + 406; // 1430, posted by the load button
constexpr quint32 ZFR_WM_PROGRESS = 0x0400 + 407;    // 1431, LParam: the record about to be written
constexpr quint32 ZFR_WM_PROGRESSEND = 0x0400 + 408; // 1432

class TZfrxPreviewForm : public TZReportPreview
{
    Q_OBJECT
public:
    explicit TZfrxPreviewForm(QWidget *parent = nullptr);
    ~TZfrxPreviewForm() override;

    // AExportImageList: index 0 the Word icon, 1 Excel, 2 MedStat.
    void Init(TZExportType AExportType, const QList<QIcon> &AExportImageList, TZAutomationProc AZLoadToWordProc,
              TZAutomationProc AZLoadToExcelProc, TZLoadToMiacProc AZLoadToMIACProc);

    // Handles one of the preview's messages at once (a sent message);
    // answers false for any other message.
    bool Perform(quint32 AMsg, qintptr AWParam = 0, qintptr ALParam = 0);
    // Queues the message for the preview's event loop.
    void PostMessage(quint32 AMsg, qintptr AWParam = 0, qintptr ALParam = 0);

    QToolButton *LoadButton() const { return SpareButton(); }
    bool IsLoadButtonShown() const;
    QToolButton *MedStatButton() const { return FMedStatButton; }
    TZServerType ServerType() const { return FZServerType; }

protected:
    // Passes the failure to the program's exception handler; a print or PDF
    // that could not be made goes as an EZOutputError, shown with its reason
    // while the preview stays open.
    void ShowError(const std::exception &error) override;

private:
    void LoadButtonClick();
    void AutomationLoad(bool AExcel);

    TZAutomationProc FZLoadToWordProc;
    TZAutomationProc FZLoadToExcelProc;
    TZLoadToMiacProc FZLoadToMIACProc;
    TZServerType FZServerType = stNoneServerType;
    QToolButton *FMedStatButton = nullptr;
    QMetaObject::Connection FLoadButtonClick;
};
