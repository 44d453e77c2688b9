// The shapes of a frame: outlines in layer colours with level of detail,
// selection dashes, array copies, bitmaps, 3D model previews and the
// layer-by-layer order.
#include "editor/FrameRenderer.h"

#include "app/DebugLog.h"
#include "app/Preferences.h"
#include "core/AppContext.h"
#include "core/CutSettingServices.h"
#include "core/DashPatterns.h"
#include "editor/PageShapeCache.h"
#include "editor/ToolHelpers.h"
#include "editor/ToolPreferences.h"
#include "editor/ViewTransform.h"
#include "project/Project.h"
#include "shapes/ArrayShape.h"
#include "shapes/GroupShape.h"
#include "shapes/Layer.h"
#include "shapes/PathShape.h"
#include "shapes/bitmap/BitmapShape.h"
#include "shapes/model/ModelShape.h"

#include <QElapsedTimer>
#include <QPainter>

#include <algorithm>
#include <cmath>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

const QColor NoLayerColour(255, 255, 0);
// The same as a number: a colour converted for every shape costs a call.
constexpr QRgb NoLayerRgb = 0xffffff00;
const QColor DebugColour(255, 0, 255, 128);

// Pen set-up is timed only for the debug log: a clock read per shape would
// cost more than the pen.
class PenTimer
{
public:
    explicit PenTimer(qint64& total)
        : total(total)
        , on(DebugLogEnabled.load(std::memory_order_relaxed))
    {
        if (on) timer.start();
    }
    ~PenTimer()
    {
        if (on) total += timer.nsecsElapsed();
    }
    PenTimer(const PenTimer&) = delete;
    PenTimer& operator=(const PenTimer&) = delete;

private:
    qint64& total;
    bool on;
    QElapsedTimer timer;
};

bool ValidPrim(const Prim& p, qsizetype vertexCount)
{
    // One unsigned compare each: a negative index turns into one past any count.
    const auto n = quint64(vertexCount);
    return quint64(qint64(p.p0)) < n && quint64(qint64(p.p1)) < n;
}

// A rectangle of no width still meets the widget when it lies across it.
bool Meets(const QPointF q[4], const QRectF& r)
{
    qreal x0 = q[0].x(), x1 = x0, y0 = q[0].y(), y1 = y0;
    for (int i = 1; i < 4; ++i) {
        x0 = std::min(x0, q[i].x());
        x1 = std::max(x1, q[i].x());
        y0 = std::min(y0, q[i].y());
        y1 = std::max(y1, q[i].y());
    }
    return !(x0 > r.right() || x1 < r.left() || y0 > r.bottom() || y1 < r.top());
}

bool Nested(int depth)
{
    return depth > 0;
}

// Every cache line the bytes [at, at + bytes) touch: an object seldom starts
// on a line, and its last bytes then lie one line further than its size.
void PrefetchLines(const void* at, size_t bytes)
{
    constexpr quintptr Line = 64;
    const quintptr end = quintptr(at) + bytes;
    for (quintptr line = quintptr(at) & ~(Line - 1); line < end; line += Line)
        __builtin_prefetch(reinterpret_cast<const void*>(line));
}

// A path object spans several cache lines, and its transform, flags and
// the heads of its primitive and vertex lists lie in different ones.
void PrefetchShape(const Shape* shape)
{
    PrefetchLines(shape, sizeof(PathShape));
}

void PrefetchGeometry(Shape* shape)
{
    if (shape->GetType() != ShapeType::Path) return;
    const auto* path = static_cast<const PathShape*>(shape);
    // The first few lines of each list: a small outline's all.
    const qsizetype primBytes = path->prims().size() * qsizetype(sizeof(Prim));
    PrefetchLines(path->prims().constData(), size_t(std::min<qsizetype>(primBytes, 256)));
    const qsizetype vertexBytes = path->verts().size() * qsizetype(sizeof(Vert));
    PrefetchLines(path->verts().constData(), size_t(std::min<qsizetype>(vertexBytes, 512)));
}

} // namespace

void FrameRenderer::AffineShapeMap(const Matrix2& combined, double (&map)[6]) const
{
    // The affine part of Matrix2::ToQTransform with the same sums in the
    // same order, rounded to float as it rounds them, so the points land
    // where they did; building the QTransform for every shape of a large
    // page was a tenth of a frame.
    const QTransform& t = view.sceneToWidget;
    const double m11 = combined.m11, m12 = combined.m12, m21 = combined.m21, m22 = combined.m22;
    const double dx = combined.dx, dy = combined.dy;
    map[0] = float(m11 * t.m11() + m12 * t.m21() + 0.0 * t.m31());
    map[1] = float(m11 * t.m12() + m12 * t.m22() + 0.0 * t.m32());
    map[2] = float(m21 * t.m11() + m22 * t.m21() + 0.0 * t.m31());
    map[3] = float(m21 * t.m12() + m22 * t.m22() + 0.0 * t.m32());
    map[4] = float(dx * t.m11() + dy * t.m21() + 1.0 * t.m31());
    map[5] = float(dx * t.m12() + dy * t.m22() + 1.0 * t.m32());
}

void FrameRenderer::SetShapeTransform(const Matrix2& combined)
{
    const QTransform& t = view.sceneToWidget;
    if (t.type() > QTransform::TxShear) {
        shapeToWidget = combined.ToQTransform(t);
        shapeToWidgetStale = false;
        shapeMap[0] = shapeToWidget.m11();
        shapeMap[1] = shapeToWidget.m12();
        shapeMap[2] = shapeToWidget.m21();
        shapeMap[3] = shapeToWidget.m22();
        shapeMap[4] = shapeToWidget.dx();
        shapeMap[5] = shapeToWidget.dy();
        return;
    }
    AffineShapeMap(combined, shapeMap);
    shapeToWidgetStale = true;
}

const QTransform& FrameRenderer::ShapeToWidget()
{
    if (shapeToWidgetStale) {
        shapeToWidget = QTransform(
            shapeMap[0], shapeMap[1], 0, shapeMap[2], shapeMap[3], 0, shapeMap[4], shapeMap[5], 1);
        shapeToWidgetStale = false;
    }
    return shapeToWidget;
}

void FrameRenderer::ApplyOpacity(QPainter& painter, qreal opacity)
{
    painter.setOpacity(opacity);
    opacityNow = opacity;
}

void FrameRenderer::ApplyAntialiasing(QPainter& painter, bool on)
{
    painter.setRenderHint(QPainter::Antialiasing, on);
    antialiasNow = on;
}

void FrameRenderer::ResetPainterState(QPainter& painter)
{
    penValid = false;
    penApplied = false;
    opacityNow = painter.opacity();
    antialiasNow = painter.testRenderHint(QPainter::Antialiasing);
}

