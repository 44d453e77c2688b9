// The display list of a large page: what the collecting walk finds for each
// top-level shape (its class, colour and transform, and the points of its
// small outline) kept in a few contiguous arrays from frame to frame. A
// frame checks each shape in view against what its item was made from,
// makes again the items whose shapes changed, and draws the small outlines
// into bands of rows straight from the arrays, in page order.
#include "editor/FrameRenderer.h"

#include "core/AppContext.h"
#include "editor/FrameLanes.h"
#include "editor/ViewTransform.h"
#include "shapes/Layer.h"
#include "shapes/PathShape.h"
#include "shapes/Shape.h"

#include <QThread>

#include <algorithm>
#include <atomic>
#include <cmath>

namespace {

bool SameRect(const Rect2& a, const Rect2& b)
{
    return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}

bool SameMatrix(const Matrix2& a, const Matrix2& b)
{
    return a.m11 == b.m11 && a.m12 == b.m12 && a.m21 == b.m21 && a.m22 == b.m22 && a.dx == b.dx
        && a.dy == b.dy;
}

// Asks for the lines of a shape that StampHolds reads: its layer and flags,
// its bounds and transform, and a path's lists, which follow the members of
// every shape. Those between them stay where they are: the check of a large
// page reads little else, and waits on memory more than it computes.
void PrefetchStamped(const Shape* shape)
{
    const auto* at = reinterpret_cast<const char*>(shape);
    PrefetchBytes(&shape->layer, sizeof(shape->layer));
    PrefetchBytes(&shape->Flags, sizeof(shape->Flags));
    PrefetchBytes(&shape->Bounds, sizeof(shape->Bounds));
    PrefetchBytes(&shape->Transform, sizeof(shape->Transform));
    // A path's first members; past the end of a shape of another type,
    // where a prefetch is harmless.
    PrefetchBytes(at + sizeof(Shape), sizeof(SharedPrimArray) + sizeof(SharedVertArray));
}

} // namespace

FrameRenderer::ShownKey FrameRenderer::CurrentShownKey() const
{
    ShownKey key;
    // The layers' colours, visibility, fading and kind and the flashing
    // layer as it shows now.
    std::vector<quint64>& words = key.layers;
    words.reserve(size_t(3 * theApp.layers.size() + 2));
    for (const Layer* layer : std::as_const(theApp.layers)) {
        words.push_back(quintptr(layer));
        if (!layer) continue;
        words.push_back(quint64(layer->colour.rgba()) | quint64(quint32(layer->index)) << 32);
        words.push_back(
            quint64(layer->hide) | quint64(layer->fade) << 8 | quint64(quint32(layer->type)) << 16);
    }
    words.push_back(quintptr(flashingLayer));
    words.push_back(quint64(flashingLayer && flashCountdown % 2 != 0));
    key.toleranceSq = toleranceSq;
    key.bucket = lodUsable ? lodBucket : 0;
    key.lodUsable = lodUsable;
    key.antialiasing = antialiasing;
    key.antialiasNow = antialiasNow;
    return key;
}

quint8 FrameRenderer::ShownSizeClass(const Rect2& bounds, float pixelsPerMillimetre)
{
    // The tests of Classify, on the same products.
    const float wpx = bounds.width * pixelsPerMillimetre;
    const float hpx = bounds.height * pixelsPerMillimetre;
    if (wpx <= 1 && hpx <= 1) return 0;
    const bool flatten = wpx > 3 && hpx > 3;
    if (!flatten) return wpx <= 3 && hpx <= 3 ? 1 : 2;
    constexpr float SmallOutlinePixels = 48;
    return wpx <= SmallOutlinePixels && hpx <= SmallOutlinePixels ? 3 : 4;
}

bool FrameRenderer::UseDisplayList(const std::vector<PageShapeCache::Entry>& entries) const
{
    return displayList && !entries.empty() && view.sceneToWidget.type() <= QTransform::TxShear;
}

void FrameRenderer::ClearDisplayList()
{
    if (shownItems.empty()) return;
    shownItems.clear();
    shownStamps.clear();
    shownHolds.clear();
    shownShapes.clear();
    shownChunks.clear();
    shownGeneration = 0;
}

