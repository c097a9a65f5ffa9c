#include "foundation/ZEnterMovesFocus.h"
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QPushButton>
#include <QWidget>

namespace {

bool IsEnter(const QKeyEvent *key)
{
    return key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
}

// As Tab pressed in the window: its focusNextChild().
void MoveOn(QWidget *window)
{
    QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
    QCoreApplication::sendEvent(window, &tab);
}

// A dialog's push button presses itself on Enter while it has the focus,
// before its window sees the key. Each one leaves Enter to the window, so
// that Enter moves on from a button as from any field; Space and a click
// still press it.
void LeaveEnterToWindow(QWidget *window)
{
    for (QPushButton *button : window->findChildren<QPushButton *>()) {
        button->setAutoDefault(false);
        button->setDefault(false);
    }
}

} // namespace

bool ZIsComboListOpen(const QWidget *AControl)
{
    const auto *combo = qobject_cast<const QComboBox *>(AControl);
    return combo && combo->view() && combo->view()->isVisible();
}

TZEnterMovesFocus::TZEnterMovesFocus(QWidget *AWindow, TZEnterOptions AOptions)
    : QObject(AWindow), FWindow(AWindow), FOptions(std::move(AOptions))
{}

void TZEnterMovesFocus::Watch(QWidget *AControl)
{
    AControl->installEventFilter(this);
}

bool TZEnterMovesFocus::eventFilter(QObject *watched, QEvent *event)
{
    // Buttons added after the filter are released when the window shows.
    if (watched == FWindow && event->type() == QEvent::Show)
        LeaveEnterToWindow(FWindow);
    if (event->type() == QEvent::KeyPress && Take(FWindow->focusWidget(), static_cast<QKeyEvent *>(event)))
        return true;
    return QObject::eventFilter(watched, event);
}

bool TZEnterMovesFocus::Take(const QWidget *AControl, const QKeyEvent *AKey)
{
    if (!IsEnter(AKey) || (AKey->modifiers() & FOptions.Refused))
        return false;
    if (FOptions.Keep.contains(AControl) || ZIsComboListOpen(AControl))
        return false;
    const auto action = FOptions.Actions.constFind(AControl);
    if (action != FOptions.Actions.cend())
        (*action)();
    else
        MoveOn(FWindow);
    return true;
}

TZEnterMovesFocus *ZEnterMovesFocus(QWidget *AWindow, TZEnterOptions AOptions)
{
    auto *filter = new TZEnterMovesFocus(AWindow, std::move(AOptions));
    AWindow->installEventFilter(filter);
    return filter;
}
