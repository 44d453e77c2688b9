#pragma once

#include "core/Rect2.h"

#include <QColor>
#include <QTransform>

// How shapes are rendered into a bitmap, and the image geometry worked out
// for one rendering.
struct BitmapRenderSettings
{
    enum RenderMode : int
    {
        // Every shape's outline; shapes without an operation in yellow.
        RenderOutlines = 0,
        // Closed shapes filled, holes left open; open shapes left out.
        RenderFillAll = 1,
        // Profiles as outlines, other operations not drawn.
        RenderUseCutSettings = 2,
    };

    int dpi = 254;
    // Each shape in its layer's colour instead of color.
    bool useLayerColors = false;
    int renderMode = RenderFillAll;
    QColor color { 127, 127, 127, 255 };
    // Outline pen width in pixels.
    float penWidth = 1.0f;
    bool cosmeticPen = false;

    // Worked out by Prepare for the bounds it is given (millimetres).
    float widthPx = 0.0f;
    float heightPx = 0.0f;
    QTransform designToPixel;
    QTransform pixelToDesign;
    Rect2 bounds {};
    Rect2 imageRectDesign {};
    Rect2 imageRectPx {};
    // Square of the curve tolerance in pixels (the display tolerance).
    float toleranceSq = 1.0f;

    // The image size for the bounds at dpi (whole pixels, rounded up) and the
    // transforms between the design and the image. Without mirroring the
    // design's y axis points up the image; the device's mirror flags turn
    // either axis round.
    void Prepare(const Rect2& bounds);
};