void FrameRenderer::FollowEntries(const std::vector<PageShapeCache::Entry>& entries)
{
    // Most changes of the list keep the shapes where they were or shift them
    // by a few places; the others are found by their address. An item moved
    // to another chunk is made again there.
    const size_t n = entries.size();
    // An edit that was told leaves the list as it was, most often: every
    // item stays where it is.
    if (n == shownShapes.size()) {
        size_t i = 0;
        while (i < n && shownShapes[i] == entries[i].shape)
            ++i;
        if (i == n) return;
    }
    std::vector<ShownItem> items(n);
    std::vector<ShownStamp> stamps(n);
    std::vector<ShownHold> holds(n);
    std::vector<const Shape*> shapes(n);
    QHash<const Shape*, size_t> where;
    size_t next = 0;
    for (size_t i = 0; i < n; ++i) {
        const Shape* shape = entries[i].shape;
        shapes[i] = shape;
        size_t from = shownShapes.size();
        if (next < shownShapes.size() && shownShapes[next] == shape) {
            from = next;
        } else {
            if (where.isEmpty() && !shownShapes.empty()) {
                where.reserve(qsizetype(shownShapes.size()));
                for (size_t k = 0; k < shownShapes.size(); ++k)
                    if (shownShapes[k]) where.insert(shownShapes[k], k);
            }
            const auto found = where.constFind(shape);
            if (found != where.constEnd() && shownShapes[found.value()] == shape) from = found.value();
        }
        if (from >= shownShapes.size()) continue;
        shownShapes[from] = nullptr;
        next = from + 1;
        if (from / ShownChunkSize != i / ShownChunkSize) continue;
        items[i] = shownItems[from];
        stamps[i] = shownStamps[from];
        holds[i] = std::move(shownHolds[from]);
    }
    shownItems = std::move(items);
    shownStamps = std::move(stamps);
    shownHolds = std::move(holds);
    shownShapes = std::move(shapes);
    // Points of items that did not come along are garbage now; each chunk's
    // arrays are made anew when it has more of it than points in use.
    shownChunks.resize((n + ShownChunkSize - 1) / ShownChunkSize);
    for (size_t c = 0; c < shownChunks.size(); ++c) {
        size_t used = 0;
        for (size_t i = c * ShownChunkSize; i < std::min(n, (c + 1) * ShownChunkSize); ++i)
            used += shownItems[i].count;
        shownChunks[c].garbage = shownChunks[c].points.size() - std::min(used, shownChunks[c].points.size());
    }
}

bool FrameRenderer::Lit(const Shape* shape) const
{
    // As CollectPathItem tells.
    return (!highlightedShapes.isEmpty() && highlightedShapes.contains(const_cast<Shape*>(shape)))
        || (highlightedLayer && shape->GetLayer() == highlightedLayer);
}

bool FrameRenderer::StampHolds(size_t entry, const Shape* shape, bool retype) const
{
    const ShownStamp& stamp = shownStamps[entry];
    const ShownItem& item = shownItems[entry];
    // The list changed: the address may now be another shape's.
    if (retype && (shape->GetType() == ShapeType::Path) != stamp.path) return false;
    // Other kinds of shape are drawn from themselves every frame.
    if (!stamp.path) return true;
    if (shape->GetLayer() != stamp.layer || (shape->Flags & Shape::Selected) != stamp.selected
        || Lit(shape) != stamp.lit)
        return false;
    if (shape->HasFlag(Shape::BoundsDirty) || !SameRect(shape->Bounds, item.bounds)
        || !SameMatrix(shape->Transform, item.transform))
        return false;
    if (ShownSizeClass(item.bounds, view.pixelsPerMillimetre) != item.sizeClass) return false;
    const auto* path = static_cast<const PathShape*>(shape);
    if (path->prims().constData() != stamp.prims || path->prims().size() != stamp.primCount
        || path->verts().constData() != stamp.verts || path->verts().size() != stamp.vertexCount)
        return false;
    // Lists of the project's tables are not held: after a change was told,
    // their points are compared as well.
    if (stamp.tabled && retype && Fingerprint(OutlineGeometry::Of(*path)) != stamp.fingerprint) return false;
    return true;
}

