#pragma once

#include "editor/UITool.h"

// The "Measurement" window as the measure tool drives it. The main window
// opens it whenever it switches to the measure mode and hands it to the tool;
// the tool closes it on Escape.
class MeasureDisplay
{
public:
    virtual ~MeasureDisplay() = default;

    // Two-point mode: the distance from start to end, scene millimetres.
    virtual void ShowLine(const Point2& start, const Point2& end) = 0;
    // Segment mode: one primitive of a shape's outline.
    virtual void ShowSegment(Shape* shape, int primitive) = 0;
    // The shape the pointer rested on when a measured drag ended (or none).
    virtual void ShowShape(Shape* shape) = 0;
    virtual void CloseDisplay() = 0;
};

// Tool mode 30: measures a dragged line (Shift keeps it horizontal, vertical
// or at 45 degrees, Ctrl picks raw points) or, with the button up, the
// outline segment under the pointer, and reports both in its window.
class MeasureTool : public UITool
{
public:
    explicit MeasureTool(ToolView* view);

    void MousePress(const Point2& point) override;
    void ModifiersChanged() override { }
    void MouseMove(const Point2& point) override;
    void MouseRelease(const Point2& point) override;
    bool Cancel() override;
    void Paint(QPainter* painter, const QTransform& sceneToWidget) override;
    const char* ToolName() const override;

    // Not owned; null until the main window sets it and after Escape.
    void SetDialog(MeasureDisplay* display) { dialog = display; }
    MeasureDisplay* Dialog() const { return dialog; }

    Point2 StartPoint() const { return start; }
    Point2 EndPoint() const { return end; }
    Shape* HoveredShape() const { return hovered; }
    int HoveredPrimitive() const { return hoveredPrimitive; }

private:
    // Snapped unless Ctrl is held.
    Point2 Picked(const Point2& point);

    Shape* hovered = nullptr;
    int hoveredPrimitive = -1;
    Point2 start {};
    Point2 end {};
    bool pressed = false;
    MeasureDisplay* dialog = nullptr;
};
