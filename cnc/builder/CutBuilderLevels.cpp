/*
 * Puts the regions of a set of depth levels into cutting order, and turns the nested offset rings
 * of one region into pass groups whose rings are joined by links cut at depth. Regions are ordered
 * either level by level or by walking down from each top region into the regions it holds, with
 * the centres of their bounds standing in for their positions. Ring chaining starts at the
 * innermost rings and climbs outwards, breaking a chain where a link would leave the region. It
 * writes flags and moves start points on the ring paths themselves, so the paths must not be
 * shared with code that relies on either.
 */
#include "cnc/builder/CutBuilder.h"

#include "cnc/builder/DepthLevels.h"
#include "cnc/builder/OrderRunsByNearest.h"
#include "cnc/builder/PathOrderer.h"
#include "cnc/builder/RegionLinks.h"
#include "geometry/PathTree.h"
#include "shapes/PathShape.h"

#include <QSet>

#include <algorithm>

namespace {

// Regions one level down belong to the region whose bounds, grown by this,
// hold theirs.
constexpr float ChildMargin = 0.125f;

// A null group counts as empty, so callers need no null test of their own.
bool HasShapes(const ShapePathTree::Region* group)
{
    return group && !group->shapes.isEmpty();
}

Point2 Centre(const Rect2& r)
{
    return Point2(r.x + r.width * 0.5f, r.y + r.height * 0.5f);
}

// The path must hold at least one primitive, which ChainRings tests before it asks.
Point2 EndOf(const PathShape& path)
{
    return path.verts()[path.prims().last().p1].pos;
}

} // namespace

// Fills out with the regions that have shapes. Depth by depth finishes one level before the next;
// otherwise a region is followed by what it holds on the levels below before its neighbour is
// begun.
void CutBuilder::OrderLevelGroups(
    const DepthLevels& levels, bool depthByDepth, Point2 start, QList<const Region*>& out)
{
    out.clear();
    if (levels.levels.empty()) return;
    if (depthByDepth) {
        for (const auto& level : levels.levels) {
            QList<const Region*> left;
            for (const Region* g : std::as_const(level->regions))
                if (HasShapes(g)) left.append(g);
            while (!left.isEmpty()) {
                qsizetype best = 0;
                float bestDistance = 0.0f;
                for (qsizetype k = 0; k < left.size(); ++k) {
                    const float d = (Centre(left[k]->bounds) - start).Length();
                    // The strict comparison keeps the earlier region when two are equally far, so
                    // the order is repeatable.
                    if (k == 0 || d < bestDistance) {
                        best = k;
                        bestDistance = d;
                    }
                }
                out.append(left[best]);
                // The search goes on from the region just taken. The point is not reset between
                // levels, so the next level begins near where this one ended.
                start = Centre(left[best]->bounds);
                left.removeAt(best);
            }
        }
        return;
    }

    ShapePathTree& first = *levels.levels.front();
    // This works on the top level's own tree, not on a copy, although levels is const.
    OrderRunsByNearest(first, start);
    QList<const Region*> stack;
    QSet<const Region*> visited;
    // Pushed last to first, so that the first region lies on top of the stack and is taken first.
    for (qsizetype i = first.regions.size() - 1; i >= 0; --i) {
        stack.append(first.regions[i]);
        visited.insert(first.regions[i]);
    }
    QList<const Region*> children;
    while (!stack.isEmpty()) {
        const Region* g = stack.takeLast();
        // A region without shapes is neither put out nor walked into, so nothing below is reached
        // through it.
        if (!HasShapes(g)) continue;
        out.append(g);
        const int k = levels.IndexOf(g);
        // The deepest level has nothing below it to look for.
        if (size_t(k + 1) >= levels.levels.size()) continue;
        const ShapePathTree& level = *levels.levels[size_t(k)];
        children.clear();
        ChildGroups(g, *levels.levels[size_t(k + 1)], children);
        for (qsizetype c = children.size() - 1; c >= 0; --c) {
            const Region* child = children[c];
            // Grown bounds can overlap, so a child may fit several regions of this level. It
            // belongs to the one with the least area: if a 100 by 100 and a 20 by 20 region both
            // hold it, areas 10000 and 400, it waits until the walk reaches the smaller one.
            const Region* holder = nullptr;
            float holderArea = 0.0f;
            for (const Region* candidate : level.regions) {
                Rect2 grown = candidate->bounds;
                grown.Inflate(ChildMargin);
                if (!grown.ContainsRect(child->bounds)) continue;
                const float area = candidate->bounds.width * candidate->bounds.height;
                if (!holder || area < holderArea) {
                    holder = candidate;
                    holderArea = area;
                }
            }
            if (holder == g && !visited.contains(child)) {
                // Marked when pushed, not when taken, so that a child cannot lie on the stack
                // twice.
                visited.insert(child);
                stack.append(child);
            }
        }
    }
}

