#include "foundation/ZMaximiseWith.h"
#include <QEvent>
#include <QWidget>

namespace {

class TMaximiseFollower : public QObject
{
public:
    explicit TMaximiseFollower(QWidget *AFollower) : QObject(AFollower), FFollower(AFollower) {}

    bool eventFilter(QObject *AWatched, QEvent *AEvent) override
    {
        if (AEvent->type() == QEvent::WindowStateChange) {
            const Qt::WindowStates state = FFollower->windowState();
            FFollower->setWindowState(static_cast<QWidget *>(AWatched)->isMaximized() ? state | Qt::WindowMaximized
                                                                                      : state & ~Qt::WindowMaximized);
        }
        return false;
    }

private:
    QWidget *FFollower;
};

} // namespace

void ZMaximiseWith(QWidget *AMaster, QWidget *AFollower)
{
    AMaster->installEventFilter(new TMaximiseFollower(AFollower));
}
