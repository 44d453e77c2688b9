#pragma once

#include "editor/shapetools/BasicShapeTool.h"

#include <QPolygonF>

// Draws a five-pointed dual star in the dragged box (tool mode 10): a star
// whose points carry a second, shorter point between them (inner corners at
// 0.4, the short points at 0.7 of the outer radius).
class DualStarTool : public BasicShapeTool
{
public:
    using BasicShapeTool::BasicShapeTool;

    void PaintPreview(QPainter* painter, const QTransform& sceneToWidget) override;
    UndoNode* CreateUndoStep() override;
    const char* ToolName() const override;

    // The preview's twenty corners in scene millimetres.
    QPolygonF PreviewPolygon() const;
};