QRgb FrameRenderer::LayerColour(const Layer* layer) const
{
    const int i = layer->index;
    // Read through a const list: the application's own would check for sharing.
    const QList<Layer*>& layers = theApp.layers;
    if (i >= 0 && i < 32 && i < layers.size() && layers[i] == layer) return layerColours[i];
    return layer->colour.rgba();
}

void FrameRenderer::ApplyPen(QPainter& painter)
{
    if (penApplied || !penValid) return;
    QPen pen(QColor::fromRgba(penKey.colour), penKey.width);
    if (penKey.width > 0) pen.setCapStyle(Qt::FlatCap);
    if (penKey.dashes >= 0) {
        pen.setDashPattern(WorkingDashPatterns[penKey.dashes]);
        pen.setDashOffset(penKey.offset);
    }
    painter.setPen(pen);
    penApplied = true;
}

void FrameRenderer::FlushPolyline(QPainter& painter)
{
    const qsizetype n = qsizetype(polyline.size());
    if (n == 0) return;
    if (FastHairline()) {
        hairlines.SetColour(penKey.colour, opacityNow);
        hairlines.SetAntialiased(antialiasNow);
        hairlines.DrawPolyline(polyline.data(), int(n));
    } else if (n == 1) {
        ApplyPen(painter);
        painter.drawPoint(polyline.front());
    } else {
        ApplyPen(painter);
        painter.drawPolyline(polyline.data(), int(n));
    }
    stats.points += int(n);
    ++stats.runs;
    polyline.clear();
}

void FrameRenderer::DrawOutlinePoint(QPainter& painter, const QPointF& p)
{
    if (FastHairline()) {
        hairlines.SetColour(penKey.colour, opacityNow);
        hairlines.DrawPoint(p);
    } else {
        ApplyPen(painter);
        painter.drawPoint(p);
    }
}

void FrameRenderer::DrawPage(QPainter& painter)
{
    ResetPainterState(painter);
    Project* project = theApp.project;
    if (!project) return;
    // The cache keeps the top-level shapes with their bounds in one array:
    // culling a large page then reads no shape outside the view.
    const std::vector<PageShapeCache::Entry>& entries = PageShapeCache::Shared().Entries(project);
    const size_t n = entries.size();
    constexpr size_t Ahead = 8;
    PrepareLod(entries);
    // A large page is drawn in two steps: the pens and places of its shapes
    // in page order, then their outlines by several threads.
    const bool banded = BandedFrame(n);
    // The painter as every shape leaves it: the paths' own state is then
    // theirs alone, whichever thread collects them.
    const bool painterAsLeft = opacityNow == 1.0 && (!antialiasing || antialiasNow);
    const bool fromList = banded && painterAsLeft && UseDisplayList(entries);
    // A frame that does not draw from the display list lets it go: it would
    // hold the lists of shapes that may be edited or gone before its next use.
    if (!fromList && !shownItems.empty()) ClearDisplayList();
    if (banded) {
        bandItems.clear();
        bandItems.reserve(n);
        BeginBandBuckets();
        collectingBandItems = true;
        if (fromList) {
            collectingBandItems = false;
            DrawDisplayList(painter, entries);
            return;
        }
        if (painterAsLeft) {
            CollectInParallel(painter, entries);
            collectingBandItems = false;
            DrawBandItems(painter);
            return;
        }
    }
    for (size_t i = 0; i < n; ++i) {
        // A large page's geometry does not fit the caches, and each shape is
        // two pointer steps from its vertices: the shapes a few places ahead
        // are fetched, then their primitives and vertices, while this one
        // is drawn.
        if (i + Ahead * 2 < n && entries[i + Ahead * 2].bounds.Intersects(visibleSceneRect))
            PrefetchShape(entries[i + Ahead * 2].shape);
        if (!banded && i + Ahead < n && entries[i + Ahead].bounds.Intersects(visibleSceneRect))
            PrefetchGeometry(entries[i + Ahead].shape);
        const PageShapeCache::Entry& e = entries[i];
        if (!e.bounds.Intersects(visibleSceneRect)) {
            ++stats.skipped;
            DropLod(i, e.shape);
            continue;
        }
        lodShape = e.shape;
        lodEntry = int(i);
        if (banded)
            CollectBandItem(painter, e.shape, int(i));
        else
            DrawListShape(painter, e.shape, Matrix2(), 0, false, false, false);
    }
    lodShape = nullptr;
    lodEntry = -1;
    if (banded) {
        collectingBandItems = false;
        DrawBandItems(painter);
    }
}

void FrameRenderer::DrawShapeList(QPainter& painter, Shape* first, const Matrix2& parent, int depth,
    bool selected, bool insideCopy, bool highlighted)
{
    for (Shape* r = first; r; r = static_cast<Shape*>(r->next)) {
        if (!insideCopy && !r->GetBounds().Intersects(visibleSceneRect)) {
            ++stats.skipped;
            continue;
        }
        DrawListShape(painter, r, parent, depth, selected, insideCopy, highlighted);
    }
}

void FrameRenderer::DrawListShape(QPainter& painter, Shape* r, const Matrix2& parent, int depth,
    bool selected, bool insideCopy, bool highlighted)
{
    const Matrix2 combined = Matrix2::Multiply(r->Transform, parent);
    const ShapeType type = r->GetType();
    bool lit = highlighted;
    if (!highlightedShapes.isEmpty() && highlightedShapes.contains(r))
        lit = true;
    else if (type != ShapeType::Group && highlightedLayer && r->GetLayer() == highlightedLayer)
        lit = true;
    const bool own = selected || r->IsSelected();
    switch (type) {
    case ShapeType::Group:
        DrawShapeList(painter, static_cast<Shape*>(static_cast<GroupShape*>(r)->Children.head), combined,
            depth + 1, own, insideCopy, lit);
        break;
    case ShapeType::Bitmap:
        SetShapeTransform(combined);
        DrawBitmapShape(painter, r, Nested(depth), own, insideCopy, lit);
        break;
    case ShapeType::Model:
        SetShapeTransform(combined);
        DrawModelShape(painter, r, Nested(depth), own, false);
        break;
    case ShapeType::VirtualArray:
        DrawCopies(painter, r, parent);
        break;
    default:
        SetShapeTransform(combined);
        DrawShapeOutline(painter, r, Nested(depth), own, false, lit);
        if (insideCopy) DrawShapeOutline(painter, r, Nested(depth), own, true, lit);
        break;
    }
    if (theApp.drawingDebug.enabled && theApp.drawingDebug.boundingBoxes) DrawDebugBox(painter, r);
}

