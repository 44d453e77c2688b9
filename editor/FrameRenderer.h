#pragma once

#include "core/Matrix2.h"
#include "core/Point2.h"
#include "core/Rect2.h"
#include "editor/HairlineRasterizer.h"
#include "editor/PageShapeCache.h"
#include "shapes/Prim.h"
#include "shapes/Vert.h"

#include <QFont>
#include <QFontMetricsF>
#include <QHash>
#include <QImage>
#include <QList>
#include <QMap>
#include <QPointF>
#include <QRectF>
#include <QSet>
#include <QSize>
#include <QSizeF>
#include <QString>
#include <QTransform>

#include <functional>
#include <memory>
#include <vector>

class BitmapShape;
class CutSetting;
class Layer;
class ModelShape;
class PathShape;
class QPainter;
class QPixmap;
class Shape;
class UITool;
class ViewTransform;

// Composes the design view's frames: background, overlay bitmaps, grid and
// centre cross, work area, stock band, edge labels, the current page's
// shapes, the full-span cursor, the machine and origin markers and the
// tool's overlay, in that order, into one off-screen image. The same shape
// walk prints the page (DrawShapeList and its relatives for the screen,
// PrintShapes for a printer).
//
// It draws through the view's ViewTransform and reads the application's
// project, layers, work area, units and preferences as they are when a
// frame is made. The public fields are the view's drawing state, which the
// design view keeps up to date between frames.
class FrameRenderer
{
public:
    // Counters of one frame, logged after the shapes with debug logging on.
    struct Statistics
    {
        int shapes = 0;
        int points = 0;
        int runs = 0; // polylines drawn
        int simple = 0; // shapes drawn with straight chords for curves
        int pointShapes = 0; // shapes of a pixel or less, drawn as one point
        int skipped = 0; // shapes outside the visible area
        int bitmaps = 0;
        int bands = 0; // bands of rows drawn by threads
        int lodOutlines = 0; // small outlines drawn from their kept copies
        int lodBuilt = 0; // copies made or made again this frame
        int listBuilt = 0; // display list items made or made again this frame
        qint64 penSetupNs = 0;
    };

    // One shape of the layer-by-layer order.
    struct RenderItem
    {
        enum Flag
        {
            Selected = 1,
            Nested = 2,
            VirtualCopy = 4,
        };
        Shape* shape = nullptr;
        Matrix2 transform;
        int flags = 0;
    };

    explicit FrameRenderer(ViewTransform& view);

    // One frame for a widget of the size in logical pixels; the image is
    // remade only when the size or the ratio changes. The view's transform is
    // rebuilt first; the tool, when given, paints its overlay last.
    const QImage& Render(
        int width, int height, qreal devicePixelRatio, UITool* tool, CutSetting* focusedOperation);
    const QImage& Frame() const { return frame; }

    // Frame steps, in the frame's order.
    void DrawOverlayImage(QPainter& painter, BitmapShape* overlay, float opacity);
    void DrawGrid(QPainter& painter);
    void DrawEdgeLabels(QPainter& painter);
    // One coordinate label along an edge: its text drawn into the box with
    // the alignment.
    struct EdgeLabel
    {
        QRectF box;
        int alignment = 0;
        QString text;
    };
    // The labels of the current frame (after BeginFrame) for the font.
    QList<EdgeLabel> EdgeLabels(const QFontMetricsF& metrics);
    // Decimals for labels a step apart, in display units.
    static int EdgeLabelDecimals(double step);
    void DrawMachinePosition(QPainter& painter);

    // The current page's shapes in document order, culled by the bounds of
    // the page's shape cache.
    void DrawPage(QPainter& painter);
    // Shapes in document order from the first shape of a list.
    void DrawShapeList(QPainter& painter, Shape* first, const Matrix2& parent, int depth, bool selected,
        bool insideCopy, bool highlighted);
    // Uses ShapeToWidget(), which the caller sets to the shape's transform
    // composed with the view's.
    void DrawShapeOutline(
        QPainter& painter, Shape* shape, bool nested, bool selected, bool contrast, bool highlighted);
    void DrawCubic(QPainter& painter, const PathShape& path, int primitive);
    void FlushPolyline(QPainter& painter);
    void DrawBitmapShape(
        QPainter& painter, Shape* shape, bool nested, bool selected, bool halfOpacity, bool highlighted);
    void DrawModelShape(QPainter& painter, Shape* shape, bool nested, bool selected, bool halfOpacity);
    // Layer-by-layer order (the preference FilledView).
    void CollectShapesByLayer(Shape* first, const Matrix2& parent, int flags = 0, bool insideCopy = false);
    void DrawShapesByLayer(QPainter& painter, Shape* first);

