/*
 * Turns parsed draws, flashes and regions into shapes, in one of two ways. In outline mode draws
 * gather in s.tracks and polygons in s.currentRun, FlushRun closes them into a run stamped with
 * the current polarity, and ComposeRuns finally subtracts the clear runs from the dark ones below
 * them and emits the outlines. Otherwise draws and flashes become centreline shapes at once, which
 * can be joined afterwards. Heavy steps are charged to the import budget before they start; a
 * refusal sets s.overBudget and s.cancelled, which later steps check.
 */
#include "formats/pcb/GerberTranslator.h"

#include "app/Preferences.h"
#include "core/AppContext.h"
#include "formats/registry/ImportBudget.h"
#include "formats/registry/ImportShapeCost.h"
#include "geometry/Clipper.h"
#include "geometry/ClipperUtils.h"
#include "geometry/JoinShapes.h"
#include "geometry/PolygonOffsetter.h"
#include "shapes/GroupShape.h"
#include "shapes/PathShape.h"
#include "shapes/parametric/EllipseShape.h"
#include "shapes/parametric/RectShape.h"

#include <QElapsedTimer>
#include <QScopeGuard>

#include <algorithm>
#include <cmath>
#include <initializer_list>

namespace {

constexpr double Pi = 3.14159265358979323846;

struct Box
{
    ClipperLib::cInt x0, y0, x1, y1;
};

Box PolygonBounds(const ClipperLib::Path& p)
{
    // The box starts inverted, so the first point sets all four sides. An empty path keeps the
    // inverted box, which overlaps no ordinary box.
    Box b { INT64_MAX, INT64_MAX, INT64_MIN, INT64_MIN };
    for (const ClipperLib::IntPoint& q : p) {
        b.x0 = std::min(b.x0, q.X);
        b.y0 = std::min(b.y0, q.Y);
        b.x1 = std::max(b.x1, q.X);
        b.y1 = std::max(b.y1, q.Y);
    }
    return b;
}

Box RunBounds(const ClipperLib::Paths& paths)
{
    Box b { INT64_MAX, INT64_MAX, INT64_MIN, INT64_MIN };
    for (const ClipperLib::Path& p : paths) {
        const Box q = PolygonBounds(p);
        b = { std::min(b.x0, q.x0), std::min(b.y0, q.y0), std::max(b.x1, q.x1), std::max(b.y1, q.y1) };
    }
    return b;
}

bool Overlaps(const Box& a, const Box& b)
{
    // Touching counts as overlapping: boxes spanning 0 to 10 and 10 to 20 share an edge, and their
    // polygons may have to merge.
    return a.x0 <= b.x1 && b.x0 <= a.x1 && a.y0 <= b.y1 && b.y0 <= a.y1;
}

bool Inside(const Box& inner, const Box& outer)
{
    return inner.x0 >= outer.x0 && inner.x1 <= outer.x1 && inner.y0 >= outer.y0 && inner.y1 <= outer.y1;
}

// Marks the mask polygons whose boxes touch the query, with the holes
// inside them.
QList<bool> MarkMaskPolygons(const QList<Box>& boxes, const Box& query)
{
    QList<bool> marked(boxes.size(), false);
    bool any = false;
    for (qsizetype i = 0; i < boxes.size(); ++i)
        if (Overlaps(boxes[i], query)) marked[i] = any = true;
    if (!any) return marked;
    // A hole can lie away from the query while its outer ring touches it; without the hole the
    // ring would enter the sweep as solid. The reverse needs no search, as the box of a ring
    // contains that of its hole. Containment carries over from box to box, so the first pass finds
    // everything and the second ends the loop.
    for (int pass = 0; pass < 8; ++pass) {
        bool changed = false;
        for (qsizetype i = 0; i < boxes.size(); ++i) {
            if (marked[i]) continue;
            for (qsizetype j = 0; j < boxes.size(); ++j) {
                if (marked[j] && Inside(boxes[i], boxes[j])) {
                    marked[i] = changed = true;
                    break;
                }
            }
        }
        if (!changed) break;
    }
    return marked;
}

// boxes[i] must be the bounds of mask[i]; the two lists are matched by index only.
ClipperLib::Paths SelectMaskPolygons(const ClipperLib::Paths& mask, const QList<Box>& boxes, const Box& query)
{
    const QList<bool> marked = MarkMaskPolygons(boxes, query);
    ClipperLib::Paths out;
    for (qsizetype i = 0; i < boxes.size(); ++i)
        if (marked[i]) out.push_back(mask[size_t(i)]);
    return out;
}

// Spends the import's budget as a clipping sweep goes, and stops it when
// the budget or the progress says so.
class SweepSpending : public ClipperLib::progress_cb
{
public:
    explicit SweepSpending(ImportBudget* budget)
        : budget(budget)
    {
    }
    // Returning true stops the sweep. Without a budget it runs to its end.
    bool Report(double) override { return budget && !budget->Spend(1); }
    // A crossing costs the sweep far more than an edge walked past: it
    // makes output points and joins them.
    bool ReportWork(double, std::uint64_t steps) override
    {
        return budget && !budget->Spend(1 + qint64(steps));
    }

private:
    // Borrowed, and null when the import has no budget.
    ImportBudget* budget;
};

} // namespace