void FrameRenderer::BuildShown(
    size_t entry, Shape* shape, bool antialiasBefore, LodScratch& scratch, Statistics& counts)
{
    ShownItem& item = shownItems[entry];
    ShownStamp& stamp = shownStamps[entry];
    ShownChunk& chunk = shownChunks[entry / ShownChunkSize];
    chunk.garbage += item.count;
    item = ShownItem();
    stamp = ShownStamp();
    shownHolds[entry] = ShownHold();
    if (shape->GetType() != ShapeType::Path) {
        item.kind = ShownItem::Painter;
        return;
    }
    auto* path = static_cast<PathShape*>(shape);
    stamp.path = true;
    stamp.layer = shape->GetLayer();
    stamp.selected = shape->Flags & Shape::Selected;
    stamp.lit = Lit(shape);
    item.bounds = shape->GetBounds();
    item.transform = shape->Transform;
    item.sizeClass = ShownSizeClass(item.bounds, view.pixelsPerMillimetre);
    const OutlineGeometry geometry = OutlineGeometry::Of(*path);
    stamp.prims = geometry.prims;
    stamp.primCount = geometry.primCount;
    stamp.verts = geometry.verts;
    stamp.vertexCount = geometry.vertexCount;
    stamp.tabled = path->Prims.Table || path->Verts.Table;
    if (stamp.tabled) stamp.fingerprint = Fingerprint(geometry);

    BandItem collected;
    if (!CollectPathItem(shape, antialiasBefore, SlotOf(int(entry), shape), scratch, collected, counts)) {
        item.kind = ShownItem::None;
        return;
    }
    item.colour = collected.style.colour;
    item.opacity = collected.style.opacity;
    item.antialiased = collected.style.antialiased;
    item.chordsOnly = collected.chordsOnly;
    item.simple = collected.outline != OutlineKind::Point && collected.chordsOnly;
    item.first = quint32(chunk.points.size());
    item.firstEnd = quint32(chunk.ends.size());
    switch (collected.kind) {
    case BandItem::Point:
        item.kind = ShownItem::Point;
        break;
    case BandItem::Tiny: {
        // The chords' ends, as the ring of pixels is drawn through them.
        item.kind = ShownItem::Tiny;
        int n = 0;
        int previousEnd = -1;
        const auto n0 = quint64(geometry.vertexCount);
        for (qsizetype i = 0; i < geometry.primCount; ++i) {
            const Prim& p = geometry.prims[i];
            if (!(quint64(qint64(p.p0)) < n0 && quint64(qint64(p.p1)) < n0)) continue;
            if (p.p0 != previousEnd) {
                if (n > 0) chunk.ends.push_back(n);
                chunk.points.push_back(geometry.verts[p.p0].pos);
                ++n;
            }
            chunk.points.push_back(geometry.verts[p.p1].pos);
            ++n;
            previousEnd = p.p1;
        }
        if (n > 0) chunk.ends.push_back(n);
        item.count = quint32(n);
        item.runs = quint32(chunk.ends.size()) - item.firstEnd;
        break;
    }
    case BandItem::Lod: {
        item.kind = ShownItem::Lod;
        const LodRuns& copy = collected.lodRuns;
        chunk.points.insert(chunk.points.end(), copy.points, copy.points + copy.count);
        chunk.ends.insert(chunk.ends.end(), copy.ends, copy.ends + copy.runs);
        item.count = quint32(copy.count);
        item.runs = quint32(copy.runs);
        break;
    }
    case BandItem::Small:
        item.kind = ShownItem::Small;
        break;
    default:
        // Drawn by the painter or the general loop: from the shape, every
        // frame, with its lists its own.
        item.kind = ShownItem::Painter;
        return;
    }
    if (!stamp.tabled) shownHolds[entry] = ShownHold { path->prims(), path->verts() };
}