    // The print renderer: the page's shapes per layer, in the layer colours
    // as hairlines or black one-pixel lines, then its bitmaps.
    void PrintShapes(QPainter& painter, Shape* first, const Matrix2& parent, bool colour);
    void PrintShapeOutline(QPainter& painter, Shape* shape);
    void PrintBitmapShape(QPainter& painter, Shape* shape);
    // Prints the current page onto a painter open on a page of the pixel
    // size and the size in millimetres, borrowing the view's transform and
    // giving it back afterwards. Variable texts print their values.
    void PrintPage(QPainter& painter, QSize pixels, QSizeF pageMm, bool colour);
    // The union of the bounds of the page's shapes that are not hidden;
    // false when there are none.
    static bool PrintBounds(Rect2& bounds);
    // The page transform: true size about the centre, scaled down only where
    // the bounds exceed the page; y up unless mirrored in y.
    static QTransform PrintTransform(
        const Point2& centre, const Rect2& bounds, QSize pixels, QSizeF pageMm, bool mirrorX, bool mirrorY);
    // The display pixmap for the screen pixels one image pixel covers.
    static const QPixmap& ChooseBitmapPixmap(BitmapShape* bitmap, const QTransform& t, bool& smooth);

    // Visible scene rectangle, widget rectangle and curve tolerance from the
    // view's current transform, as a frame starts.
    void BeginFrame(int width, int height);

    // Drawing state kept by the view.
    float antsPhase = 0.0f;
    const Layer* flashingLayer = nullptr;
    int flashCountdown = 0;
    bool tabWizardOpen = false;
    QSet<Shape*> highlightedShapes;
    const Layer* highlightedLayer = nullptr;
    BitmapShape* backgroundCapture = nullptr;
    float backgroundCaptureOpacity = 0.5f;
    BitmapShape* secondOverlay = nullptr;
    float secondOverlayOpacity = 0.5f;
    bool readoutValid = false;
    Point2 readoutPoint {};
    bool machineMarkerShown = false;
    Point2 machinePosition {};
    QFont font;
    // The print-and-cut targets paint their markers after the edge labels,
    // with the painter at the identity and the scene-to-widget transform.
    std::function<void(QPainter&, const QTransform&)> paintTargets;
    // Called for a 3D model whose depth map must be computed before it can
    // be shown; the frame goes on without its picture.
    std::function<void(ModelShape*)> queueDepthMap;

    // Pages with at least this many shapes are drawn by several threads
    // (one a core, up to eight, unless bandThreads says), each taking bands
    // of the frame's rows; the picture is the same.
    size_t bandedShapesAtLeast = 4096;
    int bandThreads = 0;
    // Fewer small outlines between two shapes the painter draws are drawn
    // by the frame's thread alone: handing them out would cost more than it
    // saves.
    size_t bandRunAtLeast = 512;
    // Top-level outlines that are drawn as solid hairlines a few dozen
    // pixels across or less, with their curves flattened, are drawn from a
    // copy of their thinned points kept per power-of-two zoom bucket: made
    // at the bucket's largest zoom, it lies as close to the outline at every
    // zoom of the bucket as the outline drawn afresh. A copy is made again
    // when the path's points, the shape's scale or turn, the bucket or the
    // display tolerance change. Off, every outline is drawn from its path.
    bool outlineLod = true;
    // A frame drawn in bands walks a display list the renderer keeps between
    // frames: each top-level shape's class, colour and transform and, in a
    // few contiguous arrays, the points of its small outline, so that the
    // frame reads no shape object beyond a check that it is unchanged. An
    // item is made again alone when its shape changed; the whole list when
    // the zoom bucket, the layers, the highlights or the preferences it was
    // made with change. Off, every frame collects its shapes anew.
    bool displayList = true;

