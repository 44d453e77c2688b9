#pragma once

#include "core/Point2.h"
#include "core/Rect2.h"

#include <QImage>
#include <QList>
#include <QTransform>

class BitmapShape;
class QPainter;
class Shape;

// Draws shapes as plain outlines in their layer colours (bitmaps as their
// preview pixmaps, when asked) into a white square image, scaled to fill it.
// Curves are flattened to half a pixel.
class ThumbnailRenderer
{
public:
    ThumbnailRenderer() = default;

    // Creates the image at that size.
    void SetSize(int width, int height);
    // The shapes are not owned; their bounds are taken now.
    void SetShapes(const QList<Shape*>& list);
    // A list without extent leaves the image white.
    void Render(bool antialias, bool drawBitmaps);

    const QImage& Image() const { return canvas; }
    const QTransform& Transform() const { return transform; }

private:
    void DrawShape(QPainter& painter, Shape* shape);
    void DrawOutline(QPainter& painter, Shape* shape);
    void DrawBitmap(QPainter& painter, BitmapShape* bitmap);

    QList<Shape*> shapes;
    int width = 0;
    int height = 0;
    QImage canvas;
    Rect2 bounds {};
    bool haveBounds = false;
    Point2 centre {};
    float fill = 0.99f;
    bool drawBitmaps = false;
    QTransform transform;
};
