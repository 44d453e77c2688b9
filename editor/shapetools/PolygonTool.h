#pragma once

#include "editor/shapetools/BasicShapeTool.h"

#include <QPolygonF>

// Draws a regular polygon in the dragged box (tool modes 5 to 8: 3, 5, 6
// and 8 sides), standing on a horizontal edge.
class PolygonTool : public BasicShapeTool
{
public:
    PolygonTool(ToolView* view, int sides);

    void PaintPreview(QPainter* painter, const QTransform& sceneToWidget) override;
    UndoNode* CreateUndoStep() override;
    const char* ToolName() const override;

    // The preview's corners in scene millimetres; none for fewer than one side.
    QPolygonF PreviewPolygon() const;
    int Sides() const { return sides; }

private:
    int sides;
};
