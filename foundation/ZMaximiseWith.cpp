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
    auto *follower = new TMaximiseFollower(AFollower);
    AMaster->installEventFilter(follower);
    // A master that goes first (an editor made for one use) takes its link
    // with it.
    QObject::connect(AMaster, &QObject::destroyed, follower, [follower] { delete follower; });
}
