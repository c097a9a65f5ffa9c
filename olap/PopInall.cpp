/*
 * Edits the single total of one group of the population editor. It also supplies ZPopOwnButtons
 * for dialogs that replace the frame's button panel with their own. Load reads GInall from the
 * owner's current view and sets the read-only state, the buttons and the focus by mode. ZSaveData
 * writes a changed value both to the view and to the owner's data row.
 */
#include "olap/PopInall.h"
#include "foundation/ZDialogs.h"
#include "foundation/ZEncryptComp.h"
#include "olap/PopData.h"
#include "olap/PopGroup.h"
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

void ZPopOwnButtons(TZFRoot_ *form, QPushButton *&ok, QPushButton *&cancel)
{
    // The frame's panel is hidden, but its buttons stay in place, because the new buttons forward
    // their clicks to them.
    form->SetZRoot_Controls_Visible(false);
    ok = new QPushButton(QStringLiteral("Ok"), form);
    cancel = new QPushButton(QStringLiteral("Отмена"), form);
    // Not auto-default, so Enter in a field does not click these buttons.
    for (QPushButton *b : {ok, cancel})
        b->setAutoDefault(false);
    // They press the frame's own hidden buttons, so that the frame's close
    // logic tells them from other ways of closing.
    QObject::connect(ok, &QPushButton::clicked, form->Root_BitBtn_Ok(), &QPushButton::click);
    QObject::connect(cancel, &QPushButton::clicked, form->Root_BitBtn_Cancel(), &QPushButton::click);
}

TfrmPopInall::TfrmPopInall(TfrmPopData *owner, QWidget *parent) : TZFRoot_(parent, QSize(240, 100)), FOwner(owner)
{
    auto *grid = new QGridLayout(ZClientArea());
    grid->addWidget(new QLabel(QStringLiteral("Всего:"), this), 0, 0);
    FInall = ZPopNumberEdit(7, this);
    grid->addWidget(FInall, 0, 1);
    ZPopOwnButtons(this, FOk, FCancel);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(FOk);
    buttons->addWidget(FCancel);
    grid->addLayout(buttons, 1, 0, 1, 2);
}

void TfrmPopInall::Load(TZMode mode)
{
    TZFRoot_::Load(mode);
    ZLoadData();
    setWindowTitle(QStringLiteral("Возраст: ")
                   + FOwner->ZCurrentView()->FieldByName(QStringLiteral("Z_GName"))->AsString()
                   + (mode == mdVIEW ? QStringLiteral(" (просмотр)") : QStringLiteral(" (правка)")));
    FInall->setReadOnly(mode == mdVIEW);
    // In view mode only the cancel button is left, relabelled as an exit.
    FOk->setVisible(mode != mdVIEW);
    FCancel->setText(mode == mdVIEW ? QStringLiteral("Выход") : QStringLiteral("Отмена"));
    if (mode == mdEDIT)
        FInall->setFocus();
    else
        FCancel->setFocus();
    SetZIsLoad(true);
}

void TfrmPopInall::ZLoadData()
{
    const TField *inall = FOwner->ZCurrentView()->FieldByName(QStringLiteral("GInall"));
    FInall->setText(inall->IsNull() ? QString() : QString::number(inall->AsInteger()));
}

bool TfrmPopInall::ZValidate()
{
    // An empty total is refused in edit mode; view mode always passes.
    if (Mode() == mdEDIT && FInall->text().isEmpty()) {
        ZShowError(QStringLiteral("Введены не все данные!"));
        FInall->setFocus();
        return false;
    }
    return true;
}

void TfrmPopInall::ZSaveData()
{
    TClientDataSet *view = FOwner->ZCurrentView();
    const TField *inall = view->FieldByName(QStringLiteral("GInall"));
    // An empty text gives 0; the seven-digit validator keeps typed values within the range of
    // toInt.
    const qint32 value = FInall->text().toInt();
    // No write when the stored total equals the typed one or when the owner finds no data row; a
    // null stored total always counts as changed.
    if ((!inall->IsNull() && inall->AsInteger() == value) || !FOwner->ZLocateData())
        return;
    FOwner->ZModified = true;
    const int group = view->FieldByName(QStringLiteral("CD"))->AsInteger();
    view->Edit();
    view->FieldByName(QStringLiteral("GInall"))->SetAsInteger(value);
    view->Post();
    TZPopSlots ages = ZPopReadSlots(FOwner->ZDataSet());
    // The group's total is stored in the slot of its first age: group 3 puts it in age 15.
    ages[5 * group] = value;
    ZPopWriteSlots(FOwner->ZDataSet(), ages);
}

bool TfrmPopInall::eventFilter(QObject *watched, QEvent *event)
{
    // FKeys gets the first look at every event, and the frame handles the rest.
    return FKeys.Take(watched, event) || TZFRoot_::eventFilter(watched, event);
}
