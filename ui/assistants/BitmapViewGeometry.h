#pragma once

#include <QPointF>
#include <QSizeF>
#include <QTransform>

// The arithmetic of the interactive bitmap view, without the widget: the
// world-to-screen transform, the wheel's zoom steps and the pan bounds.

// What the transform is made of.
struct BitmapViewFrame
{
    QSizeF widget { 400, 300 };
    QSizeF viewExtent { 1, 1 };
    QPointF centre { 0, 0 };
    float zoom = 0.92f;
    float xSign = 1.0f;
    float ySign = -1.0f;
    // With pixel snap, a picture pixel that shows at nearly one screen pixel
    // is made to show at exactly one.
    bool pixelSnap = false;
    float pixmapWidth = 0.0f;
    // The picture's width in picture units when set, else its pixel width.
    float logicalWidth = 0.0f;
};

struct BitmapViewTransform
{
    QTransform view;
    QTransform inverse;
    float pixelsPerUnit = 1.0f;
    float unitsPerPixel = 1.0f;
    // The zoom after a pixel snap (unchanged without one).
    float zoom = 1.0f;
};

namespace BitmapView {

BitmapViewTransform ComputeTransform(const BitmapViewFrame& frame);

// The screen size of one picture pixel at the given scale.
float PicturePixelScreenSize(const BitmapViewFrame& frame, float pixelsPerUnit);

// Adds a wheel angle to the remainder and takes the whole steps of 40 out
// of it (signed).
int TakeWheelSteps(int& remainder, int angle);

// (1/0.85)^(n/3) for steps in, 0.85^(-n/3) for steps out: a 120 notch (three
// steps) zooms by 1/0.85.
double WheelZoomFactor(int steps);

// The centre that keeps the world point under the pointer in place when the
// zoom grows by the factor.
QPointF ZoomAboutPoint(const QPointF& centre, const QPointF& fixed, double factor);

// Each coordinate clamped to [origin, origin + extent].
QPointF ClampToBounds(const QPointF& point, const QPointF& origin, const QSizeF& extent);

// The centre relative to the bounds; an extent of 0 counts as 1.
QPointF NormalisedCentre(const QPointF& centre, const QPointF& origin, const QSizeF& extent);

} // namespace BitmapView