bool GerberTranslator::Clip(ClipperLib::ClipType type,
    std::initializer_list<const ClipperLib::Paths*> subjects, const ClipperLib::Paths* clip,
    ClipperLib::Paths& solution, ClipperLib::PolyFillType fill)
{
    // Cleared before the inputs are read, so the solution must not be one of the subjects or the
    // clip.
    solution.clear();
    if (s.overBudget) return false;
    // The sweep holds an edge and output points for every point it is
    // given: held before the edges are made, given back when it is done.
    qint64 points = 0;
    for (const ClipperLib::Paths* paths : subjects)
        for (const ClipperLib::Path& p : *paths)
            points += qint64(p.size());
    if (clip)
        for (const ClipperLib::Path& p : *clip)
            points += qint64(p.size());
    // Its edges are made, sorted and set up before the sweep says anything:
    // that is work by the point, and some for the run itself.
    const qint64 held = points * SweepPointBytes;
    if (budget && (!budget->Hold(held) || !budget->Spend(SweepSetupWork + points))) {
        s.overBudget = s.cancelled = true;
        return false;
    }
    bool done = false;
    {
        // The inner scope destroys the clipper before the memory held for it is given back.
        ClipperLib::Clipper clipper;
        for (const ClipperLib::Paths* paths : subjects)
            clipper.AddPaths(*paths, ClipperLib::Subject, true);
        if (clip) clipper.AddPaths(*clip, ClipperLib::Clip, true);
        SweepSpending spending(budget);
        clipper.ProgressCallback = &spending;
        done = clipper.Execute(type, solution, fill);
    }
    if (budget) budget->Release(held);
    // A sweep that was stopped may leave part of a result, which must not pass for a finished one.
    if (budget && budget->Stopped()) {
        solution.clear();
        s.overBudget = s.cancelled = true;
        return false;
    }
    return done;
}

// Clip's success flag is dropped: after a budget stop the result is empty, and s.cancelled tells
// the caller why. Building in a local lets a caller assign the result to one of its inputs.
ClipperLib::Paths GerberTranslator::Unite(
    const ClipperLib::Paths& a, const ClipperLib::Paths& b, ClipperLib::PolyFillType fill)
{
    ClipperLib::Paths out;
    Clip(ClipperLib::Union, { &a, &b }, nullptr, out, fill);
    return out;
}

void GerberTranslator::FlushOpenPath(bool regionContour)
{
    // A single point draws nothing and is dropped; a zero-length draw has two equal points and is
    // kept.
    if (s.openPath.size() >= 2) {
        if (s.outlineMode) {
            ClipperLib::Path path = ToClipperPathRaw(s.openPath, DPoint2());
            if (regionContour)
                s.regionContours.push_back(std::move(path));
            else
                s.tracks[s.currentAperture].push_back(std::move(path));
        } else {
            EmitCenterlinePath(s.openPath, regionContour, s.pathHasArc);
        }
    }
    s.openPath.clear();
    s.pathHasArc = false;
}