void FrameRenderer::CompactChunk(size_t c)
{
    ShownChunk& chunk = shownChunks[c];
    std::vector<Point2> points;
    std::vector<int> ends;
    points.reserve(chunk.points.size() - chunk.garbage);
    const size_t from = c * ShownChunkSize, to = std::min(shownItems.size(), from + ShownChunkSize);
    for (size_t i = from; i < to; ++i) {
        ShownItem& item = shownItems[i];
        const auto at = quint32(points.size()), endsAt = quint32(ends.size());
        points.insert(
            points.end(), chunk.points.begin() + item.first, chunk.points.begin() + item.first + item.count);
        ends.insert(
            ends.end(), chunk.ends.begin() + item.firstEnd, chunk.ends.begin() + item.firstEnd + item.runs);
        item.first = at;
        item.firstEnd = endsAt;
    }
    chunk.points = std::move(points);
    chunk.ends = std::move(ends);
    chunk.garbage = 0;
}

void FrameRenderer::DrawDisplayList(QPainter& painter, const std::vector<PageShapeCache::Entry>& entries)
{
    const size_t n = entries.size();
    const ShownKey key = CurrentShownKey();
    const quint64 generation = PageShapeCache::Shared().Generation();
    bool retype = false;
    if (!(key == shownKey) || shownItems.empty()) {
        // Every item is made again, but the kept copies of the bucket stay.
        shownKey = key;
        shownItems.assign(n, ShownItem());
        shownStamps.assign(n, ShownStamp());
        shownHolds.assign(n, ShownHold());
        shownShapes.resize(n);
        for (size_t i = 0; i < n; ++i)
            shownShapes[i] = entries[i].shape;
        shownChunks.assign((n + ShownChunkSize - 1) / ShownChunkSize, ShownChunk());
        shownGeneration = generation;
    } else if (generation != shownGeneration || shownItems.size() != n) {
        FollowEntries(entries);
        shownGeneration = generation;
        retype = true;
    }

    BeginBandBuckets();
    const int bands = bucketBands;
    const int bandRows = bucketBandRows;
    const int rows = hairlines.Rows();
    const size_t chunks = shownChunks.size();
    const bool antialiasBefore = antialiasNow;
    const Rect2 visible = visibleSceneRect;
    const QTransform& sceneToWidget = view.sceneToWidget;
    const double ratio = devicePixelRatio;
    std::atomic<size_t> next { 0 };
    const auto work = [&](int) {
        LodScratch scratch;
        constexpr size_t Ahead = 8;
        for (size_t c = next.fetch_add(1, std::memory_order_relaxed); c < chunks;
             c = next.fetch_add(1, std::memory_order_relaxed)) {
            ShownChunk& chunk = shownChunks[c];
            chunk.bands.resize(size_t(bands));
            for (std::vector<ShownDraw>& band : chunk.bands)
                band.clear();
            chunk.drawn.clear();
            chunk.cursors.assign(size_t(bands), 0);
            chunk.painterItems.clear();
            chunk.counts = Statistics();
            if (chunk.garbage > 4096 && 2 * chunk.garbage > chunk.points.size()) CompactChunk(c);
            const size_t from = c * ShownChunkSize, to = std::min(n, from + ShownChunkSize);
            for (size_t i = from; i < to; ++i) {
                // The check reads a few lines of each shape: those a few
                // places ahead are fetched while this one is looked at.
                if (i + Ahead < to) PrefetchStamped(entries[i + Ahead].shape);
                const PageShapeCache::Entry& e = entries[i];
                ShownItem& item = shownItems[i];
                if (!e.bounds.Intersects(visible)) {
                    ++chunk.counts.skipped;
                    // Out of view, a shape gives its lists back.
                    DropLod(i, e.shape);
                    if (item.kind != ShownItem::Unbuilt) {
                        chunk.garbage += item.count;
                        item = ShownItem();
                        shownHolds[i] = ShownHold();
                    }
                    continue;
                }
                if (item.kind != ShownItem::Unbuilt && !StampHolds(i, e.shape, retype))
                    item.kind = ShownItem::Unbuilt;
                if (item.kind == ShownItem::Unbuilt) {
                    Statistics built;
                    BuildShown(i, e.shape, antialiasBefore, scratch, built);
                    chunk.counts.lodBuilt += built.lodBuilt;
                    ++chunk.counts.listBuilt;
                }
                switch (item.kind) {
                case ShownItem::Unbuilt:
                case ShownItem::None:
                    continue;
                case ShownItem::Painter:
                    chunk.painterItems.push_back(int(i));
                    continue;
                case ShownItem::Point:
                    ++chunk.counts.pointShapes;
                    break;
                case ShownItem::Lod:
                    ++chunk.counts.lodOutlines;
                    break;
                case ShownItem::Tiny:
                case ShownItem::Small:
                    break;
                }
                ++chunk.counts.shapes;
                chunk.counts.simple += item.simple;
                chunk.drawn.push_back(int(i));
            }
            // The records point into the chunk's arrays, which stay as they
            // are once every item of the chunk is made.
            for (const int i : chunk.drawn) {
                const Rect2& b = shownItems[size_t(i)].bounds;
                const QRectF device = sceneToWidget.mapRect(QRectF(b.x, b.y, b.width, b.height));
                // Antialiasing reaches a pixel past the outline.
                const int top = int(std::floor(device.top() * ratio)) - 2;
                const int bottom = int(std::ceil(device.bottom() * ratio)) + 2;
                if (bottom < 0 || top >= rows) continue;
                const int first = std::max(top, 0) / bandRows;
                const int last = std::min(bottom / bandRows, bands - 1);
                const ShownDraw draw = ShownDrawOf(size_t(i));
                for (int band = first; band <= last; ++band)
                    chunk.bands[size_t(band)].push_back(draw);
            }
        }
    };
    OnFrameLanes(chunks > 1 ? BandLaneCount() : 1, work);

    for (const ShownChunk& chunk : shownChunks) {
        stats.shapes += chunk.counts.shapes;
        stats.pointShapes += chunk.counts.pointShapes;
        stats.simple += chunk.counts.simple;
        stats.skipped += chunk.counts.skipped;
        stats.lodOutlines += chunk.counts.lodOutlines;
        stats.lodBuilt += chunk.counts.lodBuilt;
        stats.listBuilt += chunk.counts.listBuilt;
    }
    // The shapes the painter draws part the small outlines into runs, each
    // drawn in bands before the next of them.
    size_t from = 0;
    for (size_t c = 0; c < chunks; ++c)
        for (const int i : shownChunks[c].painterItems) {
            DrawShownRun(from, size_t(i));
            DrawListShape(painter, entries[size_t(i)].shape, Matrix2(), 0, false, false, false);
            from = size_t(i) + 1;
        }
    DrawShownRun(from, n);
}