void FrameRenderer::DrawCopies(QPainter& painter, Shape* shape, const Matrix2& parent)
{
    auto* array = static_cast<ArrayShape*>(shape);
    const QList<QList<Matrix2>> rows = array->GetTransformRows();
    bool first = true;
    for (const QList<Matrix2>& row : rows) {
        for (const Matrix2& copy : row) {
            // The first place is the sources' own, where they are drawn as
            // the shapes they are.
            if (first) {
                first = false;
                continue;
            }
            for (Shape* child : std::as_const(array->Sources)) {
                // The child's transform, then the list's, then the copy's; the
                // array's own transform plays no part.
                const Matrix2 combined = Matrix2::Multiply(child->Transform, Matrix2::Multiply(parent, copy));
                switch (child->GetType()) {
                case ShapeType::Group:
                    DrawShapeList(painter,
                        static_cast<Shape*>(static_cast<GroupShape*>(child)->Children.head), combined, 1,
                        false, true, false);
                    break;
                case ShapeType::Bitmap:
                    SetShapeTransform(combined);
                    DrawBitmapShape(painter, child, true, false, true, false);
                    ++stats.bitmaps;
                    break;
                default:
                    SetShapeTransform(combined);
                    DrawShapeOutline(painter, child, true, false, false, false);
                    DrawShapeOutline(painter, child, true, false, true, false);
                    break;
                }
            }
        }
    }
}

bool FrameRenderer::ChoosePen(const Shape* shape, const PathShape& path, bool nested, bool selected,
    bool contrast, bool highlighted, PenChoice& choice) const
{
    PenKey& key = choice.key;
    key.colour = NoLayerRgb;
    key.width = highlighted ? 2 : 0;
    bool dashedLayer = false;
    if (const Layer* layer = shape->GetLayer()) {
        if (layer->hide) return false;
        choice.opacity = layer->fade ? 0.2 : 1.0;
        if (contrast) {
            key.colour = layer->colour.value() > 80 ? qRgb(0, 0, 0) : qRgb(255, 255, 255);
            key.width = 0;
            key.dashes = DashVirtualCopy;
        } else {
            dashedLayer = layer->type == 2;
            if (antialiasing) choice.antialias = dashedLayer ? 0 : 1;
            if (layer == flashingLayer)
                key.colour = flashCountdown % 2 != 0 ? qRgb(0, 0, 0) : qRgb(255, 255, 255);
            else
                key.colour = LayerColour(layer);
            if (dashedLayer) key.dashes = DashLayer;
        }
    }
    if (selected && !contrast) {
        if (dashedLayer)
            key.dashes = nested ? DashLayerNested : DashLayer;
        else
            key.dashes = nested ? DashSelectedNested : DashSelected;
        // The dashes run along the path, whichever way it winds.
        key.offset = (path.Direction == 1 ? 1 : -1) * antsPhase * devicePixelRatio;
    }
    return true;
}

bool FrameRenderer::ChooseOutlinePen(QPainter& painter, Shape* shape, const PathShape& path, bool nested,
    bool selected, bool contrast, bool highlighted)
{
    PenTimer timing(stats.penSetupNs);
    PenChoice choice;
    if (!ChoosePen(shape, path, nested, selected, contrast, highlighted, choice)) return false;
    if (choice.antialias >= 0) SetAntialiasing(painter, choice.antialias != 0);
    if (!penValid || !(choice.key == penKey)) {
        penKey = choice.key;
        penValid = true;
        penApplied = false;
    }
    SetOpacity(painter, choice.opacity);
    return true;
}

void FrameRenderer::DrawShapeOutline(
    QPainter& painter, Shape* shape, bool nested, bool selected, bool contrast, bool highlighted)
{
    PathShape* path = shape->GetPath();
    if (!path) return;
    if (!ChooseOutlinePen(painter, shape, *path, nested, selected, contrast, highlighted)) return;
    ++stats.shapes;
    bool chordsOnly = false, tiny = false;
    const OutlineKind kind = ClassifyOutline(shape, *path, chordsOnly, tiny);
    // Only a top-level shape of the page has a kept copy.
    const LodSlot* lod = shape == lodShape
        ? LodFor(SlotOf(lodEntry, shape), shape, *path, shapeMap, kind, chordsOnly, lodScratch, stats)
        : nullptr;
    if (collectingBandItems) {
        // A banded frame draws the outline later, in page order, with the
        // pen chosen now.
        AppendBandItem(OutlineBandItem(
            shape, path, shapeMap, penKey, opacityNow, antialiasNow, kind, chordsOnly, tiny, lod));
    } else {
        DrawClassifiedOutline(painter, shape, *path, kind, chordsOnly, tiny, lod);
    }
    SetOpacity(painter, 1.0);
    if (antialiasing) SetAntialiasing(painter, true);
}

FrameRenderer::OutlineKind FrameRenderer::ClassifyOutline(
    Shape* shape, const PathShape& path, bool& chordsOnly, bool& tiny)
{
    return Classify(shape, path, penValid ? &penKey : nullptr, chordsOnly, tiny, stats);
}

FrameRenderer::OutlineKind FrameRenderer::Classify(Shape* shape, const PathShape& path, const PenKey* pen,
    bool& chordsOnly, bool& tiny, Statistics& counts) const
{
    const Rect2 b = shape->GetBounds();
    const float wpx = b.width * view.pixelsPerMillimetre;
    const float hpx = b.height * view.pixelsPerMillimetre;
    if (wpx <= 1 && hpx <= 1) {
        ++counts.pointShapes;
        return OutlineKind::Point;
    }
    const bool flatten = wpx > 3 && hpx > 3;
    if (!flatten) ++counts.simple;
    chordsOnly = !flatten;
    tiny = wpx <= 3 && hpx <= 3;
    const bool debugClosing = theApp.drawingDebug.enabled && theApp.drawingDebug.closingPrimitives;
    // Up to this size an outline's curves are mostly flat at the display
    // tolerance, and the chords-and-thinning walk draws it for a fraction of
    // the general loop's cost.
    constexpr float SmallOutlinePixels = 48;
    const bool small = !flatten || (wpx <= SmallOutlinePixels && hpx <= SmallOutlinePixels);
    const bool fastHairline = hairlines.Active() && pen && pen->dashes < 0 && pen->width == 0;
    if (!small || debugClosing || !fastHairline) return OutlineKind::General;
    if (tiny && 2 * path.prims().size() <= HairlineRasterizer::MaxTinyPoints) return OutlineKind::Tiny;
    return OutlineKind::Small;
}

FrameRenderer::OutlineStyle FrameRenderer::CurrentStyle(bool crisp) const
{
    return StyleOf(shapeMap, penKey.colour, opacityNow, antialiasNow, crisp);
}

