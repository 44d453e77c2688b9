/*
 * Plans how the tool travels between cuts and writes one region's pass groups at one depth. For
 * each region the writer first picks a height and perhaps a via point for the link from the last
 * region, then an entry, then cuts the paths, and between groups stays down, hops or lifts.
 * Heights come from the deepest level already cut whose region holds both ends of the link.
 * currentPoint and previousGroup carry the tool's place from one call to the next, so regions must
 * be written in the order they are cut.
 */
#include "cnc/builder/CutBuilder.h"

#include "cnc/CutBuildReporter.h"
#include "cnc/Cut_Cnc.h"
#include "cnc/ToolpathWriter.h"
#include "cnc/builder/DepthLevels.h"
#include "cnc/builder/PassParams.h"
#include "cnc/builder/RegionLinks.h"
#include "shapes/PathShape.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int EntryPlunge = 0;
constexpr int EntryZigZag = 1;
constexpr int Conventional = 1;

// Squared reach of an entry through the cleared area: 25 mm.
constexpr float ClearedEntryReachSq = 625.0f;

// Where the path's cut begins: its end when it is to be turned round first.
bool StartOf(const PathShape* path, bool reversed, Point2& out)
{
    if (!path || path->prims().isEmpty()) return false;
    out = path->verts()[reversed ? path->prims().last().p1 : path->prims().first().p0].pos;
    return true;
}

// Gives null for a null region, an empty one, or one whose first shape is null. The path found
// serves as the region's outline and as its identity when regions are compared across levels.
PathShape* FirstPath(const ShapePathTree::Region* group)
{
    if (!group || group->shapes.isEmpty() || !group->shapes.first()) return nullptr;
    return group->shapes.first()->GetPath();
}

bool Leaves(const Point2& a, const Point2& b, const QList<Shape*>& region, bool inset)
{
    return inset ? LinkLeavesRegionInset(a, b, region) : LinkLeavesRegion(a, b, region);
}

// Moves straight up or down, as x and y stay as the writer has them. The feed is left at 0, so a
// caller must set it before the next cutting move.
void Rapid(ToolpathWriter& w, float z)
{
    w.vert.z = z;
    w.vert.feed = 0.0f;
    w.AddPoint();
}

// The region of the level whose outline's bounds hold the group's outline
// with the least area: the group's own copy there, or the region it lies in.
const ShapePathTree::Region* Holder(const ShapePathTree& level, const ShapePathTree::Region* group)
{
    // The group must have an outline path here; LinkHeight tests both regions before it asks.
    const Rect2 inner = FirstPath(group)->GetBounds();
    const ShapePathTree::Region* best = nullptr;
    float bestArea = 0.0f;
    for (const ShapePathTree::Region* candidate : level.regions) {
        PathShape* outline = FirstPath(candidate);
        if (!outline) continue;
        const Rect2 b = outline->GetBounds();
        if (!b.ContainsRect(inner)) continue;
        const float area = b.width * b.height;
        if (!best || area < bestArea) {
            best = candidate;
            bestArea = area;
        }
    }
    return best;
}

} // namespace

// A cancel by the user is remembered in cancelled, so it holds for later calls whatever the
// progress object then says. A stopped budget is looked up anew each time.
bool CutBuilder::CancelRequested()
{
    if (!cancelled && progress && progress->WasCanceled()) cancelled = true;
    return cancelled || (activeBudget && activeBudget->Stopped());
}

bool CutBuilder::ShouldStop(const OP_INFO& info)
{
    return info.budget.Stopped() || CancelRequested();
}

