/*
 * Adds alignment guides to a tool: lines at an x or y where the dragged geometry lines up with
 * something else. UpdateGuideState searches for a match, weighs it against the snap already found
 * and stores the guides to show. SnapPointToGuides applies the outcome to a point, and PaintGuides
 * draws from the stored state. Repaints are requested through redrawRequested.
 */
#include "editor/UIToolWithGuides.h"

#include "app/Preferences.h"
#include "core/AppContext.h"
#include "editor/AlignmentGuides.h"
#include "editor/ToolPreferences.h"
#include "editor/ToolView.h"

#include <QPainter>
#include <QTransform>

#include <cmath>

namespace {
constexpr float GuideToleranceRadii = 1.5f;
} // namespace

void UIToolWithGuides::UpdateGuideState(bool enabled, bool excludeSelected, const SnapResult& current,
    const Point2& reference, const float xs[3], const float ys[3], SnapResult& found, bool& takeX,
    bool& takeY)
{
    // The old state is kept for the comparison at the end, which asks for a repaint when the
    // guides changed.
    const bool wasVisible = guidesVisible, wasH = horizontalGuideOn, wasV = verticalGuideOn;
    const int oldBits = alignBits;
    const float oldX = guideX, oldY = guideY;
    takeX = takeY = false;
    found.Reset();
    if (!enabled) {
        guidesVisible = false;
        if (wasVisible || std::isnan(guideX) || std::isnan(guideY)) redrawRequested = true;
        return;
    }
    Preferences& prefs = ToolPrefs();
    const float radius = prefs.GetObjSnap();
    bool matched = false;
    if (theApp.project && view && radius != 0.0f && prefs.GetObjSnapEnabled())
        matched = FindAlignmentGuide(
            *view, reference, radius * GuideToleranceRadii * PixelSize(), xs, ys, excludeSelected, found);
    guidesVisible = false;
    if (matched) {
        // The distance the current snap moved the point. A guide beats an object snap only when
        // nearer: with a snap 2 mm away, a guide at 1.2 mm wins and one at 3 mm loses. No snap or
        // a grid snap gives way to any guide found. Each axis is decided by itself.
        const float d = (reference - current.position).Length();
        const bool snapYields = !current.HasSnap() || current.kind == SnapGrid;
        takeX = found.xGuideDistance < SnapResult::NoDistance && (snapYields || found.xGuideDistance < d);
        takeY = found.yGuideDistance < SnapResult::NoDistance && (snapYields || found.yGuideDistance < d);
    }
    if (takeX || takeY) {
        guidesVisible = true;
        guideX = found.position.x;
        guideY = found.position.y;
        // The masks do not overlap, so the bits of an axis that was not taken are removed: 0x55
        // with only x taken leaves 0x11.
        alignBits = found.secondIndex & ((takeX ? 0x33 : 0) | (takeY ? 0xCC : 0));
        verticalGuideOn = takeX;
        horizontalGuideOn = takeY;
    }
    if (guidesVisible != wasVisible || alignBits != oldBits || horizontalGuideOn != wasH
        || verticalGuideOn != wasV || guideX != oldX || guideY != oldY)
        redrawRequested = true;
}

void UIToolWithGuides::SnapPointToGuides(
    bool enabled, bool excludeSelected, SnapResult& result, Point2& point, const Point2* candidate)
{
    // The candidate, when given, is what gets aligned, while the outcome is still written to
    // point. A single point has no extent, so all three slots per axis hold the same coordinate.
    const Point2 reference = candidate ? *candidate : point;
    const float xs[3] = { reference.x, reference.x, reference.x };
    const float ys[3] = { reference.y, reference.y, reference.y };
    SnapResult found;
    bool takeX = false, takeY = false;
    UpdateGuideState(enabled, excludeSelected, result, reference, xs, ys, found, takeX, takeY);
    // Only a taken axis is overwritten; the other keeps its earlier snap. Result and point change
    // together so that they agree.
    if (takeX) result.position.x = point.x = guideX;
    if (takeY) result.position.y = point.y = guideY;
}

void UIToolWithGuides::ClearGuide()
{
    // Asks for a repaint only when there is a guide to remove.
    if (guidesVisible) redrawRequested = true;
    guidesVisible = false;
}

void UIToolWithGuides::PaintGuides(QPainter* painter, const QTransform& sceneToWidget) const
{
    if (!painter || !guidesVisible) return;
    const QPen previous = painter->pen();
    painter->setPen(QColor(64, 0, 255, 96));
    // The ends are mapped separately, so the line follows the view's transform; it covers scene
    // coordinates from -10000 to 20000.
    if (horizontalGuideOn)
        painter->drawLine(
            sceneToWidget.map(QPointF(-10000, guideY)), sceneToWidget.map(QPointF(20000, guideY)));
    if (verticalGuideOn)
        painter->drawLine(
            sceneToWidget.map(QPointF(guideX, -10000)), sceneToWidget.map(QPointF(guideX, 20000)));
    painter->setPen(previous);
}
