#include "olap/ZChartView.h"

#include <QChart>
#include <QMouseEvent>

TZChartView::TZChartView(QChart *chart, QWidget *parent) : QChartView(chart, parent)
{
    setRenderHint(QPainter::Antialiasing);
}

void TZChartView::SetMouseMode(TMouseMode mode)
{
    FMode = mode;
    FDragging = false;
    setRubberBand(mode == TMouseMode::Zoom ? QChartView::RectangleRubberBand : QChartView::NoRubberBand);
    if (mode == TMouseMode::Move)
        viewport()->setCursor(Qt::OpenHandCursor);
    else
        viewport()->unsetCursor();
}

void TZChartView::mousePressEvent(QMouseEvent *event)
{
    if (FMode != TMouseMode::Move || event->button() != Qt::LeftButton) {
        QChartView::mousePressEvent(event);
        return;
    }
    FDragging = true;
    FLast = event->position();
    viewport()->setCursor(Qt::ClosedHandCursor);
    event->accept();
}

// The chart follows the mouse: its contents move with the pointer, so the
// axes scroll the other way.
void TZChartView::mouseMoveEvent(QMouseEvent *event)
{
    if (!FDragging) {
        QChartView::mouseMoveEvent(event);
        return;
    }
    const QPointF delta = event->position() - FLast;
    FLast = event->position();
    chart()->scroll(-delta.x(), delta.y());
    event->accept();
}

void TZChartView::mouseReleaseEvent(QMouseEvent *event)
{
    if (!FDragging || event->button() != Qt::LeftButton) {
        QChartView::mouseReleaseEvent(event);
        return;
    }
    FDragging = false;
    viewport()->setCursor(Qt::OpenHandCursor);
    event->accept();
}
