/*
 * Supplies the geometry steps for erasing: flattening an area, turning it into a path shape,
 * clearing it from a bitmap and sorting the resulting pieces into outlines with holes.
 * FlattenPainterPath has to come before PathShapeFromPainterPath, which reads only moves and
 * lines. NestPieces relies on FindInteriorPoint to decide which piece lies in which. Functions
 * that return a new PathShape hand its ownership to the caller.
 */
#include "editor/shapetools/EraseOperation.h"

#include "core/BezierMath.h"
#include "core/CurveFlattening.h"
#include "core/CutRegistry.h"
#include "core/CutSettingServices.h"
#include "geometry/TrimSearch.h"
#include "shapes/PathShape.h"
#include "shapes/ShapeContext.h"
#include "shapes/bitmap/BitmapShape.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <vector>

QPainterPath FlattenPainterPath(const QPainterPath& path, float tolerance)
{
    QPainterPath out;
    out.setFillRule(path.fillRule());
    QPointF current;
    for (int i = 0; i < path.elementCount(); ++i) {
        const QPainterPath::Element e = path.elementAt(i);
        if (e.isMoveTo()) {
            out.moveTo(e.x, e.y);
            current = QPointF(e.x, e.y);
        } else if (e.isLineTo()) {
            out.lineTo(e.x, e.y);
            current = QPointF(e.x, e.y);
        } else if (e.isCurveTo() && i + 2 < path.elementCount()) {
            // Qt stores a cubic as three elements: the first control point in e, then the second
            // control point and the end point. The index therefore skips two more once the curve
            // is done.
            const QPainterPath::Element c1 = path.elementAt(i + 1);
            const QPainterPath::Element end = path.elementAt(i + 2);
            QList<Point2> points;
            FlattenBezier(Point2(float(current.x()), float(current.y())), Point2(float(e.x), float(e.y)),
                Point2(float(c1.x), float(c1.y)), Point2(float(end.x), float(end.y)), tolerance, points);
            // The loop starts at 1 because the output already stands at the curve's start point.
            for (int k = 1; k < points.size(); ++k)
                out.lineTo(points[k].x, points[k].y);
            current = QPointF(end.x, end.y);
            i += 2;
        }
    }
    return out;
}

// Curve elements are passed over without effect, so the input must already be flat. Each move ends
// the run before it, and the call after the loop ends the last one.
PathShape* PathShapeFromPainterPath(const QPainterPath& path)
{
    auto* shape = new PathShape;
    int runStart = -1;
    auto finishRun = [&] {
        if (runStart < 0) return;
        const int count = int(shape->verts().size()) - runStart;
        if (count > 2) {
            const int last = int(shape->verts().size()) - 1;
            // A run that repeats its start point loses the duplicate, and its last line is led
            // back to the first vertex. A square given as five points thus ends with four vertices
            // and four lines. Otherwise a closing line is added.
            if (shape->verts()[last].pos == shape->verts()[runStart].pos) {
                shape->Verts.list.removeLast();
                shape->Prims.list.last().p1 = runStart;
            } else {
                shape->AddPrim(Prim::Line, last, runStart);
            }
        }
        runStart = -1;
    };
    for (int i = 0; i < path.elementCount(); ++i) {
        const QPainterPath::Element e = path.elementAt(i);
        const Point2 p(float(e.x), float(e.y));
        if (e.isMoveTo()) {
            finishRun();
            runStart = shape->AddVert(p);
        } else if (e.isLineTo() && runStart >= 0) {
            const int last = int(shape->verts().size()) - 1;
            // Repeated points are dropped, so no line of zero length is made.
            if (shape->verts()[last].pos == p) continue;
            shape->AddPrim(Prim::Line, last, shape->AddVert(p));
        }
    }
    finishRun();
    shape->InvalidateAll();
    return shape;
}

// The bitmap itself stays unchanged, as the erasing is done on a converted copy. When the result
// is false, pixels and changed are left as they were.
bool EraseBitmapArea(BitmapShape* bitmap, const QPainterPath& area, QImage& pixels, QRect& changed)
{
    // The eraser edits the loaded raster; the tone, enhancement and crop
    // steps are derived from it again afterwards.
    const QImage& source = bitmap->SourceImage;
    if (source.isNull() || bitmap->HalfWidth <= 0.0f || bitmap->HalfHeight <= 0.0f) return false;
    // Scene to pixels: the raster is centred on the shape's origin, row 0 at
    // local y = -HalfHeight.
    QTransform toPixels = bitmap->GetWorldTransform().Inverted().ToQTransform();
    // Shift first, then scale. With HalfWidth = 50 and a raster 1000 pixels wide, local x = -50
    // lands on pixel 0 and x = 0 on pixel 500.
    toPixels *= QTransform::fromTranslate(bitmap->HalfWidth, bitmap->HalfHeight);
    toPixels *= QTransform::fromScale(
        source.width() / (2.0 * bitmap->HalfWidth), source.height() / (2.0 * bitmap->HalfHeight));
    const QPainterPath mapped = toPixels.map(area);
    // The extra pixel on each side takes in the soft edge that antialiasing leaves.
    const QRect bounds = mapped.boundingRect().toAlignedRect().adjusted(-1, -1, 1, 1);
    if (!bounds.intersects(source.rect())) return false;
    changed = bounds.intersected(source.rect());
    // Both formats carry alpha, which clearing needs, and 16-bit images keep their depth.
    pixels = source.convertToFormat(
        ImageBitsPerChannel(source) == 16 ? QImage::Format_RGBA64 : QImage::Format_ARGB32);
    QPainter painter(&pixels);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setCompositionMode(QPainter::CompositionMode_Clear);
    painter.setPen(Qt::NoPen);
    // Clear mode ignores the colour; the brush only makes the path's inside count as covered.
    painter.setBrush(Qt::black);
    painter.drawPath(mapped);
    return true;
}

