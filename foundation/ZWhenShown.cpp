/*
 * Runs the work at once while the widget is visible; otherwise it marks the work pending and runs
 * it once, from the widget's next Show event, seen by the filter installed on that widget.
 */
#include "foundation/ZWhenShown.h"
#include <QEvent>
#include <QWidget>

TZWhenShown::TZWhenShown(QWidget *AWidget, std::function<void()> AWork)
    : QObject(AWidget), FWidget(AWidget), FWork(std::move(AWork))
{
    FWidget->installEventFilter(this);
}

void TZWhenShown::Request()
{
    FPending = !FWidget->isVisible();
    if (!FPending)
        FWork();
}

bool TZWhenShown::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == FWidget && event->type() == QEvent::Show && FPending) {
        FPending = false;
        FWork();
    }
    return QObject::eventFilter(watched, event);
}