void FrameRenderer::DrawShownRun(size_t from, size_t to)
{
    if (from >= to) return;
    const int lanes = BeginBandLanes();
    const int bands = bucketBands;
    const int bandRows = bucketBandRows;
    const size_t firstChunk = from / ShownChunkSize, lastChunk = (to - 1) / ShownChunkSize;
    // Each band's items of the run, chunk by chunk, in page order.
    const auto drawBand = [&](OutlineLane& lane, int b) {
        for (size_t c = firstChunk; c <= lastChunk; ++c) {
            ShownChunk& chunk = shownChunks[c];
            const std::vector<ShownDraw>& list = chunk.bands[size_t(b)];
            size_t k = chunk.cursors[size_t(b)];
            while (k < list.size() && size_t(list[k].index) < from)
                ++k;
            for (; k < list.size() && size_t(list[k].index) < to; ++k) {
                // The records follow each other; the points they draw lie
                // apart in the chunk.
                constexpr size_t Ahead = 4;
                if (k + Ahead < list.size()) {
                    const ShownDraw& ahead = list[k + Ahead];
                    if (ahead.first)
                        PrefetchBytes(ahead.first,
                            std::min<size_t>(size_t(ahead.count)
                                    * (ahead.kind == ShownItem::Small ? sizeof(Prim) : sizeof(Point2)),
                                512));
                }
                DrawShownItem(lane, list[k]);
            }
            chunk.cursors[size_t(b)] = k;
        }
    };
    // Few items between two the painter draws are drawn by this thread
    // alone, band after band.
    if (to - from < bandRunAtLeast) {
        OutlineLane& lane = *bandLanes.front();
        for (int b = 0; b < bands; ++b) {
            lane.raster->SetRows(b * bandRows, (b + 1) * bandRows);
            drawBand(lane, b);
        }
        lane.raster->SetRows(0, hairlines.Rows());
        CountBandLanes(1);
        return;
    }
    stats.bands += bands;
    std::atomic<int> next { 0 };
    const auto work = [&](int k) {
        OutlineLane& lane = *bandLanes[size_t(k)];
        for (int b = next.fetch_add(1, std::memory_order_relaxed); b < bands;
             b = next.fetch_add(1, std::memory_order_relaxed)) {
            lane.raster->SetRows(b * bandRows, (b + 1) * bandRows);
            drawBand(lane, b);
        }
    };
    OnFrameLanes(lanes, work);
    CountBandLanes(lanes);
}