void GerberTranslator::AddPolygons(const ClipperLib::Paths& polygons)
{
    // Charged before the copy; when the budget refuses, the current run stays unchanged.
    if (!Spend(polygons)) return;
    s.currentRun.insert(s.currentRun.end(), polygons.begin(), polygons.end());
}

void GerberTranslator::StrokeTracks()
{
    for (auto it = s.tracks.begin(); it != s.tracks.end(); ++it) {
        if (it->empty()) continue;
        const auto found = s.apertures.find(it.key());
        // Tracks drawn with an aperture that was never entered in the table are left out.
        if (found == s.apertures.end()) continue;
        GerberAperture& a = *found;
        BuildApertureOutline(a);
        if (s.cancelled) return;
        if (a.kind == GerberCircle && !a.parameters.isEmpty()) {
            // The first parameter is the diameter, so a value of 0.5 with a unit scale of 1 gives
            // a stroke radius of 0.25, before the load scale.
            double w = a.parameters[0] * s.unitScale / 2;
            if (s.loadActive && s.loadScale > 0) w *= s.loadScale;
            if (w > 4 * MaxExtent) {
                ToGrid(w);
                return;
            }
            if (w > 0) {
                // The round ends get the chords of a flashed circle: about
                // 0.005 mm from the arc, and no more than 128 to a circle.
                const double arcTolerance = std::max(20.48, w * GridScale * (1 - std::cos(Pi / 128)));
                // Every point of a track is offset into its joins before
                // the strokes are united.
                qint64 trackPoints = 0;
                for (const ClipperLib::Path& track : *it)
                    trackPoints += qint64(track.size());
                if (budget && !budget->Spend(SweepSetupWork + trackPoints * GerberCircleSegments(w))) {
                    s.overBudget = s.cancelled = true;
                    return;
                }
                // What the offset and the sweep that unites the strokes hold
                // while they run: the points of every track's joins and ends,
                // each given to the sweep, held before they are made and given
                // back once the outlines are.
                const qint64 sweep = (trackPoints * (GerberCircleSegments(w) + 2) + qint64(it->size()) * 4)
                    * SweepPointBytes;
                if (budget && !budget->Hold(sweep)) {
                    s.overBudget = s.cancelled = true;
                    return;
                }
                // Declared before the offsetter and its outputs, so it runs after they are
                // destroyed, on the early return below too.
                const auto giveBack = qScopeGuard([&] {
                    if (budget) budget->Release(sweep);
                });
                // The tolerance stays at its floor for small strokes; the term for 128 chords
                // takes over at a radius of about 68,000 grid units.
                ClipperLib::PolygonOffsetter off(2.0, arcTolerance);
                off.AddPaths(*it, ClipperLib::Round, ClipperLib::OpenRound);
                // The strokes are united as they are made: that sweep spends
                // the budget too.
                SweepSpending spending(budget);
                off.ProgressCallback = &spending;
                ClipperLib::Paths out;
                ClipperLib::Path centres;
                off.Execute(out, centres, w * GridScale, 9e9);
                if (budget && budget->Stopped()) {
                    s.overBudget = s.cancelled = true;
                    return;
                }
                AddPolygons(out);
            }
        } else if (!a.outline.isEmpty()) {
            ClipperLib::Path pattern = ToClipperPath(a.outline.first(), DPoint2());
            // The copies placed at the ends must wind the same way as the swept area. With
            // opposite windings, +1 and -1 would add up to 0 where they overlap, and the NonZero
            // fill would leave a gap.
            if (!ClipperLib::Orientation(pattern)) ClipperLib::ReversePath(pattern);
            ClipperLib::Paths out;
            ClipperLib::MinkowskiSum(pattern, *it, out, false);
            // The sweep of the outline's edges leaves the aperture itself
            // out at the ends of short and zero-length draws.
            for (const ClipperLib::Path& track : *it)
                for (const ClipperLib::IntPoint& end : { track.front(), track.back() }) {
                    // FlushOpenPath stores tracks of two points or more, so front and back exist.
                    ClipperLib::Path placed = pattern;
                    for (ClipperLib::IntPoint& q : placed) {
                        q.X += end.X;
                        q.Y += end.Y;
                    }
                    out.push_back(std::move(placed));
                }
            AddPolygons(out);
        }
    }
    s.tracks.clear();
}

