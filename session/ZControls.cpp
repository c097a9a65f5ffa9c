/*
 * Enables or disables the buttons and grid of list forms by edit mode, skipping null widgets. It
 * also handles focus chores: scrolling a focused editor into view, detecting an open combo list,
 * choosing Edit or View on the default action, and resetting the focused control.
 */
#include "session/ZControls.h"
#include "foundation/TZComboBox.h"
#include "foundation/ZControlGroups.h"
#include "foundation/ZMask.h"
#include "session/TZSession.h"
#include "session/ZGlobProc.h"
#include "session/ZUserInfo.h"
#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>

void ZSetEnabled(QWidget *AControl, bool AEnabled)
{
    if (AControl)
        AControl->setEnabled(AEnabled);
}

void ZSetEnabledArray(const QList<QWidget *> &AControls, bool AEnabled)
{
    for (QWidget *control : AControls)
        ZSetEnabled(control, AEnabled);
}

// Add follows only the mode, while the other controls also need rows; in mdEDIT with an empty grid
// only Add is enabled. Modes without a case leave every control as it is.
void ZEnableByMode(TZMode AMode, QWidget *AAdd, QWidget *AEdit, QWidget *AView, QWidget *ADelete, QWidget *AGrid,
                   bool AHasRows, QWidget *AFurther)
{
    switch (AMode) {
    case mdEDIT:
    case mdADD:
        ZSetEnabled(AAdd, true);
        ZSetEnabledArray({AEdit, AView, ADelete, AFurther, AGrid}, AHasRows);
        break;
    case mdVIEW:
        ZSetEnabledArray({AAdd, AEdit, ADelete, AFurther}, false);
        ZSetEnabledArray({AView, AGrid}, AHasRows);
        break;
    // Like edit mode, but Delete and Further stay disabled whatever the rows.
    case mdEDIT_UNDELETE:
        ZSetEnabled(AAdd, true);
        ZSetEnabledArray({AEdit, AView, AGrid}, AHasRows);
        ZSetEnabledArray({ADelete, AFurther}, false);
        break;
    case mdNONE:
        ZSetEnabledArray({AAdd, AEdit, AView, ADelete, AGrid, AFurther}, false);
        break;
    default:
        break;
    }
}

// Applies the same rules over lists of controls. mdEDIT_UNDELETE has no case here, so it leaves
// the controls untouched.
void ZEnableByMode_Arrays(TZMode AMode, QWidget *AAdd, const QList<QWidget *> &AEditControls,
                          const QList<QWidget *> &AViewControls, QWidget *AEditControl, QWidget *AViewControl,
                          bool AHasRows)
{
    switch (AMode) {
    case mdEDIT:
    case mdADD:
        ZSetEnabled(AAdd, true);
        ZSetEnabledArray(AEditControls + AViewControls + QList<QWidget *>{AEditControl, AViewControl}, AHasRows);
        break;
    case mdVIEW:
        ZSetEnabledArray(AEditControls + QList<QWidget *>{AAdd, AEditControl}, false);
        ZSetEnabledArray(AViewControls + QList<QWidget *>{AViewControl}, AHasRows);
        break;
    case mdNONE:
        ZSetEnabledArray(AEditControls + AViewControls + QList<QWidget *>{AAdd, AEditControl, AViewControl}, false);
        break;
    default:
        break;
    }
}

void ZUncheckRadioButtons(const QList<QRadioButton *> &ARadioButtons)
{
    for (QRadioButton *radio : ARadioButtons)
        ZClearControl(radio);
}

void ZScrollToActiveControl(QScrollArea *AScrollBox, QWidget *AForm)
{
    QWidget *control = AForm->focusWidget();
    const bool scrollable = ZIsExactly<QLineEdit>(control) || ZIsExactly<TZComboBox>(control)
                            || ZIsExactly<TZMaskEdit>(control) || ZIsExactly<TZMaskEditSDate>(control)
                            || ZIsExactly<QPlainTextEdit>(control) || ZIsExactly<QCheckBox>(control);
    // Only a focused control of the listed kinds that lies inside the scrolled viewport is
    // considered.
    if (!scrollable || !AScrollBox->viewport()->isAncestorOf(control))
        return;
    const int top = control->mapTo(AScrollBox->viewport(), QPoint(0, 0)).y();
    const int bottom = top + control->height();
    const int height = AScrollBox->viewport()->height();
    QScrollBar *bar = AScrollBox->verticalScrollBar();
    // Positions are in viewport coordinates, and only a control cut by an edge scrolls. With
    // top=-20 at value 100 the value becomes 80, aligning its top; with height 300, top 280 and
    // bottom 310 the value grows by 20. A control wholly inside or wholly outside stays put.
    if (top < 0 && 0 < bottom)
        bar->setValue(bar->value() + top);
    else if (top < height && height < bottom)
        bar->setValue(bar->value() + height - top);
}

bool ZIsComboDroppedDown(QWidget *AForm)
{
    const auto *combo = qobject_cast<QComboBox *>(AForm->focusWidget());
    // An open list shows as a visible popup view of the focused combo box.
    return combo && combo->view()->isVisible();
}

void ZClickDefaultBtn(const TZSession &ASession, QAbstractButton *AEditBtn, QAbstractButton *AViewBtn)
{
    // Falls back to View when the session has no user info, the user does not edit by default, or
    // Edit is missing or disabled.
    if (ASession.UserInfo && ASession.UserInfo->DefaultEdit() && AEditBtn && AEditBtn->isEnabled())
        AEditBtn->click();
    else if (AViewBtn)
        AViewBtn->click();
}

void ZClickDefaultToolBtn(const TZSession &ASession, QAbstractButton *AEditBtn, QAbstractButton *AViewBtn)
{
    ZClickDefaultBtn(ASession, AEditBtn, AViewBtn);
}

void ZResetActiveControl(QWidget *AForm)
{
    QWidget *control = AForm->focusWidget();
    if (!control)
        return;
    // Restores the base palette color. A date mask edit is also emptied and has its re-entry state
    // reset before focus leaves; the cast relies on the exact-type check.
    ZSetEditColor(control, QApplication::palette().color(QPalette::Base));
    if (ZIsExactly<TZMaskEditSDate>(control)) {
        ZClearControl(control);
        static_cast<TZMaskEditSDate *>(control)->Reset_msReEnter();
    }
    control->clearFocus();
}
