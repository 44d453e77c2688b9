#pragma once

#include "editor/shapetools/BasicShapeTool.h"

// Draws the ellipse inscribed in the dragged box (tool mode 4).
class EllipseTool : public BasicShapeTool
{
public:
    using BasicShapeTool::BasicShapeTool;

    void PaintPreview(QPainter* painter, const QTransform& sceneToWidget) override;
    UndoNode* CreateUndoStep() override;
    const char* ToolName() const override;
};