    // Per-frame values.
    Rect2 visibleSceneRect {};
    QRectF widgetRect;
    float toleranceSq = 1.0f;
    qreal devicePixelRatio = 1.0;
    // The transform SetShapeTransform last set, shape to widget; made only
    // when asked for: outlines map their points through shapeMap.
    const QTransform& ShapeToWidget();
    Statistics stats;

    // Thins a run of widget points in place; returns how many are left.
    // Every point of the thinned line lies within half a pixel of the
    // original and the other way round; the ends stay.
    static qsizetype ThinRun(QPointF* points, qsizetype count);

private:
    struct LodSlot;
    // A shape-to-widget map copied out of the frame's state: held in a local, it
    // stays in registers while the points it maps are written to memory, which
    // could otherwise alias the frame's own copy.
    struct LocalMap
    {
        explicit LocalMap(const double (&m)[6])
            : m11(m[0])
            , m12(m[1])
            , m21(m[2])
            , m22(m[3])
            , dx(m[4])
            , dy(m[5])
        {
        }
        QPointF operator()(const Point2& q) const
        {
            return QPointF(m11 * q.x + m21 * q.y + dx, m12 * q.x + m22 * q.y + dy);
        }
        double m11, m12, m21, m22, dx, dy;
    };

    // What the outline pen was last set to, so that shapes drawn alike in a
    // row set up the painter once.
    struct PenKey
    {
        QRgb colour = 0;
        float width = 0;
        int dashes = -1;
        qreal offset = 0;
        bool operator==(const PenKey&) const = default;
    };

    void DrawListShape(QPainter& painter, Shape* shape, const Matrix2& parent, int depth, bool selected,
        bool insideCopy, bool highlighted);
    void SetShapeTransform(const Matrix2& combined);
    // The shape-to-widget map of a shape's combined transform for a view
    // without perspective.
    void AffineShapeMap(const Matrix2& combined, double (&map)[6]) const;
    // ShapeToWidget() applied to a point, without QTransform's type dispatch.
    QPointF ToWidget(const Point2& p) const
    {
        return QPointF(shapeMap[0] * p.x + shapeMap[2] * p.y + shapeMap[4],
            shapeMap[1] * p.x + shapeMap[3] * p.y + shapeMap[5]);
    }
    // The painter is told only of a change: most shapes draw as the one before.
    void SetOpacity(QPainter& painter, qreal opacity)
    {
        if (opacity != opacityNow) ApplyOpacity(painter, opacity);
    }
    void SetAntialiasing(QPainter& painter, bool on)
    {
        if (on != antialiasNow) ApplyAntialiasing(painter, on);
    }
    void ApplyOpacity(QPainter& painter, qreal opacity);
    void ApplyAntialiasing(QPainter& painter, bool on);
    // The painter's pen was set by other code.
    void ForgetPen()
    {
        penValid = false;
        penApplied = false;
    }
    void ResetPainterState(QPainter& painter);
    // Whether the current outline pen is a plain hairline that the
    // rasterizer can draw into the frame by itself.
    bool FastHairline() const
    {
        return hairlines.Active() && penValid && penKey.dashes < 0 && penKey.width == 0;
    }
    void DrawOutlinePoint(QPainter& painter, const QPointF& p);

    // How an outline is drawn, by its size on the screen.
    enum class OutlineKind : quint8
    {
        Point, // a pixel or less: one point at its centre
        Tiny, // three pixels or less both ways: a ring of pixels
        Small, // a solid hairline up to a few dozen pixels: thinned runs
        General, // curves flattened, through the rasterizer or the painter
    };
    // Decides the kind for the pen ChooseOutlinePen chose, counting the
    // frame's point shapes and shapes drawn with chords.
    OutlineKind ClassifyOutline(Shape* shape, const PathShape& path, bool& chordsOnly, bool& tiny);
    // The same for a pen (none: not yet chosen), counting into counts.
    OutlineKind Classify(Shape* shape, const PathShape& path, const PenKey* pen, bool& chordsOnly, bool& tiny,
        Statistics& counts) const;
    // Draws the outline of the kind with the current pen and transform.
    void DrawClassifiedOutline(QPainter& painter, Shape* shape, const PathShape& path, OutlineKind kind,
        bool chordsOnly, bool tiny, const LodSlot* lod = nullptr);

