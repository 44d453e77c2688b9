/*
 * Turns a view frame into world-to-screen and screen-to-world transforms, and does the sums for
 * wheel zooming and panning. The functions keep no state: a caller holds the centre, zoom and
 * wheel remainder, feeds them in and stores what comes back. A pixel snap may alter the zoom, so
 * the returned zoom is the one that matches the transform.
 */
#include "ui/assistants/BitmapViewGeometry.h"

#include <QtGlobal>

#include <algorithm>
#include <cmath>

namespace BitmapView {

float PicturePixelScreenSize(const BitmapViewFrame& frame, float pixelsPerUnit)
{
    if (frame.pixmapWidth <= 0.0f) return pixelsPerUnit;
    const float width = frame.logicalWidth > 0.0f ? frame.logicalWidth : frame.pixmapWidth;
    return width / frame.pixmapWidth * pixelsPerUnit;
}

BitmapViewTransform ComputeTransform(const BitmapViewFrame& frame)
{
    BitmapViewTransform out;
    out.zoom = frame.zoom;
    const double fitX = frame.viewExtent.width() > 0 ? frame.widget.width() / frame.viewExtent.width() : 1.0;
    const double fitY
        = frame.viewExtent.height() > 0 ? frame.widget.height() / frame.viewExtent.height() : 1.0;
    // The smaller fit keeps the whole extent visible: a 400 by 300 widget, a 1 by 1 extent and
    // zoom 0.92 give 276.
    out.pixelsPerUnit = float(std::min(fitX, fitY) * frame.zoom);
    if (frame.pixelSnap && frame.pixmapWidth > 0.0f) {
        const float s = PicturePixelScreenSize(frame, out.pixelsPerUnit);
        // At s = 1.05, dividing scale and zoom by 1.05 brings the picture pixel to exactly 1.
        if (std::fabs(s - 1.0f) < 0.08f && s > 0.0f) {
            out.pixelsPerUnit /= s;
            out.zoom /= s;
        }
    }
    QTransform t;
    // Qt applies the last call first: centre to zero, then scale, then shift to mid-widget.
    t.translate(frame.widget.width() / 2, frame.widget.height() / 2);
    t.scale(out.pixelsPerUnit * frame.xSign, out.pixelsPerUnit * frame.ySign);
    t.translate(-frame.centre.x(), -frame.centre.y());
    out.view = t;
    out.inverse = t.inverted();
    out.unitsPerPixel = float(std::fabs(out.inverse.m11()));
    return out;
}

int TakeWheelSteps(int& remainder, int angle)
{
    remainder += angle;
    // Division truncates towards zero, so the remainder keeps its sign: -50 gives -1 step and
    // leaves -10.
    const int steps = remainder / 40;
    remainder -= steps * 40;
    return steps;
}

double WheelZoomFactor(int steps)
{
    if (steps > 0) return std::pow(1.0 / 0.85, steps / 3.0);
    if (steps < 0) return std::pow(0.85, -steps / 3.0);
    return 1.0;
}

QPointF ZoomAboutPoint(const QPointF& centre, const QPointF& fixed, double factor)
{
    // With centre 0, fixed 10 and factor 2 the result is 5: half the distance at twice the scale.
    return fixed - (fixed - centre) / factor;
}

QPointF ClampToBounds(const QPointF& point, const QPointF& origin, const QSizeF& extent)
{
    return { qBound(origin.x(), point.x(), origin.x() + extent.width()),
        qBound(origin.y(), point.y(), origin.y() + extent.height()) };
}

QPointF NormalisedCentre(const QPointF& centre, const QPointF& origin, const QSizeF& extent)
{
    const double w = extent.width() == 0 ? 1.0 : extent.width();
    const double h = extent.height() == 0 ? 1.0 : extent.height();
    return { (centre.x() - origin.x()) / w, (centre.y() - origin.y()) / h };
}

} // namespace BitmapView
