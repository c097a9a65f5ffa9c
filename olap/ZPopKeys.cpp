/*
 * Filters key presses aimed at widgets of the dialog's own window. F1 is swallowed and Enter is
 * offered to TZEnterMovesFocus. When clearing is enabled, Ctrl+Del empties the focused control in
 * edit or add mode. Anything else passes on.
 */
#include "olap/ZPopKeys.h"
#include "foundation/TZFRoot.h"
#include "foundation/ZControlGroups.h"
#include "foundation/ZEditModes.h"
#include "foundation/ZEnterMovesFocus.h"
#include <QEvent>
#include <QKeyEvent>
#include <QWidget>

TZPopKeys::TZPopKeys(TZFRoot_ *AForm, bool AClears)
    : FForm(AForm), FEnter(new TZEnterMovesFocus(AForm, {})), FClears(AClears)
{}

bool TZPopKeys::Take(QObject *AWatched, QEvent *AEvent) const
{
    // Events of other windows, and widgets elsewhere, are left to their own filters.
    if (AEvent->type() != QEvent::KeyPress || !AWatched->isWidgetType()
        || static_cast<QWidget *>(AWatched)->window() != FForm)
        return false;
    const auto *key = static_cast<QKeyEvent *>(AEvent);
    if (key->key() == Qt::Key_F1)
        return true;
    if (FEnter->Take(static_cast<QWidget *>(AWatched), key))
        return true;
    if (!FClears || key->key() != Qt::Key_Delete || key->modifiers() != Qt::ControlModifier)
        return false;
    // Ctrl+Del is taken in any mode but clears only in edit or add.
    if ((FForm->Mode() == mdEDIT || FForm->Mode() == mdADD) && FForm->focusWidget())
        ZClearControl(FForm->focusWidget());
    return true;
}
