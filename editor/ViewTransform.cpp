/*
 * Keeps a centre in scene millimetres and a zoom relative to the fitted work area, and derives the
 * two mutually inverse transforms from them. The setters for extent, widget size and centre only
 * store values, so the transforms stay stale until Update runs. The zooming methods and
 * SetViewRect change centre and zoom and then call Update themselves, while PanByPixels adjusts
 * centre and transforms together.
 */
#include "editor/ViewTransform.h"

#include "core/WorkArea.h"

#include <algorithm>
#include <cmath>

namespace {

bool Positive(float v)
{
    // Infinity and NaN fail too, so ExtentW and ExtentH can divide safely by what passes.
    return std::isfinite(v) && v > 0.0f;
}

} // namespace

float ViewTransform::ClampZoom(float z)
{
    if (!(z >= MinZoom)) return MinZoom; // also a NaN
    return z > MaxZoom ? MaxZoom : z;
}

float ViewTransform::ExtentW() const
{
    return Positive(extentWidth) ? extentWidth : 1.0f;
}

float ViewTransform::ExtentH() const
{
    return Positive(extentHeight) ? extentHeight : 1.0f;
}

void ViewTransform::SetExtent(double x, double y, float width, float height)
{
    originX = x;
    originY = y;
    extentWidth = width;
    extentHeight = height;
}

void ViewTransform::SetExtent(const WorkArea& area)
{
    SetExtent(area.viewOrigin.x(), area.viewOrigin.y(), area.viewSize.width, area.viewSize.height);
}

void ViewTransform::SetWidgetSize(int width, int height)
{
    widgetWidth = width;
    widgetHeight = height;
}

void ViewTransform::CentreOnSize()
{
    centreX = extentWidth * 0.5f;
    centreY = extentHeight * 0.5f;
}

void ViewTransform::Update()
{
    const double w = widgetWidth;
    const double h = widgetHeight;
    // The smaller ratio keeps the whole area visible: 800 x 600 pixels over 400 x 200 mm at zoom 1
    // gives min(2, 3) = 2 pixels per millimetre.
    double scale = std::min(w / ExtentW() * zoom, h / ExtentH() * zoom);
    // A widget of no size still gets an invertible transform.
    if (!(scale > 0)) scale = zoom;
    sceneToWidget.reset();
    // Qt applies the last call first: a point is taken relative to the centre, scaled with y
    // flipped, then moved to the widget's middle.
    sceneToWidget.translate(w * 0.5, h * 0.5);
    sceneToWidget.scale(scale, -scale);
    sceneToWidget.translate(-centreX, -centreY);
    widgetToScene = sceneToWidget.inverted();
    millimetresPerPixel = float(std::fabs(widgetToScene.m11()));
    pixelsPerMillimetre = 1.0f / millimetresPerPixel;
}

Point2 ViewTransform::MapToScene(int x, int y) const
{
    const QPointF p = widgetToScene.map(QPointF(x, y));
    return Point2(float(p.x()), float(p.y()));
}

QPointF ViewTransform::MapFromScene(const Point2& p) const
{
    return sceneToWidget.map(QPointF(p.x, p.y));
}

Rect2 ViewTransform::GetViewRect()
{
    Update();
    if (widgetWidth < 1 || widgetHeight < 1) return Rect2();
    return Rect2::FromPoints(MapToScene(0, 0), MapToScene(widgetWidth, widgetHeight));
}

bool ViewTransform::SetViewRect(float x, float y, float width, float height)
{
    if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(std::fabs(width))
        || !std::isfinite(std::fabs(height)))
        return false;
    if (widgetWidth <= 0 || widgetHeight <= 0) return false;
    // Negative sides pass; the centre uses their sign, the zoom their absolute size.
    if (!(std::fabs(width) > 0) || !(std::fabs(height) > 0)) return false;
    centreX = x + width * 0.5f;
    centreY = y + height * 0.5f;
    const double w = widgetWidth;
    const double h = widgetHeight;
    // Pixels per millimetre at zoom 1; dividing by it turns a wanted scale into a zoom, so 6 over
    // a fit of 2 gives 3.
    const double fit = std::min(w / ExtentW(), h / ExtentH());
    zoom = ClampZoom(float(std::min(w / std::fabs(width), h / std::fabs(height)) / fit));
    Update();
    return true;
}

bool ViewTransform::ZoomAtPoint(const QPointF& widgetPoint, float factor)
{
    // Exact comparison works because ClampZoom returns the limits themselves.
    if ((zoom == MinZoom && factor < 1) || (zoom == MaxZoom && factor > 1)) return false;
    const QPointF p = widgetToScene.map(widgetPoint);
    const double k = 1.0 / factor;
    const double dx = p.x() - centreX;
    const double dy = p.y() - centreY;
    // The centre's distance to the fixed point shrinks by the factor: centre 0, point 10 and
    // factor 2 give 5.
    centreX = float(centreX - dx * k + dx);
    centreY = float(centreY - dy * k + dy);
    // The centre is not corrected for the clamp.
    zoom = ClampZoom(zoom * factor);
    Update();
    return true;
}

void ViewTransform::Zoom(float factor)
{
    zoom = ClampZoom(zoom * factor);
    Update();
}

void ViewTransform::ZoomToRect(const Point2& a, const Point2& b)
{
    centreX = (a.x + b.x) * 0.5f;
    centreY = (a.y + b.y) * 0.5f;
    // A degenerate side gives an infinite ratio, which the clamp turns into
    // the largest zoom.
    const double zx = double(ExtentW()) / std::fabs(double(a.x) - b.x);
    const double zy = double(ExtentH()) / std::fabs(double(a.y) - b.y);
    const double z = std::min(zx, zy) * 0.96;
    // Capping in double first keeps the conversion within float's range.
    zoom = std::isnan(z) ? MaxZoom : ClampZoom(float(std::min(z, double(MaxZoom))));
    Update();
}

void ViewTransform::ZoomToFit()
{
    centreX = float(ExtentW() * 0.5 - originX);
    centreY = float(ExtentH() * 0.5 - originY);
    zoom = 0.96f;
    Update();
}

void ViewTransform::PanByPixels(float dx, float dy)
{
    centreX -= dx * millimetresPerPixel;
    centreY += dy * millimetresPerPixel;
    // This shift acts in scene units before the scaling, hence the pixel size and the negated y.
    // It relies on millimetresPerPixel from the last Update.
    sceneToWidget.translate(dx * millimetresPerPixel, -dy * millimetresPerPixel);
    widgetToScene = sceneToWidget.inverted();
}
