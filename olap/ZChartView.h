#pragma once
// The view of a table's chart with the mouse modes of its command bar:
// moving, where dragging with the left button scrolls the chart with the
// mouse, and zooming, where a dragged rectangle is zoomed into. In three
// dimensions the bars are drawn as blocks: each bar's front with a top and a
// side face receding in depth, seen from the front-left, or turned and seen
// from the front-right and higher.
#include <QChartView>
#include <QColor>
#include <QList>
#include <QPolygonF>

class TZChartView : public QChartView
{
    Q_OBJECT

public:
    enum class TMouseMode { Normal, Move, Zoom };

    explicit TZChartView(QChart *chart, QWidget *parent = nullptr);

    void SetMouseMode(TMouseMode mode);
    TMouseMode MouseMode() const { return FMode; }

    enum class TBlocks { Flat, Depth, Turned };
    void SetBlocks(TBlocks blocks);
    TBlocks Blocks() const { return FBlocks; }

    // One bar drawn as a block, in the view's scene, in drawing order.
    struct TBlock
    {
        QPolygonF Front;
        QPolygonF Top;
        QPolygonF Side;
        QColor Colour;
    };
    QList<TBlock> BlockFaces() const;

protected:
    void drawForeground(QPainter *painter, const QRectF &rect) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    TMouseMode FMode = TMouseMode::Normal;
    TBlocks FBlocks = TBlocks::Flat;
    bool FDragging = false;
    QPointF FLast;
};
