/*
 * Adds the kind field to the drug course editor for hormone-immunotherapy courses. A button opens
 * a small vocabulary to choose a set of kinds, shown in a label beside it. The set is stored as an
 * integer in the course's Kind column, and load, save, clear, validation and enabling each handle
 * it.
 */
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
    // The field takes KindRow of the base editor's grid, and OrderKindField places its button in
    // the editor's order.
    QGridLayout *grid = DataGrid();
    FZHormKind.Button = new QPushButton(QStringLiteral("4. Вид гормоноиммунотерапии:"));
    FZHormKind.Button->setAutoDefault(false);
    FZHormKind.Label = new QLabel;
    FZHormKind.Label->setWordWrap(true);
    FZHormKind.Session = Ctx().Session;
    FZHormKind.SVocId = KindsId;
    grid->addWidget(FZHormKind.Button, KindRow, 0);
    grid->addWidget(FZHormKind.Label, KindRow, 1);
    OrderKindField(FZHormKind.Button);
    connect(FZHormKind.Button, &QPushButton::clicked, this, [this] { ChooseHormKind(); });
}

void TfrmHorm::ChooseHormKind()
{
    // Nothing opens unless the session has this vocabulary and the context has a chooser.
    if (!Ctx().Session->SVoc(KindsId) || !Ctx().ZVocSTVoc)
        return;
    FZHormKind.Choose(Ctx().ZVocSTVoc);
    focusNextChild();
}

void TfrmHorm::LoadKind()
{
    SetZHormKind(quint16(CourseField("Kind")->AsInteger()));
}

void TfrmHorm::SaveKind()
{
    // Stored as a signed 16-bit value; LoadKind reads it back as unsigned, so all 16 bits survive
    // the round trip.
    CourseField("Kind")->SetAsInteger(qint16(FZHormKind.Value));
}

void TfrmHorm::ClearKind()
{
    SetZHormKind(0);
}

bool TfrmHorm::ValidateKind()
{
    // At least one kind must be chosen; an empty set fails, reported on the button.
    return ZCheckCondition(FZHormKind.Button, FZHormKind.Value != 0, ZNotFilledText(QStringLiteral("4.Вид")));
}

void TfrmHorm::EnableKind(bool AEnabled)
{
    FZHormKind.Button->setEnabled(AEnabled);
}
