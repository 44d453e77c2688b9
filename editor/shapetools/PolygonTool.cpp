/*
 * Supplies the outline preview, the undo step and the name for a polygon drawn in a box. Preview
 * and step start from the same box and side count, so a change to one has to be matched in the
 * other.
 */
#include "editor/shapetools/PolygonTool.h"

#include "shapes/ShapeContext.h"
#include "undo/parametric/UndoCreatePolygon.h"

#include <QPainter>

#include <cmath>
#include <numbers>

PolygonTool::PolygonTool(ToolView* view, int sides)
    : BasicShapeTool(view)
    , sides(sides)
{
}

const char* PolygonTool::ToolName() const
{
    return "Polygon";
}

QPolygonF PolygonTool::PreviewPolygon() const
{
    QPolygonF corners;
    if (sides <= 0) return corners;
    // The polygon shape's own corners, turned the way the created shape is
    // turned for the design space's axes.
    const double sx = ShapeContext::MirrorX() ? -1 : 1;
    const double sy = ShapeContext::MirrorY() ? -1 : 1;
    for (int i = 0; i < sides; ++i) {
        // The half step places two corners level with each other, which gives the horizontal edge:
        // 4 sides have corners at 45, 135, 225 and 315 degrees.
        const double a = (i + 0.5) * 2 * std::numbers::pi / sides;
        corners << QPointF(box.centre.x + sx * std::sin(a) * box.width / 2,
            box.centre.y - sy * std::cos(a) * box.height / 2);
    }
    return corners;
}

void PolygonTool::PaintPreview(QPainter* painter, const QTransform& sceneToWidget)
{
    const QPolygonF corners = PreviewPolygon();
    if (!corners.isEmpty()) painter->drawPolygon(sceneToWidget.map(corners));
}

UndoNode* PolygonTool::CreateUndoStep()
{
    return new UndoCreatePolygon(box.centre, box.Size(), CurrentLayer(), sides);
}