    // What one thread needs to draw small outlines into the frame: its
    // rasterizer, scratch runs, and how many points and runs it drew.
    struct OutlineLane
    {
        HairlineRasterizer own;
        HairlineRasterizer* raster = &own;
        std::vector<QPointF> run;
        std::vector<QPointF> curve;
        std::vector<int> ends;
        int points = 0;
        int runs = 0;
        OutlineLane() = default;
        OutlineLane(const OutlineLane&) = delete;
        OutlineLane& operator=(const OutlineLane&) = delete;
    };
    // One small outline's shape-to-widget map (as shapeMap), colour and
    // opacity, and whether it is antialiased.
    struct OutlineStyle
    {
        double map[6];
        QRgb colour;
        qreal opacity;
        bool antialiased;
    };
    OutlineStyle CurrentStyle(bool crisp) const;
    static OutlineStyle StyleOf(
        const double (&map)[6], QRgb colour, qreal opacity, bool antialiased, bool crisp);
    // A path's primitives and vertices, read without touching the path.
    struct OutlineGeometry
    {
        const Prim* prims;
        qsizetype primCount;
        const Vert* verts;
        qsizetype vertexCount;
        static OutlineGeometry Of(const PathShape& path);
        void Prefetch() const;
    };
    // The outline in a solid hairline of a small shape: chords for curves
    // that are flat at the display tolerance, or for every curve with
    // chordsOnly (a shape no more than three pixels across one way), each
    // run thinned.
    static void DrawSmallOutline(OutlineLane& lane, const OutlineGeometry& path, const OutlineStyle& style,
        bool chordsOnly, double toleranceSq);
    static void FlushSmallRun(OutlineLane& lane, QPointF* points, qsizetype count, const OutlineStyle& style);
    // The outline of a shape no more than three pixels across either way, in
    // a solid hairline without antialiasing: a ring of single pixels.
    static void DrawTinyOutline(OutlineLane& lane, const OutlineGeometry& path, const OutlineStyle& style);
    // The runs DrawSmallOutline draws, before thinning, handed to flush
    // (points, count) one by one; storage and curve are scratch.
    template<typename Flush>
    static void WalkSmallOutline(const OutlineGeometry& path, const double (&map)[6], bool chordsOnly,
        double toleranceSq, std::vector<QPointF>& storage, std::vector<QPointF>& curve, Flush&& flush);

    // The kept copy of a small outline for one zoom bucket, in the shape's
    // own coordinates, and what it was made from. The slot holds the path's
    // own lists, which shares them: whatever changes a list then writes to
    // a copy of its own, and the path's lists no longer being the slot's
    // tells of the change without reading a point. Lists of the project's
    // geometry tables, whose users the tables count, are not held; their
    // content is compared by a fingerprint instead.
    struct LodSlot
    {
        const Shape* shape = nullptr;
        QList<Prim> prims;
        QList<Vert> verts;
        quint64 fingerprint = 0;
        bool held = false;
        // The shape's transform without its offset: moving a shape keeps
        // its copy.
        float linear[4] = {};
        float toleranceSq = -1;
        int bucket = 0;
        bool valid = false;
        std::vector<Point2> points;
        // Where each run ends; empty for one run of all the points.
        std::vector<int> ends;
    };
    // A kept copy as its drawing reads it.
    struct LodRuns
    {
        const Point2* points = nullptr;
        const int* ends = nullptr;
        int count = 0;
        int runs = 0;
        static LodRuns Of(const LodSlot& slot);
    };
    struct LodScratch
    {
        std::vector<QPointF> run;
        std::vector<QPointF> curve;
    };
    // The slots follow the page cache's entries, one each in its order; a
    // shape that moved in the list takes its slot along. Also finds this
    // frame's zoom bucket.
    void PrepareLod(const std::vector<PageShapeCache::Entry>& entries);
    // The copy to draw the outline of the kind from, made first when it is
    // missing or stale; null when the outline is drawn from its path.
    const LodSlot* LodFor(LodSlot* slot, const Shape* shape, const PathShape& path, const double (&map)[6],
        OutlineKind kind, bool chordsOnly, LodScratch& scratch, Statistics& counts) const;
    static quint64 Fingerprint(const OutlineGeometry& path);
    static void DrawLodOutline(OutlineLane& lane, const LodRuns& copy, const OutlineStyle& style);
    // A shape out of view gives up its copy, and with it its lists.
    void DropLod(size_t entry, const Shape* shape)
    {
        if (entry < lodSlots.size() && lodSlots[entry].valid && lodSlots[entry].shape == shape) {
            lodSlots[entry] = LodSlot();
            lodSlots[entry].shape = shape;
        }
    }
    // The slot of a top-level shape of the page, or null.
    LodSlot* SlotOf(int entry, const Shape* shape)
    {
        if (entry < 0 || size_t(entry) >= lodSlots.size() || lodSlots[size_t(entry)].shape != shape)
            return nullptr;
        return &lodSlots[size_t(entry)];
    }