// Appends to out without clearing it, so a caller that reuses its list must empty it first. Two or
// more finds are sorted by their outline paths, starting from the centre of the group's bounds.
void CutBuilder::ChildGroups(const Region* group, const ShapePathTree& nextLevel, QList<const Region*>& out)
{
    if (!group) return;
    Rect2 grown = group->bounds;
    grown.Inflate(ChildMargin);
    QList<const Region*> found;
    for (const Region* candidate : nextLevel.regions)
        if (grown.ContainsRect(candidate->bounds)) found.append(candidate);
    if (found.size() > 1) {
        QList<PathShape*> outlines;
        QHash<PathShape*, QList<const Region*>> byOutline;
        for (const Region* candidate : std::as_const(found)) {
            PathShape* outline = HasShapes(candidate) ? candidate->shapes.first()->GetPath() : nullptr;
            if (!outline) continue;
            if (!byOutline.contains(outline)) outlines.append(outline);
            // Several regions can share one outline path. The path is sorted once and brings its
            // regions along in the order they were found.
            byOutline[outline].append(candidate);
        }
        OrderPathsFrom(outlines, Centre(group->bounds));
        QList<const Region*> ordered;
        for (PathShape* outline : std::as_const(outlines))
            ordered += byOutline.value(outline);
        // Regions whose first shape is no path keep their place at the end.
        for (const Region* candidate : std::as_const(found))
            if (!ordered.contains(candidate)) ordered.append(candidate);
        found = ordered;
    }
    out += found;
}

