/*
 * Plays a built job as a line drawing and cuts the same moves into a stock grid that the linked 3D
 * map shows. SetJob feeds the builder's toolpaths to the estimator and BuildMoves records the
 * resulting moves with their times. paintEvent then advances through that list up to the current
 * tick, adding to a kept picture; nextMove and moveFraction carry the progress from one paint to
 * the next. RestartPlayback starts the drawing over and PrepareStock starts the cutting over, so a
 * changed view needs the first alone, while going back in time needs both.
 */
#include "ui/preview/widgets/SimulationWidget.h"

#include "ui/preview/widgets/Map3dWidget.h"
#include "ui/preview/widgets/PreviewSupport.h"

#include "app/DebugLog.h"
#include "app/Preferences.h"
#include "app/UserDeviceDef.h"
#include "cnc/CNCProjectSetup.h"
#include "cnc/CutSetting.h"
#include "cnc/OP_INFO.h"
#include "cnc/ToolMap.h"
#include "cnc/builder/CutBuilder.h"
#include "core/AppContext.h"
#include "core/CutRegistry.h"
#include "shapes/PathShape.h"
#include "shapes/ShapeContext.h"

#include <QDebug>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QPainter>
#include <QTimerEvent>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace {

QPointF Lerp(const QPointF& a, const QPointF& b, double t)
{
    return a + (b - a) * t;
}

Point3 Along(const Point3& a, const Point3& b, float t)
{
    return a + (b - a) * t;
}

// Stock top and bottom Z of a setup: Z zero at the top or at the bottom.
float StockBottom(const CNCProjectSetup& setup)
{
    // For a MaxDepth of 18 the bottom lies at 0 when Z_Zero is 1, otherwise at -18.
    return setup.Z_Zero == 1 ? 0.0f : -setup.MaxDepth;
}

} // namespace

SimulationWidget::SimulationWidget(QWidget* parent)
    : QWidget(parent)
{
    pen = QPen(PreviewColor(PreviewPlungeRapid, Qt::red), 2);
    RestartPlayback();
    // The timer asks for a repaint while finished is false, which is how a drawing split over
    // several paints goes on.
    timerId = startTimer(100, Qt::CoarseTimer);
    PrepareStock();
}

SimulationWidget::~SimulationWidget()
{
    SimulationCacheReset(this);
    // The map may have been linked to another simulation meanwhile; its grid is cleared only while
    // it still points here.
    if (map && map->simulation == this) {
        map->simulation = nullptr;
        map->Renderer().SetGrid(nullptr, nullptr, 0, 0);
    }
}

// Steps through the whole job, hands each move to the callback if there is one, and returns the
// number of moves. The estimator is left at the job's end, so a caller that wants to play from the
// start must rewind it, as BuildMoves does.
int RunSimulationToEnd(JobTimeEstimator& estimator, bool clearTotals,
    const std::function<void(const SimulationMove& move)>& each)
{
    estimator.Rewind(clearTotals);
    const float playback = estimator.playbackTime;
    // Close to the largest float, so the playback time does not hold back a step. The former value
    // is put back after the loop.
    estimator.playbackTime = 3.0e38f;
    SimulationMove move;
    int count = 0;
    while (estimator.Step(move)) {
        if (each) each(move);
        ++count;
    }
    estimator.playbackTime = playback;
    return count;
}

void SimulationCacheReset(SimulationWidget* widget)
{
    if (widget) widget->ReleaseToolStamps();
}

void SimulationWidget::ReleaseToolStamps()
{
    cachedTool = nullptr;
    cachedStamp = nullptr;
}

// The project's setup comes first, then the builder's, then the defaults. JobZReference asks the
// builder first, because its result belongs to the coordinates the job was built with.
const CNCProjectSetup& SimulationWidget::StockSetup() const
{
    if (const CNCProjectSetup* setup = CurrentCncSetup()) return *setup;
    if (builder && builder->projectSetup) return *builder->projectSetup;
    static const CNCProjectSetup defaults;
    return defaults;
}

float SimulationWidget::JobZReference() const
{
    const CNCProjectSetup& setup = builder && builder->projectSetup ? *builder->projectSetup : StockSetup();
    // This is the Z of the stock's top: with MaxDepth 18 it is 18 when Z_Zero is 1 and 0
    // otherwise.
    return StockBottom(setup) + setup.MaxDepth;
}