    // The display list: an item per entry of the page cache, in its order.
    struct ShownItem
    {
        enum Kind : quint8
        {
            Unbuilt, // not made yet, or to be made again
            None, // not drawn: a hidden layer or no outline
            Point, // one pixel at the centre of the bounds
            Tiny, // a ring of pixels through the chords' ends
            Lod, // the kept copy's runs
            Small, // drawn from the path's own lists
            Painter, // drawn on the frame's thread from the shape itself
        };
        Rect2 bounds;
        Matrix2 transform;
        QRgb colour = 0;
        qreal opacity = 1;
        // The points and run ends in the chunk's arrays, in the shape's own
        // coordinates.
        quint32 first = 0;
        quint32 count = 0;
        quint32 firstEnd = 0;
        quint32 runs = 0;
        Kind kind = Unbuilt;
        // The size class the kind was chosen for (see ShownSizeClass).
        quint8 sizeClass = 0;
        bool antialiased = false;
        bool chordsOnly = false;
        bool simple = false;
    };
    // What an item was made from, compared with its shape every frame: an
    // edit that tells nobody still shows at once.
    struct ShownStamp
    {
        const Layer* layer = nullptr;
        const Prim* prims = nullptr;
        const Vert* verts = nullptr;
        qsizetype primCount = 0;
        qsizetype vertexCount = 0;
        quint64 fingerprint = 0;
        quint16 selected = 0;
        bool lit = false;
        bool path = false;
        bool tabled = false;
    };
    // The path's own lists, held while the item is drawn from their points:
    // the lists then cannot be written in place, nor freed and their
    // addresses reused, without the stamp seeing it.
    struct ShownHold
    {
        QList<Prim> prims;
        QList<Vert> verts;
    };
    // What a band draws of an item this frame, written while the chunk is
    // culled: the band threads then read their lists from end to end
    // rather than items scattered over the list.
    struct ShownDraw
    {
        OutlineStyle style;
        // Lod and Tiny: the points and run ends; Small: the primitives and
        // vertices, their counts in count and runs.
        const void* first;
        const void* second;
        int count;
        int runs;
        // The item's place in the page.
        int index;
        ShownItem::Kind kind;
        bool chordsOnly;
        // Point: where it is drawn.
        QPointF point;
    };
    // A thousand or so items, made and culled by one thread at a time.
    struct ShownChunk
    {
        std::vector<Point2> points;
        std::vector<int> ends;
        size_t garbage = 0;
        // This frame's drawn items, each band's records of them and the
        // painter's items, in page order, and where each band's drawing has
        // got to.
        std::vector<int> drawn;
        std::vector<std::vector<ShownDraw>> bands;
        std::vector<size_t> cursors;
        std::vector<int> painterItems;
        Statistics counts;
    };
    // What every item's colour, kind and copy depend on besides its shape
    // and its highlight.
    struct ShownKey
    {
        std::vector<quint64> layers;
        float toleranceSq = 0;
        int bucket = 0;
        bool lodUsable = false;
        bool antialiasing = false;
        bool antialiasNow = false;
        bool operator==(const ShownKey&) const = default;
    };
    static constexpr size_t ShownChunkSize = 1024;
    ShownKey CurrentShownKey() const;
    // The classes Classify tells apart by a shape's size on the screen.
    static quint8 ShownSizeClass(const Rect2& bounds, float pixelsPerMillimetre);
    // Whether the page is drawn from the display list this frame.
    bool UseDisplayList(const std::vector<PageShapeCache::Entry>& entries) const;
    // Items follow the page cache's entries as the kept copies do.
    void FollowEntries(const std::vector<PageShapeCache::Entry>& entries);
    // Gives every shape its lists back.
    void ClearDisplayList();
    bool StampHolds(size_t entry, const Shape* shape, bool retype) const;
    // Whether the frame highlights the top-level shape.
    bool Lit(const Shape* shape) const;
    void BuildShown(
        size_t entry, Shape* shape, bool antialiasBefore, LodScratch& scratch, Statistics& counts);
    void CompactChunk(size_t chunk);
    // Makes, checks and culls the items of the chunks, then draws them.
    void DrawDisplayList(QPainter& painter, const std::vector<PageShapeCache::Entry>& entries);
    void DrawShownRun(size_t from, size_t to);
    ShownDraw ShownDrawOf(size_t index) const;
    void DrawShownItem(OutlineLane& lane, const ShownDraw& draw) const;

