// A large page drawn by several threads: the frame's thread chooses every
// shape's pen and place in page order, then the small outlines are drawn
// into bands of rows, each band by one thread in page order, so that every
// pixel sees the same outlines in the same order as when one thread draws
// them all. Shapes the painter draws are drawn on the frame's thread in
// their turn, between runs of small outlines.
#include "editor/FrameRenderer.h"

#include "app/DebugLog.h"
#include "core/AppContext.h"
#include "editor/FrameLanes.h"
#include "editor/ViewTransform.h"
#include "shapes/PathShape.h"
#include "shapes/Shape.h"

#include <QThread>

#include <algorithm>
#include <atomic>

namespace {

// Bands a thread, so that a page whose shapes gather in part of the frame
// still keeps every thread busy; more of them would draw more outlines
// twice, once in each band they cross.
constexpr int BandsALane = 2;

constexpr size_t PrefetchAhead = 6;

} // namespace

int FrameRenderer::BandLaneCount() const
{
    if (bandThreads > 0) return std::min(bandThreads, 16);
    return std::clamp(QThread::idealThreadCount(), 1, 8);
}

bool FrameRenderer::BandedFrame(size_t shapes) const
{
    // Debug drawing, tab markers and a perspective view go through the
    // painter shape by shape.
    return shapes >= bandedShapesAtLeast && BandLaneCount() > 1 && hairlines.Active()
        && hairlines.Rows() >= 64 && !theApp.drawingDebug.enabled && !tabWizardOpen
        && view.sceneToWidget.type() <= QTransform::TxShear;
}

void FrameRenderer::CollectBandItem(QPainter& painter, Shape* shape, int entry)
{
    switch (shape->GetType()) {
    case ShapeType::Group:
    case ShapeType::Bitmap:
    case ShapeType::Model:
    case ShapeType::VirtualArray:
        AppendBandItem(BandItem { shape, nullptr, {}, {}, QPointF(), {}, 0, 0, BandItem::Whole,
            OutlineKind::General, false, false, false });
        return;
    default:
        // Outlines of a top-level shape: DrawShapeOutline adds the item.
        lodShape = shape;
        lodEntry = entry;
        DrawListShape(painter, shape, Matrix2(), 0, false, false, false);
        lodShape = nullptr;
        lodEntry = -1;
        return;
    }
}

void FrameRenderer::CollectInParallel(QPainter& painter, const std::vector<PageShapeCache::Entry>& entries)
{
    // Chunks of the page in page order, each collected by one lane into its
    // own list; the frame's thread then joins the lists in order, collecting
    // the shapes other than paths itself.
    constexpr size_t Chunk = 1024;
    constexpr size_t Ahead = 16;
    const size_t n = entries.size();
    const size_t chunks = (n + Chunk - 1) / Chunk;
    struct Part
    {
        std::vector<BandItem> items;
        Statistics counts;
    };
    std::vector<Part> parts(chunks);
    const bool antialiasBefore = antialiasNow;
    const Rect2 visible = visibleSceneRect;
    std::atomic<size_t> next { 0 };
    const auto work = [&](int) {
        LodScratch scratch;
        for (size_t c = next.fetch_add(1, std::memory_order_relaxed); c < chunks;
             c = next.fetch_add(1, std::memory_order_relaxed)) {
            Part& part = parts[c];
            const size_t from = c * Chunk, to = std::min(n, from + Chunk);
            part.items.reserve(to - from);
            for (size_t i = from; i < to; ++i) {
                if (i + Ahead < to && entries[i + Ahead].bounds.Intersects(visible))
                    PrefetchBytes(entries[i + Ahead].shape, sizeof(PathShape));
                const PageShapeCache::Entry& e = entries[i];
                if (!e.bounds.Intersects(visible)) {
                    ++part.counts.skipped;
                    DropLod(i, e.shape);
                    continue;
                }
                if (e.shape->GetType() != ShapeType::Path) {
                    part.items.push_back(BandItem { e.shape, nullptr, {}, {}, QPointF(), {}, 0, 0,
                        BandItem::Collect, OutlineKind::General, false, false, false });
                    part.items.back().entry = int(i);
                    continue;
                }
                BandItem item;
                // Each lane has slots of its own chunks only.
                if (CollectPathItem(
                        e.shape, antialiasBefore, SlotOf(int(i), e.shape), scratch, item, part.counts))
                    part.items.push_back(item);
            }
        }
    };
    OnFrameLanes(chunks > 1 ? BandLaneCount() : 1, work);

    for (const Part& part : parts) {
        stats.shapes += part.counts.shapes;
        stats.pointShapes += part.counts.pointShapes;
        stats.simple += part.counts.simple;
        stats.skipped += part.counts.skipped;
        stats.lodOutlines += part.counts.lodOutlines;
        stats.lodBuilt += part.counts.lodBuilt;
        for (const BandItem& item : part.items) {
            if (item.kind == BandItem::Collect)
                CollectBandItem(painter, item.shape, item.entry);
            else
                AppendBandItem(item);
        }
    }
    // The pen the painter holds is not the last one collected.
    ForgetPen();
}

void FrameRenderer::BeginBandBuckets()
{
    const int rows = hairlines.Rows();
    bucketBands = std::max(1, std::min(BandLaneCount() * BandsALane, rows));
    bucketBandRows = std::max(1, (rows + bucketBands - 1) / bucketBands);
    if (int(bandBuckets.size()) < bucketBands) bandBuckets.resize(size_t(bucketBands));
    for (int b = 0; b < bucketBands; ++b)
        bandBuckets[size_t(b)].clear();
    bandCursors.assign(size_t(bucketBands), 0);
}

