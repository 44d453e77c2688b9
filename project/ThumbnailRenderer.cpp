/*
 * Fits a list of shapes into an image and paints them. SetSize makes the canvas, SetShapes gathers
 * the joint bounds, and Render derives from both the transform from document to canvas before it
 * paints. DrawShape then sorts by type: groups and arrays recurse into their members, bitmaps may
 * be painted as pixmaps, and the rest become outlines. The shapes are borrowed, so they must stay
 * alive until Render returns.
 */
#include "project/ThumbnailRenderer.h"

#include "app/Preferences.h"
#include "core/AppContext.h"
#include "core/CurveFlattening.h"
#include "shapes/ArrayShape.h"
#include "shapes/GroupShape.h"
#include "shapes/Layer.h"
#include "shapes/PathShape.h"
#include "shapes/bitmap/BitmapShape.h"

#include <QPainter>
#include <QPen>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Layers of this type hold marks that need two primitives to have an extent.
constexpr int32_t MarkLayerType = 2;
constexpr float FlatteningTolerance = 0.5f;

QPointF ToQt(const Point2& p)
{
    return QPointF(p.x, p.y);
}

} // namespace

void ThumbnailRenderer::SetSize(int w, int h)
{
    width = w;
    height = h;
    canvas = QImage(w, h, QImage::Format_ARGB32_Premultiplied);
    // Leaves a margin of one percent: of 256 pixels about 253.4 are used, some 1.3 pixels staying
    // free at either side.
    fill = 0.99f;
}

// The bounds only grow, as haveBounds is not reset here, so one renderer serves one list.
void ThumbnailRenderer::SetShapes(const QList<Shape*>& list)
{
    shapes = list;
    for (Shape* s : list) {
        const Layer* layer = s->GetLayer();
        // Such a shape is left out of the bounds only; it stays in the list and is still drawn.
        if (layer && layer->type == MarkLayerType && s->CountPrimitives() < 2) continue;
        const Rect2 b = s->GetBounds();
        if (haveBounds) {
            bounds.Unite(b);
        } else {
            bounds = b;
            haveBounds = true;
        }
    }
}

void ThumbnailRenderer::Render(bool antialias, bool bitmaps)
{
    if (canvas.isNull()) return;
    canvas.fill(Qt::white);
    if (!haveBounds) return;
    centre = Point2(bounds.x + bounds.width / 2, bounds.y + bounds.height / 2);
    // One zero extent leaves the other to set the scale; none leaves no scale.
    float s = std::numeric_limits<float>::infinity();
    // The smaller scale wins so that both extents fit. Bounds of 100 by 50 on 256 pixels offer
    // 2.53 and 5.07, and 2.53 is taken.
    if (bounds.width > 0.0f) s = std::min(s, float(width) / bounds.width * fill);
    if (bounds.height > 0.0f) s = std::min(s, float(height) / bounds.height * fill);
    if (!std::isfinite(s) || s <= 0.0f) return;
    const Preferences* prefs = theApp.preferences;
    const float sx = prefs && prefs->mirrorX ? -s : s;
    const float sy = prefs && prefs->mirrorY ? s : -s; // document Y points up
    // Each call on a QTransform acts before the earlier ones, so a point is first moved relative
    // to the centre, then scaled and flipped, then moved to the middle of the canvas.
    transform = QTransform();
    transform.translate(width / 2.0, height / 2.0);
    transform.scale(sx, sy);
    transform.translate(-centre.x, -centre.y);

    QPainter painter(&canvas);
    painter.setRenderHint(QPainter::Antialiasing, antialias);
    drawBitmaps = bitmaps;
    for (Shape* shape : std::as_const(shapes))
        DrawShape(painter, shape);
}

void ThumbnailRenderer::DrawShape(QPainter& painter, Shape* shape)
{
    switch (shape->GetType()) {
    case ShapeType::Group:
        for (MinNode* n = static_cast<GroupShape*>(shape)->Children.head; n; n = n->next)
            DrawShape(painter, static_cast<Shape*>(n));
        return;
    case ShapeType::VirtualArray: {
        auto* array = static_cast<ArrayShape*>(shape);
        array->Rebuild(false);
        // Real copies, so that copies of variable text show their own content;
        // they are deleted with the parameters.
        ArrayParams copies = array->Params;
        copies.ArraySources = array->Params.ArraySources;
        copies.UseCopyCallback = false;
        // When no copies can be made, the array is left out of the image.
        if (!copies.Materialize()) return;
        for (Shape* copy : std::as_const(copies.MaterializedCopies))
            DrawShape(painter, copy);
        return;
    }
    case ShapeType::Bitmap:
        if (drawBitmaps)
            DrawBitmap(painter, static_cast<BitmapShape*>(shape));
        else
            DrawOutline(painter, shape);
        return;
    default:
        DrawOutline(painter, shape);
        return;
    }
}