// Replaces the job and shows it fully cut. The tick is set to 0 first so that SetCurrentTick below
// takes its restart branch whatever the old position was.
void SimulationWidget::SetJob(CutBuilder* job, const Point3& start, bool resetView)
{
    builder = job;
    maxTicks = 0;
    currentTick = 0;
    moves.clear();
    moveColours.clear();
    jobOperations.clear();

    QElapsedTimer timer;
    timer.start();
    estimator.Init(theApp.currentDevice ? &theApp.currentDevice->Settings : nullptr);
    estimator.paths.clear();
    estimator.operationTimes.clear();
    if (builder) {
        for (const auto& info : std::as_const(builder->results)) {
            if (!info) continue;
            // The estimator receives pointers to the builder's own toolpaths, so the results must
            // stay in place and unchanged while the job is replayed.
            for (const Toolpath& path : std::as_const(info->toolpaths))
                if (!path.lines.isEmpty())
                    estimator.paths.append(JobTimeEstimator::Path { &path, info->operation, 0.0f, 0.0f });
            // Keeps the operations in order of first appearance; OperationTag falls back on this
            // order when the registry does not know an operation.
            if (info->operation && !jobOperations.contains(info->operation))
                jobOperations.append(info->operation);
        }
    }
    // Estimate is skipped for a job without paths, so the totals must be cleared here or the
    // previous job's figures would be copied below.
    estimator.distance = estimator.travelDistance = estimator.cutDistance = 0.0f;
    estimator.time = estimator.cutTime = estimator.travelTime = 0.0f;
    if (!estimator.paths.isEmpty()) {
        estimator.startPosition = start;
        estimator.Estimate();
    }
    if (DebugLogEnabled) qDebug().noquote() << "Simulation took" << timer.elapsed() << "ms";

    cutDistance = estimator.cutDistance;
    rapidDistance = estimator.travelDistance;
    cutTime = estimator.cutTime;
    rapidTime = estimator.travelTime;
    totalTime = estimator.time;
    // There are 200 ticks per second, and the extra one puts the last tick past the end of the
    // last move: 10 s gives 2001 ticks, or 10.005 s.
    maxTicks = int(totalTime * 200.0f + 0.5f) + 1;

    RestartPlayback();
    jobBounds = builder ? builder->GetPathBounds() : QRectF();
    redrawPending = true;
    // Has to come before BuildMoves: it runs PrepareStock, which looks up the map whose dimensions
    // and renderer BuildMoves uses.
    SetCurrentTick(maxTicks);
    // Made here rather than at the first paint: the moves are what a large
    // job fills memory with, and an allocation that fails must reach the
    // caller, not the event loop.
    BuildMoves();

    // With resetView false and bounds already known, the new job keeps the current centre;
    // jobBounds has still changed and governs the pan limits.
    if (resetView || !boundsKnown) {
        // A job along one line still has a centre; only no extent at all is empty.
        QRectF bounds = jobBounds;
        if (bounds.width() <= 0 && bounds.height() <= 0)
            bounds = QRectF(0, 0, 100, 100);
        else
            boundsKnown = true;
        jobBounds = bounds;
        viewSize = bounds.size();
        viewCentre = bounds.center();
    }
    UpdateViewTransform();
    update();
}

// Moving forward continues from the last drawn move. Moving back needs a fresh stock, since cut
// material cannot be put back: from tick 4000 to 6000 just adds cuts, from 6000 to 4000 cuts again
// from the first move.
void SimulationWidget::SetCurrentTick(int ticks)
{
    redrawPending = true;
    if (ticks < currentTick || currentTick == 0) {
        RestartPlayback();
        PrepareStock();
    }
    currentTick = ticks;
    finished = false;
    update();
}

// Starts the line drawing over, as lines already in the picture belong to the old view. The stock
// and lastCutMove are left alone, so turning the view does not cut the job a second time.
void SimulationWidget::RestartPlayback()
{
    estimator.Rewind(false);
    nextMove = 0;
    moveFraction = 0.0f;
    finished = false;
    fullRedraw = true;
}

