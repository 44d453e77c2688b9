/*
 * Previews and creates a dual star from the dragged box, with the same constants feeding both, so
 * the preview and the created shape keep the same proportions.
 */
#include "editor/shapetools/DualStarTool.h"

#include "editor/shapetools/StarTool.h"
#include "undo/parametric/UndoCreateDualStar.h"

#include <QPainter>

namespace {
constexpr int Points = 5;
constexpr float InnerRatio = 0.4f;
constexpr float SecondRatio = 0.7f;

// Radius factor of corner i: the sequence 1, 0.4, 0.7, 0.4 repeats five times over the twenty
// corners.
float DualStarFactor(int i)
{
    if (i % 2) return InnerRatio;
    return i % 4 == 2 ? SecondRatio : 1.0f;
}
} // namespace

const char* DualStarTool::ToolName() const
{
    return "Dual-Star";
}

QPolygonF DualStarTool::PreviewPolygon() const
{
    return StarPreviewCorners(box, 4 * Points, DualStarFactor);
}

void DualStarTool::PaintPreview(QPainter* painter, const QTransform& sceneToWidget)
{
    painter->drawPolygon(sceneToWidget.map(PreviewPolygon()));
}

UndoNode* DualStarTool::CreateUndoStep()
{
    return new UndoCreateDualStar(
        box.centre, box.Size(), CurrentLayer(), Points, InnerRatio, SecondRatio, 0.0f);
}