void ThumbnailRenderer::DrawBitmap(QPainter& painter, BitmapShape* bitmap)
{
    // Shown whatever its layer's visibility, like the design view does.
    if (!bitmap->GetPath()) return;
    const QImage& image = bitmap->SourceImage;
    // The resolutions are divisors below, so an image without them is not drawn.
    if (image.isNull() || image.dotsPerMeterX() <= 0 || image.dotsPerMeterY() <= 0) return;
    // The bitmap's own placement applies first, then the fit to the canvas.
    const QTransform placed = bitmap->GetWorldTransform().ToQTransform() * transform;
    // Screen pixels per image pixel chooses the preview of suitable size.
    const double ax = std::hypot(placed.m11(), placed.m12());
    const double ay = std::hypot(placed.m21(), placed.m22());
    const float scale
        = float(std::min(ax * 1000.0 / image.dotsPerMeterX(), ay * 1000.0 / image.dotsPerMeterY()));
    // The raster engine does not survive geometry that is not a number.
    const double terms[] = { placed.m11(), placed.m12(), placed.m21(), placed.m22(), placed.dx(), placed.dy(),
        bitmap->HalfWidth, bitmap->HalfHeight };
    for (double t : terms)
        if (!std::isfinite(t)) return;
    const QPixmap& pixmap = bitmap->GetPixmapForScale(scale);
    if (pixmap.isNull()) return;
    // The outlines are computed in canvas pixels, so this transform must not remain on the painter
    // for the shapes that follow.
    painter.save();
    painter.setTransform(placed);
    // The whole pixmap is stretched over a rectangle centred on the origin, so the preview size
    // chosen affects sharpness but not placement.
    painter.drawPixmap(
        QRectF(-bitmap->HalfWidth, -bitmap->HalfHeight, 2.0f * bitmap->HalfWidth, 2.0f * bitmap->HalfHeight),
        pixmap, QRectF(pixmap.rect()));
    painter.restore();
}

void ThumbnailRenderer::DrawOutline(QPainter& painter, Shape* shape)
{
    if (shape->IsHidden()) return;
    const PathShape* path = shape->GetPath();
    if (!path) return;
    const Layer* layer = shape->GetLayer();
    // A pen of width 0 is cosmetic and stays one pixel wide at any scale.
    painter.setPen(QPen(layer ? layer->colour : QColor(Qt::black), 0));
    const Matrix2 world = shape->GetWorldTransform();
    const QList<Vert>& verts = path->verts();
    // Points are mapped before the flattening, so its tolerance counts in canvas pixels and not in
    // document units.
    auto toPixels = [&](const Point2& p) {
        const QPointF q = transform.map(ToQt(world.Map(p)));
        return Point2(float(q.x()), float(q.y()));
    };
    QList<Point2> points;
    QList<QPointF> polyline;
    for (const Prim& prim : path->prims()) {
        if (prim.p0 == prim.p1) continue;
        // A primitive with an index outside the vertex list is passed over, since at() requires a
        // valid one.
        if (prim.p0 < 0 || prim.p1 < 0 || prim.p0 >= verts.size() || prim.p1 >= verts.size()) continue;
        const Vert& a = verts.at(prim.p0);
        const Vert& b = verts.at(prim.p1);
        if (prim.type == Prim::Bezier) {
            points.clear();
            // A vertex carries two handles: c0 shapes the curve that starts there, c1 the one that
            // ends there.
            FlattenBezier(toPixels(a.pos), toPixels(a.c0), toPixels(b.c1), toPixels(b.pos),
                FlatteningTolerance, points);
            polyline.clear();
            for (const Point2& p : std::as_const(points))
                polyline.append(ToQt(p));
            painter.drawPolyline(polyline.constData(), int(polyline.size()));
        } else {
            painter.drawLine(ToQt(toPixels(a.pos)), ToQt(toPixels(b.pos)));
        }
    }
}