// Makes the grid fit the current setup and quality, links the map and clears the stock for cutting
// from the first move. Returns false when the grid cannot be made; the map is then unlinked and
// paintEvent draws nothing.
bool SimulationWidget::PrepareStock()
{
    const CNCProjectSetup& setup = StockSetup();
    const float W = setup.StockWidth, H = setup.StockHeight, T = setup.MaxDepth;
    // Small stock gets a finer grid, aiming at a million cells: 100 by 100 gives 10 cells per
    // unit. A quality above that wins, and 50 is the upper limit, which 10 by 10 stock reaches
    // because it would ask for 100.
    float r
        = W > 0.0f && H > 0.0f ? std::max(float(quality), std::sqrt(1000000.0f / (W * H))) : float(quality);
    r = std::min(r, 50.0f);
    const Point3 size(W, H, T);
    const bool same = stock.Heights() && stock.Size().x == W && stock.Size().y == H && stock.Size().z == T
        && stock.Resolution() == r;
    if (!same) {
        // Stamps are made for one grid resolution, so they must go before the grid changes.
        ReleaseToolStamps();
        if (!stock.Init(Point3(0.0f, 0.0f, StockBottom(setup)), size, r)) {
            // Unlinked, the map tells the dialog that the grid is missing.
            if (map) {
                map->Renderer().SetGrid(nullptr, nullptr, 0, 0);
                if (map->simulation == this) map->simulation = nullptr;
                map = nullptr;
            }
            return false;
        }
    }
    if (!map && parentWidget()) {
        // The map is found by its object name among the parent's children. The starting zoom is
        // set at this first link, so later calls keep the zoom the user has chosen.
        if (auto* found = parentWidget()->findChild<Map3dWidget*>(QStringLiteral("map3dwidget"))) {
            map = found;
            map->simulation = this;
            map->zoom = W > 0.0f ? 100.0f / W : map->zoom;
            map->UpdateView();
        }
    }
    if (map) {
        map->simulation = this;
        map->Renderer().SetGrid(stock.Heights(), stock.Tags(), stock.Columns(), stock.Rows());
        map->Renderer().SetGridGeometry(W, H, T);
        stock.Reset();
        map->Renderer().SetPaintColours(RememberedPreview().paintColors);
        map->Renderer().SetPathOverlay(pathLimit != 0);
        // Tells the next paint to reset the stock once more before it cuts.
        stockReset = true;
    }
    // Lets paintEvent cut from the first move again; without it the moves below the old mark would
    // be skipped on the cleared stock.
    lastCutMove = 0;
    return true;
}

// 0 hides the path on the map; another value is the number of recent moves UpdateMap leaves
// visible.
void SimulationWidget::SetPathLimit(int limit)
{
    pathLimit = limit;
    redrawPending = true;
    if (map) map->Renderer().SetPathOverlay(limit != 0);
    update();
}

// The grid is rebuilt only if the resulting resolution differs: for 100 by 100 stock, qualities 5
// and 10 both end at 10. The job is replayed to the current tick either way.
void SimulationWidget::SetQuality(int cellsPerMm)
{
    quality = cellsPerMm;
    redrawPending = true;
    RestartPlayback();
    PrepareStock();
    ReleaseToolStamps();
    update();
}

void SimulationWidget::SetPaintColours(bool on)
{
    // Remembered as well as applied, because PrepareStock reads it back each time it sets up the
    // map.
    RememberedPreview().paintColors = on;
    redrawPending = true;
    if (map) {
        map->Renderer().SetPaintColours(on);
        map->update();
    }
    update();
}

// Mode 1 is the parallel projection; any other value gives perspective.
void SimulationWidget::SetProjection(int mode)
{
    projection = mode;
    RestartPlayback();
    UpdateViewTransform();
    update();
}

void SimulationWidget::ZoomBy(float factor)
{
    zoom = std::clamp(zoom * factor, zoomMin, zoomMax);
    RestartPlayback();
    UpdateViewTransform();
    update();
    if (syncViews && map) SyncMapView();
}

void SimulationWidget::SyncMapView()
{
    if (!map) return;
    float a = 0.0f, b = 0.0f, c = 0.0f;
    // The map's origin is the middle of the stock, this view's is viewCentre, and the offsets
    // convert between them. With stock 200 wide and a centre at x = 50, a is -50, so the map's pan
    // is 50 larger. Y also changes sign.
    if (builder) {
        a = map->StockWidth() * -0.5f + float(viewCentre.x());
        c = map->StockHeight() * -0.5f + float(viewCentre.y());
        b = -(JobZReference() - map->StockThickness() / 2);
    }
    map->zoom = zoom;
    map->tilt = tilt;
    map->spin = rotation;
    map->panX = panX - a;
    map->panY = -(panY - c);
    map->panZ = panZ - b;
    map->UpdateView();
    map->update();
}

