#pragma once

#include "editor/UITool.h"

// Tool mode 36, a diagnostic mode: it draws nothing and ignores the mouse
// and the keys, so that the view shows only the document.
class PathTreeTool : public UITool
{
public:
    explicit PathTreeTool(ToolView* view);

    void MousePress(const Point2& point) override;
    void ModifiersChanged() override;
    void MouseMove(const Point2& point) override;
    void MouseRelease(const Point2& point) override;
    void Paint(QPainter* painter, const QTransform& sceneToWidget) override;
    const char* ToolName() const override;
};
