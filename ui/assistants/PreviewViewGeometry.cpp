#include "ui/assistants/PreviewViewGeometry.h"

#include "shapes/PathShape.h"
#include "shapes/Shape.h"

#include <algorithm>
#include <cmath>

namespace PathPreview {

QTransform ViewTransform(
    const QSizeF& widget, const QSizeF& extent, const Point2& centre, float zoom, bool mirrorX, bool mirrorY)
{
    const double w = extent.width() > 0 ? extent.width() : 1.0;
    const double h = extent.height() > 0 ? extent.height() : 1.0;
    const double s = std::min(widget.width() / w * zoom, widget.height() / h * zoom);
    const double sx = mirrorX ? -s : s;
    const double sy = mirrorY ? s : -s;
    return QTransform(sx, 0, 0, sy, widget.width() / 2 - sx * centre.x, widget.height() / 2 - sy * centre.y);
}

int CountItems(const QList<Shape*>& shapes)
{
    int items = 0;
    Point2 last(0, 0);
    for (Shape* shape : shapes) {
        if (!shape || shape->GetType() != ShapeType::Path) continue;
        const auto* path = static_cast<const PathShape*>(shape);
        const QList<Vert>& verts = path->verts();
        for (const Prim& prim : path->prims()) {
            if (prim.p0 < 0 || prim.p1 < 0 || prim.p0 >= verts.size() || prim.p1 >= verts.size()) continue;
            const Point2 start = verts[prim.p0].pos;
            if (start.x != last.x || start.y != last.y) {
                ++items;
                last = start;
            }
            if (prim.p1 != prim.p0) {
                ++items;
                last = verts[prim.p1].pos;
            }
        }
    }
    return items;
}

int GrabbedCorner(const Rect2& rect, const Point2& point, float reach)
{
    const Point2 corners[] = { { rect.x, rect.y + rect.height },
        { rect.x + rect.width, rect.y + rect.height }, { rect.x, rect.y }, { rect.x + rect.width, rect.y } };
    for (int i = 0; i < 4; ++i)
        if (std::hypot(corners[i].x - point.x, corners[i].y - point.y) < reach) return i;
    return -1;
}

Point2 OppositeCorner(const Rect2& rect, int corner)
{
    switch (corner) {
    case 0:
        return { rect.x + rect.width, rect.y };
    case 1:
        return { rect.x, rect.y };
    case 2:
        return { rect.x + rect.width, rect.y + rect.height };
    default:
        return { rect.x, rect.y + rect.height };
    }
}

Rect2 SpannedRect(const Point2& a, const Point2& b)
{
    Rect2 r;
    r.x = std::min(a.x, b.x);
    r.y = std::min(a.y, b.y);
    r.width = std::abs(a.x - b.x);
    r.height = std::abs(a.y - b.y);
    return r;
}

} // namespace PathPreview