// The polarity is read here and not when the polygons were added, so this has to run before
// s.polarityDark changes.
void GerberTranslator::FlushRun()
{
    StrokeTracks();
    if (s.currentRun.empty()) return;
    s.runs.append({ std::move(s.currentRun), s.polarityDark });
    // A moved-from vector has no promised content, so it is emptied explicitly before the next run
    // uses it.
    s.currentRun.clear();
}

void GerberTranslator::CloseRegion()
{
    FlushOpenPath(true);
    s.regionMode = false;
    if (s.outlineMode && !s.regionContours.empty()) {
        // With the EvenOdd fill a contour inside another cuts a hole: a point within both is
        // enclosed twice and stays empty, whichever way the contours wind.
        ClipperLib::Paths out;
        if (Clip(ClipperLib::Union, { &s.regionContours }, nullptr, out, ClipperLib::EvenOdd))
            AddPolygons(out);
    }
    s.regionContours.clear();
}

void GerberTranslator::Flash(const DPoint2& p)
{
    // The pending draw belongs to the aperture used so far and ends where the flash begins.
    FlushOpenPath(false);
    s.current = p;
    // Inside a region a flash only moves the current point.
    if (s.regionMode) return;
    // Blocks are looked up first, so a code that names both a block and an aperture flashes the
    // block.
    const auto block = s.blocks.find(s.currentAperture);
    if (block != s.blocks.end()) {
        if (block->defined) FlashBlockAperture(*block, p);
        return;
    }
    const auto found = s.apertures.find(s.currentAperture);
    if (found != s.apertures.end() && found->defined) {
        GerberAperture& a = *found;
        if (!s.outlineMode) {
            FlashCenterline(a, p);
            return;
        }
        BuildApertureOutline(a);
        if (!a.outline.isEmpty()) {
            ClipperLib::Paths polys;
            for (const QList<DPoint2>& poly : std::as_const(a.outline))
                polys.push_back(ToClipperPath(poly, p));
            AddPolygons(polys);
            return;
        }
        // An aperture with no outline, of zero size for instance, draws nothing and is not
        // counted. A macro without an outline, like an undefined aperture, is counted as skipped.
        if (a.kind != GerberMacroKind) return;
    }
    ++s.flashesSkipped;
}

