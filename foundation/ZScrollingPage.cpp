#include "foundation/ZScrollingPage.h"
#include <QApplication>
#include <QScrollArea>
#include <QVBoxLayout>

QWidget *ZScrollingPage(QWidget *AHost)
{
    auto *layout = new QVBoxLayout(AHost);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *area = new QScrollArea(AHost);
    area->setFrameShape(QFrame::NoFrame);
    area->setWidgetResizable(true);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *page = new QWidget(area);
    area->setWidget(page);
    layout->addWidget(area);
    // A field of the page that takes the focus by any road (Tab, a click, a
    // check that sends the user back to it) is scrolled into view.
    QObject::connect(qApp, &QApplication::focusChanged, area, [area](QWidget *, QWidget *now) {
        if (now && area->widget()->isAncestorOf(now))
            area->ensureWidgetVisible(now, 0, 0);
    });
    return page;
}
