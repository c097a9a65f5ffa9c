// Dragging the chart with the mouse: synthesized mouse events on the view
// scroll the chart in the moving mode, zoom in the zooming mode and leave
// it alone otherwise.
#include "olap/ZChartView.h"
#include <QApplication>
#include <QChart>
#include <QLineSeries>
#include <QTest>
#include <QValueAxis>
#include <gtest/gtest.h>

namespace {

// The axis ranges read back after a drag.
struct TRanges
{
    double XMin, XMax, YMin, YMax;
};

// Both axes are cast to value axes, matching the way the test builds the chart.
TRanges Ranges(const QChart *chart)
{
    const auto *x = qobject_cast<QValueAxis *>(chart->axes(Qt::Horizontal).first());
    const auto *y = qobject_cast<QValueAxis *>(chart->axes(Qt::Vertical).first());
    return {x->min(), x->max(), y->min(), y->max()};
}

// Press, a move to the midpoint, a move to the target and a release, so the view gets move events
// between press and release.
void Drag(QWidget *viewport, QPoint from, QPoint to)
{
    QTest::mousePress(viewport, Qt::LeftButton, {}, from);
    QTest::mouseMove(viewport, (from + to) / 2);
    QTest::mouseMove(viewport, to);
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, to);
}

} // namespace

TEST(TZChartViewTest, DraggingMovesOrZoomsByTheMouseMode)
{
    using TMode = TZChartView::TMouseMode;
    // Each mode gets a fresh chart and view, so one drag's changes cannot carry over into the next
    // mode.
    for (const TMode mode : {TMode::Normal, TMode::Move, TMode::Zoom}) {
        SCOPED_TRACE(int(mode));
        auto *chart = new QChart;
        auto *line = new QLineSeries;
        line->append({{0, 0}, {10, 10}});
        chart->addSeries(line);
        auto *x = new QValueAxis;
        auto *y = new QValueAxis;
        x->setRange(0, 10);
        y->setRange(0, 10);
        chart->addAxis(x, Qt::AlignBottom);
        chart->addAxis(y, Qt::AlignLeft);
        line->attachAxis(x);
        line->attachAxis(y);
        TZChartView view(chart);
        view.resize(400, 300);
        view.show();
        // Lets the view lay the chart out, so plotArea has its real size before it is measured.
        QApplication::processEvents();
        view.SetMouseMode(mode);
        const QRectF plot = chart->plotArea();
        ASSERT_GT(plot.width(), 100);

        // Starts 20 pixels left of and 10 above the plot centre, so a drag of 40 right and 20 down
        // stays inside the plot.
        const QPoint from = view.mapFromScene(chart->mapToScene(plot.center())) + QPoint(-20, -10);
        Drag(view.viewport(), from, from + QPoint(40, 20));
        const TRanges r = Ranges(chart);
        // Wider axis labels may narrow the plot between the two moves.
        const double pixel = 0.05;
        switch (mode) {
        case TMode::Normal:
            EXPECT_EQ(r.XMin, 0);
            EXPECT_EQ(r.XMax, 10);
            EXPECT_EQ(r.YMin, 0);
            break;
        case TMode::Move: // the contents follow the pointer right and down
            // On a 10-unit axis over a plot w pixels wide, 40 pixels are 400 / w units; dragging
            // right moves the range down by that much, keeping its width.
            EXPECT_NEAR(r.XMin, -40 * 10 / plot.width(), pixel);
            EXPECT_NEAR(r.XMax - r.XMin, 10, 1e-6);
            EXPECT_NEAR(r.YMin, 20 * 10 / plot.height(), pixel);
            EXPECT_NEAR(r.YMax - r.YMin, 10, 1e-6);
            break;
        case TMode::Zoom:
            // The dragged rectangle becomes the new range, so the widths equal its size in axis
            // units: 400 / w by 200 / h.
            EXPECT_NEAR(r.XMax - r.XMin, 40 * 10 / plot.width(), pixel);
            EXPECT_NEAR(r.YMax - r.YMin, 20 * 10 / plot.height(), pixel);
            break;
        }
    }
}
