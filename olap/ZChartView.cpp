/*
 * Shows a chart with two mouse modes and optional drawn depth for bars. In Zoom mode the view's
 * rubber band zooms. In Move mode a left-button drag scrolls the chart, with FDragging and FLast
 * tracking it from press through move to release. With blocks on, every foreground paint
 * recomputes front, top and side polygons per visible bar in scene coordinates and paints them
 * over the chart's bars, nearer blocks last.
 */
#include "olap/ZChartView.h"
#include <QAbstractBarSeries>
#include <QBarSet>
#include <QChart>
#include <QMouseEvent>
#include <QtMath>
#include <algorithm>

TZChartView::TZChartView(QChart *chart, QWidget *parent) : QChartView(chart, parent)
{
    setRenderHint(QPainter::Antialiasing);
}

void TZChartView::SetMouseMode(TMouseMode mode)
{
    FMode = mode;
    // Switching mode ends any drag in progress, so a later move is no longer taken as scrolling.
    FDragging = false;
    setRubberBand(mode == TMouseMode::Zoom ? QChartView::RectangleRubberBand : QChartView::NoRubberBand);
    if (mode == TMouseMode::Move)
        viewport()->setCursor(Qt::OpenHandCursor);
    else
        viewport()->unsetCursor();
}

void TZChartView::SetBlocks(TBlocks blocks)
{
    FBlocks = blocks;
    viewport()->update();
}

QList<TZChartView::TBlock> TZChartView::BlockFaces() const
{
    QList<TBlock> blocks;
    QChart *c = chart();
    // Flat blocks or a missing chart yield no faces, and drawForeground then paints nothing extra.
    if (FBlocks == TBlocks::Flat || !c)
        return blocks;
    QList<std::pair<double, TBlock>> order;
    const double turn = FBlocks == TBlocks::Turned ? -1.0 : 1.0;
    // The depth recedes up and to the right; turned, up and to the left and
    // steeper, as seen from higher.
    const double angle = qDegreesToRadians(FBlocks == TBlocks::Turned ? 150.0 : 45.0);
    for (QAbstractSeries *series : c->series()) {
        auto *bars = qobject_cast<QAbstractBarSeries *>(series);
        if (!bars || !bars->isVisible())
            continue;
        const bool horizontal = series->type() == QAbstractSeries::SeriesTypeHorizontalBar;
        const QList<QBarSet *> sets = bars->barSets();
        const int n = int(sets.size());
        const auto at = [&](double category, double value) {
            const QPointF p = horizontal ? QPointF(value, category) : QPointF(category, value);
            return c->mapToScene(c->mapToPosition(p, series));
        };
        for (int j = 0; j < n; ++j) {
            QBarSet *set = sets.at(j);
            for (int i = 0; i < set->count(); ++i) {
                // Example: a bar width of 0.5 and two sets put set 0 of category 2 on 1.75..2 and
                // set 1 on 2..2.25, side by side around the category.
                const double from = i - bars->barWidth() / 2 + j * bars->barWidth() / n;
                const double to = from + bars->barWidth() / n;
                const QRectF front = QRectF(at(from, 0), at(to, set->at(i))).normalized();
                const double thickness = horizontal ? front.height() : front.width();
                // Depth is 0.6 of the bar's thickness, capped at 30 pixels. A 40-pixel bar gets
                // 24, which at 45 degrees shifts the back about 17 right and 17 up; turned, about
                // 21 left and 19 up.
                const double depth = std::min(30.0, 0.6 * thickness);
                const QPointF away(depth * qCos(angle),
                                   -depth * qSin(angle) * (FBlocks == TBlocks::Turned ? 1.6 : 1.0));
                TBlock block;
                block.Front = QPolygonF(front);
                block.Top =
                    QPolygonF({front.topLeft(), front.topRight(), front.topRight() + away, front.topLeft() + away});
                // The side face sits on the edge the depth leans toward: the right edge normally,
                // the left edge when turned.
                const QPointF edgeTop = away.x() >= 0 ? front.topRight() : front.topLeft();
                const QPointF edgeBottom = away.x() >= 0 ? front.bottomRight() : front.bottomLeft();
                block.Side = QPolygonF({edgeTop, edgeBottom, edgeBottom + away, edgeTop + away});
                block.Colour = set->brush().style() == Qt::SolidPattern ? set->brush().color() : set->color();
                const QPointF centre = front.center();
                // Vertical bars sort left to right, or right to left when turned; horizontal bars
                // sort from the bottom up, since the depth always rises.
                order.append({horizontal ? -centre.y() : turn * centre.x(), block});
            }
        }
    }
    // A block's faces recede over its neighbour on the side of the depth
    // (up, and right or left): that neighbour is drawn later, so that its
    // front hides them.
    std::stable_sort(order.begin(), order.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    for (const auto &entry : std::as_const(order))
        blocks.append(entry.second);
    return blocks;
}

void TZChartView::drawForeground(QPainter *painter, const QRectF &rect)
{
    QChartView::drawForeground(painter, rect);
    const QList<TBlock> blocks = BlockFaces();
    if (blocks.isEmpty())
        return;
    painter->save();
    // The clip reaches 40 pixels past the plot area on the left, top and right, more than any
    // depth face (at most 30) can extend, but not below, where no face leans.
    painter->setClipRect(chart()->mapToScene(chart()->plotArea()).boundingRect().adjusted(-40, -40, 40, 0));
    for (const TBlock &block : blocks) {
        painter->setPen(QPen(block.Colour.darker(200), 0.8));
        painter->setBrush(block.Colour);
        painter->drawPolygon(block.Front);
        painter->setBrush(block.Colour.lighter(140));
        painter->drawPolygon(block.Top);
        painter->setBrush(block.Colour.darker(150));
        painter->drawPolygon(block.Side);
    }
    painter->restore();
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
    // Each move scrolls by the distance from the previous pointer position, not from the press.
    const QPointF delta = event->position() - FLast;
    FLast = event->position();
    chart()->scroll(-delta.x(), delta.y());
    event->accept();
}

void TZChartView::mouseReleaseEvent(QMouseEvent *event)
{
    // A release of another button during a drag goes to the base view and leaves the drag running.
    if (!FDragging || event->button() != Qt::LeftButton) {
        QChartView::mouseReleaseEvent(event);
        return;
    }
    FDragging = false;
    viewport()->setCursor(Qt::OpenHandCursor);
    event->accept();
}
