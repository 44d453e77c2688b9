/*
 * Previews a star in the dragged box and builds the undo step that creates it. Both take the box,
 * point count and inner ratio from the same places, so the preview and the created star must be
 * changed together.
 */
#include "editor/shapetools/StarTool.h"

#include "shapes/ShapeContext.h"
#include "undo/parametric/UndoCreateStar.h"

#include <QPainter>

#include <cmath>
#include <numbers>

namespace {
constexpr int Points = 5;
constexpr float InnerRatio = 0.4f;

float StarFactor(int i)
{
    return i % 2 ? InnerRatio : 1.0f;
}
} // namespace

// Angles start on the positive y axis, and corners lie on the box's ellipse. In a 100 by 50 box
// centred at 0, unmirrored, corner 0 is (0, 25) and corner 2 of 10 is about (47.6, 7.7).
QPolygonF StarPreviewCorners(const PlacementBox& box, int count, float (*radiusFactor)(int))
{
    const double sx = ShapeContext::MirrorX() ? -1 : 1;
    const double sy = ShapeContext::MirrorY() ? -1 : 1;
    QPolygonF corners;
    for (int i = 0; i < count; ++i) {
        const double a = i * 2 * std::numbers::pi / count;
        const double f = radiusFactor(i);
        corners << QPointF(box.centre.x + sx * std::sin(a) * box.width / 2 * f,
            box.centre.y + sy * std::cos(a) * box.height / 2 * f);
    }
    return corners;
}

const char* StarTool::ToolName() const
{
    return "Star";
}

QPolygonF StarTool::PreviewPolygon() const
{
    return StarPreviewCorners(box, 2 * Points, StarFactor);
}

void StarTool::PaintPreview(QPainter* painter, const QTransform& sceneToWidget)
{
    painter->drawPolygon(sceneToWidget.map(PreviewPolygon()));
}

UndoNode* StarTool::CreateUndoStep()
{
    return new UndoCreateStar(box.centre, box.Size(), CurrentLayer(), Points, InnerRatio, 0.0f);
}
