#pragma once

// The arithmetic of the path preview, without the widget: the design-to-
// screen transform, the drawing items a shape list makes and the corner a
// press grabs of the crop rectangle.

#include "core/Point2.h"
#include "core/Rect2.h"

#include <QList>
#include <QSizeF>
#include <QTransform>

class Shape;

namespace PathPreview {

// The extent fitted into the widget at zoom about the centre, design y up;
// each mirror flag turns its axis.
QTransform ViewTransform(
    const QSizeF& widget, const QSizeF& extent, const Point2& centre, float zoom, bool mirrorX, bool mirrorY);

// The items the path shapes of the list draw: one per primitive that starts
// away from where the previous one ended (a travel move; the first is taken
// from the design origin) and one per primitive with two different ends.
int CountItems(const QList<Shape*>& shapes);

// The corner of the rectangle within reach of the point, tried top left, top
// right, bottom left, bottom right (design y up), as 0 to 3; -1 for none.
int GrabbedCorner(const Rect2& rect, const Point2& point, float reach);

// The corner diagonally opposite.
Point2 OppositeCorner(const Rect2& rect, int corner);

// The axis-aligned rectangle two points span.
Rect2 SpannedRect(const Point2& a, const Point2& b);

} // namespace PathPreview
