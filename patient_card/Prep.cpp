/*
 * Builds the editor for one drug line: a drug name shown as text, a numeric total dose and a unit
 * combo, tied to the record's PrepCD, PrepDose and PrepUnit fields through SetBindings. Load
 * stores the course's mode and hands the rest to TZCardEditor::Load. Validation asks for a
 * non-zero dose and then a chosen unit, and closing re-enables the wrapper's controls once the
 * base editor lets it close.
 */
#include "patient_card/Prep.h"
#include "foundation/TZCheckedVocTree.h"
#include "foundation/TZComboBox.h"
#include "patient_card/ZNumberEdit.h"
#include "patient_card/ZPatientInfo.h"
#include "session/ZInputChecks.h"
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

TfrmPrep::TfrmPrep(const TZCardContext &AContext, QWidget *AParent)
    : TZCardEditor(AContext, QStringLiteral("ПРЕПАРАТ"), QStringLiteral("новый"), AContext.PI->CDSI_Prep, QString(),
                   AParent, QSize(480, 200))
{
    auto *grid = new QGridLayout(DataPanel());
    grid->addWidget(new QLabel(QStringLiteral("1. Название:")), 0, 0);
    Label_PrepName = new QLabel;
    Label_PrepName->setWordWrap(true);
    grid->addWidget(Label_PrepName, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("2. Суммарная доза:")), 1, 0);
    Memo_PrepDose = new TZNumberEdit(7, true);
    Memo_PrepDose->setMaximumWidth(90);
    grid->addWidget(Memo_PrepDose, 1, 1, Qt::AlignLeft);
    ZComboBox_PrepUnit = AddCombo(grid, 2, QStringLiteral("3. Единицы измерения:"), "06/3");
    grid->setRowStretch(3, 1);
    (new QVBoxLayout(ZClientArea()))->addWidget(DataPanel());
    // The drug is chosen when the line is added and only shown here.
    SetBindings({
        {QStringLiteral("PrepCD"), [this](const TField *f) { SetZPrep(f->AsInteger()); }, {}},
        BindCombo(QStringLiteral("PrepUnit"), ZComboBox_PrepUnit),
        BindFloat(QStringLiteral("PrepDose"), Memo_PrepDose, 2),
    });
}

void TfrmPrep::Load(TZMode AMode, TZMode AParentMode)
{
    FParentMode = AParentMode;
    TZCardEditor::Load(AMode);
    // The name label is enabled whatever the mode.
    Label_PrepName->setEnabled(true);
    // Focus goes to the dose only when editing; in view mode the focus is left alone.
    if (AMode == mdEDIT)
        Memo_PrepDose->setFocus();
}

void TfrmPrep::SetZPrep(qint32 ACode)
{
    FZPrep = ACode;
    TZCheckedVocTree *voc = Ctx().ZVocPrep;
    // If the code is zero or the context has no drug vocabulary, the name is cleared and no lookup
    // is made.
    Label_PrepName->setText(voc && ACode != 0 ? voc->GetNodeTextOfCD_(ACode) : QString());
}

// The dose comes before the unit: a line with neither reports the dose.
bool TfrmPrep::ZValidate()
{
    TZFRoot_::ZValidate();
    // A dose of exactly zero counts as not filled, and Refuse reports it on the dose field.
    if (Memo_PrepDose->AsFloat() == 0)
        return Refuse(Memo_PrepDose, ZNotFilledText(QStringLiteral("2.Суммарная доза")));
    return Required(ZComboBox_PrepUnit, QStringLiteral("3.Единица измерения"));
}

bool TfrmPrep::ZCanClose()
{
    if (!TZCardEditor::ZCanClose())
        return false;
    // This runs only after the base editor agrees to close, so a refused close leaves the
    // wrapper's controls as they are.
    Wrapper()->ReEnableControls();
    return true;
}
