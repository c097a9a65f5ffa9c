#include "foundation/ZScrollingPage.h"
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
    return page;
}
