#pragma once
// The view of a table's chart with the mouse modes of its command bar:
// moving, where dragging with the left button scrolls the chart with the
// mouse, and zooming, where a dragged rectangle is zoomed into.
#include <QChartView>

class TZChartView : public QChartView
{
    Q_OBJECT

public:
    enum class TMouseMode { Normal, Move, Zoom };

    explicit TZChartView(QChart *chart, QWidget *parent = nullptr);

    void SetMouseMode(TMouseMode mode);
    TMouseMode MouseMode() const { return FMode; }

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    TMouseMode FMode = TMouseMode::Normal;
    bool FDragging = false;
    QPointF FLast;
};