// Walks the runs from last to first, so the mask holds exactly the clear areas drawn after the run
// being visited. For dark A, clear B, dark C: C is output whole, B joins the mask, and A is output
// without B, so C stays intact even where it covers B.
void GerberTranslator::ComposeRuns()
{
    if (s.runs.isEmpty()) return;
    ClipperLib::Paths mask;
    QList<Box> boxes;
    ClipperLib::Paths output;
    QElapsedTimer clock;
    clock.start();
    const qsizetype count = s.runs.size();
    for (qsizetype visited = 1; visited <= count; ++visited) {
        const GerberRun& run = s.runs[count - visited];
        if (!run.polygons.empty()) {
            if (run.dark) {
                const ClipperLib::Paths cut
                    = s.maskByBounds ? SelectMaskPolygons(mask, boxes, RunBounds(run.polygons)) : mask;
                // Nothing drawn later clears this run, so it needs no sweep; the union at the end
                // settles its overlaps.
                if (cut.empty()) {
                    output.insert(output.end(), run.polygons.begin(), run.polygons.end());
                } else {
                    ClipperLib::Paths diff;
                    // If the budget stops this, diff is empty and s.cancelled is set, so the
                    // function returns before any shape is made from the partial output.
                    Clip(ClipperLib::Difference, { &run.polygons }, &cut, diff, ClipperLib::NonZero);
                    output.insert(output.end(), diff.begin(), diff.end());
                }
            } else if (!s.maskByBounds) {
                // Here the whole mask is merged with each clear run, and all the boxes are
                // measured again.
                mask = Unite(mask, run.polygons, ClipperLib::NonZero);
                boxes.clear();
                for (const ClipperLib::Path& p : mask)
                    boxes.append(PolygonBounds(p));
            } else {
                // Only mask polygons whose boxes meet the run's can merge
                // with it; the others stay as they are.
                const QList<bool> touched = MarkMaskPolygons(boxes, RunBounds(run.polygons));
                ClipperLib::Paths kept, merged;
                QList<Box> keptBoxes;
                for (qsizetype i = 0; i < touched.size(); ++i) {
                    if (touched[i]) {
                        merged.push_back(std::move(mask[size_t(i)]));
                    } else {
                        kept.push_back(std::move(mask[size_t(i)]));
                        keptBoxes.append(boxes[i]);
                    }
                }
                for (ClipperLib::Path& p : Unite(merged, run.polygons, ClipperLib::NonZero)) {
                    keptBoxes.append(PolygonBounds(p));
                    kept.push_back(std::move(p));
                }
                // Mask and boxes are replaced together, since they must stay matched by index.
                mask = std::move(kept);
                boxes = std::move(keptBoxes);
            }
        }
        // Progress goes out every 50 ms at most, and once more for the last run so that the end
        // position is reached.
        if (clock.elapsed() >= 50 || visited == count) {
            clock.restart();
            // Composing fills the second half of the scale: after the first of four runs the
            // position is 500 + 1 * 500 / 4 = 625 of 1000.
            if (budget) budget->SetPosition(500 + visited * 500 / count, 1000);
            if (budget && !budget->Ask()) {
                s.cancelled = true;
                break;
            }
        }
    }
    s.runs.clear();
    if (s.cancelled) return;
    // Merges dark pieces that overlap or touch. Each resulting polygon, outer ring or hole,
    // becomes a path of its own.
    const ClipperLib::Paths united = Unite(output, {}, ClipperLib::NonZero);
    for (const ClipperLib::Path& poly : united) {
        if (poly.size() <= 2) continue;
        auto* path = new PathShape;
        DPoint2 last;
        for (const ClipperLib::IntPoint& q : poly) {
            const DPoint2 v(double(q.X) / GridScale, double(q.Y) / GridScale);
            if (!path->Verts.list.isEmpty() && std::hypot(v.x - last.x, v.y - last.y) < 1e-6) continue;
            path->AddVert(Vert(Point2(float(v.x), float(v.y))));
            last = v;
        }
        const int n = int(path->Verts.list.size());
        // Dropping coincident points can leave too few for an area. The path has not been handed
        // over yet, so it is deleted here.
        if (n < 3) {
            delete path;
            continue;
        }
        for (int i = 0; i + 1 < n; ++i)
            path->AddPrim(Prim::Line, i, i + 1);
        path->AddPrim(Prim::Line, n - 1, 0);
        AddImportedShape(path);
    }
}

void GerberTranslator::EmitCenterlinePath(const QList<DPoint2>& points, bool closed, bool hasArc)
{
    if (points.size() < 2) return;
    auto* path = new PathShape;
    for (const DPoint2& p : points)
        path->AddVert(Vert(Point2(float(p.x), float(p.y))));
    const int n = int(points.size());
    // A contour may or may not repeat its first point at the end. For A, B, C, A the third edge is
    // led back to vertex 0 and the spare fourth vertex removed; for A, B, C a closing edge is
    // added.
    const bool repeats = closed && points.first().x == points.last().x && points.first().y == points.last().y;
    for (int i = 0; i + 1 < n; ++i)
        path->AddPrim(Prim::Line, i, repeats && i + 2 == n ? 0 : i + 1);
    if (repeats) path->Verts.list.removeLast();
    if (closed && !repeats) path->AddPrim(Prim::Line, n - 1, 0);
    // The segments stand in for arcs, which are fitted again within a quarter of the output
    // tolerance. Without preferences they stay as lines.
    if (hasArc) {
        if (const Preferences* prefs = theApp.preferences) path->FitArcs(prefs->OutputTolerance * 0.25f);
    }
    AddImportedShape(path);
}