bool IsAreaClearingType(int type)
{
    switch (type) {
    case 1: // pocket
    case 2: // rest pocket
    case 6: // female pocket
    case 7: // male inlay
    case 9: // surfacing
    case 10: // face
    case 12: // relief
    case 15: // V-carve
    case 16: // V-carve clearing
    case 17: // V-carve inlay plug
    case 18: // V-carve inlay pocket
        return true;
    default:
        return false;
    }
}

QList<CutSetting*> CollectFillOperations(const Shape* shape)
{
    QList<CutSetting*> out;
    const CutRegistry* registry = ShapeContext::Registry();
    if (!registry) return out;
    for (CutSetting* cut : registry->CutsOf(shape)) {
        if (IsAreaClearingType(CutSettingServices::Type(cut))) out.append(cut);
    }
    // std::less gives a total order even for unrelated pointers, which the plain < operator does
    // not promise.
    std::sort(out.begin(), out.end(), std::less<CutSetting*>());
    return out;
}

namespace {

Point2 PrimPoint(const PathShape& path, const Prim& pr, float t)
{
    const QList<Vert>& V = path.verts();
    if (pr.type == Prim::Bezier) return BezierPoint(V[pr.p0].pos, V[pr.p0].c0, V[pr.p1].c1, V[pr.p1].pos, t);
    return Point2::Lerp(V[pr.p0].pos, V[pr.p1].pos, t);
}

// The box stands in for the true area. That is enough for sorting, since a piece inside another
// cannot have the larger box.
float BoxArea(Shape* shape)
{
    const Rect2 b = shape->GetBounds();
    return b.width * b.height;
}

} // namespace

// Steps 0.002 off the middle of each primitive to both sides, so the path's direction does not
// matter. The chord from 0.45 to 0.55 gives the direction there; a primitive with hardly any chord
// is skipped, as its normal would divide by almost zero.
bool FindInteriorPoint(PathShape* path, Point2& out)
{
    const Matrix2 world = path->GetWorldTransform();
    for (const Prim& pr : path->prims()) {
        const Point2 a = world.Map(PrimPoint(*path, pr, 0.45f));
        const Point2 b = world.Map(PrimPoint(*path, pr, 0.55f));
        const Point2 d = b - a;
        if (d.x * d.x + d.y * d.y < 1e-12f) continue;
        const float length = d.Length();
        const Point2 normal(d.y / length, -d.x / length);
        const Point2 mid = world.Map(PrimPoint(*path, pr, 0.5f));
        for (const Point2& probe : { mid + normal * 0.002f, mid - normal * 0.002f }) {
            if (path->ContainsPoint(probe)) {
                out = probe;
                return true;
            }
        }
    }
    return false;
}

// Pieces merged into another are deleted, so the caller must use only the returned list.
QList<PathShape*> NestPieces(QList<PathShape*> pieces)
{
    std::stable_sort(
        pieces.begin(), pieces.end(), [](PathShape* a, PathShape* b) { return BoxArea(a) < BoxArea(b); });
    const int n = int(pieces.size());
    std::vector<int> container(pieces.size(), -1);
    for (int i = 0; i < n; ++i) {
        Point2 inside;
        // A piece without an interior point keeps container -1 and stays separate, unless others
        // merge into it.
        if (!FindInteriorPoint(pieces[i], inside)) continue;
        // Only later, larger pieces are tried, and the first hit is the smallest holder.
        // Containers thus always have a higher index, so the chain followed below must end.
        for (int j = i + 1; j < n; ++j) {
            if (pieces[j]->ContainsPoint(inside)) {
                container[i] = j;
                break;
            }
        }
    }
    QList<PathShape*> result;
    std::vector<bool> merged(pieces.size(), false);
    // Every contained piece goes to the outermost piece of its chain, so
    // holes and islands in holes all become runs of that one.
    for (int i = 0; i < n; ++i) {
        if (container[i] < 0) continue;
        // For an island 0 in a hole 1 in a plate 2, container is 1, 2, -1, and both 0 and 1 are
        // appended to 2. Only pieces without a container receive others, so no piece is copied
        // after it has grown.
        int outer = container[i];
        while (container[outer] >= 0)
            outer = container[outer];
        pieces[outer]->AppendPath(*pieces[i]);
        pieces[outer]->InvalidateAll();
        merged[i] = true;
    }
    for (int i = 0; i < n; ++i) {
        if (merged[i])
            delete pieces[i];
        else
            result.append(pieces[i]);
    }
    return result;
}

PathShape* WorldOutlineCopy(Shape* shape)
{
    PathShape* outline = shape ? shape->GetPath() : nullptr;
    if (!outline || outline->prims().isEmpty()) return nullptr;
    const Matrix2 world = PathWorldTransform(shape, outline);
    auto* copy = new PathShape;
    copy->CopyBaseFrom(*shape);
    copy->Verts.list.reserve(outline->verts().size());
    for (const Vert& v : outline->verts())
        copy->Verts.list.append(Vert(world.Map(v.pos), world.Map(v.c0), world.Map(v.c1), v.flags));
    copy->Prims.list = outline->prims();
    copy->StartV = outline->StartV;
    // Set after CopyBaseFrom, so that nothing it brought along can move the already mapped
    // vertices a second time.
    copy->Parent = nullptr;
    copy->Transform = Matrix2::Identity;
    copy->InvalidateAll();
    return copy;
}