// Rebuilds both matrices from pan, zoom, angles and widget size. Call it after changing one of
// these and before projecting points, or the drawing uses the old view.
void SimulationWidget::UpdateViewTransform()
{
    const float W = float(std::max(width(), 1)), H = float(std::max(height(), 1));
    const float cx = float(viewCentre.x()), cy = float(viewCentre.y());
    if (projection == 1) {
        // Pixels per job unit: at zoom 1, extent units fill the widget's height. Screen Y grows
        // downwards, hence the negative Y scale unless Y is mirrored.
        const float s = H * zoom / extent;
        const float sx = ShapeContext::MirrorX() ? -s : s;
        const float sy = ShapeContext::MirrorY() ? s : -s;
        viewMatrix = Matrix3();
        viewMatrix.Scale(Point3(1, 1, -1));
        viewMatrix.Translate(Point3(panX - cx, panY - cy, -panZ));
        viewMatrix.Scale(Point3(sx, sy, s));
        viewMatrix.RotateZ(rotation);
        viewMatrix.RotateX(-tilt);
        viewMatrix.Translate(Point3(W / 2, H / 2, 0));

        // Undoes the steps above in reverse order with opposite values. A step changed in one
        // matrix must be changed in the other, or picking and drawing drift apart.
        inverseMatrix = Matrix3(Point3(-W / 2, -H / 2, 0));
        inverseMatrix.RotateX(tilt);
        inverseMatrix.RotateZ(-rotation);
        inverseMatrix.Scale(Point3(1 / sx, 1 / sy, 1 / s));
        inverseMatrix.Translate(Point3(cx - panX, cy - panY, panZ));
        inverseMatrix.Scale(Point3(1, 1, -1));
        unitsPerPixel = std::fabs(inverseMatrix.m11);
    } else {
        // Zoom moves the camera: zoom 2 halves the distance. At that distance the scale is H *
        // zoom / extent, the same as in the parallel projection, so switching keeps the job's size
        // around the centre.
        distance = extent / zoom;
        inverseMatrix = Matrix3(Point3(0, 0, -distance));
        inverseMatrix.RotateX(-tilt);
        inverseMatrix.RotateZ(rotation);
        inverseMatrix.Translate(Point3(cx - panX, cy - panY, panZ));
        inverseMatrix.Scale(Point3(1, 1, -1));

        viewMatrix = Matrix3();
        viewMatrix.Scale(Point3(1, 1, -1));
        viewMatrix.Translate(Point3(panX - cx, panY - cy, -panZ));
        viewMatrix.RotateZ(-rotation);
        viewMatrix.RotateX(tilt);
        viewMatrix.Translate(Point3(0, 0, distance));
        unitsPerPixel = 1.0f / distance;
    }
}

QPointF SimulationWidget::ProjectToScreen(const Point3& point) const
{
    const Point3 q = viewMatrix.Map(point);
    if (projection == 1) return QPointF(q.x, q.y);
    const float W = float(std::max(width(), 1)), H = float(std::max(height(), 1));
    // Keeps points at or behind the camera from dividing by zero or flipping to the other side.
    const float z = std::max(q.z, 0.001f);
    return QPointF(q.x / (W / H * z) * W + W / 2, H / 2 - q.y / z * H);
}

Point3 SimulationWidget::UnprojectToWorkPlane(const QPointF& point) const
{
    if (projection == 1) {
        Point3 p = inverseMatrix.Map(Point3(float(point.x()), float(point.y()), 0.0f));
        p.z = 0.0f;
        return p;
    }
    const float W = float(std::max(width(), 1)), H = float(std::max(height(), 1));
    // Takes the ray from the camera through the pixel at depth 1 and follows it to Z = 0. With the
    // camera at Z 300 and d.z = -1, t is 300.
    const Point3 camera = inverseMatrix.Map(Point3(0, 0, 0));
    const Point3 through = inverseMatrix.Map(
        Point3((float(point.x()) - W / 2) / W * W / H, -(float(point.y()) - H / 2) / H, 1.0f));
    const Point3 d = through - camera;
    // A ray almost level with the plane has no usable crossing, so the camera's own position is
    // returned, with its Z.
    if (std::fabs(d.z) < 1e-4f) return camera;
    const float t = -camera.z / d.z;
    return Point3(camera.x + d.x * t, camera.y + d.y * t, 0.0f);
}

float SimulationWidget::CurrentFeed() const
{
    if (moves.isEmpty()) return defaultFeed;
    // After the last move nextMove equals the list's size, so the index is held at the last entry.
    const SimulationMove& m = moves[std::min<qsizetype>(nextMove, moves.size() - 1)];
    return std::sqrt(m.speedSquared);
}

