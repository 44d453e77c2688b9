#pragma once

#include "editor/shapetools/ControlPointTool.h"

// Tool mode 24: a 4 x 4 grid of control points over the selection's bounds,
// mapping the shapes through the bicubic patch the grid defines.
class DeformTool : public ControlPointTool
{
public:
    explicit DeformTool(ToolView* view);
    const char* ToolName() const override;

protected:
    Shape* MapShape(Shape* shape, const QList<Point2>& points, bool fullQuality) override;
    void PushPointStep(const QList<Point2>& oldPoints, const QList<Point2>& newPoints) override;
    QString GroupName() const override;
    QString Hint() const override;
    void PaintFrame(QPainter* painter, const QList<QPointF>& widgetPoints) const override;
};
