/*
 * Watches one window and, when it becomes minimised, minimises every other visible, not yet
 * minimised top-level window except popups and tooltips. The filter is the window's child, so it
 * ends with the window.
 */
#include "foundation/ZMinimiseApp.h"
#include <QApplication>
#include <QEvent>
#include <QWidget>

namespace {

class TMinimiseApp : public QObject
{
public:
    explicit TMinimiseApp(QWidget *AWindow) : QObject(AWindow) {}

    bool eventFilter(QObject *AWatched, QEvent *AEvent) override
    {
        if (AEvent->type() == QEvent::WindowStateChange && static_cast<QWidget *>(AWatched)->isMinimized())
            MinimiseOthers(static_cast<QWidget *>(AWatched));
        // Returning false lets the window handle its own state change as usual.
        return false;
    }

private:
    // Hidden windows stay hidden: a minimised state would show them later.
    static void MinimiseOthers(QWidget *AWindow)
    {
        for (QWidget *window : QApplication::topLevelWidgets())
            if (window != AWindow && window->isVisible() && !window->isMinimized()
                && !(window->windowType() == Qt::Popup || window->windowType() == Qt::ToolTip))
                window->setWindowState(window->windowState() | Qt::WindowMinimized);
    }
};

} // namespace

void ZMinimiseAppWith(QWidget *AWindow)
{
    AWindow->installEventFilter(new TMinimiseApp(AWindow));
}