// The position in the registry decides the tag, then the position in this job. Index 4 gives tag
// 5, an unknown operation gives 1, and indexes from 126 on share 127; 0 is not used for an
// operation.
int SimulationWidget::OperationTag(const CutSetting* operation) const
{
    int index = theApp.cutRegistry ? int(theApp.cutRegistry->Cuts().indexOf(operation)) : -1;
    if (index < 0) index = int(jobOperations.indexOf(operation));
    return std::clamp(index + 1, 1, 127);
}

// Records the whole job once so that paints can replay it by index. The map gets one point more
// than there are moves: point i is the start of move i and point i + 1 its end, which UpdateMap
// relies on.
void SimulationWidget::BuildMoves()
{
    moves.clear();
    moveColours.clear();
    QList<MapPoint> points;
    const MapFrame frame = map
        ? MapFrame { map->StockWidth(), map->StockHeight(), map->StockThickness(), JobZReference() }
        : MapFrame {};
    RunSimulationToEnd(estimator, false, [&](const SimulationMove& m) {
        if (moves.isEmpty()) {
            const Point3 p = frame.ToMap(m.start);
            points.append(MapPoint { p.x, p.y, p.z, PreviewColor(PreviewMove).rgba() });
        }
        const Point3 p = frame.ToMap(m.end);
        // The alpha is forced to opaque whatever the theme's colour holds.
        const quint32 colour = PreviewColor(MoveColorRole(m.end.z - m.start.z, m.rapid)).rgba() | 0xFF000000u;
        points.append(MapPoint { p.x, p.y, p.z, colour });
        moveColours.append(int(colour));
        moves.append(m);
    });
    estimator.Rewind(false);
    if (map) map->Renderer().SetOverlayPoints(points);
    if (DebugLogEnabled)
        qDebug().noquote() << "SPS size:" << moves.size() << moves.size() * qsizetype(sizeof(SimulationMove))
                           << moves.capacity();
}

void SimulationWidget::DrawJobBackground(QPainter& painter)
{
    picture.fill(PreviewColor(PreviewBackground, Qt::white));
    // A new widget size reaches the matrices here: paintEvent sees that the picture no longer fits
    // and requests the full redraw.
    UpdateViewTransform();
    const float W = theApp.workArea.viewSize.width, H = theApp.workArea.viewSize.height;
    QPen props(PreviewColor(PreviewProps, Qt::gray), 2, Qt::SolidLine);
    painter.setPen(props);
    const QPointF corners[5] = { ProjectToScreen(Point3(0, 0, 0)), ProjectToScreen(Point3(W, 0, 0)),
        ProjectToScreen(Point3(W, H, 0)), ProjectToScreen(Point3(0, H, 0)),
        ProjectToScreen(Point3(0, 0, 0)) };
    painter.drawPolyline(corners, 5);
    // Later paints add their lines to this picture instead of clearing it.
    fullRedraw = false;

    if (!RememberedPreview().projectShapes || !builder) return;
    painter.setRenderHint(QPainter::Antialiasing, PreviewPrefs().Antialiasing);
    painter.setPen(QPen(PreviewColor(PreviewShapes, Qt::darkGray), 1));
    for (Shape* shape : std::as_const(builder->jobShapes))
        DrawShapeOutline(painter, shape);
    painter.setPen(QPen(Qt::blue, 1));
    for (const auto& info : std::as_const(builder->results))
        if (info)
            for (Shape* shape : std::as_const(info->shapes))
                DrawShapeOutline(painter, shape);
}

// Uses the painter's present pen, so it must run before the pen changes or the collected lines
// take the next move's colour. A single point is dropped.
void SimulationWidget::FlushPolyline(QPainter& painter)
{
    if (polyline.size() > 1) painter.drawPolyline(polyline.constData(), int(polyline.size()));
    polyline.clear();
}

// Appends the inner points of a curve in screen pixels; the caller adds the start and the end. The
// halves are visited from a to d, which keeps the points in drawing order.
void SimulationWidget::AddBezier(
    const QPointF& a, const QPointF& b, const QPointF& c, const QPointF& d, int depth)
{
    // de Casteljau halves at t = 0.5.
    const QPointF ab = Lerp(a, b, 0.5), bc = Lerp(b, c, 0.5), cd = Lerp(c, d, 0.5);
    const QPointF abc = Lerp(ab, bc, 0.5), bcd = Lerp(bc, cd, 0.5);
    const QPointF mid = Lerp(abc, bcd, 0.5);
    const QPointF v = mid - (a + d) * 0.5;
    // Squared distance from the curve's middle to the chord's middle; above 0.5, about 0.7 pixel,
    // the curve is halved, until the depth limit.
    const double bend = QPointF::dotProduct(v, v);
    const QPointF chord = d - a;
    if (bend > 0.5) {
        if (depth > 9) return;
        AddBezier(a, ab, abc, mid, depth + 1);
        polyline.append(mid);
        AddBezier(mid, bcd, cd, d, depth + 1);
    } else if (depth != 0 || QPointF::dotProduct(chord, chord) <= 1.0) {
        polyline.append(mid);
    } else {
        AddBezier(a, ab, abc, mid, depth + 1);
        polyline.append(mid);
        AddBezier(mid, bcd, cd, d, depth + 1);
    }
}