FrameRenderer::OutlineStyle FrameRenderer::StyleOf(
    const double (&map)[6], QRgb colour, qreal opacity, bool antialiased, bool crisp)
{
    OutlineStyle style {};
    std::copy(std::begin(map), std::end(map), style.map);
    style.colour = colour;
    style.opacity = opacity;
    // A shape three pixels across shows as a ring of single pixels:
    // antialiasing would only spread it over paler pairs.
    style.antialiased = antialiased && !crisp;
    return style;
}

FrameRenderer::BandItem FrameRenderer::OutlineBandItem(Shape* shape, PathShape* path, const double (&map)[6],
    const PenKey& pen, qreal opacity, bool antialiased, OutlineKind kind, bool chordsOnly, bool tiny,
    const LodSlot* lod) const
{
    const Rect2 b = shape->GetBounds();
    BandItem item { shape, path, OutlineGeometry::Of(*path),
        StyleOf(map, pen.colour, opacity, antialiased, tiny), QPointF(), pen, 0, 0, BandItem::Outline, kind,
        chordsOnly, tiny, antialiased };
    const QRectF device = view.sceneToWidget.mapRect(QRectF(b.x, b.y, b.width, b.height));
    const double ratio = devicePixelRatio;
    // Antialiasing reaches a pixel past the outline.
    item.top = int(std::floor(device.top() * ratio)) - 2;
    item.bottom = int(std::ceil(device.bottom() * ratio)) + 2;
    if (hairlines.Active() && pen.dashes < 0 && pen.width == 0) {
        if (kind == OutlineKind::Point) {
            item.kind = BandItem::Point;
            item.point = view.MapFromScene(Point2(b.x + b.width / 2, b.y + b.height / 2));
        } else if (kind == OutlineKind::Tiny) {
            item.kind = BandItem::Tiny;
        } else if (kind == OutlineKind::Small) {
            item.kind = lod ? BandItem::Lod : BandItem::Small;
            item.lod = lod;
            if (lod) item.lodRuns = LodRuns::Of(*lod);
        }
    }
    return item;
}

bool FrameRenderer::CollectPathItem(Shape* r, bool antialiasBefore, LodSlot* slot, LodScratch& scratch,
    BandItem& item, Statistics& counts) const
{
    // What DrawListShape and DrawShapeOutline collect for a top-level path,
    // without the painter: its pen, opacity and antialiasing come from the
    // shape alone, as every shape before it leaves the painter as it found
    // it.
    const Matrix2 combined = Matrix2::Multiply(r->Transform, Matrix2());
    bool lit = false;
    if (!highlightedShapes.isEmpty() && highlightedShapes.contains(r))
        lit = true;
    else if (highlightedLayer && r->GetLayer() == highlightedLayer)
        lit = true;
    const bool own = r->IsSelected();
    PathShape* path = r->GetPath();
    if (!path) return false;
    PenChoice choice;
    if (!ChoosePen(r, *path, Nested(0), own, false, lit, choice)) return false;
    ++counts.shapes;
    double map[6];
    AffineShapeMap(combined, map);
    const bool antialiased = choice.antialias >= 0 ? choice.antialias != 0 : antialiasBefore;
    bool chordsOnly = false, tiny = false;
    const OutlineKind kind = Classify(r, *path, &choice.key, chordsOnly, tiny, counts);
    const LodSlot* lod = LodFor(slot, r, *path, map, kind, chordsOnly, scratch, counts);
    item
        = OutlineBandItem(r, path, map, choice.key, choice.opacity, antialiased, kind, chordsOnly, tiny, lod);
    return true;
}