void GerberTranslator::FlashCenterline(GerberAperture& a, const DPoint2& p)
{
    Matrix2 place = s.loadActive ? s.loadMatrix : Matrix2();
    place.Translate(Point2(float(p.x), float(p.y)));
    const QList<double>& q = a.parameters;
    const double u = s.unitScale;
    if (a.kind == GerberCircle) {
        if (q.size() >= 1 && q[0] > 0) {
            auto* e = new EllipseShape;
            e->Rx = e->Ry = float(q[0] * u / 2);
            e->SetTransform(place);
            AddImportedShape(e);
        }
        return;
    }
    if (a.kind == GerberRectangle || a.kind == GerberObround) {
        // A missing or non-positive size draws nothing.
        if (q.size() >= 2 && q[0] > 0 && q[1] > 0) {
            auto* r = new RectShape;
            r->Rx = float(q[0] * u / 2);
            r->Ry = float(q[1] * u / 2);
            // The ends of an obround are half circles on its shorter side: 2 by 1 gives a corner
            // radius of 0.5.
            r->CornerRadius = a.kind == GerberObround ? float(std::min(q[0], q[1]) * u / 2) : 0.0f;
            r->SetTransform(place);
            AddImportedShape(r);
        }
        return;
    }
    BuildApertureOutline(a);
    for (const QList<DPoint2>& poly : std::as_const(a.outline)) {
        if (poly.size() <= 2) continue;
        auto* path = new PathShape;
        for (const DPoint2& v : poly)
            path->AddVert(Vert(place.Map(Point2(float(v.x), float(v.y)))));
        const int n = int(poly.size());
        for (int i = 0; i + 1 < n; ++i)
            path->AddPrim(Prim::Line, i, i + 1);
        path->AddPrim(Prim::Line, n - 1, 0);
        AddImportedShape(path);
    }
}

// Takes ownership: the shape ends up in the drawing, in the block being collected, or deleted when
// the budget refuses it. Callers must not touch it afterwards.
void GerberTranslator::AddImportedShape(Shape* shape)
{
    if (!SpendShapes(ImportShapeCost::Of(shape), 1)) {
        delete shape;
        return;
    }
    // While a block is replayed its shapes become prototypes, with no layer and no parent.
    if (s.collecting) {
        s.collected.append(shape);
        return;
    }
    layerMap.AddShape(s.layerColour, shape);
    s.result->AddChild(shape, false);
    // The drawing owns the shape; the step-and-repeat list only remembers it for CloseStepRepeat
    // to clone.
    if (!s.outlineMode && s.srOpen) s.srShapes.append(shape);
}

void GerberTranslator::JoinCenterlinePaths()
{
    QList<Shape*> paths;
    for (MinNode* n = s.result->Children.head; n;) {
        Shape* child = static_cast<Shape*>(n);
        // The next node is read before RemoveChild unlinks this one.
        n = n->next;
        if (child->GetType() == ShapeType::Path) {
            s.result->RemoveChild(child, false);
            paths.append(child);
        }
    }
    const qsizetype before = paths.size();
    if (paths.size() > 1) {
        JoinShapes job;
        job.createUndo = false;
        job.showProgress = false;
        job.tolerance = 0.001f;
        job.setShapes(paths);
        // If the join fails, the list still holds the detached originals, which go back unchanged.
        if (job.Run()) {
            QList<Shape*> joined;
            for (Shape* r : std::as_const(job.result))
                if (r) joined.append(r);
            paths = joined;
        }
    }
    // Every path was detached above, so this has to run whether or not anything was joined. The
    // paths now follow all the other shapes.
    for (Shape* p : std::as_const(paths))
        s.result->AddChild(p, false);
    qDebug() << "Gerber: joined" << before << "paths into" << paths.size();
}