void SimulationWidget::DrawShapeOutline(QPainter& painter, Shape* shape)
{
    auto* path = dynamic_cast<PathShape*>(shape);
    if (!path) return;
    const Matrix2 world = path->GetWorldTransform();
    const QList<Vert>& verts = path->verts();
    auto project = [&](const Point2& p) {
        const Point2 w = world.Map(p);
        return ProjectToScreen(Point3(w.x, w.y, 0.0f));
    };
    int current = -1;
    for (const Prim& prim : path->prims()) {
        // Segments that refer to vertices outside the list are left out.
        if (prim.p0 < 0 || prim.p1 < 0 || prim.p0 >= verts.size() || prim.p1 >= verts.size()) continue;
        const QPointF start = project(verts[prim.p0].pos);
        // A segment that does not begin where the last one ended starts a new polyline.
        if (prim.p0 != current) {
            FlushPolyline(painter);
            polyline.append(start);
        }
        const QPointF end = project(verts[prim.p1].pos);
        if (prim.type == Prim::Bezier) {
            AddBezier(start, project(verts[prim.p0].c0), project(verts[prim.p1].c1), end, 0);
            polyline.append(end);
        } else {
            const QPointF last = polyline.last();
            // Compares with the last point kept, so short steps add up: of two 0.3-pixel steps in
            // a row the first is dropped and the second, now 0.6 away, is drawn.
            if (std::fabs(end.x() - last.x()) + std::fabs(end.y() - last.y()) > 0.5) polyline.append(end);
        }
        current = prim.p1;
    }
    FlushPolyline(painter);
}

// The move must have an operation; paintEvent checks that before calling. The stamp is kept until
// the tool changes or the stamps are released, so a run of moves with one tool looks it up once.
void SimulationWidget::CutIntoStock(const SimulationMove& move, const Point3& from, const Point3& to)
{
    ToolMap* tool = move.operation->ToolDef.toolMap();
    if (!tool) return;
    if (tool != cachedTool || !cachedStamp) {
        cachedTool = tool;
        cachedStamp = tool->Stamp(stock.Resolution());
    }
    if (!cachedStamp) return;
    const float W = stock.Size().x, H = stock.Size().y;
    auto toStock = [&](const Point3& p) {
        // The grid's Y runs against the job's unless Y is mirrored: on stock 100 high, y = 20 is
        // cut at 80.
        return Point3(ShapeContext::MirrorX() ? W - p.x : p.x, ShapeContext::MirrorY() ? p.y : H - p.y, p.z);
    };
    stock.CutMove(*cachedStamp, toStock(from), toStock(to), quint8(OperationTag(move.operation)),
        &move.operation->ToolDef);
}

void SimulationWidget::UpdateMap(int referenceMove)
{
    if (!map) return;
    Map3dRenderer& r = map->Renderer();
    if (moves.isEmpty()) {
        r.SetOverlayRange(0, 0);
        map->update();
        return;
    }
    const int ref = std::clamp(referenceMove, 0, int(moves.size()) - 1);
    // The end point of a move drawn whole, the start of one in progress.
    const int point = (ref == nextMove && moveFraction > 0.0f) ? ref : ref + 1;
    if (pathLimit == 0)
        r.SetOverlayRange(0, 0);
    else
        r.SetOverlayRange(std::max(0, point - pathLimit), point + 1);
    const CutSetting* op = moves[ref].operation;
    r.SetToolDefinition(op ? &op->ToolDef : nullptr);
    const MapFrame frame { map->StockWidth(), map->StockHeight(), map->StockThickness(), JobZReference() };
    r.SetToolPosition(frame.ToMap(toolPosition));
    r.SetToolColour(0xFF000000u);
    map->update();
}