void FrameRenderer::AppendBandItem(const BandItem& item)
{
    const int index = int(bandItems.size());
    bandItems.push_back(item);
    if (item.kind == BandItem::Outline || item.kind == BandItem::Whole) return;
    // An outline across a band edge is in both bands, each drawing its own
    // rows of it.
    if (item.bottom < 0 || item.top >= hairlines.Rows()) return;
    const int first = std::max(item.top, 0) / bucketBandRows;
    const int last = std::min(item.bottom / bucketBandRows, bucketBands - 1);
    for (int b = first; b <= last; ++b)
        bandBuckets[size_t(b)].push_back(index);
}

void FrameRenderer::DrawBandItems(QPainter& painter)
{
    size_t from = 0;
    for (size_t i = 0; i < bandItems.size(); ++i) {
        const BandItem& item = bandItems[i];
        if (item.kind != BandItem::Outline && item.kind != BandItem::Whole) continue;
        DrawBandRun(from, i);
        DrawFrameThreadItem(painter, item);
        from = i + 1;
    }
    DrawBandRun(from, bandItems.size());
    bandItems.clear();
}

void FrameRenderer::DrawBandRun(size_t from, size_t to)
{
    if (from >= to) return;
    const int lanes = BeginBandLanes();
    if (to - from < bandRunAtLeast) {
        OutlineLane& lane = *bandLanes.front();
        for (size_t i = from; i < to; ++i)
            DrawBandItem(lane, bandItems[i]);
        CountBandLanes(1);
        return;
    }

    // Each band's items of the run, in page order, from its bucket.
    const int bands = bucketBands;
    const int bandRows = bucketBandRows;
    stats.bands += bands;
    std::atomic<int> next { 0 };
    const auto work = [&](int laneIndex) {
        OutlineLane& lane = *bandLanes[size_t(laneIndex)];
        for (int b = next.fetch_add(1, std::memory_order_relaxed); b < bands;
             b = next.fetch_add(1, std::memory_order_relaxed)) {
            lane.raster->SetRows(b * bandRows, (b + 1) * bandRows);
            // The outlines' points lie apart from each other in memory:
            // those a few items ahead are fetched while one is drawn.
            const std::vector<int>& bucket = bandBuckets[size_t(b)];
            size_t k = bandCursors[size_t(b)];
            while (k < bucket.size() && size_t(bucket[k]) < from)
                ++k;
            size_t size = k;
            while (size < bucket.size() && size_t(bucket[size]) < to)
                ++size;
            bandCursors[size_t(b)] = size;
            // The items themselves lie apart too: each is fetched twice as
            // far ahead, so that its points can be fetched without waiting.
            for (; k < size; ++k) {
                if (k + 2 * PrefetchAhead < size)
                    PrefetchBytes(&bandItems[size_t(bucket[k + 2 * PrefetchAhead])], sizeof(BandItem));
                if (k + PrefetchAhead < size) {
                    const BandItem& ahead = bandItems[size_t(bucket[k + PrefetchAhead])];
                    if (ahead.kind == BandItem::Lod)
                        PrefetchBytes(ahead.lodRuns.points,
                            std::min<size_t>(size_t(ahead.lodRuns.count) * sizeof(Point2), 512));
                    else
                        ahead.geometry.Prefetch();
                }
                DrawBandItem(lane, bandItems[size_t(bucket[k])]);
            }
        }
    };
    OnFrameLanes(lanes, work);
    CountBandLanes(lanes);
}

int FrameRenderer::BeginBandLanes()
{
    const int lanes = BandLaneCount();
    while (int(bandLanes.size()) < lanes)
        bandLanes.push_back(std::make_unique<OutlineLane>());
    for (int k = 0; k < lanes; ++k) {
        bandLanes[size_t(k)]->own.BeginLike(hairlines);
        bandLanes[size_t(k)]->raster = &bandLanes[size_t(k)]->own;
    }
    return lanes;
}

void FrameRenderer::CountBandLanes(int lanes)
{
    for (int k = 0; k < lanes; ++k) {
        OutlineLane& lane = *bandLanes[size_t(k)];
        stats.points += lane.points;
        stats.runs += lane.runs;
        lane.points = lane.runs = 0;
    }
}

void FrameRenderer::DrawBandItem(OutlineLane& lane, const BandItem& item) const
{
    switch (item.kind) {
    case BandItem::Point:
        lane.raster->SetColour(item.style.colour, item.style.opacity);
        lane.raster->DrawPoint(item.point);
        ++lane.points;
        break;
    case BandItem::Tiny:
        DrawTinyOutline(lane, item.geometry, item.style);
        break;
    case BandItem::Small:
        DrawSmallOutline(lane, item.geometry, item.style, item.chordsOnly, toleranceSq);
        break;
    case BandItem::Lod:
        DrawLodOutline(lane, item.lodRuns, item.style);
        break;
    case BandItem::Outline:
    case BandItem::Whole:
    case BandItem::Collect:
        break;
    }
}

void FrameRenderer::DrawFrameThreadItem(QPainter& painter, const BandItem& item)
{
    if (item.kind == BandItem::Whole) {
        DrawListShape(painter, item.shape, Matrix2(), 0, false, false, false);
        return;
    }
    // The pen, opacity and transform chosen for the shape when it was
    // collected; the painter takes the pen again before it draws.
    penKey = item.pen;
    penValid = true;
    penApplied = false;
    std::copy(std::begin(item.style.map), std::end(item.style.map), shapeMap);
    shapeToWidgetStale = true;
    SetOpacity(painter, item.style.opacity);
    SetAntialiasing(painter, item.antialiased);
    DrawClassifiedOutline(
        painter, item.shape, *item.path, item.outline, item.chordsOnly, item.tiny, item.lod);
    SetOpacity(painter, 1.0);
    if (antialiasing) SetAntialiasing(painter, true);
}
