/*
 * Orders paths by running the configured passes in turn, each one refining the runs of equal keys
 * left by those before it. A pass only writes keys; OrderShapes then sorts paths and keys
 * together. Group ordering and scoring share the tool position current and move it as they pick.
 * Scoring also consumes the dependency graph, removing each chosen path, so the graph must be
 * filled and its ready set collected before ordering starts.
 */
#include "cnc/builder/PathOrderer.h"

#include "app/DebugLog.h"
#include "cnc/builder/PathDependencyGraph.h"
#include "geometry/PathTree.h"
#include "geometry/ProgressReporter.h"
#include "shapes/PathShape.h"

#include <QDebug>
#include <QElapsedTimer>
#include <QHash>
#include <QSet>

#include <algorithm>
#include <map>
#include <numeric>

namespace {

// Starting value for the best score; a candidate must score below it to be picked.
constexpr float NoScore = 1e23f;

}

void SetStartPrim(PathShape& path, int first)
{
    QList<Prim>& P = path.Prims.list;
    // Index 0 and indices out of range leave the path as it is. With prims A B C D, first 2 gives
    // C D A B.
    if (first <= 0 || first >= P.size()) return;
    std::rotate(P.begin(), P.begin() + first, P.end());
}

void OrderPathsFrom(QList<PathShape*>& paths, const Point2& start)
{
    if (paths.size() < 2) return;
    PathDependencyGraph graph;
    // The nodes get no links, so CollectReady makes every path ready and travel distance alone
    // decides the order. Besides being reordered, the paths themselves may be rotated or reversed.
    for (PathShape* p : std::as_const(paths))
        graph.AddNode(p, 0);
    graph.CollectReady();
    PathTree tree;
    tree.Build(QList<Shape*>(paths.begin(), paths.end()), false, nullptr, 0, 0);

    PathOrderer orderer;
    orderer.paths = paths;
    orderer.passes = { PathOrderer::ByScore };
    orderer.options = PathOrderer::Travel | PathOrderer::Reversal;
    orderer.current = start;
    // The orderer keeps only the addresses of the local graph and tree, so both must live until
    // OrderShapes returns.
    orderer.dependencies = &graph;
    orderer.containment = &tree;
    orderer.OrderShapes();
    paths = orderer.paths;
}

float PathOrderer::TravelTo(const Point2& to) const
{
    // The weights make one axis dearer than the other: with weightX 1 and weightY 2, a move of 3
    // in X and 2 in Y counts as 5.
    return Point2 { (to.x - current.x) * weightX, (to.y - current.y) * weightY }.Length();
}

bool PathOrderer::Canceled()
{
    return progress && progress->WasCanceled();
}

void PathOrderer::OrderShapes()
{
    // Equal keys make the whole list one run for the first pass.
    keys = QList<int>(paths.size(), 0);
    for (int pass : std::as_const(passes)) {
        for (int first = 0; first < int(paths.size());) {
            int last = first + 1;
            while (last < int(paths.size()) && keys[last] == keys[first])
                ++last;
            switch (pass) {
            case ByGroup:
                OrderByGroup(first, last);
                break;
            case ByLayer:
            case ByCutOrder:
                OrderByValue(first, last, pass);
                break;
            case ByScore:
                OptimizeByScore(first, last);
                break;
            default:
                break;
            }
            first = last;
        }
        QList<int> order(paths.size());
        std::iota(order.begin(), order.end(), 0);
        // Stability keeps paths with equal keys in the order earlier passes gave them.
        std::stable_sort(order.begin(), order.end(), [this](int a, int b) { return keys[a] < keys[b]; });
        QList<PathShape*> sortedPaths;
        QList<int> sortedKeys;
        sortedPaths.reserve(paths.size());
        sortedKeys.reserve(paths.size());
        for (int i : order) {
            sortedPaths.append(paths[i]);
            sortedKeys.append(keys[i]);
        }
        paths = sortedPaths;
        keys = sortedKeys;
        // Checked after the sort, so a cancelled run still leaves a complete list with matching
        // keys.
        if (Canceled()) return;
    }
}

