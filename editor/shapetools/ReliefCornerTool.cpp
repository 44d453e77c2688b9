/*
 * Press and move both record the pointer and then call ModifiersChanged. Release acts on what
 * hovered, state and the relief fields hold by then: it applies a new relief, removes the one
 * found, or falls back to picking.
 */
#include "editor/shapetools/ReliefCornerTool.h"

#include <QPainter>

#include <cmath>

void ReliefCornerTool::MousePress(const Point2& point)
{
    currentPoint = pressPoint = point;
    ModifiersChanged();
}

void ReliefCornerTool::MouseMove(const Point2& point)
{
    currentPoint = point;
    ModifiersChanged();
}

void ReliefCornerTool::MouseRelease(const Point2& point)
{
    if (hovered && state == CanApply) {
        if (NewReliefChosen()) {
            ApplyRelief([this](Shape* s) { return Apply(s); });
        } else {
            RemoveHoveredRelief(reliefFirst, reliefCount);
        }
    } else {
        CornerSelectionPick(point);
    }
    // Cleared whichever branch ran, so the same corner is not acted on again before a new hover is
    // set.
    hovered = nullptr;
}

void ReliefCornerTool::Paint(QPainter* painter, const QTransform& sceneToWidget)
{
    if (!painter) return;
    PaintCornerVertexMarkers(painter, sceneToWidget);
    if (state != CanApply || !hovered) return;
    painter->save();
    painter->setBrush(Qt::NoBrush);
    painter->setPen(PreviewPen());
    if (arcPreview)
        PaintArcPreview(painter, arcCentre, std::fabs(Radius()), startAngle, endAngle, sceneToWidget);
    PaintGuides(painter, sceneToWidget);
    painter->restore();
}
