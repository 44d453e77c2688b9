#pragma once

#include "editor/shapetools/BasicShapeTool.h"

// Draws a rectangle (tool mode 3) with square corners in the dragged box.
class RectTool : public BasicShapeTool
{
public:
    using BasicShapeTool::BasicShapeTool;

    void PaintPreview(QPainter* painter, const QTransform& sceneToWidget) override;
    UndoNode* CreateUndoStep() override;
    const char* ToolName() const override;
};
