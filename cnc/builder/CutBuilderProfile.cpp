/*
 * Builds the toolpaths of profile and bore operations, and holds the shape clean-up helpers used
 * on the way. Unless the cut runs along the line, closed shapes are first split where they cross
 * themselves, then offset by the tool radius, simplified, given back their start points and fitted
 * with their tabs. Open paths take a separate route through a one-sided offset. All paths are then
 * ordered by containment and travel, turned to suit the cut direction and passed one by one to the
 * pass generator. Origin tags, one per primitive, link an offset path to its source, so each step
 * that drops or rotates primitives must treat the tags alike.
 */
#include "cnc/builder/CutBuilder.h"

#include "cnc/CutBuildReporter.h"
#include "cnc/Cut_Profile.h"
#include "cnc/TabRelocation.h"
#include "cnc/ToolKind.h"
#include "cnc/ToolpathWriter.h"
#include "cnc/builder/ClearanceGuard.h"
#include "cnc/builder/PathOrderer.h"
#include "cnc/builder/ProfilePasses.h"
#include "geometry/Clipper.h"
#include "geometry/OpenPathOffset.h"
#include "geometry/PathTree.h"
#include "geometry/ShapeOffsetter.h"
#include "geometry/ThinKeepingClear.h"
#include "shapes/PathShape.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace {

constexpr int SideOn = 0;
constexpr int SideInside = 1;
constexpr int SideOutside = 2;
constexpr int EntrySpiral = 2;

// Relocation tolerance that keeps every tab where the nearest-point search put it.
constexpr float KeepRelocatedTabs = -1.0f;
constexpr unsigned ProfileOrderOptions
    = PathOrderer::Containment | PathOrderer::Travel | PathOrderer::Reversal;

// A null shape and a shape that is not a path both count as not open, so callers leave them in
// place.
bool IsOpenPath(Shape* shape)
{
    return shape && shape->GetType() == ShapeType::Path && !shape->IsClosed();
}

bool HasAnyTab(const QList<Shape*>& paths)
{
    for (Shape* s : paths)
        if (s && !s->GetTabs(false).isEmpty()) return true;
    return false;
}

// The offset of the closed paths in one run, as separate paths.
QList<Shape*> OffsetClosed(ShapeOffsetter& offsetter, float distance, QList<QList<int32_t>>* tags)
{
    offsetter.delta = distance;
    offsetter.Offset(false, false, tags);
    QList<Shape*> out;
    offsetter.TakeResultShapes(out);
    return out;
}

// Whether two primitives of the path cross at a point inside both. One sweep
// along x; neighbours meet at their shared vertex and never count.
bool CrossesItself(const PathShape& path)
{
    const QList<Prim>& P = path.prims();
    const QList<Vert>& V = path.verts();
    // The left end of a primitive is the sort key of the sweep, so primitives are met in the order
    // in which they begin along x.
    const auto low = [&](int i) { return std::min(V[P[i].p0].pos.x, V[P[i].p1].pos.x); };
    std::vector<int> order(size_t(P.size()));
    for (int i = 0; i < int(order.size()); ++i)
        order[size_t(i)] = i;
    std::sort(order.begin(), order.end(), [&](int l, int r) { return low(l) < low(r); });
    // Gives 1 when c lies left of the line from a to b, -1 when right and 0 when on it. For a
    // (0,0), b (4,0), c (1,2) the value is 4 * 2 - 0 * 1 = 8, so 1. Doubles keep the sign of small
    // differences between float coordinates.
    const auto side = [](const Point2& a, const Point2& b, const Point2& c) {
        const double v
            = (double(b.x) - a.x) * (double(c.y) - a.y) - (double(b.y) - a.y) * (double(c.x) - a.x);
        return v > 0 ? 1 : (v < 0 ? -1 : 0);
    };
    std::vector<int> active;
    for (int i : order) {
        const Point2 &a = V[P[i].p0].pos, &b = V[P[i].p1].pos;
        for (size_t k = 0; k < active.size();) {
            const int j = active[k];
            const Point2 &c = V[P[j].p0].pos, &d = V[P[j].p1].pos;
            // An active primitive that ends before this one begins cannot meet a later one either,
            // since left ends only increase. The last entry takes its place, so k stays put to
            // look at that entry next.
            if (std::max(c.x, d.x) < low(i)) {
                active[k] = active.back();
                active.pop_back();
                continue;
            }
            ++k;
            if (std::max(a.y, b.y) < std::min(c.y, d.y) || std::max(c.y, d.y) < std::min(a.y, b.y)) continue;
            // Each segment must have the other's ends strictly on opposite sides. (0,0)-(2,2) and
            // (0,2)-(2,0) give -1 in both products and count; a shared vertex or an end touching a
            // line gives 0 and does not.
            if (side(a, b, c) * side(a, b, d) < 0 && side(c, d, a) * side(c, d, b) < 0) return true;
        }
        active.push_back(i);
    }
    return false;
}

