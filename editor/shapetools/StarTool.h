#pragma once

#include "editor/shapetools/BasicShapeTool.h"

#include <QPolygonF>

// Draws a five-pointed star in the dragged box (tool mode 9), its inner
// corners at 0.4 of the outer radius.
class StarTool : public BasicShapeTool
{
public:
    using BasicShapeTool::BasicShapeTool;

    void PaintPreview(QPainter* painter, const QTransform& sceneToWidget) override;
    UndoNode* CreateUndoStep() override;
    const char* ToolName() const override;

    // The preview's ten corners in scene millimetres.
    QPolygonF PreviewPolygon() const;
};

// The corners of a star outline in a box: count corners at equal angles
// from the top, each at the radius factor that radiusFactor gives for its
// index.
QPolygonF StarPreviewCorners(const PlacementBox& box, int count, float (*radiusFactor)(int index));