    // One top-level shape of a frame drawn in bands: a small outline that
    // any thread draws into the rows it has, or a shape the frame's own
    // thread draws in its turn, with the pen chosen for it.
    struct BandItem
    {
        enum Kind : quint8
        {
            Point,
            Tiny,
            Small,
            // On the frame's thread: an outline the painter or the general
            // loop draws, or a whole shape of another type.
            Outline,
            Whole,
            // Only while the page is collected by several threads: a shape
            // the frame's thread collects in its turn.
            Collect,
            // A small outline drawn from its kept copy.
            Lod,
        };
        Shape* shape;
        const PathShape* path;
        OutlineGeometry geometry;
        OutlineStyle style;
        QPointF point;
        PenKey pen;
        // Device rows the drawing can reach, either end included.
        int top;
        int bottom;
        Kind kind;
        OutlineKind outline;
        bool chordsOnly;
        bool tiny;
        // The painter's antialiasing for the shape.
        bool antialiased;
        const LodSlot* lod = nullptr;
        // The page cache's entry of a shape to collect.
        int entry = -1;
        // The kept copy's points, read by the band threads without the slot.
        LodRuns lodRuns {};
    };
    // A page with enough shapes in view is drawn by threads, each taking
    // bands of rows of the frame.
    bool BandedFrame(size_t shapes) const;
    int BandLaneCount() const;
    // Readies the lanes a banded run draws in and gives their number; the
    // points and runs they drew go into the frame's figures.
    int BeginBandLanes();
    void CountBandLanes(int lanes);
    void CollectBandItem(QPainter& painter, Shape* shape, int entry);
    // The item of an outline with the pen, opacity and antialiasing chosen
    // for it.
    BandItem OutlineBandItem(Shape* shape, PathShape* path, const double (&map)[6], const PenKey& pen,
        qreal opacity, bool antialiased, OutlineKind kind, bool chordsOnly, bool tiny,
        const LodSlot* lod) const;
    // The item of a top-level path, as the frame's thread would collect it
    // with the painter's antialiasing as every shape leaves it; false when
    // the shape is not drawn. Reads the shape and the frame's state only, so
    // that threads collect a large page's paths at once.
    bool CollectPathItem(Shape* shape, bool antialiasBefore, LodSlot* slot, LodScratch& scratch,
        BandItem& item, Statistics& counts) const;
    // Collects the page entries' items in page order: paths by all the
    // lanes, every other shape on the frame's thread.
    void CollectInParallel(QPainter& painter, const std::vector<PageShapeCache::Entry>& entries);
    // Draws the collected items: runs of small outlines in bands, the
    // others on the frame's thread between them.
    void DrawBandItems(QPainter& painter);
    void DrawBandRun(size_t from, size_t to);
    // Items are put into the buckets of the bands they reach as they are
    // collected, while they are at hand; the frame thread's own items go
    // into none.
    void BeginBandBuckets();
    void AppendBandItem(const BandItem& item);
    void DrawBandItem(OutlineLane& lane, const BandItem& item) const;
    void DrawFrameThreadItem(QPainter& painter, const BandItem& item);
    void DrawCopies(QPainter& painter, Shape* array, const Matrix2& parent);
    void CollectShape(Shape* shape, const Matrix2& parent, int flags, bool insideCopy);
    // Appends the point unless it repeats the last one.
    __attribute__((always_inline)) void AppendPoint(const QPointF& p)
    {
        if (!polyline.empty() && polyline.back() == p) return;
        polyline.push_back(p);
    }
    // Gives the painter the outline pen before it draws an outline itself.
    void ApplyPen(QPainter& painter);
    void StrokeOutline(QPainter& painter, PathShape* path);
    void DrawDebugBox(QPainter& painter, Shape* shape);
    // The tab markers of a shape while the tab wizard is open.
    void DrawShapeTabs(QPainter& painter, Shape* shape);
    void CollectHighlights(CutSetting* focusedOperation);
    // A shape's pen, opacity and, unless -1, the painter's antialiasing for
    // it.
    struct PenChoice
    {
        PenKey key;
        qreal opacity = 1.0;
        int antialias = -1;
    };
    bool ChoosePen(const Shape* shape, const PathShape& path, bool nested, bool selected, bool contrast,
        bool highlighted, PenChoice& choice) const;
    // The print pen, or for the screen the pen and opacity of a shape; false
    // when the shape is not to be drawn.
    bool ChooseOutlinePen(QPainter& painter, Shape* shape, const PathShape& path, bool nested, bool selected,
        bool contrast, bool highlighted);
    void ClearLayerLists();