// The offset of a closed path expects a simple loop: given an outline that
// crosses itself, it grows one lobe into the next and leaves slivers at the
// corners of lobes that run the other way, so an outside cut enters the part.
// Such an outline is cut as the simple loops that bound its area (even-odd,
// as the design fills it).
QList<Shape*> SimpleLoopsOf(const PathShape& path)
{
    // Clipper works on integers, so coordinates are scaled up and rounded: 1.5 becomes 3072, and
    // the grid is 1/2048 of a unit.
    constexpr double Scale = 2048.0;
    ClipperLib::Path ring;
    // The start vertex of each primitive is enough, because a closed ring joins its last point to
    // the first.
    for (const Prim& p : path.prims()) {
        const Point2& v = path.verts()[p.p0].pos;
        ring.emplace_back(
            ClipperLib::cInt(std::llround(v.x * Scale)), ClipperLib::cInt(std::llround(v.y * Scale)));
    }
    // Not strictly simple: lobes that touch at a crossing stay one loop that
    // touches itself there. As separate loops sharing a point, the nesting of
    // the offset could take one lobe for a hole in the other.
    ClipperLib::Clipper clipper;
    clipper.AddPath(ring, ClipperLib::Subject, true);
    ClipperLib::Paths loops;
    // Under the even-odd rule both lobes of a figure eight are kept whichever way they run, while
    // an area wound round twice becomes a hole.
    clipper.Execute(ClipperLib::Union, loops, ClipperLib::EvenOdd, ClipperLib::EvenOdd);
    QList<Shape*> out;
    for (const ClipperLib::Path& loop : loops) {
        // Fewer than three points enclose no area.
        if (loop.size() < 3) continue;
        auto* simple = new PathShape;
        for (const ClipperLib::IntPoint& q : loop)
            simple->AddVert(Point2(float(double(q.X) / Scale), float(double(q.Y) / Scale)));
        const int n = int(loop.size());
        // The modulo closes the loop: with 4 points the last line runs from 3 to 0.
        for (int i = 0; i < n; ++i)
            simple->AddPrim(Prim::Line, i, (i + 1) % n);
        simple->SetLayer(path.GetLayer());
        simple->SetWorldCopy(true);
        simple->UsedBy = path.UsedBy;
        out.append(simple);
    }
    return out;
}

} // namespace

// Replaces each closed path that crosses itself by its simple loops, at the same place in the
// list. The list owns its shapes, so the replaced path is deleted and pointers to it taken earlier
// become invalid.
void CutBuilder::ResolveSelfCrossings(QList<Shape*>& paths)
{
    for (qsizetype i = 0; i < paths.size();) {
        Shape* s = paths[i];
        PathShape* path = s && s->GetType() == ShapeType::Path ? s->GetPath() : nullptr;
        if (!path || !path->IsClosed() || !CrossesItself(*path)) {
            ++i;
            continue;
        }
        const QList<Shape*> loops = SimpleLoopsOf(*path);
        paths.removeAt(i);
        delete s;
        // Moving i along with each insertion steps over the new loops, so they are not tested
        // again. A path at index 2 that gives two loops leaves i at 4; one that gives none leaves
        // i on the shape that moved into its place.
        for (Shape* loop : loops)
            paths.insert(i++, loop);
    }
}

void CutBuilder::DropOpenPaths(OP_INFO& info, const QString& message)
{
    bool dropped = false;
    // Runs backwards because removal shifts the later shapes down. However many paths go, the
    // operation gets a single warning.
    for (qsizetype i = info.workingShapes.size() - 1; i >= 0; --i) {
        Shape* s = info.workingShapes[i];
        if (!IsOpenPath(s)) continue;
        info.workingShapes.removeAt(i);
        delete s;
        dropped = true;
    }
    // The troubleshoot mark stands for the operation's error flag.
    if (dropped && info.operation) AddOperationWarning(info.operation->messages, message, true);
}