void FrameRenderer::DrawClassifiedOutline(QPainter& painter, Shape* shape, const PathShape& path,
    OutlineKind kind, bool chordsOnly, bool tiny, const LodSlot* lod)
{
    switch (kind) {
    case OutlineKind::Point: {
        const Rect2 b = shape->GetBounds();
        DrawOutlinePoint(painter, view.MapFromScene(Point2(b.x + b.width / 2, b.y + b.height / 2)));
        ++stats.points;
        return;
    }
    case OutlineKind::Tiny:
    case OutlineKind::Small:
        mainLane.raster = &hairlines;
        mainLane.points = mainLane.runs = 0;
        if (kind == OutlineKind::Tiny)
            DrawTinyOutline(mainLane, OutlineGeometry::Of(path), CurrentStyle(true));
        else if (lod)
            DrawLodOutline(mainLane, LodRuns::Of(*lod), CurrentStyle(tiny));
        else
            DrawSmallOutline(
                mainLane, OutlineGeometry::Of(path), CurrentStyle(tiny), chordsOnly, toleranceSq);
        stats.points += mainLane.points;
        stats.runs += mainLane.runs;
        if (tabWizardOpen) DrawShapeTabs(painter, shape);
        return;
    case OutlineKind::General:
        break;
    }
    const bool flatten = !chordsOnly;
    const QList<Prim>& prims = path.prims();
    const QList<Vert>& verts = path.verts();
    const bool debugClosing = theApp.drawingDebug.enabled && theApp.drawingDebug.closingPrimitives;
    int previousEnd = -1;
    QPointF last;
    for (qsizetype i = 0; i < prims.size(); ++i) {
        const Prim& p = prims[i];
        if (!ValidPrim(p, verts.size())) continue;
        if (p.p0 != previousEnd) {
            FlushPolyline(painter);
            last = ToWidget(verts[p.p0].pos);
            polyline.push_back(last);
        }
        if (p.type == Prim::Bezier && flatten) {
            DrawCubic(painter, path, int(i));
            last = polyline.back();
        } else {
            const QPointF e = ToWidget(verts[p.p1].pos);
            // Lines closer than half a pixel to the last point add nothing.
            if (p.type == Prim::Bezier || std::fabs(e.x() - last.x()) + std::fabs(e.y() - last.y()) >= 0.5) {
                AppendPoint(e);
                last = e;
            }
        }
        if (debugClosing && p.p1 != p.p0 + 1) {
            const QPen saved = painter.pen();
            QPen pen(DebugColour, 3, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
            painter.setPen(pen);
            painter.drawLine(ToWidget(verts[p.p0].pos), ToWidget(verts[p.p1].pos));
            painter.setPen(saved);
        }
        previousEnd = p.p1;
    }
    FlushPolyline(painter);
    if (tabWizardOpen) DrawShapeTabs(painter, shape);
}

FrameRenderer::OutlineGeometry FrameRenderer::OutlineGeometry::Of(const PathShape& path)
{
    return { path.prims().constData(), path.prims().size(), path.verts().constData(), path.verts().size() };
}

void FrameRenderer::OutlineGeometry::Prefetch() const
{
    PrefetchLines(prims, size_t(std::min<qsizetype>(primCount * qsizetype(sizeof(Prim)), 256)));
    PrefetchLines(verts, size_t(std::min<qsizetype>(vertexCount * qsizetype(sizeof(Vert)), 512)));
}

template<typename Flush>
void FrameRenderer::WalkSmallOutline(const OutlineGeometry& path, const double (&m)[6], bool chordsOnly,
    double toleranceSq, std::vector<QPointF>& storage, std::vector<QPointF>& curve, Flush&& flush)
{
    // Curves are their chords where their control points lie within the
    // display tolerance of the chord (the curve lies in the hull of its
    // control points), or at any bend when the shape is a few pixels across
    // one way, as in the general loop; the others are flattened. A run is
    // written into a plain array, which only a flattened curve can make
    // longer than the path's primitives: a list's append checks sharing and
    // room at every point.
    const Prim* prims = path.prims;
    const qsizetype primCount = path.primCount;
    const Vert* verts = path.verts;
    const qsizetype vertexCount = path.vertexCount;
    if (qsizetype(storage.size()) < primCount + 1) storage.resize(size_t(primCount + 1));
    QPointF* run = storage.data();
    const LocalMap map(m);
    const double limitSq = toleranceSq;
    const auto nearChord = [limitSq](const QPointF& q, const QPointF& a, const QPointF& b) {
        const double ux = b.x() - a.x(), uy = b.y() - a.y();
        const double qx = q.x() - a.x(), qy = q.y() - a.y();
        const double lengthSq = ux * ux + uy * uy;
        const double along = qx * ux + qy * uy;
        if (along <= 0) return qx * qx + qy * qy <= limitSq;
        if (along >= lengthSq) {
            const double ex = q.x() - b.x(), ey = q.y() - b.y();
            return ex * ex + ey * ey <= limitSq;
        }
        const double cross = qx * uy - qy * ux;
        return cross * cross <= limitSq * lengthSq;
    };
    qsizetype n = 0;
    int previousEnd = -1;
    for (qsizetype i = 0; i < primCount; ++i) {
        const Prim& p = prims[i];
        if (!ValidPrim(p, vertexCount)) continue;
        if (p.p0 != previousEnd) {
            if (n > 0) flush(run, n);
            n = 0;
            run[n++] = map(verts[p.p0].pos);
        }
        const QPointF end = map(verts[p.p1].pos);
        if (p.type == Prim::Bezier && !chordsOnly) {
            const QPointF start = run[n - 1];
            const QPointF c0 = map(verts[p.p0].c0), c1 = map(verts[p.p1].c1);
            if (!nearChord(c0, start, end) || !nearChord(c1, start, end)) {
                curve.clear();
                FlattenCubic(start, c0, c1, end, float(toleranceSq), curve, 0);
                // Room for the inner points, this end and one more point for
                // each primitive still to come.
                const qsizetype needed = n + qsizetype(curve.size()) + 1 + (primCount - i);
                if (qsizetype(storage.size()) < needed) {
                    storage.resize(size_t(needed));
                    run = storage.data();
                }
                for (const QPointF& q : curve)
                    run[n++] = q;
            }
        }
        run[n++] = end;
        previousEnd = p.p1;
    }
    if (n > 0) flush(run, n);
}

void FrameRenderer::DrawSmallOutline(OutlineLane& lane, const OutlineGeometry& path,
    const OutlineStyle& style, bool chordsOnly, double toleranceSq)
{
    // Each run is thinned before it is drawn.
    WalkSmallOutline(path, style.map, chordsOnly, toleranceSq, lane.run, lane.curve,
        [&lane, &style](QPointF* points, qsizetype n) { FlushSmallRun(lane, points, n, style); });
}

void FrameRenderer::PrepareLod(const std::vector<PageShapeCache::Entry>& entries)
{
    // The copies are kept in the shape's own coordinates, made through the
    // view's map scaled to the bucket's largest zoom: a view that only
    // scales, the same both ways, keeps every distance in proportion, so
    // that one copy serves every zoom of the bucket and either flip.
    const QTransform& t = view.sceneToWidget;
    const double zoom = std::fabs(t.m11());
    lodUsable = outlineLod && t.type() <= QTransform::TxScale && zoom > 0 && std::isfinite(zoom)
        && std::fabs(t.m22()) == zoom;
    if (!outlineLod) {
        lodSlots.clear();
        lodGeneration = 0;
    }
    if (!lodUsable) return;
    int exponent = 0;
    std::frexp(zoom, &exponent);
    lodBucket = exponent;
    lodScale = std::ldexp(1.0, exponent) / zoom;

    const quint64 generation = PageShapeCache::Shared().Generation();
    if (generation == lodGeneration && lodSlots.size() == entries.size()) return;
    lodGeneration = generation;
    std::vector<LodSlot> old = std::move(lodSlots);
    lodSlots = std::vector<LodSlot>(entries.size());
    // Most changes of the list leave the shapes where they were or shift
    // them by a few places; the others are found by their address.
    QHash<const Shape*, size_t> where;
    size_t next = 0;
    for (size_t i = 0; i < entries.size(); ++i) {
        const Shape* shape = entries[i].shape;
        LodSlot& slot = lodSlots[i];
        size_t from = old.size();
        if (next < old.size() && old[next].shape == shape) {
            from = next;
        } else {
            if (where.isEmpty() && !old.empty()) {
                where.reserve(qsizetype(old.size()));
                for (size_t k = 0; k < old.size(); ++k)
                    if (old[k].shape) where.insert(old[k].shape, k);
            }
            const auto found = where.constFind(shape);
            if (found != where.constEnd() && old[found.value()].shape == shape) from = found.value();
        }
        if (from < old.size()) {
            slot = std::move(old[from]);
            // Taken: a shape listed twice gets a copy of its own.
            old[from].shape = nullptr;
            next = from + 1;
        }
        slot.shape = shape;
    }
}

quint64 FrameRenderer::Fingerprint(const OutlineGeometry& path)
{
    // Every primitive and the three points of every vertex, which are all
    // an outline is drawn from; the vertices' marker bytes play no part.
    quint64 h = quint64(path.primCount) * 0x9E3779B97F4A7C15ull + quint64(path.vertexCount);
    const auto mix = [&h](quint64 v) {
        h = (h ^ v) * 0xBF58476D1CE4E5B9ull;
        h ^= h >> 31;
    };
    for (qsizetype i = 0; i < path.primCount; ++i) {
        const Prim& p = path.prims[i];
        mix(quint64(quint32(p.type)) | quint64(quint32(p.p0)) << 32);
        mix(quint64(quint32(p.p1)));
    }
    const auto bits = [](const Point2& q) { return quint64(FloatBits(q.x)) | quint64(FloatBits(q.y)) << 32; };
    for (qsizetype i = 0; i < path.vertexCount; ++i) {
        const Vert& v = path.verts[i];
        mix(bits(v.pos));
        mix(bits(v.c0));
        mix(bits(v.c1));
    }
    return h;
}

const FrameRenderer::LodSlot* FrameRenderer::LodFor(LodSlot* slot, const Shape* shape, const PathShape& path,
    const double (&map)[6], OutlineKind kind, bool chordsOnly, LodScratch& scratch, Statistics& counts) const
{
    if (!slot || slot->shape != shape) return nullptr;
    // Outlines drawn with chords only are cheap as they are.
    if (!lodUsable || kind != OutlineKind::Small || chordsOnly) {
        // A path not drawn from its copy keeps its lists to itself: a
        // shared list is copied by whatever writes to it, or reads it
        // through a path that is not const.
        if (slot->valid) {
            *slot = LodSlot();
            slot->shape = shape;
        }
        return nullptr;
    }
    const OutlineGeometry geometry = OutlineGeometry::Of(path);
    const bool held = !path.Prims.Table && !path.Verts.Table;
    const quint64 fingerprint = held ? 0 : Fingerprint(geometry);
    const bool sameGeometry = held
        ? slot->held && slot->prims.constData() == geometry.prims && slot->prims.size() == geometry.primCount
            && slot->verts.constData() == geometry.verts && slot->verts.size() == geometry.vertexCount
        : !slot->held && slot->fingerprint == fingerprint;
    const Matrix2& t = shape->Transform;
    const float linear[4] = { t.m11, t.m12, t.m21, t.m22 };
    if (slot->valid && sameGeometry && slot->bucket == lodBucket && slot->toleranceSq == toleranceSq
        && std::equal(linear, linear + 4, slot->linear)) {
        ++counts.lodOutlines;
        return slot;
    }
    // The walk at the bucket's largest zoom, each run thinned there, then
    // taken back into the shape's coordinates.
    const double reference[6]
        = { map[0] * lodScale, map[1] * lodScale, map[2] * lodScale, map[3] * lodScale, 0, 0 };
    const double det = reference[0] * reference[3] - reference[1] * reference[2];
    slot->valid = false;
    slot->prims = QList<Prim>();
    slot->verts = QList<Vert>();
    if (!(std::fabs(det) > 0) || !std::isfinite(det)) return nullptr;
    const double i11 = reference[3] / det, i12 = -reference[1] / det;
    const double i21 = -reference[2] / det, i22 = reference[0] / det;
    slot->points.clear();
    slot->ends.clear();
    int runs = 0;
    WalkSmallOutline(geometry, reference, false, toleranceSq, scratch.run, scratch.curve,
        [&](QPointF* points, qsizetype n) {
            const qsizetype kept = ThinRun(points, n);
            if (runs > 0 && slot->ends.empty()) slot->ends.push_back(int(slot->points.size()));
            for (qsizetype k = 0; k < kept; ++k) {
                const double x = points[k].x(), y = points[k].y();
                slot->points.emplace_back(float(i11 * x + i21 * y), float(i12 * x + i22 * y));
            }
            if (runs > 0) slot->ends.push_back(int(slot->points.size()));
            ++runs;
        });
    if (slot->points.empty()) return nullptr;
    slot->held = held;
    slot->prims = held ? path.prims() : QList<Prim>();
    slot->verts = held ? path.verts() : QList<Vert>();
    slot->fingerprint = fingerprint;
    slot->bucket = lodBucket;
    slot->toleranceSq = toleranceSq;
    std::copy(linear, linear + 4, slot->linear);
    slot->valid = true;
    ++counts.lodBuilt;
    ++counts.lodOutlines;
    return slot;
}

FrameRenderer::LodRuns FrameRenderer::LodRuns::Of(const LodSlot& slot)
{
    return { slot.points.data(), slot.ends.data(), int(slot.points.size()), int(slot.ends.size()) };
}

void FrameRenderer::DrawLodOutline(OutlineLane& lane, const LodRuns& copy, const OutlineStyle& style)
{
    const qsizetype n = copy.count;
    if (qsizetype(lane.run.size()) < n) lane.run.resize(size_t(n));
    QPointF* const run = lane.run.data();
    const Point2* points = copy.points;
#if defined(__SSE2__)
    // Both coordinates at once, with the same products and sums as LocalMap.
    const double(&m)[6] = style.map;
    const __m128d byX = _mm_set_pd(m[1], m[0]), byY = _mm_set_pd(m[3], m[2]), offset = _mm_set_pd(m[5], m[4]);
    static_assert(sizeof(Point2) == 2 * sizeof(float) && sizeof(QPointF) == 2 * sizeof(double));
    for (qsizetype k = 0; k < n; ++k) {
        const __m128d p
            = _mm_cvtps_pd(_mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(points + k))));
        const __m128d mapped = _mm_add_pd(
            _mm_add_pd(_mm_mul_pd(byX, _mm_unpacklo_pd(p, p)), _mm_mul_pd(byY, _mm_unpackhi_pd(p, p))),
            offset);
        _mm_storeu_pd(reinterpret_cast<double*>(run + k), mapped);
    }
