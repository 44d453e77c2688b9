#pragma once

#include "editor/UITool.h"

// Tool mode 20: shows the nodes and Bezier control points of the selected
// shapes without editing them. It takes every key, so that the view's own
// keys (Escape, Delete, the arrows, Space, zoom) do nothing meanwhile.
class NodeHighlightTool : public UITool
{
public:
    explicit NodeHighlightTool(ToolView* view);

    void MousePress(const Point2& point) override;
    void ModifiersChanged() override;
    void MouseMove(const Point2& point) override;
    void MouseRelease(const Point2& point) override;
    void Paint(QPainter* painter, const QTransform& sceneToWidget) override;
    bool KeyPress(QKeyEvent* event) override;
    const char* ToolName() const override;
};