// Thins out the points of each path in place. An offset other than 0 tells by its sign which side
// the source lies on, so that thinning keeps clear of it; with 0 a plain simplification is done.
void CutBuilder::DropTinySegments(QList<Shape*>& paths, QList<QList<int32_t>>* originTags, float offset)
{
    const bool tagsMatch = originTags && originTags->size() == paths.size();
    for (qsizetype i = 0; i < paths.size(); ++i) {
        Shape* s = paths[i];
        if (!s || s->GetType() != ShapeType::Path) continue;
        auto* path = static_cast<PathShape*>(s);
        QList<int>* tags = nullptr;
        // Tags are handed on only if there is one for each primitive; otherwise they could not be
        // matched to the primitives that remain.
        if (tagsMatch && (*originTags)[i].size() == path->prims().size()) tags = &(*originTags)[i];
        // An offset's region lies on the left of its outlines, so a grown
        // outline's source lies on its left and a shrunk one's on its right.
        if (offset != 0.0f)
            ThinKeepingClear(*path, 0.0025f, 0.001f, offset > 0.0f, tags);
        else
            path->Simplify(0.0025f, tags);
    }
}

// Lets an offset path begin near the start point set on its source. For each source with a start,
// every unclaimed path is searched for the primitive whose first vertex is nearest, and within the
// tolerance that primitive becomes the first. One source may claim several paths, but a path keeps
// the first source that claims it.
void CutBuilder::CarryStartPoints(
    const QList<Shape*>& sources, QList<Shape*>& paths, float tolerance, QList<QList<int32_t>>* originTags)
{
    QList<bool> used(paths.size(), false);
    const bool tagsMatch = originTags && originTags->size() == paths.size();
    for (Shape* sourceShape : sources) {
        PathShape* source = sourceShape ? sourceShape->GetPath() : nullptr;
        // A negative StartV means that no start was set. One past the end is clamped to the last
        // vertex below.
        if (!source || source->StartV < 0 || source->verts().isEmpty()) continue;
        const int startVertex = std::min(int(source->StartV), int(source->verts().size()) - 1);
        const Point2 S = source->GetWorldTransform().Map(source->verts()[startVertex].pos);
        for (qsizetype j = 0; j < paths.size(); ++j) {
            if (used[j] || !paths[j] || paths[j]->GetType() != ShapeType::Path) continue;
            auto* path = static_cast<PathShape*>(paths[j]);
            Rect2 bounds = path->GetBounds();
            // A cheap test that spares the vertex search for paths whose inflated bounds do not
            // reach the start point.
            bounds.Inflate(tolerance + 0.1f);
            if (!bounds.Contains(S)) continue;
            const QList<Prim>& P = path->prims();
            const QList<Vert>& V = path->verts();
            float bestSq = 1e26f;
            int best = -1;
            for (qsizetype k = 0; k < P.size(); ++k) {
                const float sq = (V[P[k].p0].pos - S).LengthSquared();
                if (sq < bestSq) {
                    bestSq = sq;
                    best = int(k);
                }
            }
            // The distances are squared, so a tolerance of 9 accepts up to 81.02. The small addend
            // leaves some room even when the tolerance is 0.
            if (best < 0 || bestSq > tolerance * tolerance + 0.02f) continue;
            QList<int>* tags = nullptr;
            if (tagsMatch && (*originTags)[j].size() == P.size()) tags = &(*originTags)[j];
            if (best > 0) {
                SetStartPrim(*path, best);
                // The tags turn by the same amount as the primitives: with best at 2, tags 5 6 7 8
                // become 7 8 5 6.
                if (tags) std::rotate(tags->begin(), tags->begin() + best, tags->end());
            }
            path->Normalize(tags);
            path->StartV = 0;
            used[j] = true;
        }
    }
}