// Searches from the deepest level upwards for a region that holds both ends and is already cut,
// and returns the height to cross it at. It falls back to RetractHeight when a region, its outline
// or the levels are missing, when PocketLift is 0, or when no level fits. When found is set, the
// move must go through waypoint, as the straight link leaves the region.
float CutBuilder::LinkHeight(const Region* previous, const Point2& from, const Region* next, const Point2& to,
    float threshold, const DepthLevels* levels, float scallop, Point2* waypoint, bool* found) const
{
    if (found) *found = false;
    const float retract = Setup().RetractHeight;
    const float pocketLift = Setup().PocketLift;
    if (!previous || !next || !levels || pocketLift == 0.0f || !FirstPath(previous) || !FirstPath(next))
        return retract;
    const float up = std::max(scallop, pocketLift);
    // A threshold of 0 makes any link of nonzero length far, and so both lifted and tested against
    // the region.
    const bool far = (to - from).Length() > 2.0f * threshold;

    bool foundPrevious = false, foundNext = false;
    for (int k = int(levels->levels.size()) - 1; k >= 0; --k) {
        const ShapePathTree& level = *levels->levels[size_t(k)];
        // Both stay true once set, so the tests below run from the shallower of the two regions'
        // levels upwards. Deeper levels are passed over.
        foundPrevious = foundPrevious || level.regions.contains(previous);
        foundNext = foundNext || level.regions.contains(next);
        if (!foundPrevious || !foundNext) continue;
        const Region* holdsPrevious = Holder(level, previous);
        const Region* holdsNext = Holder(level, next);
        // The two ends must lie in the same region of this level, or the link would cross uncut
        // material between them.
        if (!holdsPrevious || !holdsNext || FirstPath(holdsPrevious) != FirstPath(holdsNext)) continue;
        const Region* holder = nullptr;
        for (const Region* g : level.regions)
            if (FirstPath(g) == FirstPath(holdsPrevious)) {
                holder = g;
                break;
            }
        // The next region's own level is still uncut.
        if (holder == next) continue;
        const auto z = levels->levelZ.constFind(holder);
        // When the straight link leaves this region and no via point helps, the next level up is
        // tried, where the holding region may be larger.
        if (far && Leaves(from, to, holder->shapes, levels->insetTest)) {
            if (waypoint && z != levels->levelZ.constEnd()
                && FindViaPoint(from, to, *holder, levels->insetTest, *waypoint)) {
                if (found) *found = true;
                return *z + up;
            }
            continue;
        }
        // With the floor at -4 and a lift of 1, a far link runs at -3, clear of the scallops, and
        // a near one at -4 on the floor itself.
        if (z != levels->levelZ.constEnd()) return far ? *z + up : *z;
    }
    return retract;
}

// Looks for one point that turns a blocked link from a to b into two straight moves that both stay
// in the region. When none is found it returns false and out is not written.
bool CutBuilder::FindViaPoint(
    const Point2& a, const Point2& b, const Region& region, bool inset, Point2& out) const
{
    const Point2 u = (b - a).Normalized();
    // Both directions run forwards and sideways in equal parts: for u = (1, 0) right is (1, -1)
    // and left is (1, 1). A factor of 4 thus tries a point 4 ahead and 4 to the side.
    const Point2 right(u.x + u.y, u.y - u.x);
    const Point2 left(u.x - u.y, u.x + u.y);
    // A side that leaves the region within the first unit step is dropped for all factors, which
    // saves two link tests for each.
    const bool rightLeaves = Leaves(a, a + right, region.shapes, inset);
    const bool leftLeaves = Leaves(a, a + left, region.shapes, inset);
    if (rightLeaves && leftLeaves) return false;
    const auto tryVia = [&](const Point2& v) {
        if (Leaves(a, v, region.shapes, inset) || Leaves(v, b, region.shapes, inset)) return false;
        out = v;
        return true;
    };
    // Smallest detour first, so the first hit is the one nearest to a, with the right side
    // preferred at equal size.
    for (float f : { 0.25f, 0.5f, 1.0f, 2.0f, 4.0f, 8.0f, 12.0f, 16.0f, 20.0f, 24.0f }) {
        if (!rightLeaves && tryVia(a + right * f)) return true;
        if (!leftLeaves && tryVia(a + left * f)) return true;
    }
    return false;
}

