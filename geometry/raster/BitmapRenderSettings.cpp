/*
 * Works out how large the image for a design rectangle is and how design points and pixels map
 * onto each other. The tolerance is read at each Prepare, so a changed preference counts from the
 * next call.
 */
#include "geometry/raster/BitmapRenderSettings.h"

#include "app/Preferences.h"
#include "core/AppContext.h"
#include "shapes/ShapeContext.h"

#include <algorithm>
#include <cmath>

namespace {

float DisplayTolerance()
{
    static const float fallback = Preferences().DisplayTolerance;
    return theApp.preferences ? theApp.preferences->DisplayTolerance : fallback;
}

} // namespace

void BitmapRenderSettings::Prepare(const Rect2& r)
{
    bounds = r;
    const float tolerance = DisplayTolerance();
    toleranceSq = tolerance * tolerance;
    // At 254 dpi, k is 10 pixels per millimetre; a width of 10.01 mm gives 100.1, rounded up to
    // 101 pixels.
    const double k = dpi / 25.4;
    widthPx = float(std::trunc(std::ceil(double(r.width) * k)));
    heightPx = float(std::trunc(std::ceil(double(r.height) * k)));
    double s = 0.0;
    // The smaller ratio keeps the scale equal on both axes; an empty rectangle skips the division.
    if (r.width > 0.0f && r.height > 0.0f)
        s = std::min(double(widthPx) / r.width, double(heightPx) / r.height);
    const double sx = ShapeContext::MirrorX() ? -s : s;
    const double sy = ShapeContext::MirrorY() ? s : -s;
    designToPixel = QTransform::fromTranslate(-(double(r.width) / 2 + r.x), -(double(r.height) / 2 + r.y))
        * QTransform::fromScale(sx, sy) * QTransform::fromTranslate(widthPx / 2.0, heightPx / 2.0);
    pixelToDesign = designToPixel.inverted();
    const QPointF a = pixelToDesign.map(QPointF(0, 0));
    const QPointF b = pixelToDesign.map(QPointF(widthPx, heightPx));
    imageRectDesign = Rect2::FromCoords(float(a.x()), float(a.y()), float(b.x()), float(b.y()));
    imageRectPx = Rect2::FromCoords(0, 0, widthPx, heightPx);
}