// Replaces the open paths by offsets to one side and appends these to the working shapes. It
// deletes the paths it is given, and records in starts where each result has to begin.
void CutBuilder::OffsetOpenPaths(
    OP_INFO& info, Cut_Profile& op, float radius, QList<PathShape*>& openPaths, QHash<Shape*, Point2>& starts)
{
    // The side is chosen by the sign: with radius 3 and 0.5 left, inside gives 3.5 plus the guard
    // and outside the same value negated.
    const double distance
        = double(radius + op.stockToLeave + ClearanceGuard) * (op.whichSide == SideInside ? 1.0 : -1.0);
    // True for direction 1 inside and for a direction other than 1 outside; the two other pairs
    // keep the direction of the drawn path.
    const bool reverse = (op.cutDirection == 1) == (op.whichSide == SideInside);
    for (PathShape* open : std::as_const(openPaths)) {
        // Splitting into runs drops the tabs, so the open path's own count too.
        const bool hadTabs = !open->GetTabs(false).isEmpty();
        QList<PathShape*> runs;
        open->SplitSubPaths(runs);
        // No runs means the path did not need splitting and stands for itself. The list then holds
        // the path itself, so it must not be freed through the list as well as by the delete after
        // it.
        const bool whole = runs.isEmpty();
        if (whole) runs.append(open);
        for (PathShape* run : std::as_const(runs)) {
            PathShape* result = OffsetOpenPath(*run, distance, JoinRound, 0.002, 2.0);
            if (!result) {
                AddOperationWarning(op.messages,
                    tr("Contains shapes that mix open and closed paths, and the closed parts were skipped"));
                continue;
            }
            if (hadTabs || !result->GetTabs(false).isEmpty()) {
                // Tabs are removed even when the operation has them switched off; the warning
                // appears only when they were wanted.
                result->ClearTabs();
                if (op.tabs.enabled)
                    AddOperationWarning(
                        op.messages, tr("Tabs are not supported on open shapes, and were skipped"));
            }
            if (reverse) result->ReverseDirection();
            // Recorded after the reversal, so it is the start for the wanted cut direction.
            // GenerateProfileOp compares against it once the paths are ordered.
            if (!result->prims().isEmpty())
                starts.insert(result, result->verts()[result->prims().first().p0].pos);
            info.workingShapes.append(result);
        }
        if (!whole) qDeleteAll(runs);
        delete open;
    }
    openPaths.clear();
}

void CutBuilder::DependOnContainment(const QList<PathShape*>& paths, const PathTree& tree)
{
    // The dependencies are a member shared between operations, so nodes left by an earlier one are
    // cleared first. All paths are added before any link is made, and the ready ones are collected
    // last.
    dependencies.Clear();
    for (PathShape* p : paths)
        dependencies.AddNode(p, 0);
    // Only direct parents are linked; deeper nesting follows from the chain of links.
    for (const PathTree::Node* node : tree.nodes)
        if (node->parent && node->shape && node->parent->shape)
            dependencies.AddDependency(node->parent->shape, 0, node->shape, 0);
    dependencies.CollectReady();
}