// Draws and cuts what lies between the last progress and the current tick, then copies the picture
// to the widget. A long stretch is spread over several paints; finished stays false until the tick
// or the end of the job is reached.
void SimulationWidget::paintEvent(QPaintEvent*)
{
    movesDrawnLastPaint = 0;
    lastPaintBudgetStop = false;
    if (!map || !builder) {
        finished = true; // nothing to draw: the timer rests until a job comes
        return;
    }
    const qreal ratio = PreviewPrefs().DPIDrawScaleEnabled ? devicePixelRatioF() : 1.0;
    const QSize pixels(std::max(1, int(width() * ratio)), std::max(1, int(height() * ratio)));
    if (picture.isNull() || picture.size() != pixels) {
        picture = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
        picture.setDevicePixelRatio(ratio);
        RestartPlayback();
    }

    const bool antialias = PreviewPrefs().Antialiasing;
    QPainter painter(&picture);
    // The background is redrawn after a restart; otherwise the earlier lines stay and new ones are
    // added.
    if (fullRedraw || builder->results.isEmpty()) DrawJobBackground(painter);
    painter.setRenderHint(QPainter::Antialiasing, antialias);

    const float G = float(currentTick) / 200.0f;
    estimator.playbackTime = G;
    if (stockReset) {
        stock.Reset();
        stockReset = false;
    }
    // Cleared first, and set again below if this paint ends inside a move.
    map->Renderer().SetPartialSegment(false, Point3(), Point3(), 0);
    mapMarkerShown = false;
    if (moves.isEmpty()) BuildMoves();

    // With ReduceMotion the whole stretch is drawn in one paint, without intermediate pictures.
    const bool budget = !PreviewPrefs().ReduceMotion;
    QElapsedTimer clock;
    clock.start();
    int lastDrawn = -1;
    int counter = 0;
    QRgb currentPen = 0;
    QPointF lastPoint(-1e9, -1e9);
    while (nextMove < moves.size()) {
        const int index = nextMove;
        const SimulationMove& m = moves[index];
        if (G < m.startTime) {
            finished = true;
            break;
        }
        // Resumes where the last paint stopped. For a move from 10 s to 14 s, a paint at 11 s
        // leaves the fraction at 0.25, and one at 12 s draws and cuts just the piece from 0.25 to
        // 0.5.
        const Point3 from = Along(m.start, m.end, moveFraction);
        Point3 to;
        bool partial = false;
        if (G >= m.endTime) {
            to = m.end;
            moveFraction = 0.0f;
            ++nextMove;
        } else {
            const float span = m.endTime - m.startTime;
            const float f = span > 0.0f ? (G - m.startTime) / span : 1.0f;
            to = Along(m.start, m.end, f);
            moveFraction = f;
            partial = true;
            finished = true;
            if (map) {
                const MapFrame frame { map->StockWidth(), map->StockHeight(), map->StockThickness(),
                    JobZReference() };
                const quint32 colour = index + 1 < moveColours.size() ? quint32(moveColours[index + 1])
                                                                      : quint32(moveColours[index]);
                mapMarker = frame.ToMap(to);
                mapMarkerShown = true;
                map->Renderer().SetPartialSegment(true, frame.ToMap(m.start), mapMarker, colour);
            }
        }
        toolPosition = to;
        lastDrawn = index;
        ++movesDrawnLastPaint;

        const QRgb colour = PreviewColor(MoveColorRole(m.end.z - m.start.z, m.rapid)).rgba();
        const QPointF a = ProjectToScreen(from), b = ProjectToScreen(to);
        // A new colour or a gap ends the polyline. The far-off first value of lastPoint makes the
        // first move start one.
        if (colour != currentPen || a != lastPoint) {
            FlushPolyline(painter);
            painter.setPen(QPen(QColor::fromRgba(colour), 1));
            currentPen = colour;
            polyline.append(a);
        }
        polyline.append(b);
        lastPoint = b;

        // After a restart nextMove counts from 0 again, and moves below lastCutMove are drawn but
        // not cut. Once the tick has been reached redrawPending is false, so a mere change of view
        // cuts nothing.
        if (redrawPending && nextMove >= lastCutMove && m.operation) {
            CutIntoStock(m, from, to);
            lastCutMove = nextMove;
        }
        if (partial) break;
        // The clock is read after every 32nd move.
        if (budget && (++counter & 31) == 0) {
            // The collected lines are drawn inside the budget, not after it.
            FlushPolyline(painter);
            // The flush emptied the polyline; its last point goes back in so the next line
            // connects.
            polyline.append(lastPoint);
            if (clock.elapsed() > paintBudgetMs) {
                lastPaintBudgetStop = true;
                break;
            }
        }
    }
    FlushPolyline(painter);
    if (nextMove >= moves.size()) finished = true;
    if (redrawPending) UpdateMap(lastDrawn >= 0 ? lastDrawn : int(moves.size()) - 1);
    // Painting on the picture must end before the picture is drawn onto the widget.
    painter.end();

    QPainter widget(this);
    widget.setRenderHint(QPainter::Antialiasing, antialias);
    widget.drawImage(QPointF(0, 0), picture);
    // Stays set while the budget splits the work, so that the following paints go on cutting.
    if (finished) redrawPending = false;
    widget.setPen(pen);
    const QPointF tool = ProjectToScreen(toolPosition);
    // The tool's cross goes onto the widget, not into the picture, so it leaves no trail.
    widget.drawLine(tool - QPointF(8, 0), tool + QPointF(8, 0));
    widget.drawLine(tool - QPointF(0, 8), tool + QPointF(0, 8));
}

