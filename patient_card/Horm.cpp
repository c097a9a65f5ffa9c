#include "patient_card/Horm.h"

#include "foundation/TZCheckedVocTree.h"
#include "foundation/TZSVoc.h"
#include "patient_card/ZPatientInfo.h"
#include "session/Globals.h"
#include "session/ZInputChecks.h"
#include "session/ZSVocs.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

namespace {

const TZCourseKind HormKind{"Horm",
                            4,
                            "КУРС ГОРМОНОИММУНОТЕРАПИИ",
                            "Курс гормоноиммунотерапии",
                            "Л-Р",
                            "Линия гормоноиммунотерапии:",
                            slHormLine,
                            false};

const char *const KindsId = "04/3";

} // namespace

TfrmHorm::TfrmHorm(const TZCardContext &AContext, QWidget *AParent)
    : TZDrugCourseEditor(AContext, AContext.PI->CDSI_Horm, HormKind, AParent)
{
    AddKindField();
}

void TfrmHorm::AddKindField()
{
    QGridLayout *grid = DataGrid();
    BitBtn_HormKind = new QPushButton(QStringLiteral("4. Вид гормоноиммунотерапии:"));
    BitBtn_HormKind->setAutoDefault(false);
    Label_HormKind = new QLabel;
    Label_HormKind->setWordWrap(true);
    grid->addWidget(BitBtn_HormKind, KindRow, 0);
    grid->addWidget(Label_HormKind, KindRow, 1);
    connect(BitBtn_HormKind, &QPushButton::clicked, this, [this] { ChooseHormKind(); });
}

void TfrmHorm::SetZHormKind(quint16 AValue)
{
    FZHormKind = AValue;
    const TZSVoc *kinds = ZSVoc(KindsId);
    Label_HormKind->setText(kinds ? kinds->GetTextOfWValue(AValue, tvNone, true, false) : QString());
}

void TfrmHorm::ChooseHormKind()
{
    const TZSVoc *kinds = ZSVoc(KindsId);
    if (!kinds || !Ctx().ZVocSTVoc)
        return;
    Ctx().ZVocSTVoc->DoActivateZSVocAsZSTVocForChoice(
        *kinds, vmChoiceAndRadioItem, FZHormKind, [this](qint32 AValue) { SetZHormKind(quint16(AValue)); }, false,
        svkWordSet, false);
    focusNextChild();
}

void TfrmHorm::LoadKind() { SetZHormKind(quint16(CourseField("Kind")->AsInteger())); }

void TfrmHorm::SaveKind() { CourseField("Kind")->SetAsInteger(qint16(FZHormKind)); }

void TfrmHorm::ClearKind() { SetZHormKind(0); }

bool TfrmHorm::ValidateKind()
{
    return ZCheckCondition(BitBtn_HormKind, FZHormKind != 0, ZNotFilledText(QStringLiteral("4.Вид")));
}

void TfrmHorm::EnableKind(bool AEnabled) { BitBtn_HormKind->setEnabled(AEnabled); }
