#include "patient_card/Horm.h"
#include "foundation/TZCheckedVocTree.h"
#include "foundation/ZDialogs.h"
#include "patient_card/ZPatientInfo.h"
#include "session/TZSession.h"
#include "session/ZInputChecks.h"
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

namespace {

const TZCourseKind HormKind{
    "Horm",     4,    "КУРС ГОРМОНОИММУНОТЕРАПИИ", "Курс гормоноиммунотерапии", "Л-Р", "Линия гормоноиммунотерапии:",
    slHormLine, false};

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
    FKind.Button = new QPushButton(QStringLiteral("4. Вид гормоноиммунотерапии:"));
    FKind.Button->setAutoDefault(false);
    FKind.Label = new QLabel;
    FKind.Label->setWordWrap(true);
    FKind.Session = Ctx().Session;
    FKind.SVocId = KindsId;
    grid->addWidget(FKind.Button, KindRow, 0);
    grid->addWidget(FKind.Label, KindRow, 1);
    OrderKindField(FKind.Button);
    connect(FKind.Button, &QPushButton::clicked, this, [this] { ChooseHormKind(); });
}

void TfrmHorm::ChooseHormKind()
{
    if (!Ctx().Session->SVoc(KindsId) || !Ctx().ZVocSTVoc)
        return;
    FKind.Choose(Ctx().ZVocSTVoc);
    focusNextChild();
}

void TfrmHorm::LoadKind()
{
    SetZHormKind(quint16(CourseField("Kind")->AsInteger()));
}

void TfrmHorm::SaveKind()
{
    CourseField("Kind")->SetAsInteger(qint16(FKind.Value));
}

void TfrmHorm::ClearKind()
{
    SetZHormKind(0);
}

bool TfrmHorm::ValidateKind()
{
    return ZCheckCondition(FKind.Button, FKind.Value != 0, ZNotFilledText(QStringLiteral("4.Вид")));
}

void TfrmHorm::EnableKind(bool AEnabled)
{
    FKind.Button->setEnabled(AEnabled);
}