void SimulationWidget::timerEvent(QTimerEvent* event)
{
    if (event->timerId() != timerId) return QWidget::timerEvent(event);
    if (!finished) update();
}

// Input here makes this view the one used last and takes that mark from the map.
void SimulationWidget::MarkHandled()
{
    handledLast = true;
    if (map) map->touched = false;
}

void SimulationWidget::mousePressEvent(QMouseEvent* event)
{
    const Qt::MouseButton button = event->button();
    if (button == Qt::LeftButton || button == Qt::MiddleButton) {
        dragging = true;
        panMode = button == Qt::MiddleButton;
        lastMouse = event->position();
    } else if (button == Qt::RightButton) {
        // The right button switches between parallel and perspective; the map follows if the views
        // are synchronised.
        SetProjection(projection == 1 ? 0 : 1);
        if (syncViews && map) {
            map->projection = projection;
            map->UpdateView();
            map->update();
        }
    } else {
        return;
    }
    MarkHandled();
}

void SimulationWidget::mouseMoveEvent(QMouseEvent* event)
{
    event->accept();
    if (!dragging) return;
    const QPointF position = event->position();
    const float dx = float(position.x() - lastMouse.x());
    const float dy = float(position.y() - lastMouse.y());
    if (!panMode && !(event->modifiers() & Qt::AltModifier)) {
        // A drag of 100 pixels adds 25 to the angle.
        rotation += dx * 0.25f;
        tilt += dy * 0.25f;
    } else {
        // The pointer's movement is turned from screen axes into job axes, so a pan can change all
        // three pan values in a tilted view.
        Matrix3 turn;
        turn.RotateX(-tilt);
        turn.RotateZ(-rotation);
        Point3 d = turn.Map(Point3(dx, dy, 0.0f));
        d.y = -d.y;
        const float W = float(std::max(width(), 1)), H = float(std::max(height(), 1));
        const float pixelsPerMm
            = projection == 1 ? std::min(W / extent, H / extent) * zoom : H / extent * zoom;
        d = d * (1.0f / pixelsPerMm);
        const float jw = float(jobBounds.width()), jh = float(jobBounds.height());
        // The pan is limited by the job's size: 200 wide allows -250 to 250.
        panX = std::clamp(panX + d.x, -1.25f * jw, 1.25f * jw);
        panY = std::clamp(panY + d.y, -1.25f * jh, 1.25f * jh);
        panZ = std::clamp(panZ + d.z, -100.0f, 100.0f);
    }
    lastMouse = position;
    RestartPlayback();
    UpdateViewTransform();
    if (syncViews && map) SyncMapView();
    MarkHandled();
    update();
}

void SimulationWidget::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton && event->button() != Qt::MiddleButton) return;
    dragging = false;
    panMode = false;
    MarkHandled();
    update();
}

// Restores zoom and centre; the angles and the pan stay as they are.
void SimulationWidget::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton && event->button() != Qt::MiddleButton) return;
    zoom = 0.92f;
    viewCentre = jobBounds.center();
    UpdateViewTransform();
    RestartPlayback();
    MarkHandled();
    update();
}

void SimulationWidget::wheelEvent(QWheelEvent* event)
{
    int delta = event->angleDelta().y();
    if (PreviewPrefs().InvertMouseZoom) delta = -delta;
    const int steps = TakeWheelSteps(wheelRest, delta);
    // Small wheel movements collect in wheelRest until they make 40 units. A usual notch of 120
    // gives 3 steps and a zoom factor of about 1.18.
    if (steps == 0) return;
    ZoomBy(WheelZoomFactor(steps));
    MarkHandled();
}