    ViewTransform& view;
    QImage frame;
    // The run being built; a plain vector, as its appends are most of what
    // a frame does.
    std::vector<QPointF> polyline;
    // The frame thread's lane, drawing with the frame's rasterizer.
    OutlineLane mainLane;
    // Banded frames: the items, the other threads' lanes (the first is the
    // frame thread's), each band's items, and whether items are being
    // collected rather than drawn.
    std::vector<BandItem> bandItems;
    std::vector<std::unique_ptr<OutlineLane>> bandLanes;
    std::vector<std::vector<int>> bandBuckets;
    // Where each band's drawing has got to in its bucket, and the bands.
    std::vector<size_t> bandCursors;
    int bucketBands = 0;
    int bucketBandRows = 1;
    bool collectingBandItems = false;
    QHash<const Layer*, QList<RenderItem>> layerItems;
    QMap<int, const Layer*> layersByIndex;
    bool antialiasing = true;
    double shapeMap[6] = { 1, 0, 0, 1, 0, 0 };
    QTransform shapeToWidget;
    bool shapeToWidgetStale = false;
    PenKey penKey;
    bool penValid = false;
    // The painter's pen is penKey's; the rasterizer needs no pen at all, so
    // the painter gets one only when it draws an outline.
    bool penApplied = false;
    qreal opacityNow = 1.0;
    bool antialiasNow = false;
    HairlineRasterizer hairlines;
    // The application's layer colours as RGBA, taken once a frame: a colour
    // kept in another form would be converted for every shape.
    QRgb layerColours[32] = {};
    QRgb LayerColour(const Layer* layer) const;

    // Kept copies of small outlines: a slot per entry of the page cache,
    // the cache's generation they follow, this frame's zoom bucket and the
    // scale from this frame's zoom to the bucket's largest, and the
    // top-level shape of the page being drawn on the frame's thread.
    std::vector<LodSlot> lodSlots;
    quint64 lodGeneration = 0;
    int lodBucket = 0;
    double lodScale = 0;
    bool lodUsable = false;
    const Shape* lodShape = nullptr;
    int lodEntry = -1;
    LodScratch lodScratch;

    // The display list, its chunks, the page cache's generation it follows,
    // what it was made with, and whether a page of many shapes the painter
    // draws made it step aside for the collecting frame.
    std::vector<ShownItem> shownItems;
    std::vector<ShownStamp> shownStamps;
    std::vector<ShownHold> shownHolds;
    std::vector<const Shape*> shownShapes;
    std::vector<ShownChunk> shownChunks;
    quint64 shownGeneration = 0;
    ShownKey shownKey;
    bool shownRetype = false;
};
