/*
 * Lets the user pick how a patient's registration card is output and then outputs it. Print_RK
 * checks access, loads the patient for viewing and loads the extract, with a guard that clears
 * both again. It then runs the format dialog. The text format opens the extract window, and the
 * table format builds TZRep_RK for the reports library.
 */
#include "queries_reports/Rep_RK.h"
#include "codec/ZSystem.h"
#include "foundation/ZDialogs.h"
#include "patient_card/Extract.h"
#include "patient_card/ZExtract.h"
#include "patient_card/ZPatientInfo.h"
#include "platform/core/ScopeGuard.h"
#include "queries_reports/TZRep_RK.h"
#include "queries_reports/ZDLLF.h"
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QTextDocument>
#include <QVBoxLayout>

TfrmRep_RK::TfrmRep_RK(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Выбор формата РК"));
    auto *layout = new QVBoxLayout(this);
    auto *group = new QGroupBox(QStringLiteral("Формат:"), this);
    auto *groupLayout = new QVBoxLayout(group);
    RadioButton_TextDoc = new QRadioButton(QStringLiteral("Текстовый документ"), group);
    RadioButton_Table = new QRadioButton(QStringLiteral("Таблица"), group);
    RadioButton_TextDoc->setChecked(true);
    groupLayout->addWidget(RadioButton_TextDoc);
    groupLayout->addWidget(RadioButton_Table);
    layout->addWidget(group);
    auto *buttons = new QHBoxLayout;
    BitBtn_Run = new QPushButton(QStringLiteral("Выполнить"), this);
    BitBtn_Cancel = new QPushButton(QStringLiteral("Отмена"), this);
    buttons->addStretch();
    buttons->addWidget(BitBtn_Run);
    buttons->addWidget(BitBtn_Cancel);
    layout->addLayout(buttons);
    connect(BitBtn_Run, &QPushButton::clicked, this, [this] { done(mrOk); });
    connect(BitBtn_Cancel, &QPushButton::clicked, this, [this] { done(mrCancel); });
}

TfrmRep_RK::~TfrmRep_RK() = default;

void TfrmRep_RK::Load(TZMode AMode, TZRK_Format AZRK_Format)
{
    if (AMode != mdEDIT)
        throw EZRuntimeError(QStringLiteral("Ошибка в процедуре TfrmRep_RK.Load(AMode: TZMode)"));
    (AZRK_Format == foTextDoc ? RadioButton_TextDoc : RadioButton_Table)->setChecked(true);
    setWindowTitle(QStringLiteral("Формат РК"));
    BitBtn_Run->setEnabled(true);
    BitBtn_Cancel->setEnabled(true);
}

TZRK_Format TfrmRep_RK::Format() const
{
    // Any choice other than the text document means the table.
    return RadioButton_TextDoc->isChecked() ? foTextDoc : foTable;
}

namespace {

void PrintAsTable(const TZPrintRKEnv &AEnv)
{
    QTextDocument hidden;
    // The card is written in table form into a document that is never shown and is discarded when
    // the function returns.
    AEnv.ZEI->LoadToRichEdit_RK(&hidden, foTable);
    TZRep_RK rep(AEnv.ZEI->ZVocRK());
    if (AEnv.ShowReport)
        AEnv.ShowReport(rtRK, &rep);
    else
        ShowModal_RepDLL(rtRK, &rep);
}

// A caller-supplied Exec replaces the dialog's own exec.
int Run(const TZPrintRKEnv &AEnv, QDialog &ADialog)
{
    return AEnv.Exec ? AEnv.Exec(ADialog) : ADialog.exec();
}

} // namespace

void Print_RK(TZRK_Format &AFormat, qint32 ADBCD, qint32 APatientCD, const TZPrintRKEnv &AEnv)
{
    // The access check is skipped when IsAccess is unset. A refusal is shown and nothing is
    // loaded.
    if (AEnv.IsAccess && !ZShowResult(AEnv.IsAccess()))
        return;
    if (!ZShowResult(AEnv.PI->Load(mdVIEW, ADBCD, APatientCD)))
        return;
    // The guard is set only after the patient loaded, so a failed load never unloads. On cancel
    // and on errors it clears the extract and unloads the patient.
    const auto release = ZFinally([&AEnv] {
        AEnv.ZEI->Clear();
        AEnv.PI->UnLoad();
    });
    AEnv.ZEI->Load();
    TfrmExtract extract;
    TfrmRep_RK form;
    form.Load(mdEDIT, AFormat);
    // A cancelled dialog returns with AFormat unchanged.
    if (Run(AEnv, form) != mrOk)
        return;
    // The chosen format is written back before output, so the caller keeps it for the next card.
    AFormat = form.Format();
    if (AFormat == foTextDoc) {
        extract.Load(mdEDIT, AEnv.ZEI, TZExtractTP::etRK);
        Run(AEnv, extract);
        return;
    }
    PrintAsTable(AEnv);
}
