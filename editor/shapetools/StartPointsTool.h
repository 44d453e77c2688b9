#pragma once

#include "editor/UITool.h"

// Tool mode 21: chooses where the cut of a selected path begins and which
// way it runs. A click on a vertex makes it the start (Shift reverses the
// direction), Ctrl-click returns the path to the automatic start; on an
// open path only the two ends can start the cut. The choice is written into
// the path at once; it is not an undo step, so the project is marked
// modified instead.
class StartPointsTool : public UITool
{
public:
    explicit StartPointsTool(ToolView* view);

    void MousePress(const Point2& point) override;
    void ModifiersChanged() override;
    void MouseMove(const Point2& point) override;
    void MouseRelease(const Point2& point) override;
    void Paint(QPainter* painter, const QTransform& sceneToWidget) override;
    const char* ToolName() const override;

    int State() const { return state; }

private:
    // The nearest vertex of a selected shape's path within 10 pixels.
    bool NearestSelectedVertex(const Point2& p, Shape*& shape, int& vertex) const;

    Point2 currentPoint {};
    int state = 0;
    Point2 pressPoint {};
    Point2 releasePoint {};
    bool active = false;
};

// The point at t on the shape's primitive in world coordinates; false
// without a path, for an index out of range or t outside [0, 1].
bool PointOnPrimitive(Shape* shape, int primitive, float t, Point2& out);
