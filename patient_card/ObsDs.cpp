/*
 * Builds the editor of one tumour-process state as a grid of labels and combo boxes, then ties
 * each widget to a dataset field through bindings that the base editor runs on load and save. The
 * number and topography are shown as text only, while the state and the response to treatment are
 * combo boxes that read and write their fields. The response combo has no vocabulary and is filled
 * here from a fixed list.
 */
#include "patient_card/ObsDs.h"
#include "foundation/TZComboBox.h"
#include "patient_card/ZPatientInfo.h"
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QVBoxLayout>

namespace {

// The response to treatment by the solid-tumour criteria.
const char *const RecistItems[] = {"Полный ответ (CR)", "Частичный ответ (PR)", "Стабилизация (SD)",
                                   "Прогрессирование (PD)"};

} // namespace

TfrmObsDs::TfrmObsDs(const TZCardContext &AContext, QWidget *AParent)
    : TZCardEditor(AContext, QStringLiteral("СОСТОЯНИЕ ОПУХОЛЕВОГО ПРОЦЕССА"), QStringLiteral("новое"),
                   AContext.PI->CDSI_ObsDs, QString(), AParent, QSize(500, 200))
{
    auto *grid = new QGridLayout(DataPanel());
    grid->addWidget(new QLabel(QStringLiteral("1. Порядковый номер опухоли:")), 0, 0);
    Label_Number = new QLabel;
    grid->addWidget(Label_Number, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("2. Топография:")), 1, 0);
    Label_Top = new QLabel;
    grid->addWidget(Label_Top, 1, 1);
    ZComboBox_ObsDsState = AddCombo(grid, 2, QStringLiteral("3. Состояние:"), "08/3");
    auto *supp = new QGroupBox(QStringLiteral("Дополнительные сведения:"));
    auto *suppGrid = new QGridLayout(supp);
    ZCB_ObsDs_RECIST =
        AddCombo(suppGrid, 0, QStringLiteral("Ответ на лечение (RECIST):"), static_cast<const TZSVoc *>(nullptr));
    // Items get the codes 1 to 4 in list order, so "Стабилизация (SD)" at index 2 is stored as
    // code 3.
    for (int i = 0; i < int(std::size(RecistItems)); ++i)
        ZCB_ObsDs_RECIST->AddItem(QString::fromUtf8(RecistItems[i]), i + 1);
    auto *layout = new QVBoxLayout(ZClientArea());
    layout->addWidget(DataPanel());
    layout->addWidget(supp);
    SetDataPanels({DataPanel(), supp});
    // Each shown binding only writes the field's text into its label, and its empty third member
    // gives it no save part, so the number and topography are never written back from this form.
    const auto shown = [](QLabel *ALabel) { return [ALabel](const TField *f) { ALabel->setText(f->AsString()); }; };
    SetBindings({
        {QStringLiteral("Z_ObsDsNumber"), shown(Label_Number), {}},
        {QStringLiteral("Z_ObsDsTop"), shown(Label_Top), {}},
        // A state not given yet shows the item of code 0 where there is one.
        {QStringLiteral("ObsDsState"),
         [this](const TField *f) { ZComboBox_ObsDsState->ZSetIndexFromCD(f->IsNull() ? 0 : f->AsInteger()); },
         [this](TField *f) { SaveCombo(f, ZComboBox_ObsDsState); }},
        BindCombo(QStringLiteral("RECIST"), ZCB_ObsDs_RECIST),
    });
}