// Prepares, orders and cuts the shapes of a profile or, with bore set, of a bore. A cut along the
// line skips the whole offset stage, so open and closed shapes go to the ordering as they are.
void CutBuilder::GenerateProfileOp(std::shared_ptr<OP_INFO> info, bool bore)
{
    if (!info) return;
    auto* op = dynamic_cast<Cut_Profile*>(info->operation);
    if (!op) return;
    const int side = op->whichSide;
    if (side != SideOn && side != SideInside && side != SideOutside) {
        AddOperationWarning(op->messages, tr("Has the 'side' option set to 'None' and will be skipped"));
        return;
    }

    QHash<Shape*, Point2> openStarts;
    if (side != SideOn) {
        QList<PathShape*> openPaths;
        if (bore) {
            DropOpenPaths(*info, tr("Contains one or more open shapes, but is not set to 'Along Line'"));
        } else {
            // Here i moves on only when nothing was removed, which keeps the drawn order of the
            // open paths.
            for (qsizetype i = 0; i < info->workingShapes.size();) {
                Shape* s = info->workingShapes[i];
                if (IsOpenPath(s)) {
                    openPaths.append(static_cast<PathShape*>(s));
                    info->workingShapes.removeAt(i);
                } else {
                    ++i;
                }
            }
        }

        // Has to come before the sources are copied, because it deletes the paths it replaces.
        ResolveSelfCrossings(info->workingShapes);
        const QList<Shape*> sources = info->workingShapes;
        const bool tabsUsed = op->tabs.enabled && HasAnyTab(sources);
        const cncToolDef& tool = op->ToolDef;
        // A round-over tool is measured inside its rounding: diameter 12 with radius 4 gives 6 - 4
        // = 2. Other tools use their radius at the final depth.
        const float r = tool.type == ToolKind_RoundOver ? tool.diameter * 0.5f - tool.radius
                                                        : tool.RadiusAtHeight(op->finalDepth);
        const bool relief
            = op->reliefPass && op->cutEntryType != EntrySpiral && tool.type != ToolKind_RoundOver;
        const float sign = side == SideInside ? -1.0f : 1.0f;

        QList<Shape*> results;
        if (!sources.isEmpty()) {
            ShapeOffsetter offsetter;
            offsetter.clipper.GroupDisjoint = groupDisjointOffsets;
            offsetter.inputs = sources;
            offsetter.arcTolerance = arcTolerance;
            // A relief pass cuts at its own distance in place of the stock left.
            const float leave = relief ? op->reliefDist : op->stockToLeave;
            QList<QList<int32_t>> tags;
            // Outside grows and inside shrinks: with r at 3 and 0.5 left, the distance is 3.5 plus
            // the guard, or the same negated.
            const float distance = sign * (r + leave + ClearanceGuard);
            results = OffsetClosed(offsetter, distance, tabsUsed ? &tags : nullptr);
            DropTinySegments(results, tabsUsed ? &tags : nullptr, distance);
            CarryStartPoints(sources, results, 3.0f * r + leave, tabsUsed ? &tags : nullptr);
            // Tabs come last, because thinning and moving the start both change the primitives
            // that the tags describe.
            if (tabsUsed)
                RelocateTabs(op->messages.warnings, distance, KeepRelocatedTabs, sources, results, tags);
        }
        // The sources had to live until here, since start points and tabs are read from them.
        qDeleteAll(sources);
        info->workingShapes = results;
        // Appends to the working shapes, so it must follow the assignment above, which would
        // otherwise discard the open offsets.
        if (!bore) OffsetOpenPaths(*info, *op, r, openPaths, openStarts);
    }

    QList<PathShape*> paths;
    for (Shape* s : std::as_const(info->workingShapes))
        if (s && s->GetType() == ShapeType::Path) paths.append(static_cast<PathShape*>(s));
    {
        PathTree tree;
        QList<Shape*> treeShapes(paths.begin(), paths.end());
        tree.Build(treeShapes, false, nullptr, 0, 0);
        DependOnContainment(paths, tree);

        PathOrderer orderer;
        orderer.paths = paths;
        orderer.containment = &tree;
        orderer.dependencies = &dependencies;
        orderer.options = int(ProfileOrderOptions);
        orderer.passes = { PathOrderer::ByScore };
        orderer.current = currentPoint;
        orderer.OrderShapes();
        paths = orderer.paths;
    }
    // Everything that is not cut (bitmaps and the like) stays behind the ordered paths.
    QList<Shape*> ordered(paths.begin(), paths.end());
    // Shapes that are not cut stay in the list, so the operation does not lose track of them.
    for (Shape* s : std::as_const(info->workingShapes))
        if (!ordered.contains(s)) ordered.append(s);
    info->workingShapes = ordered;

    // Collected after the ordering, which may turn a path round or move its start.
    QHash<Shape*, QList<float>> tabTable;
    if (op->tabs.enabled) CollectTabPositions(*op, info->workingShapes, tabTable);

    ToolpathWriter writer(info.get());
    ProfilePasses passes(*this, *info, *op, writer);
    QList<PathShape*> cut;
    // Empty paths are left out before the loop so that the first and last flags given to Cut fall
    // on paths that are really cut.
    for (PathShape* p : std::as_const(paths))
        if (!p->prims().isEmpty() && !p->verts().isEmpty()) cut.append(p);
    for (qsizetype i = 0; i < cut.size(); ++i) {
        if (progress && progress->WasCanceled()) break;
        PathShape* path = cut[i];
        QList<float> tabs = tabTable.value(path);
        const bool closed = path->IsClosed();
        auto start = openStarts.constFind(path);
        if (start != openStarts.constEnd()) {
            const Point2 first = path->verts()[path->prims().first().p0].pos;
            // The ordering may have turned an open path round; it is turned back to keep the cut
            // direction. Reversal leaves coordinates as they are, so an exact comparison works.
            // Tabs need no mirroring, as those of offset open paths were cleared.
            if (first.x != start->x || first.y != start->y) path->ReverseDirection();
        }
        if (closed && side != SideOn) {
            float area = path->SignedArea(nullptr);
            // Negating the area for outside cuts lets one test serve both sides. An area of 100 is
            // reversed inside for direction 1 and outside for direction 0; an area of 0 is never
            // reversed.
            if (side == SideOutside) area = -area;
            if ((area > 0.0f && op->cutDirection == 1) || (area < 0.0f && op->cutDirection == 0)) {
                path->ReverseDirection();
                // Tab positions are measured along the path, so they must be mirrored over its
                // length when it is turned round.
                tabs = ProfilePasses::Mirrored(tabs, float(path->GetLength(nullptr)));
            }
        }
        passes.Cut(*path, tabs, i == 0, i == cut.size() - 1);
    }
    // Also reached after a cancel, so the last path written is ended in either case.
    writer.EndPath();
}
