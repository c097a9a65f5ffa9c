/*
 * Shows a dialog that asks for a report title and prints the working list under it. Pressing
 * Report, or Enter in the title, checks the title and posts DoReport. DoReport disables the
 * dialog, runs RunPrint and reports any error before enabling the dialog again. RunPrint builds
 * TZRep_QL over the working list and the print datasets, routes its progress messages to Perform,
 * and restores the working list's state however the print ends.
 */
#include "queries_reports/Rep_PrintWL.h"
#include "codec/ZSessionEnd.h"
#include "codec/ZSystem.h"
#include "foundation/ZDialogs.h"
#include "foundation/ZEncryptComp.h"
#include "foundation/ZEnterMovesFocus.h"
#include "foundation/ZWaitCursor.h"
#include "platform/core/ScopeGuard.h"
#include "platform/dataset/ClientDataSet.h"
#include "queries_reports/TZRep_QL.h"
#include "queries_reports/T_dmPrintWL.h"
#include "queries_reports/ZDLLF.h"
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

TfrmRep_PrintWL::TfrmRep_PrintWL(const TZPrintWLEnv &AEnv, QWidget *parent) : QDialog(parent), FEnv(AEnv)
{
    setWindowTitle(QStringLiteral("Введите название отчета"));
    auto *layout = new QGridLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Название отчета:"), this), 0, 0, 1, 4);
    Edit_PrintWL_Header = new QLineEdit(this);
    layout->addWidget(Edit_PrintWL_Header, 1, 0, 1, 4);
    BitBtn_Rep = new QPushButton(QStringLiteral("Отчет"), this);
    BitBtn_Exit = new QPushButton(QStringLiteral("Выход"), this);
    // Neither button becomes the dialog's default, so Enter in the title reaches the action set up
    // below instead of pressing a button.
    BitBtn_Rep->setAutoDefault(false);
    BitBtn_Exit->setAutoDefault(false);
    layout->addWidget(BitBtn_Rep, 2, 2);
    layout->addWidget(BitBtn_Exit, 2, 3);
    StatusBar_Info[0] = new QLabel(this);
    StatusBar_Info[1] = new QLabel(this);
    StatusBar_Info[0]->setMinimumWidth(518);
    StatusBar_Info[1]->setMinimumWidth(50);
    StatusBar_Info[1]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    layout->addWidget(StatusBar_Info[0], 3, 0, 1, 3);
    layout->addWidget(StatusBar_Info[1], 3, 3);
    connect(BitBtn_Rep, &QPushButton::clicked, this, &TfrmRep_PrintWL::BitBtn_RepClick);
    // Exit ends the dialog with mrCancel.
    connect(BitBtn_Exit, &QPushButton::clicked, this, [this] { done(mrCancel); });
    // Enter in the title makes the report.
    ZEnterMovesFocus(this, {.Actions = {{Edit_PrintWL_Header, [this] { BitBtn_Rep->click(); }}}});
    // Without a caller-supplied ShowReport, reports are shown modally through the library's
    // binding.
    if (!FEnv.ShowReport)
        FEnv.ShowReport = [](qint32 ARepTp, ZRepIntf::TZRepObject *AZRep) { ShowModal_RepDLL(ARepTp, AZRep); };
}

TfrmRep_PrintWL::~TfrmRep_PrintWL() = default;

void TfrmRep_PrintWL::Load(TZMode AMode, const QString &AReportTitle)
{
    // Only mdEDIT is accepted. The given title is offered in the edit field, and the controls are
    // enabled.
    if (AMode != mdEDIT)
        throw EZRuntimeError(QStringLiteral("Ошибка в процедуре TfrmRep_PrintWL.Load"));
    FReportTitle = AReportTitle;
    Edit_PrintWL_Header->setText(AReportTitle);
    SetControlsEnabled(true);
    Edit_PrintWL_Header->setFocus();
}