#else
    const LocalMap map(style.map);
    for (qsizetype k = 0; k < n; ++k)
        run[k] = map(points[k]);
#endif
    lane.raster->SetColour(style.colour, style.opacity);
    lane.raster->SetAntialiased(style.antialiased);
    const auto draw = [&lane, run](int from, int to) {
        lane.raster->DrawPolyline(run + from, to - from);
        lane.points += to - from;
        ++lane.runs;
    };
    if (copy.runs == 0) {
        draw(0, int(n));
        return;
    }
    int from = 0;
    for (int r = 0; r < copy.runs; ++r) {
        draw(from, copy.ends[r]);
        from = copy.ends[r];
    }
}

void FrameRenderer::DrawTinyOutline(OutlineLane& lane, const OutlineGeometry& path, const OutlineStyle& style)
{
    // Chords for curves, as for any small outline; the rasterizer sets the
    // pixels the points fall in, which at this size is the outline within a
    // pixel for a fraction of the cost of walking each segment.
    const Prim* prims = path.prims;
    const qsizetype primCount = path.primCount;
    const Vert* verts = path.verts;
    const qsizetype vertexCount = path.vertexCount;
    // A primitive starts a run of two points at most.
    if (qsizetype(lane.run.size()) < 2 * primCount) lane.run.resize(size_t(2 * primCount));
    if (qsizetype(lane.ends.size()) < primCount) lane.ends.resize(size_t(primCount));
    QPointF* const run = lane.run.data();
    int* const ends = lane.ends.data();
    const LocalMap map(style.map);
    int n = 0;
    int runs = 0;
    int previousEnd = -1;
    for (qsizetype i = 0; i < primCount; ++i) {
        const Prim& p = prims[i];
        if (!ValidPrim(p, vertexCount)) continue;
        if (p.p0 != previousEnd) {
            if (n > 0) ends[runs++] = n;
            run[n++] = map(verts[p.p0].pos);
        }
        run[n++] = map(verts[p.p1].pos);
        previousEnd = p.p1;
    }
    if (n == 0) return;
    ends[runs++] = n;
    lane.raster->SetColour(style.colour, style.opacity);
    lane.raster->DrawTinyRuns(run, ends, runs);
    lane.points += n;
    lane.runs += runs;
}

