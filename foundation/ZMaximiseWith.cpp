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
        if (AEvent->type() == QEvent::WindowStateChange && Follows(static_cast<QWidget *>(AWatched), AEvent)) {
            const Qt::WindowStates state = FFollower->windowState();
            FFollower->setWindowState(static_cast<QWidget *>(AWatched)->isMaximized() ? state | Qt::WindowMaximized
                                                                                      : state & ~Qt::WindowMaximized);
        }
        return false;
    }

private:
    // The program's own changes count, shown or not (an editor is maximised
    // before it opens); of the window system's notices only those of a shown
    // window do. A hidden owner (a list hidden behind its editor) gets the
    // window system's late or withdrawal notices, which must not undo what
    // the window on top has set.
    static bool Follows(const QWidget *AMaster, const QEvent *AEvent)
    {
        return !AEvent->spontaneous() || AMaster->isVisible();
    }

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