void PathOrderer::OrderByGroup(int first, int last)
{
    // Paths without an origin group share the null entry, which is placed at the work area centre
    // below.
    auto groupOf
        = [](PathShape* p) -> Shape* { return p->OriginGroup ? p->OriginGroup->TopLevelShape() : nullptr; };
    QList<Shape*> groups;
    for (int i = first; i < last; ++i) {
        Shape* g = groupOf(paths[i]);
        if (!groups.contains(g)) groups.append(g);
    }
    QHash<Shape*, int> groupKey;
    // A run has at least as many paths as groups, so keys counted up from first stay below last
    // and cannot mix with the next run.
    int next = first;
    while (!groups.isEmpty()) {
        qsizetype best = 0;
        float bestScore = NoScore;
        Point2 bestRef = current;
        for (qsizetype i = 0; i < groups.size(); ++i) {
            Point2 ref = workAreaCentre;
            if (groups[i]) {
                const Rect2 b = groups[i]->GetBounds();
                ref = Point2 { b.x + b.width * 0.5f, b.y + b.height * 0.5f };
            }
            // Without Travel every group scores 0, and the strict comparison keeps them in order
            // of first appearance.
            const float score = (options & Travel) ? TravelTo(ref) : 0.0f;
            if (score < bestScore) {
                bestScore = score;
                best = i;
                bestRef = ref;
            }
        }
        groupKey.insert(groups[best], next++);
        // The next group is measured from this one's centre, so the groups form a
        // nearest-neighbour chain.
        current = bestRef;
        groups.removeAt(best);
    }
    for (int i = first; i < last; ++i) {
        auto it = groupKey.constFind(groupOf(paths[i]));
        if (it == groupKey.constEnd())
            qDebug() << "Couldn't assign shape order in group - this shouldn't be possible";
        else
            keys[i] = it.value();
    }
}

void PathOrderer::OrderByValue(int first, int last, int pass)
{
    auto valueOf = [this, pass](PathShape* p) {
        // Without a callback all paths get the same value and the run keeps its order.
        if (pass == ByLayer) return operationNumber ? operationNumber(p) : 0;
        return int(p->CutOrder);
    };
    std::map<int, int> valueKey;
    for (int i = first; i < last; ++i)
        valueKey.emplace(valueOf(paths[i]), 0);
    int next = first;
    // The map iterates in ascending order, so lower values get lower keys. For a run starting at 3
    // with values 20, 10, 20, value 10 gets key 3 and 20 gets key 4; the next pass then sees runs
    // of one and two paths.
    for (auto& [value, key] : valueKey)
        key = next++;
    for (int i = first; i < last; ++i)
        keys[i] = valueKey[valueOf(paths[i])];
}