void TfrmRep_PrintWL::SetControlsEnabled(bool AEnabled)
{
    // Disables the whole dialog as well as the two buttons while a print runs.
    setEnabled(AEnabled);
    BitBtn_Rep->setEnabled(AEnabled);
    BitBtn_Exit->setEnabled(AEnabled);
}

void TfrmRep_PrintWL::BitBtn_RepClick()
{
    // A title of only blanks counts as empty. An error is shown and focus returns to the title.
    if (Edit_PrintWL_Header->text().trimmed().isEmpty()) {
        ZShowError(QStringLiteral("Не введена позиция \"Название отчета\"!"));
        Edit_PrintWL_Header->setFocus();
        return;
    }
    // Queued, so the click handler returns first and DoReport runs from the event loop.
    QMetaObject::invokeMethod(this, &TfrmRep_PrintWL::DoReport, Qt::QueuedConnection);
}

void TfrmRep_PrintWL::Perform(quint32 AMsg, qintptr ALParam)
{
    // The record counter goes to the right-hand part of the status bar. The end message clears
    // both parts, and other messages are ignored.
    if (AMsg == TZRep_QL::WM_Progress)
        StatusBar_Info[1]->setText(QString::number(ALParam));
    if (AMsg == TZRep_QL::WM_ProgressEnd) {
        StatusBar_Info[0]->clear();
        StatusBar_Info[1]->clear();
    }
}

void TfrmRep_PrintWL::DoReport()
{
    SetControlsEnabled(false);
    StatusBar_Info[0]->setText(QStringLiteral("Выполняется формирование отчета"));
    StatusBar_Info[1]->clear();
    // Repainted at once so that the status text is visible before the print blocks the event loop.
    repaint();
    // A failing print is reported and leaves the dialog and the working list
    // usable; it never ends the program.
    try {
        RunPrint();
    } catch (const Exception &error) {
        ZPassSessionEnd();
        ZShowError(QStringLiteral("Ошибка при формировании отчета!\n") + error.Message());
    } catch (const std::exception &error) {
        ZShowError(QStringLiteral("Ошибка при формировании отчета!\n") + QString::fromUtf8(error.what()));
    }
    // Reached after success and after any caught error. Focus moves to Exit.
    SetControlsEnabled(true);
    BitBtn_Exit->setFocus();
}

void TfrmRep_PrintWL::RunPrint()
{
    const TZWaitCursor wait;
    T_dmPrintWL dm(FEnv.Cipher, FEnv.IsEncryption);
    TClientDataSet *wl = FEnv.CDS_WL;
    // The calculated-fields setting and the current row are saved so the guard below can restore
    // them.
    const bool autoCalc = wl->AutoCalcFields();
    // The print walks the whole list; the clerk's row is current again after it.
    const TBookmark current = wl->GetBookmark();
    wl->SetAutoCalcFields(false);
    wl->DisableControls();
    // The guard restores the calculated-fields setting, returns to the saved row and re-enables
    // the controls, whether RunPrint returns or throws.
    const auto restore = ZFinally([wl, autoCalc, current] {
        wl->SetAutoCalcFields(autoCalc);
        wl->GotoBookmark(current);
        wl->EnableControls();
    });
    // The title is read from the edit field when the report is built. Progress messages from the
    // report go to Perform.
    TZRep_QL rep(
        *FEnv.Session, Edit_PrintWL_Header->text(), wl, dm.CDS_PrintWL_SuppInfo, dm.CDS_PrintWL_Patient,
        dm.CDS_PrintWL_Ds, FEnv.RemoteServer, [this](quint32 msg, qintptr lparam) { Perform(msg, lparam); },
        FEnv.ZVocSick, FEnv.ZVocSubArea, FEnv.ZSVocArea);
    FEnv.ShowReport(rtQL, &rep);
}

void ZShowRep_PrintWL(const TZPrintWLEnv &AEnv, const QString &ATitle, QWidget *AParent)
{
    // The dialog lives on the stack and runs modally. Load is always called in mdEDIT here, so it
    // does not raise.
    TfrmRep_PrintWL form(AEnv, AParent);
    form.Load(mdEDIT, ATitle);
    form.exec();
}