FrameRenderer::ShownDraw FrameRenderer::ShownDrawOf(size_t index) const
{
    const ShownItem& item = shownItems[index];
    const ShownChunk& chunk = shownChunks[index / ShownChunkSize];
    double map[6];
    AffineShapeMap(item.transform, map);
    ShownDraw draw { StyleOf(map, item.colour, item.opacity, item.antialiased, false), nullptr, nullptr, 0, 0,
        int(index), item.kind, item.chordsOnly, QPointF() };
    switch (item.kind) {
    case ShownItem::Point: {
        const Rect2& b = item.bounds;
        draw.point = view.MapFromScene(Point2(b.x + b.width / 2, b.y + b.height / 2));
        break;
    }
    case ShownItem::Tiny:
    case ShownItem::Lod:
        draw.first = chunk.points.data() + item.first;
        draw.second = chunk.ends.data() + item.firstEnd;
        draw.count = int(item.count);
        draw.runs = int(item.runs);
        break;
    case ShownItem::Small: {
        const ShownStamp& stamp = shownStamps[index];
        draw.first = stamp.prims;
        draw.second = stamp.verts;
        draw.count = int(stamp.primCount);
        draw.runs = int(stamp.vertexCount);
        break;
    }
    case ShownItem::Unbuilt:
    case ShownItem::None:
    case ShownItem::Painter:
        break;
    }
    return draw;
}

void FrameRenderer::DrawShownItem(OutlineLane& lane, const ShownDraw& draw) const
{
    const OutlineStyle& style = draw.style;
    switch (draw.kind) {
    case ShownItem::Point:
        lane.raster->SetColour(style.colour, style.opacity);
        lane.raster->DrawPoint(draw.point);
        ++lane.points;
        break;
    case ShownItem::Tiny: {
        const qsizetype n = draw.count;
        if (qsizetype(lane.run.size()) < n) lane.run.resize(size_t(n));
        QPointF* const run = lane.run.data();
        const LocalMap toWidget(style.map);
        const auto* points = static_cast<const Point2*>(draw.first);
        for (qsizetype k = 0; k < n; ++k)
            run[k] = toWidget(points[k]);
        lane.raster->SetColour(style.colour, style.opacity);
        lane.raster->DrawTinyRuns(run, static_cast<const int*>(draw.second), draw.runs);
        lane.points += int(n);
        lane.runs += draw.runs;
        break;
    }
    case ShownItem::Lod:
        DrawLodOutline(lane,
            LodRuns { static_cast<const Point2*>(draw.first), static_cast<const int*>(draw.second),
                draw.count, draw.runs },
            style);
        break;
    case ShownItem::Small:
        DrawSmallOutline(lane,
            OutlineGeometry { static_cast<const Prim*>(draw.first), draw.count,
                static_cast<const Vert*>(draw.second), draw.runs },
            style, draw.chordsOnly, toleranceSq);
        break;
    case ShownItem::Unbuilt:
    case ShownItem::None:
    case ShownItem::Painter:
        break;
    }
}
