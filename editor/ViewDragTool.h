#pragma once

#include "editor/UITool.h"

// The tool of mode 18. It does nothing itself: while it is current the
// design view pans with the left button.
class ViewDragTool : public UITool
{
public:
    explicit ViewDragTool(ToolView* view);

    void MousePress(const Point2&) override { }
    void ModifiersChanged() override { }
    void MouseMove(const Point2&) override { }
    void MouseRelease(const Point2&) override { }
    void Paint(QPainter*, const QTransform&) override { }
    const char* ToolName() const override { return "ViewDrag"; }
};