qsizetype FrameRenderer::ThinRun(QPointF* points, qsizetype count)
{
    // A point that lies within half a pixel of the line from the last point
    // kept to the one after it is dropped, and that next one kept: the line
    // then moves by less than half a pixel, and a small outline, whose points
    // lie about a pixel apart, needs about half the segments.
    constexpr qreal LimitSq = 0.25;
    if (count < 3) return count;
    qsizetype kept = 1;
    qsizetype i = 1;
    while (i + 1 < count) {
        const QPointF a = points[kept - 1], q = points[i], b = points[i + 1];
        const qreal dx = b.x() - a.x(), dy = b.y() - a.y();
        const qreal qx = q.x() - a.x(), qy = q.y() - a.y();
        const qreal lengthSq = dx * dx + dy * dy;
        const qreal along = qx * dx + qy * dy;
        // The distance to the segment without a division: to the line where
        // q lies beside the segment, else to the nearer end.
        bool near;
        if (along <= 0) {
            near = qx * qx + qy * qy < LimitSq;
        } else if (along >= lengthSq) {
            const qreal ex = q.x() - b.x(), ey = q.y() - b.y();
            near = ex * ex + ey * ey < LimitSq;
        } else {
            const qreal cross = qx * dy - qy * dx;
            near = cross * cross < LimitSq * lengthSq;
        }
        if (near) {
            points[kept++] = b;
            i += 2;
        } else {
            points[kept++] = q;
            ++i;
        }
    }
    if (i + 1 == count) points[kept++] = points[count - 1];
    return kept;
}

void FrameRenderer::FlushSmallRun(OutlineLane& lane, QPointF* points, qsizetype n, const OutlineStyle& style)
{
    if (n == 0) return;
    const qsizetype kept = ThinRun(points, n);
    lane.raster->SetColour(style.colour, style.opacity);
    lane.raster->SetAntialiased(style.antialiased);
    lane.raster->DrawPolyline(points, int(kept));
    lane.points += int(kept);
    ++lane.runs;
}

void FrameRenderer::DrawShapeTabs(QPainter& painter, Shape* shape)
{
    const QList<Point2> tabs = shape->GetTabs(false);
    if (tabs.isEmpty()) return;
    const CutSettingServices& services = CutSettingServices::Get();
    const CutSetting* cut = shape->GetFirstOperation();
    const bool enabled = cut && services.tabsEnabled && services.tabsEnabled(cut);
    const QPen saved = painter.pen();
    painter.setPen(QPen(Qt::black, 0));
    painter.setBrush(enabled ? QColor(255, 0, 0, 96) : QColor(0, 255, 0, 96));
    for (const Point2& t : tabs)
        painter.drawEllipse(ToWidget(t), 5, 5);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(saved);
}

void FrameRenderer::DrawCubic(QPainter& painter, const PathShape& path, int primitive)
{
    const Prim& p = path.prims()[primitive];
    const Vert& a = path.verts()[p.p0];
    const Vert& b = path.verts()[p.p1];
    const QPointF q[4] = { ToWidget(a.pos), ToWidget(a.c0), ToWidget(b.c1), ToWidget(b.pos) };
    if (!Meets(q, widgetRect)) {
        // Nothing of the curve shows: the run ends here and the next one
        // starts at the curve's end.
        FlushPolyline(painter);
        polyline.push_back(q[3]);
        return;
    }
    AppendPoint(q[0]);
    FlattenCubic(q[0], q[1], q[2], q[3], toleranceSq, polyline, 0);
    AppendPoint(q[3]);
    if (theApp.drawingDebug.enabled && theApp.drawingDebug.bezierPoints) {
        const QPen saved = painter.pen();
        painter.setPen(QPen(DebugColour, 3));
        painter.drawPoint(q[0]);
        painter.drawPoint(q[3]);
        painter.setPen(saved);
    }
}

void FrameRenderer::StrokeOutline(QPainter& painter, PathShape* path)
{
    if (!path) return;
    const QList<Prim>& prims = path->prims();
    const QList<Vert>& verts = path->verts();
    int previousEnd = -1;
    for (const Prim& p : prims) {
        if (!ValidPrim(p, verts.size())) continue;
        if (p.p0 != previousEnd) AppendPoint(ToWidget(verts[p.p0].pos));
        if (p.type == Prim::Line) AppendPoint(ToWidget(verts[p.p1].pos));
        previousEnd = p.p1;
    }
    FlushPolyline(painter);
}

const QPixmap& FrameRenderer::ChooseBitmapPixmap(BitmapShape* bitmap, const QTransform& t, bool& smooth)
{
    const QImage& image = bitmap->SourceImage;
    const auto mmPerPixel = [](int dpm, float size, int pixels) {
        if (dpm > 0) return 1000.0 / dpm;
        return pixels > 0 ? double(size) / pixels : 1.0;
    };
    const double sx
        = mmPerPixel(image.dotsPerMeterX(), bitmap->WidthMm, image.width()) * std::hypot(t.m11(), t.m12());
    const double sy
        = mmPerPixel(image.dotsPerMeterY(), bitmap->HeightMm, image.height()) * std::hypot(t.m21(), t.m22());
    const bool reduced = sx <= 0.25 || sy < 0.25;
    const bool tiny = sx < 0.125 || sy < 0.125;
    smooth = (sx < 1 || sy < 1) && !reduced;
    if (tiny) return bitmap->EighthPixmap;
    if (reduced) return bitmap->QuarterPixmap;
    return bitmap->FullPixmap;
}

namespace {

bool LayerShown(const Shape* shape)
{
    const Layer* layer = shape->GetLayer();
    return !layer || !layer->hide;
}

} // namespace