// Finds a place in or on the edge of the cleared area where the tool can go down before it feeds
// sideways to start. Returns false, leaving out alone, when there is no such place near enough or
// the way from it is blocked.
bool CutBuilder::FindClearedEntry(const Point2& start, const PassParams& P, Point2& out) const
{
    if (!P.clearedArea) return false;
    int inside = 0;
    for (Shape* s : *P.clearedArea) {
        PathShape* path = s ? s->GetPath() : nullptr;
        if (path && path->ContainsPoint(start)) ++inside;
    }
    // An odd count means cleared: a point within an outline counts 1, but one within an island of
    // that outline counts 2 and is not in the area.
    if (inside & 1) {
        out = start;
        return true;
    }

    float bestSq = 0.0f;
    bool any = false;
    Point2 candidate;
    for (Shape* s : *P.clearedArea) {
        const PathShape* path = s ? s->GetPath() : nullptr;
        if (!path) continue;
        const QList<Vert>& V = path->verts();
        for (const Prim& prim : path->prims()) {
            const Point2 a = V[prim.p0].pos, b = V[prim.p1].pos;
            const Point2 ab = b - a;
            const float len2 = ab.LengthSquared();
            // A segment of no length has no direction, and the division below would be by zero.
            if (len2 == 0.0f) continue;
            // The clamp keeps the foot point on the segment. From (0, 0) to (10, 0) with start
            // (12, 5), t is 1.2 and becomes 1, so q is (10, 0) and the squared distance 29.
            const float t = std::clamp(((start.x - a.x) * ab.x + (start.y - a.y) * ab.y) / len2, 0.0f, 1.0f);
            const Point2 q = a + ab * t;
            const float d = (start - q).LengthSquared();
            if (!any || d < bestSq) {
                any = true;
                bestSq = d;
                candidate = q;
            }
        }
    }
    if (!any || bestSq > ClearedEntryReachSq) return false;
    if (P.pocketArea && LinkLeavesRegionInset(candidate, start, *P.pocketArea)) return false;
    // The feed move to start must not run through another region of the same level, which may not
    // be cut yet: it may neither cross one of their paths nor begin within one of their outlines.
    if (P.levels && P.group && P.levels->HasLevel(P.group)) {
        const int index = P.levels->IndexOf(P.group);
        for (const Region* other : P.levels->levels[size_t(index)]->regions) {
            if (other == P.group) continue;
            for (Shape* s : other->shapes) {
                const PathShape* path = s ? s->GetPath() : nullptr;
                if (path && SegmentCrossesPath(candidate, start, *path)) return false;
            }
            PathShape* outline = FirstPath(other);
            if (outline && outline->ContainsPoint(candidate)) return false;
        }
    }
    out = candidate;
    return true;
}

