#pragma once

#include "editor/shapetools/ControlPointTool.h"

// Tool mode 23: the four corners of the selection's bounds, mapping the
// shapes bilinearly onto the quadrilateral they form.
class WarpTool : public ControlPointTool
{
public:
    explicit WarpTool(ToolView* view);
    const char* ToolName() const override;

protected:
    Shape* MapShape(Shape* shape, const QList<Point2>& points, bool fullQuality) override;
    void PushPointStep(const QList<Point2>& oldPoints, const QList<Point2>& newPoints) override;
    QString GroupName() const override;
    QString Hint() const override;
    void PaintFrame(QPainter* painter, const QList<QPointF>& widgetPoints) const override;
};