// Works in three steps: sort the rings by depth and flag them, order the rings within each depth
// by distance, then build chains from the deepest rings outwards. New groups are appended to out,
// and those already there are left alone.
void CutBuilder::ChainRings(PathTree& rings, std::vector<PassGroup>& out, double directLink,
    const Region& region, bool innermostFirst)
{
    const size_t firstNew = out.size();
    QList<PathTree::Node*> order = rings.nodes;
    std::stable_sort(order.begin(), order.end(),
        [](const PathTree::Node* a, const PathTree::Node* b) { return a->depth < b->depth; });
    for (PathTree::Node* node : std::as_const(order)) {
        PathShape* path = node->shape ? node->shape->GetPath() : nullptr;
        if (!path) continue;
        // Both flags are cleared first, because a path may still carry them from earlier use. A
        // ring with nothing inside gets PassFirstLoop and one with no ring around it
        // PassOutermost; a lone ring gets both.
        path->ScratchFlag &= uint8_t(~(PassFirstLoop | PassOutermost));
        if (node->children.isEmpty()) path->ScratchFlag |= PassFirstLoop;
        if (!node->parent) path->ScratchFlag |= PassOutermost;
    }

    // Rings of one depth are taken nearest first, each from the centre of the
    // one taken before.
    const auto centreOf = [](const PathTree::Node* node) {
        return node->shape ? Centre(node->shape->GetBounds()) : Point2();
    };
    Point2 reference = currentPoint;
    for (qsizetype s = 0; s < order.size();) {
        qsizetype e = s + 1;
        while (e < order.size() && order[e]->depth == order[s]->depth)
            ++e;
        if (e - s >= 2) {
            for (qsizetype j = s; j < e; ++j) {
                qsizetype best = j;
                float bestDistance = 0.0f;
                for (qsizetype k = j; k < e; ++k) {
                    const Point2 c = centreOf(order[k]);
                    const float dy = c.y - reference.y, dx = c.x - reference.x;
                    // Distance in y weighs more than in x: a ring 10 away in x scores 100 and one
                    // 9 away in y scores 101.25, so the first is taken although it is farther.
                    const float d = 1.25f * dy * dy + dx * dx;
                    if (k == j || d < bestDistance) {
                        best = k;
                        bestDistance = d;
                    }
                }
                if (best != j) {
                    std::swap(order[j], order[best]);
                    reference = centreOf(order[j]);
                }
            }
        }
        s = e;
    }

    // Each chain starts at the first ring of the greatest depth left and
    // climbs to the ring around it once that has no ring inside it left.
    // The depths lie in ascending runs of order; rings leave only, so a
    // cursor per run and a count of each ring's children left find the next
    // head and the next ring of a chain without searching what is left: a
    // fine stepover gives tens of thousands of rings.
    std::vector<qsizetype> runStart, runCursor;
    for (qsizetype k = 0; k < order.size(); ++k)
        if (k == 0 || order[k]->depth != order[k - 1]->depth) runStart.push_back(k);
    // Copied before the end mark is added, so there is one cursor per run while runStart has one
    // entry more. Depths 0, 0, 1, 2, 2 give starts 0, 2, 3 and the end mark 5. With no rings
    // lastRun is -1 and the loop below does not run.
    runCursor = runStart;
    runStart.push_back(order.size());
    QHash<const PathTree::Node*, qsizetype> position;
    QHash<const PathTree::Node*, qsizetype> childrenLeft;
    position.reserve(order.size());
    childrenLeft.reserve(order.size());
    for (qsizetype k = 0; k < order.size(); ++k) {
        position.insert(order[k], k);
        childrenLeft.insert(order[k], order[k]->children.size());
    }
    std::vector<char> taken(size_t(order.size()), 0);
    qsizetype lastRun = qsizetype(runCursor.size()) - 1;

    bool firstRing = true;
    Point2 previousEnd;
    while (lastRun >= 0) {
        qsizetype& cursor = runCursor[size_t(lastRun)];
        while (cursor < runStart[size_t(lastRun) + 1] && taken[size_t(cursor)])
            ++cursor;
        // This depth is used up, so heads are now looked for one depth farther out. Rings already
        // reached by climbing are marked taken and passed over.
        if (cursor == runStart[size_t(lastRun) + 1]) {
            --lastRun;
            continue;
        }
        PathTree::Node* node = order[cursor];
        PassGroup* current = nullptr;
        while (node) {
            PathTree::Node* parent = node->parent;
            PathShape* path = node->shape ? node->shape->GetPath() : nullptr;
            if (path && !path->prims().isEmpty()) {
                const QList<Prim>& prims = path->prims();
                const QList<Vert>& V = path->verts();
                // The very first ring has no ring before it, so it keeps its own start. Later
                // closed rings are turned to start at the vertex nearest the last ring's end, also
                // where a new chain begins.
                if (!firstRing) {
                    if (path->IsClosed()) {
                        qsizetype nearest = 0;
                        float nearestSq = 0.0f;
                        for (qsizetype k = 0; k < prims.size(); ++k) {
                            const float d = (V[prims[k].p0].pos - previousEnd).LengthSquared();
                            if (k == 0 || d < nearestSq) {
                                nearest = k;
                                nearestSq = d;
                            }
                        }
                        if (nearest > 0) path->SetStartPrim(int(nearest));
                    }
                    // A link is cut at depth, so however short it must stay in
                    // the region: one from a ring to the next can cut across a
                    // round corner of the wall. Short links run between rings
                    // that may lie on the boundary, so their ends are tested
                    // a little inside.
                    const Point2 start = V[path->prims().first().p0].pos;
                    const bool near = double((start - previousEnd).Length()) <= directLink;
                    // Dropping current here ends the group but not the climb: this ring opens a
                    // new group and the chain goes on outwards from it.
                    if (current
                        && (near ? LinkLeavesRegionInset(previousEnd, start, region.shapes)
                                 : LinkLeavesRegion(previousEnd, start, region.shapes)))
                        current = nullptr;
                }
                firstRing = false;
                previousEnd = EndOf(*path);
                if (!current) {
                    // Adding a group may move the others in memory, so current is taken afresh
                    // right after and must not be kept across this call.
                    out.emplace_back();
                    current = &out.back();
                }
                current->paths.append(path);
            }
            taken[size_t(position.value(node))] = 1;
            const auto left = parent ? childrenLeft.find(parent) : childrenLeft.end();
            // With two rings inside one parent, the first brings the count from 2 to 1 and its
            // chain ends there. The second brings it to 0 and climbs on into the parent, so a ring
            // is cut after all the rings within it. This holds for rings without a usable path
            // too, which are counted but not put out.
            if (left != childrenLeft.end()) --*left;
            node = left != childrenLeft.end() && *left == 0 ? parent : nullptr;
        }
    }
    // The tree is consumed: its rings went to the pass groups.
    rings.Reset();

    // Reversing both the new groups and the paths in each gives an outside-in order with the same
    // chains. The direction of the single paths is not changed.
    if (!innermostFirst) {
        std::reverse(out.begin() + std::ptrdiff_t(firstNew), out.end());
        for (size_t i = firstNew; i < out.size(); ++i)
            std::reverse(out[i].paths.begin(), out[i].paths.end());
    }
}
