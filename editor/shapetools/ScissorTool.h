#pragma once

#include "editor/UITool.h"
#include "geometry/TrimSearch.h"

// Tool mode 26: trims shapes at their crossings. Hovering finds the stretch
// of the outline under the pointer between the nearest crossings on either
// side and highlights it; a click removes it (the remaining ends joined to
// the shapes that met there unless Ctrl is held, the stretch moved to the
// selected layer instead of deleted with Shift). A shape that crosses nothing
// is removed whole, or moved to the selected layer with Shift.
class ScissorTool : public UITool
{
public:
    explicit ScissorTool(ToolView* view);
    ~ScissorTool() override;

    void MousePress(const Point2& point) override;
    void ModifiersChanged() override { }
    void MouseMove(const Point2& point) override;
    void MouseRelease(const Point2& point) override;
    bool AllowSelectionActions() override { return true; }
    void Paint(QPainter* painter, const QTransform& sceneToWidget) override;
    const char* ToolName() const override;

    Shape* HoveredShape() const { return hovered; }
    bool PartialTrim() const { return partial; }
    const TrimSearch& Segment() const { return segment; }

private:
    void ShowHint();
    void ResetHover();

    bool pressed = false;
    Point2 pressPoint {};
    Point2 currentPoint {};
    Shape* hovered = nullptr;
    bool partial = false;
    TrimSearch segment;
};