void PathOrderer::OptimizeByScore(int first, int last)
{
    QElapsedTimer sinceStart, sinceReport;
    sinceStart.start();
    sinceReport.start();

    // Everything about a candidate that stays fixed until it is chosen is
    // worked out once, so each step's scan is a flag test and a distance.
    struct Candidate
    {
        int index;
        PathShape* path;
        PathTree::Node* entry;
        Point2 at;
        Point2 end;
        int prim;
        bool reverse;
        bool mayReverse;
        bool isPath;
        bool ready;
        bool taken;
    };
    QList<Candidate> candidates;
    candidates.reserve(last - first);
    QHash<Shape*, int> position;
    for (int i = first; i < last; ++i) {
        PathShape* p = paths[i];
        Candidate c { i, p, containment ? containment->byShape.value(p, nullptr) : nullptr, {}, {}, 0, false,
            false, p->GetType() == ShapeType::Path, false, false };
        const QList<Prim>& P = p->prims();
        const QList<Vert>& V = p->verts();
        if (!P.isEmpty()) {
            c.at = V[P[0].p0].pos;
            c.end = V[P.last().p1].pos;
            // A set StartV fixes where the path begins: the prim starting at that vertex is to be
            // rotated to the front, and Direction tells whether the path is then reversed.
            if (p->StartV != -1 && p->StartV >= 0 && p->StartV < V.size()) {
                for (qsizetype k = 0; k < P.size(); ++k)
                    if (P[k].p0 == p->StartV) {
                        c.at = V[p->StartV].pos;
                        c.prim = int(k);
                        c.reverse = p->Direction != 0;
                        break;
                    }
                // No prim of an open path starts at its last vertex, so starting there means
                // running the path backwards. A closed path is excluded because its last vertex is
                // also its first.
                if (c.entry && !(c.entry->flags & PathTree::Node::Closed) && p->StartV == P.last().p1) {
                    c.at = V[p->StartV].pos;
                    c.prim = 0;
                    c.reverse = true;
                }
            }
            // Only a path with no fixed start may be entered from whichever end is nearer.
            c.mayReverse = (options & Reversal) && p->StartV == -1;
        }
        position.insert(p, int(candidates.size()));
        candidates.append(c);
    }
    QSet<Shape*> ready;
    // Released paths outside this run still count as ready, so they keep
    // holding back the paths around them.
    auto markReady = [&](Shape* s, bool on) {
        if (on)
            ready.insert(s);
        else
            ready.remove(s);
        const auto it = position.constFind(s);
        if (it != position.constEnd()) candidates[*it].ready = on;
    };
    if (dependencies)
        for (PathDependencyGraph::Node* n : dependencies->Ready())
            if (n->kind == 0 && position.contains(n->path)) markReady(n->path, true);

    int remaining = last - first;
    int nextKey = first;
    const int total = int(paths.size());
    while (remaining > 0) {
        if (progress && sinceReport.elapsed() > 250) {
            // last - remaining counts the paths before this run plus those picked in it. With last
            // 10, remaining 5 and 20 paths in total, a quarter of the span is reported.
            progress->SetValue(
                progressBase + int(float(last - remaining) / float(total) * float(progressSpan)));
            if (progress->WasCanceled()) return;
            sinceReport.start();
        }

        qsizetype best = -1;
        float bestScore = NoScore;
        int bestPrim = 0;
        bool bestReverse = false;
        for (qsizetype c = 0; c < candidates.size(); ++c) {
            const Candidate& cand = candidates[c];
            if (cand.taken || !cand.ready || !cand.isPath) continue;
            if ((options & Containment) && cand.entry) {
                bool blocked = false;
                // An outer path is held back while a path directly inside it is ready but not yet
                // cut.
                for (PathTree::Node* child : std::as_const(cand.entry->children))
                    if (ready.contains(child->shape)) {
                        blocked = true;
                        break;
                    }
                if (blocked) continue;
            }

            float score = 0.0f;
            int prim = cand.prim;
            bool reverse = cand.reverse;
            if (!cand.path->prims().isEmpty() && (options & Travel)) {
                score = TravelTo(cand.at);
                if (cand.mayReverse) {
                    // For a path from (10,0) to (2,0), tool at (0,0) and weights of 1, forward
                    // costs 10 and backward 2, so it is reversed.
                    const float alt = TravelTo(cand.end);
                    if (alt < score) {
                        score = alt;
                        prim = 0;
                        reverse = true;
                    }
                }
            }
            if (options == 0) {
                // Without score terms the list order stands.
                best = c;
                bestPrim = prim;
                bestReverse = reverse;
                break;
            }
            // On a tie the earlier candidate stays, which keeps the result repeatable.
            if (score < bestScore) {
                bestScore = score;
                best = c;
                bestPrim = prim;
                bestReverse = reverse;
            }
        }

        // With nothing selectable, remaining can no longer fall and the loop would not end. Paths
        // not yet picked keep their previous keys.
        if (best < 0) {
            qDebug() << "Nothing removed - this is bad (broken dependency graph)";
            break;
        }

        Candidate& chosen = candidates[best];
        PathShape* p = chosen.path;
        // bestPrim counts prims in their stored direction, so the rotation has to come before the
        // reversal.
        if (bestPrim > 0) SetStartPrim(*p, bestPrim);
        if (bestReverse) p->ReverseDirection();
        if ((options & Containment) && containment) containment->RemoveShape(p);
        if (!p->prims().isEmpty()) {
            // Read after rotating and reversing, so current is the point where the tool really
            // leaves the path.
            const Prim& lastPrim = p->prims().last();
            current = p->verts()[lastPrim.p1].pos;
            currentDirection = (current - p->verts()[lastPrim.p0].pos).Normalized();
        }
        keys[chosen.index] = nextKey++;
        chosen.taken = true;
        markReady(p, false);

        if (dependencies) {
            QList<PathDependencyGraph::Node*> released;
            dependencies->RemovePath(p, &released);
            // Indexed because removing a pass-through appends to released while it is being
            // walked. If pass-through G waits for A, and B for G, cutting A releases G, and
            // removing G releases B in the same loop. The node is deleted by that removal, so it
            // must not be used afterwards.
            for (qsizetype i = 0; i < released.size(); ++i) {
                PathDependencyGraph::Node* n = released[i];
                if (n->kind == 1)
                    dependencies->RemovePath(n->path, &released);
                else if (n->kind == 0)
                    markReady(n->path, true);
            }
        }
        --remaining;
    }
    if (DebugLogEnabled) qDebug() << "Optimize by score:" << sinceStart.elapsed() << "ms";
}
