#pragma once

#include "core/Point2.h"
#include "core/Rect2.h"

#include <QPointF>
#include <QTransform>

class WorkArea;

// The design view's magnification and centre over the work area, and the
// scene-to-widget transform they give: millimetres with y up to widget
// pixels with y down, never mirrored on screen. A zoom of 1 fits the work
// area into the widget; the zoom always stays within MinZoom and MaxZoom.
class ViewTransform
{
public:
    static constexpr float MinZoom = 0.001f;
    static constexpr float MaxZoom = 5000.0f;
    static constexpr float InitialZoom = 0.98f;

    // The work area spans x from -originX to width - originX and y likewise.
    void SetExtent(double originX, double originY, float width, float height);
    void SetExtent(const WorkArea& area);
    void SetWidgetSize(int width, int height);
    // Puts the centre in the middle of the work area's size (not of its
    // extent), as a new view starts out.
    void CentreOnSize();

    // Rebuilds both transforms and the pixel sizes from centre and zoom.
    void Update();

    // Through the widget-to-scene transform in double precision.
    Point2 MapToScene(int x, int y) const;
    QPointF MapFromScene(const Point2& p) const;

    // The scene rectangle the widget shows, after Update; an empty rectangle
    // at (0, 0) for a widget narrower or lower than one pixel.
    Rect2 GetViewRect();
    // Shows the rectangle as closely as the widget's shape allows. False,
    // with nothing changed, for a rectangle that is not finite or empty, or
    // a widget of no size.
    bool SetViewRect(float x, float y, float width, float height);
    // Keeps the scene point under the widget point while zooming by factor.
    // False, with nothing changed, when the zoom already sits at the limit
    // the factor heads for.
    bool ZoomAtPoint(const QPointF& widgetPoint, float factor);
    void Zoom(float factor);
    // Centres the rectangle spanned by the corners and fits it with a small
    // margin; equal corners give the largest zoom.
    void ZoomToRect(const Point2& a, const Point2& b);
    void ZoomToFit();
    // Moves the content by the offset in widget pixels without rebuilding
    // the transform from scratch; the zoom is unchanged.
    void PanByPixels(float dx, float dy);

    static float ClampZoom(float zoom);

    float centreX = 0.0f;
    float centreY = 0.0f;
    float zoom = InitialZoom;
    QTransform sceneToWidget;
    QTransform widgetToScene;
    float millimetresPerPixel = 1.0f;
    float pixelsPerMillimetre = 1.0f;

    double originX = 0.0;
    double originY = 0.0;
    float extentWidth = 0.0f;
    float extentHeight = 0.0f;
    int widgetWidth = 0;
    int widgetHeight = 0;

private:
    // The work area size with a zero or unset size taken as 1 mm, so that a
    // view without a machine bed still has a finite transform.
    float ExtentW() const;
    float ExtentH() const;
};