// Writes the groups in the order given, all at P.levelZ. Z holds the height at which the tool
// arrives at the next group; the entry brings it down to the level, and the links at the end of
// the loop set it again.
void CutBuilder::EmitLevelPasses(
    OP_INFO& info, ToolpathWriter& w, std::span<PassGroup> groups, const Region* group, const PassParams& P)
{
    const auto* op = dynamic_cast<const Cut_Cnc*>(info.operation);
    if (!op) return;
    const size_t n = groups.size();
    float Z = info.toolpaths.isEmpty() ? info.safeZ : info.retractZ;

    // Links and entries are planned to where each pass group's cut will
    // begin, after a conventional turn.
    const bool reverse = P.reverseForConventional && op->cutDirection == Conventional;
    Point2 S;
    const bool hasStart = n > 0 && !groups[0].paths.isEmpty() && StartOf(groups[0].paths.first(), reverse, S);
    Point2 entry;
    const bool clearedEntry = P.clearedArea && hasStart && FindClearedEntry(S, P, entry);

    bool lifted = false;
    bool stay = false;
    bool passOverStart = false;
    bool haveWaypoint = false;
    Point2 waypoint;
    if (P.levels && previousGroup && hasStart) {
        Point2 v1;
        bool found1 = false;
        const float l1 = LinkHeight(
            previousGroup, currentPoint, P.group, S, P.linkThreshold, P.levels, P.scallop, &v1, &found1);
        Z = l1;
        lifted = true;
        if (clearedEntry) {
            Point2 v2;
            bool found2 = false;
            const float l2 = LinkHeight(previousGroup, currentPoint, P.group, entry, P.linkThreshold,
                P.levels, P.scallop, &v2, &found2);
            // The entry is reached directly when that link is no higher than the one to the start.
            // Otherwise the tool goes over the start at the lower height l1 and from there to the
            // entry.
            if (l2 <= l1) {
                Z = l2;
                haveWaypoint = found2;
                waypoint = v2;
            } else {
                haveWaypoint = found1;
                waypoint = v1;
                passOverStart = true;
            }
        } else {
            haveWaypoint = found1;
            waypoint = v1;
            // The tool already stands over the start, no lower than the link would be, so lifting
            // would only lose time. It keeps its own height and the path goes on without a new one
            // being begun.
            if (!haveWaypoint && w.vert.z + 0.0001f >= l1 && std::fabs(w.vert.x - S.x) <= 0.0001f
                && std::fabs(w.vert.y - S.y) <= 0.0001f) {
                Z = w.vert.z;
                stay = true;
            }
        }
    }

    const float entryTop = info.stockTopZ - op->startDepth;
    for (size_t i = 0; i < n; ++i) {
        PassGroup& passGroup = groups[i];
        if (!stay) w.BeginPath();
        bool enteredThroughCleared = false;
        if (i == 0) {
            if (lifted && !stay) {
                Rapid(w, Z);
                if (haveWaypoint) {
                    w.vert.x = waypoint.x;
                    w.vert.y = waypoint.y;
                    w.AddPoint();
                }
            }
            if (clearedEntry) {
                w.vert.spindle = op->spindleSpeed;
                w.vert.feed = 0.0f;
                w.vert.z = Z;
                if (passOverStart) {
                    w.vert.x = S.x;
                    w.vert.y = S.y;
                    w.AddPoint();
                }
                w.vert.x = entry.x;
                w.vert.y = entry.y;
                w.AddPoint();
                // Rapid down to just above the level, then plunge. With levelZ -5 and liftHeight 1
                // the rapid ends at -4 and the last unit is fed. This suits only ground that has
                // been cleared.
                if (Z > info.liftHeight + P.levelZ) Rapid(w, info.liftHeight + P.levelZ);
                w.vert.z = P.levelZ;
                w.vert.feed = op->plungeRate;
                w.AddPoint();
                Z = P.levelZ;
                enteredThroughCleared = true;
            }
        }

        bool firstChild = true;
        for (PathShape* path : std::as_const(passGroup.paths)) {
            if (!path || path->prims().isEmpty()) continue;
            // This turns the stored path itself. A caller that writes the same groups at several
            // levels must turn them once beforehand and leave reverseForConventional false, or
            // they would change direction at each level.
            if (reverse) path->ReverseDirection();
            const QList<Prim>& prims = path->prims();
            const QList<Vert>& V = path->verts();
            if (firstChild) {
                firstChild = false;
                const Point2 start = V[prims.first().p0].pos;
                w.vert.x = start.x;
                w.vert.y = start.y;
                w.vert.spindle = op->spindleSpeed;
                // Already down at the level in the cleared area, so the way to the start is a cut
                // at the normal feed.
                if (enteredThroughCleared) {
                    w.vert.z = Z;
                    w.vert.feed = op->feedRate;
                    w.AddUnlessPresent();
                } else if (op->cutEntryType == EntryPlunge) {
                    w.vert.z = Z;
                    if (stay) {
                        w.vert.feed = op->feedRate;
                        w.AddUnlessPresent();
                    } else {
                        w.vert.feed = 0.0f;
                        w.AddPoint();
                    }
                    // Three stages: rapid down to rapidDownZ, plunge feed to the top of the stock
                    // to be cut, then plunge to the level. With Z 10, rapidDownZ 1, entryTop 0 and
                    // levelZ -2 the points lie at 10, 1, 0 and -2. Stages the tool is already
                    // below are left out.
                    if (w.vert.z > P.rapidDownZ) Rapid(w, P.rapidDownZ);
                    w.vert.feed = op->plungeRate;
                    if (w.vert.z > entryTop) {
                        w.vert.z = entryTop;
                        w.AddPoint();
                    }
                    w.vert.z = P.levelZ;
                    w.AddUnlessPresent();
                    Z = P.levelZ;
                } else if (op->cutEntryType == EntryZigZag) {
                    if (stay) {
                        w.vert.z = Z;
                        w.vert.feed = op->feedRate;
                        w.AddUnlessPresent();
                    }
                    RampEntryAlongPath(*path, info, *op, w, Z, P.rampStartZ, P.levelZ, false);
                }
            }

            // Rings with none inside them cut at full width, so they may run at their own feed;
            // the others use the plain feed rate.
            const float factor = (path->ScratchFlag & PassFirstLoop) ? P.feedFactor : 1.0f;
            w.vert.feed = op->feedRate * factor;
            w.vert.spindle = op->spindleSpeed;
            w.vert.z = Z;
            for (qsizetype k = 0; k < prims.size(); ++k) {
                const Point2 a = V[prims[k].p0].pos;
                w.vert.x = a.x;
                w.vert.y = a.y;
                if (!w.IsNear(P.pointTolerance)) w.AddPoint();
                const Point2 b = V[prims[k].p1].pos;
                w.vert.x = b.x;
                w.vert.y = b.y;
                // The last end point is written even when it is near the one before, so that the
                // path finishes exactly where planned.
                if (k == prims.size() - 1 || !w.IsNear(P.pointTolerance)) w.AddPoint();
            }
        }

        stay = false;
        const Point2 here(w.vert.x, w.vert.y);
        if (i + 1 == n) {
            // Unless this is the last region the tool stays at depth. The next call finds it there
            // through previousGroup and currentPoint, and lifts it only as far as that link needs.
            if (P.lastGroup) Rapid(w, P.retractToSafe ? P.safeZ : info.retractZ);
        } else {
            Point2 next;
            if (groups[i + 1].paths.isEmpty() || !StartOf(groups[i + 1].paths.first(), reverse, next)) {
                Rapid(w, info.retractZ);
            } else {
                const QList<Shape*> region = group ? group->shapes : QList<Shape*> {};
                const bool leaves = Leaves(here, next, region, P.insetTest);
                if (!leaves && double((next - here).Length()) <= P.stayDownDistance) {
                    stay = true;
                } else if (!leaves) {
                    // The link stays in the region but is too long to feed, so the tool hops just
                    // above the floor of the pass before. With liftBaseZ -2, scallop 0.1 and lift
                    // 0.5 it crosses at -1.5.
                    const float lift = Setup().PocketLift;
                    Z = lift == 0.0f ? Setup().RetractHeight : std::max(P.scallop, lift) + P.liftBaseZ;
                    Rapid(w, Z);
                } else if (P.levels) {
                    Point2 via;
                    bool found = false;
                    // The same region is given for both ends. Its own level is passed over as
                    // still uncut, so the height comes from a level above.
                    Z = LinkHeight(
                        P.group, here, P.group, next, P.linkThreshold, P.levels, P.scallop, &via, &found);
                    Rapid(w, Z);
                    if (found) {
                        w.vert.x = via.x;
                        w.vert.y = via.y;
                        w.AddPoint();
                    }
                } else {
                    Z = info.retractZ;
                    Rapid(w, Z);
                }
            }
        }
        currentPoint = Point2(w.vert.x, w.vert.y);
    }
    if (P.levels) previousGroup = P.group;
}