void FrameRenderer::DrawBitmapShape(
    QPainter& painter, Shape* shape, bool nested, bool selected, bool halfOpacity, bool highlighted)
{
    auto* bitmap = static_cast<BitmapShape*>(shape);
    if (!bitmap->GetPath() || !LayerShown(bitmap)) return;
    if (bitmap->PixmapsDirty) bitmap->UpdatePixmaps();
    const QTransform saved = painter.transform();
    const QTransform t = QTransform::fromTranslate(-bitmap->HalfWidth, -bitmap->HalfHeight) * ShapeToWidget();
    painter.setTransform(t);
    if (!bitmap->SourceImage.isNull()) {
        bool smooth = false;
        const QPixmap& pixmap = ChooseBitmapPixmap(bitmap, t, smooth);
        painter.setRenderHint(QPainter::SmoothPixmapTransform, smooth);
        qreal opacity = halfOpacity ? 0.5 : 1.0;
        if (bitmap->GetLayer() && bitmap->GetLayer()->fade) opacity = 0.2;
        painter.setOpacity(opacity);
        painter.drawPixmap(QRectF(0, 0, bitmap->WidthMm, bitmap->HeightMm), pixmap, QRectF(pixmap.rect()));
        painter.setOpacity(1.0);
    }
    painter.setTransform(saved);
    if (!selected && !highlighted) return;
    QPen pen(bitmap->GetLayer() ? bitmap->GetLayer()->colour : NoLayerColour, 0);
    if (selected) {
        pen.setDashPattern(WorkingDashPatterns[nested ? DashSelectedNested : DashSelected]);
        pen.setDashOffset(antsPhase * devicePixelRatio);
    }
    if (highlighted) {
        pen.setWidthF(2);
        pen.setCapStyle(Qt::FlatCap);
    }
    painter.setPen(pen);
    ForgetPen();
    StrokeOutline(painter, bitmap->GetPath());
}

void FrameRenderer::DrawModelShape(
    QPainter& painter, Shape* shape, bool nested, bool selected, bool halfOpacity)
{
    auto* model = static_cast<ModelShape*>(shape);
    if (!model->GetPath() || !LayerShown(model)) return;
    if (model->DepthMapDirty) {
        // Depth maps take long; they are made after the frame, and the
        // frame goes on without the picture.
        if (queueDepthMap) queueDepthMap(model);
    } else {
        const QPixmap& preview = model->GetPreviewPixmap();
        if (!preview.isNull()) {
            // The preview has one pixel per depth-map dot.
            const qreal dpmm = model->DepthMapDpmm > 0 ? model->DepthMapDpmm : 1.0;
            const qreal w = preview.width() / dpmm;
            const qreal h = preview.height() / dpmm;
            const QTransform saved = painter.transform();
            painter.setTransform(QTransform::fromTranslate(-w / 2, -h / 2) * ShapeToWidget());
            painter.setOpacity(halfOpacity ? 0.5 : 1.0);
            painter.drawPixmap(QRectF(0, 0, w, h), preview, QRectF(preview.rect()));
            painter.setOpacity(1.0);
            painter.setTransform(saved);
        }
    }
    if (!selected) return;
    QPen pen(Qt::black, 1, nested ? Qt::DashDotLine : Qt::DashLine);
    pen.setDashOffset(antsPhase * devicePixelRatio);
    painter.setPen(pen);
    ForgetPen();
    StrokeOutline(painter, model->GetPath());
}

void FrameRenderer::DrawDebugBox(QPainter& painter, Shape* shape)
{
    const Rect2 b = shape->GetBounds();
    const QPen saved = painter.pen();
    painter.setPen(QPen(QColor(192, 0, 192, 128), 0));
    const QPointF c[4] = { view.MapFromScene(Point2(b.x, b.y)), view.MapFromScene(Point2(b.Right(), b.y)),
        view.MapFromScene(Point2(b.Right(), b.Bottom())), view.MapFromScene(Point2(b.x, b.Bottom())) };
    painter.drawPolygon(c, 4);
    const QString label = shape->OpIndex != -1 && shape->OpIndex != 0
        ? QStringLiteral("%1 (%2)").arg(shape->LoadIndex).arg(shape->OpIndex, 0, 16)
        : QString::number(shape->LoadIndex);
    painter.drawText(view.MapFromScene(Point2(b.x + b.width / 2, b.y + b.height / 2)), label);
    painter.setPen(saved);
}

void FrameRenderer::ClearLayerLists()
{
    layerItems.clear();
    layersByIndex.clear();
}

void FrameRenderer::CollectShapesByLayer(Shape* first, const Matrix2& parent, int flags, bool insideCopy)
{
    for (Shape* r = first; r; r = static_cast<Shape*>(r->next))
        CollectShape(r, parent, flags, insideCopy);
}

void FrameRenderer::CollectShape(Shape* r, const Matrix2& parent, int flags, bool insideCopy)
{
    if (!insideCopy && !r->GetBounds().Intersects(visibleSceneRect)) return;
    const Matrix2 combined = Matrix2::Multiply(r->Transform, parent);
    const int own = flags | (r->IsSelected() ? RenderItem::Selected : 0);
    switch (r->GetType()) {
    case ShapeType::Group:
        CollectShapesByLayer(static_cast<Shape*>(static_cast<GroupShape*>(r)->Children.head), combined,
            own | RenderItem::Nested, insideCopy);
        break;
    case ShapeType::VirtualArray: {
        auto* array = static_cast<ArrayShape*>(r);
        bool firstCopy = true;
        for (const QList<Matrix2>& row : array->GetTransformRows()) {
            for (const Matrix2& copy : row) {
                if (firstCopy) {
                    firstCopy = false;
                    continue;
                }
                const Matrix2 placed = Matrix2::Multiply(parent, copy);
                for (Shape* child : std::as_const(array->Sources))
                    CollectShape(child, placed, RenderItem::Nested | RenderItem::VirtualCopy, true);
            }
        }
        break;
    }
    default: {
        const Layer* layer = r->GetLayer();
        layerItems[layer].append(RenderItem { r, combined, own });
        layersByIndex.insert(layer ? layer->index : -1, layer);
        break;
    }
    }
}

void FrameRenderer::DrawShapesByLayer(QPainter& painter, Shape* first)
{
    ResetPainterState(painter);
    ClearLayerLists();
    CollectShapesByLayer(first, Matrix2());
    for (const Layer* layer : std::as_const(layersByIndex)) {
        const QList<RenderItem>& items = layerItems[layer];
        if (antialiasing) SetAntialiasing(painter, true);
        for (const RenderItem& item : items) {
            SetShapeTransform(item.transform);
            DrawShapeOutline(painter, item.shape, item.flags & RenderItem::Nested,
                item.flags & RenderItem::Selected, false, false);
        }
        for (const RenderItem& item : items) {
            if (!(item.flags & RenderItem::VirtualCopy)) continue;
            SetShapeTransform(item.transform);
            DrawShapeOutline(painter, item.shape, true, false, true, false);
        }
        for (const RenderItem& item : items) {
            if (item.shape->GetType() != ShapeType::Bitmap) continue;
            SetShapeTransform(item.transform);
            DrawBitmapShape(painter, item.shape, false, item.flags & RenderItem::Selected,
                item.flags & RenderItem::VirtualCopy, false);
        }
    }
    ClearLayerLists();
}
