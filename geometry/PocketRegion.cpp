/*
 * Traces the medial axis of a pocket and turns the traced lines into chains whose vertices carry a
 * radius and the boundary positions to their left and right. ChainBuilder merges the lines into
 * one graph by exact coordinates, and the vertex degrees then tell leaves from junctions. When the
 * flags and marked corners allow it, the lines go out almost as traced. Otherwise the branches
 * into unmarked leaves are peeled off, the remaining core is walked, and the peeled branches are
 * walked after it. Both routes hand their chains to Outputs::append, which adds one entry to each
 * of the five result lists.
 */
#include "geometry/PocketRegion.h"

#include "geometry/MedialShapeSource.h"
#include "geometry/MedialWalker.h"
#include "shapes/PathShape.h"

#include <QHash>
#include <QSet>
#include <algorithm>
#include <cmath>
#include <utility>

using namespace medialmath;

namespace {

// An undirected segment of the merged graph. v0 and v1 index ChainBuilder::positions, in the
// direction in which the segment was first traced.
struct GraphPrim
{
    int v0 = -1;
    int v1 = -1;
    int edge = -1; // medial edge of the traced point that ends it
};

// A vertex on its way into an output chain. By the time it reaches Outputs::append, edge must be
// the medial edge leading to the next vertex; the last vertex has the edge that led to it.
struct ChainVertex
{
    DPoint2 pos;
    float radius = 0.0f;
    int graphVertex = -1;
    int edge = -1;
};

// Holds the merged graph and maps medial sites back to boundary primitives. It keeps references to
// the region and the axis, so both must outlive it.
class ChainBuilder
{
public:
    ChainBuilder(const PocketRegion& region, const MedialAxis& axis)
        : region(region)
        , axis(axis)
    {
        // A null path adds nothing but still gets an entry, so offsets and region.paths share
        // their indices. Paths of 4, null and 3 primitives give 0, 4, 4.
        int sum = 0;
        for (PathShape* p : region.paths) {
            offsets.append(sum);
            sum += p ? int(p->prims().size()) : 0;
        }
    }

    // Global primitive of a boundary site, or -1.
    int globalPrim(int site) const
    {
        if (site < 0 || site >= axis.origins.size()) return -1;
        const SegmentOrigin& o = axis.origins.at(site);
        if (o.source < 0 || o.source >= offsets.size() || o.prim < 0) return -1;
        return offsets.at(o.source) + o.prim;
    }
    int pathOfGlobal(int g) const
    {
        // The search runs from the back so that of several paths with the same offset the last one
        // wins, the only one of them that has primitives. With offsets 0, 4, 4, global 4 belongs
        // to path 2.
        int p = int(offsets.size()) - 1;
        while (p > 0 && offsets.at(p) > g)
            --p;
        return p;
    }

    // Projects q onto the site's segment, clamped to its ends, and carries the fraction over to
    // the range t0 to t1 that the segment covers on its source primitive. Halfway along a segment
    // covering 0.25 to 0.5 gives 0.375. A segment of almost no length gives t0.
    double sourceParameterAt(int site, const DPoint2& q) const
    {
        if (site < 0 || site >= axis.segments.size() || site >= axis.origins.size()) return 0.0;
        const BoundarySegment& s = axis.segments.at(site);
        const DPoint2 d = sub(s.p1, s.p0);
        const double l2 = len2(d);
        const double t = l2 < 1e-10 ? 0.0 : std::clamp(dot(sub(q, s.p0), d) / l2, 0.0, 1.0);
        const SegmentOrigin& o = axis.origins.at(site);
        return o.t0 + (o.t1 - o.t0) * t;
    }

    // Returns the contacts as left and right of dir. Only the contact of siteA is located and
    // tested for its side; siteB gets the other side. A site without a known primitive gives -1,
    // as does an edge index out of range for both.
    std::pair<float, float> boundaryContacts(const DPoint2& p, int edge, const DPoint2& dir) const
    {
        if (edge < 0 || edge >= axis.edges.size()) return { -1.0f, -1.0f };
        const MedialEdge& e = axis.edges.at(edge);
        int b = globalPrim(e.siteA);
        double firstParam = 0.0;
        DPoint2 contact = p;
        // Here the contact is the edge's focus, an end of siteA's primitive. Nearer the start it
        // is parameter 0 of that primitive, nearer the end it is parameter 0 of the next one,
        // wrapping within the path. With offset 4 and 4 primitives, the end of primitive 7 becomes
        // 4 + (3 + 1) % 4 = 4.
        if (e.kind == 3) {
            contact = e.focus;
            if (b >= 0) {
                const int path = pathOfGlobal(b);
                const PathShape* shape = region.paths.at(path);
                const int local = b - offsets.at(path);
                const Prim& prim = shape->prims().at(local);
                const DPoint2 start(shape->verts().at(prim.p0).pos), end(shape->verts().at(prim.p1).pos);
                if (len2(sub(e.focus, end)) < len2(sub(e.focus, start)))
                    b = offsets.at(path) + (local + 1) % int(shape->prims().size());
            }
        } else {
            firstParam = sourceParameterAt(e.siteA, p);
            if (e.siteA >= 0 && e.siteA < axis.segments.size()) {
                const BoundarySegment& s = axis.segments.at(e.siteA);
                const DPoint2 d = sub(s.p1, s.p0);
                const double l2 = len2(d);
                contact
                    = l2 < 1e-12 ? s.p0 : add(s.p0, mul(d, std::clamp(dot(sub(p, s.p0), d) / l2, 0.0, 1.0)));
            }
        }
        const int a = globalPrim(e.siteB);
        const double secondParam = sourceParameterAt(e.siteB, p);
        const float first = b >= 0 ? float(b + firstParam) : -1.0f;
        const float second = a >= 0 ? float(a + secondParam) : -1.0f;
        // A cross product of zero or more puts siteA's contact on the left of the direction of
        // travel, so walking the same chain backwards swaps the two values.
        if (cross(dir, sub(contact, p)) >= 0.0) return { first, second };
        return { second, first };
    }

    // Cosine of the angle between the two boundary primitives that meet at the leaf's corner, both
    // taken as pointing away from it: near 1 for a sharp spike, 0 for a right angle, near -1 for
    // an almost straight boundary. Anything that cannot be measured, such as primitives on
    // different paths or without a common vertex, counts as 1, so it is never taken for flat.
    float leafCornerCosine(int v) const
    {
        if (incident.at(v).isEmpty()) return 1.0f;
        const int edge = prims.at(incident.at(v).first()).edge;
        if (edge < 0 || edge >= axis.edges.size()) return 1.0f;
        const MedialEdge& e = axis.edges.at(edge);
        const int g1 = globalPrim(e.siteA), g2 = globalPrim(e.siteB);
        if (g1 < 0 || g2 < 0) return 1.0f;
        const int path = pathOfGlobal(g1);
        if (pathOfGlobal(g2) != path) return 1.0f;
        const PathShape* shape = region.paths.at(path);
        const Prim& p1 = shape->prims().at(g1 - offsets.at(path));
        const Prim& p2 = shape->prims().at(g2 - offsets.at(path));
        int shared = -1, o1 = -1, o2 = -1;
        if (p1.p0 == p2.p0) {
            shared = p1.p0, o1 = p1.p1, o2 = p2.p1;
        } else if (p1.p0 == p2.p1) {
            shared = p1.p0, o1 = p1.p1, o2 = p2.p0;
        } else if (p1.p1 == p2.p0) {
            shared = p1.p1, o1 = p1.p0, o2 = p2.p1;
        } else if (p1.p1 == p2.p1) {
            shared = p1.p1, o1 = p1.p0, o2 = p2.p0;
        }
        if (shared < 0) return 1.0f;
        const Point2 s = shape->verts().at(shared).pos;
        const Point2 a = shape->verts().at(o1).pos - s, b = shape->verts().at(o2).pos - s;
        const float la = std::sqrt(a.x * a.x + a.y * a.y), lb = std::sqrt(b.x * b.x + b.y * b.y);
        if (la <= 1e-6f || lb <= 1e-6f) return 1.0f;
        return (a.x * b.x + a.y * b.y) / (la * lb);
    }

    // Returns the vertex at exactly these coordinates, adding it if needed. No tolerance applies,
    // so traced lines join only where their coordinates are equal. The radius given first is kept.
    // positions, vradius and incident must grow together, as one index serves all three.
    int vertexAt(const DPoint2& p, float radius)
    {
        const auto key = std::make_pair(p.x, p.y);
        auto it = index.find(key);
        if (it != index.end()) return it.value();
        const int i = int(positions.size());
        positions.append(p);
        vradius.append(radius);
        incident.append(QList<int>());
        index.insert(key, i);
        return i;
    }

    const PocketRegion& region;
    const MedialAxis& axis;
    QList<int> offsets;
    QList<DPoint2> positions;
    QList<float> vradius;
    // Indices into prims for each vertex. They stay empty until BuildMedialChains has collected
    // every segment.
    QList<QList<int>> incident;
    QList<GraphPrim> prims;
    QHash<std::pair<double, double>, int> index;
};

// References to the caller's result lists, which append extends together so that one index names
// the same chain in all of them.
struct Outputs
{
    QList<PathShape*>& chains;
    QList<QList<float>>& radii;
    QList<QList<float>>& left;
    QList<QList<float>>& right;
    QList<QList<int32_t>>& junctions;

    // Needs at least two vertices: the last one takes its direction from the segment before it,
    // which a single vertex does not have.
    void append(const QList<ChainVertex>& verts, const ChainBuilder& g, const QList<int32_t>& junctionList)
    {
        // The shape is not deleted here; it passes to whoever holds chains.
        auto* path = new PathShape;
        QList<float> r, l, rt;
        for (qsizetype i = 0; i < verts.size(); ++i) {
            Vert v;
            v.pos = verts.at(i).pos.ToPoint2();
            v.c0 = v.c1 = Point2(1.0f, 0.0f);
            path->AddVert(v);
            if (i > 0) path->AddPrim(Prim::Line, int(i - 1), int(i));
            r.append(verts.at(i).radius);
            DPoint2 dir = i + 1 < verts.size() ? sub(verts.at(i + 1).pos, verts.at(i).pos)
                                               : sub(verts.at(i).pos, verts.at(i - 1).pos);
            const auto [lc, rc] = g.boundaryContacts(verts.at(i).pos, verts.at(i).edge, dir);
            l.append(lc);
            rt.append(rc);
        }
        chains.append(path);
        radii.append(r);
        left.append(l);
        right.append(rt);
        junctions.append(junctionList);
    }
};

} // namespace

// The result lists should have equal lengths on entry, because an index taken from chains.size()
// is later used on junctionPositions. Chains already in the list count towards the return value.
int32_t PocketRegion::BuildMedialChains(const QList<QList<int32_t>>& markedCorners, QList<PathShape*>& chains,
    QList<QList<float>>& radii, QList<QList<float>>& leftContacts, QList<QList<float>>& rightContacts,
    QList<QList<int32_t>>& junctionPositions, const QList<int32_t>& pathFlags, double tolerance) const
{
    if (paths.isEmpty() || !paths.first() || paths.first()->prims().isEmpty()) return 0;
    QList<Shape*> holes;
    for (qsizetype i = 1; i < paths.size(); ++i)
        if (paths.at(i)) holes.append(paths.at(i));
    MedialAxis axis
        = buildMedialAxis(paths.first(), holes, voro::Quantization { 0, 0.0001, 30, 1e-9 }, 0.0, nullptr);
    MedialWalker tracer;
    tracer.Attach(&axis);
    QList<MedialWalker::ISLAND> lines;
    QList<QList<int>> lineEdges;
    tracer.TraceLoopsWithEdges(tolerance, lines, lineEdges);

    ChainBuilder g(*this, axis);
    QSet<std::pair<int, int>> pairs;
    QList<QList<int>> lineVerts;
    for (qsizetype li = 0; li < lines.size(); ++li) {
        const MedialWalker::ISLAND& line = lines.at(li);
        QList<int> lv;
        // A line of fewer than two points adds nothing to the graph but still gets an empty entry
        // in lineVerts, which keeps that list aligned with lines.
        if (line.points.size() >= 2) {
            int prev = -1;
            for (qsizetype i = 0; i < line.points.size(); ++i) {
                const int v = g.vertexAt(line.points.at(i), line.values.value(i));
                lv.append(v);
                if (prev >= 0 && prev != v) {
                    // The smaller index goes first, so a segment traced in both directions, as 3
                    // to 7 and 7 to 3, enters the graph once. A second entry would raise the
                    // degrees and make a leaf look like an inner vertex.
                    const auto key = std::make_pair(std::min(prev, v), std::max(prev, v));
                    if (!pairs.contains(key)) {
                        pairs.insert(key);
                        g.prims.append({ prev, v, lineEdges.at(li).value(i, -1) });
                    }
                }
                prev = v;
            }
        }
        lineVerts.append(lv);
    }
    for (qsizetype k = 0; k < g.prims.size(); ++k) {
        g.incident[g.prims.at(k).v0].append(int(k));
        g.incident[g.prims.at(k).v1].append(int(k));
    }
    const int nv = int(g.positions.size());
    QList<int> degree(nv);
    for (int v = 0; v < nv; ++v)
        degree[v] = int(g.incident.at(v).size());

    // A path without a flag counts as flagged, so a short or empty pathFlags rules out the simple
    // route.
    bool allFlagsZero = true;
    for (qsizetype p = 0; p < paths.size(); ++p)
        if (p >= pathFlags.size() || pathFlags.at(p) != 0) allFlagsZero = false;
    QSet<std::pair<int, int>> cornerPairs;
    QSet<int> cornerPrims;
    for (qsizetype p = 0; p < paths.size() && p < markedCorners.size(); ++p) {
        const int count = paths.at(p) ? int(paths.at(p)->prims().size()) : 0;
        if (count == 0) continue;
        for (int32_t k : markedCorners.at(p)) {
            if (k < 0 || k >= count) continue;
            // Corner k lies between primitive k and the one before it, wrapping within the path.
            // On an outline of 4 primitives, corner 0 gives the pair 0 and 3. Pairs are stored
            // smaller first, and lookups must do the same.
            const int z = g.offsets.at(p) + k, prev = g.offsets.at(p) + (k + count - 1) % count;
            cornerPairs.insert({ std::min(z, prev), std::max(z, prev) });
            cornerPrims.insert(z);
            cornerPrims.insert(prev);
        }
    }

    // The two boundary primitives whose medial edge carries this graph segment, or -1 for each
    // that is unknown.
    auto sitePrims = [&](int prim) {
        const int edge = g.prims.at(prim).edge;
        if (edge < 0 || edge >= axis.edges.size()) return std::make_pair(-1, -1);
        return std::make_pair(
            g.globalPrim(axis.edges.at(edge).siteA), g.globalPrim(axis.edges.at(edge).siteB));
    };
    QList<bool> marked(nv, false);
    int startVertex = -1;
    const int outerLast = int(paths.first()->prims().size()) - 1;
    // A leaf is marked when the two primitives beside its segment are those that meet at a marked
    // corner. startVertex is the marked leaf at the outline's first corner, between its first and
    // last primitive; it stays -1 if there is none.
    for (int v = 0; v < nv; ++v) {
        if (degree.at(v) != 1) continue;
        const auto [a, b] = sitePrims(g.incident.at(v).first());
        if (a < 0 || b < 0 || !cornerPairs.contains({ std::min(a, b), std::max(a, b) })) continue;
        marked[v] = true;
        if (startVertex < 0 && std::min(a, b) == 0 && std::max(a, b) == outerLast) startVertex = v;
    }

    Outputs out { chains, radii, leftContacts, rightContacts, junctionPositions };

    // The simple route also needs a marked corner, and each unmarked leaf must touch a primitive
    // that meets a marked corner. One leaf away from all of them sends the whole region to the
    // pruning below.
    bool simple = allFlagsZero && !cornerPairs.isEmpty();
    for (int v = 0; v < nv && simple; ++v) {
        if (degree.at(v) != 1 || marked.at(v)) continue;
        const auto [a, b] = sitePrims(g.incident.at(v).first());
        if (!cornerPrims.contains(a) && !cornerPrims.contains(b)) simple = false;
    }
    if (simple) {
        for (qsizetype li = 0; li < lines.size(); ++li) {
            const MedialWalker::ISLAND& line = lines.at(li);
            if (line.points.size() < 2) continue;
            QList<ChainVertex> verts;
            QList<int32_t> junctions;
            for (qsizetype i = 0; i < line.points.size(); ++i) {
                const int gv = lineVerts.at(li).at(i);
                const bool junction = degree.at(gv) > 2;
                const DPoint2& p = line.points.at(i);
                // Points within 1e-5 of the last kept one are dropped. If a dropped point is a
                // junction, the kept vertex takes over that role, and is listed only once.
                if (!verts.isEmpty() && len2(sub(p, verts.last().pos)) < 1e-10) {
                    const int32_t last = int32_t(verts.size() - 1);
                    if (junction && (junctions.isEmpty() || junctions.last() != last)) junctions.append(last);
                    continue;
                }
                verts.append({ p, line.values.value(i), gv, lineEdges.at(li).value(i, -1) });
                if (junction) junctions.append(int32_t(verts.size() - 1));
            }
            // The edge of a vertex is the one its successor came from.
            for (qsizetype i = 0; i + 1 < verts.size(); ++i)
                verts[i].edge = verts.at(i + 1).edge;
            qsizetype n = verts.size();
            if (n < 2) continue;
            // On a closed line the last point repeats the first, so it is left out of the search
            // to keep one leaf from counting as two.
            const qsizetype searchEnd = len2(sub(verts.last().pos, verts.first().pos)) < 1e-10 ? n - 1 : n;
            qsizetype firstLeaf = -1, lastLeaf = -1;
            for (qsizetype i = 0; i < searchEnd; ++i) {
                if (degree.at(verts.at(i).graphVertex) != 1) continue;
                if (firstLeaf < 0) firstLeaf = i;
                lastLeaf = i;
            }
            // A leaf inside a line is where the trace turned back, since its only segment leads
            // both in and out. With two leaves found, the line is cut after the later one, and
            // junction positions past the cut go with it.
            if (firstLeaf >= 0 && firstLeaf < lastLeaf && lastLeaf != n - 1) {
                verts.resize(lastLeaf + 1);
                junctions.removeIf([&](int32_t j) { return j > lastLeaf; });
                n = verts.size();
            }
            if (n >= 2) out.append(verts, g, junctions);
        }
        return int32_t(chains.size());
    }

    // Prune the branches into unmarked leaves; what stays leads to marked
    // leaves or lies on cycles around the holes.
    QList<int> pruned = degree;
    QList<bool> removed(g.prims.size(), false);
    QList<int> work;
    for (int v = 0; v < nv; ++v)
        if (degree.at(v) == 1 && !marked.at(v)) work.append(v);
    // The list grows while it is read, hence the loop by index. A vertex queued as a leaf may have
    // lost its last segment from the other end by the time its turn comes, and is then skipped.
    for (qsizetype w = 0; w < work.size(); ++w) {
        const int v = work.at(w);
        if (pruned.at(v) != 1) continue;
        for (int k : g.incident.at(v)) {
            if (removed.at(k)) continue;
            removed[k] = true;
            pruned[v] = 0;
            const int other = g.prims.at(k).v0 == v ? g.prims.at(k).v1 : g.prims.at(k).v0;
            // A count that was 2 is now 1, so this vertex has become a leaf itself. A junction of
            // three loses one branch (3 to 2), then another (2 to 1), and peeling goes on through
            // it. Marked vertices are never queued.
            if (pruned[other]-- == 2 && !marked.at(other)) work.append(other);
            break;
        }
    }

    // Remembers the graph vertices of a chain, one for each vertex of its path, so that shared
    // ones can be found once all chains are out.
    struct Emitted
    {
        qsizetype output;
        QList<int> graphVertices;
    };
    QList<Emitted> emitted;
    auto other = [&](int k, int v) { return g.prims.at(k).v0 == v ? g.prims.at(k).v1 : g.prims.at(k).v0; };

    // Turns a walk into a chain, or drops it. ps[i] must join vs[i] and vs[i + 1], which is why
    // both lists are reversed together. A junction at one end is moved to the front, and a walk
    // with junctions at both ends is dropped. deg decides what counts as a junction: the pruned
    // degrees in phase 1, the full ones in phase 2.
    auto emitChain = [&](QList<int> vs, QList<int> ps, const QList<int>& deg, int phase) {
        if (vs.size() >= 2 && deg.at(vs.last()) > 2) {
            std::reverse(vs.begin(), vs.end());
            std::reverse(ps.begin(), ps.end());
        }
        if (vs.isEmpty() || (deg.at(vs.first()) > 2 && deg.at(vs.last()) > 2)) return;
        if (phase == 2) {
            const int last = vs.last();
            const auto [a, b] = g.incident.at(last).isEmpty() ? std::make_pair(-1, -1)
                                                              : sitePrims(g.incident.at(last).first());
            const bool cornerSite = cornerPrims.contains(a) || cornerPrims.contains(b);
            // A branch away from the marked corners must reach at least as far, in a straight
            // line, as the radius at its start. With radius 5, a leaf 4 away is dropped and one 7
            // away is kept.
            const double span = length(sub(g.positions.at(vs.last()), g.positions.at(vs.first())));
            if (!cornerSite && !(g.leafCornerCosine(last) < -0.98f) && span < g.vradius.at(vs.first()))
                return;
        }
        QList<ChainVertex> verts;
        QList<int> gvs;
        for (qsizetype i = 0; i < vs.size(); ++i) {
            const DPoint2& p = g.positions.at(vs.at(i));
            if (!verts.isEmpty() && len2(sub(p, verts.last().pos)) < 1e-10) continue;
            // Each vertex takes the segment that leaves it, and the last reuses the one that
            // reached it: four vertices on three segments take segments 0, 1, 2, 2.
            const int edge = ps.isEmpty() ? -1 : g.prims.at(ps.at(std::min(i, ps.size() - 1))).edge;
            verts.append({ p, g.vradius.at(vs.at(i)), vs.at(i), edge });
            gvs.append(vs.at(i));
        }
        if (verts.size() < 2) return;
        // Must come before the append, while chains.size() is still the index this chain will get.
        // Its junction list goes out empty and is filled at the end.
        emitted.append({ chains.size(), gvs });
        out.append(verts, g, {});
    };

    // Phase 1: what the pruning left.
    QList<bool> visited = removed;
    QList<std::pair<int, int>> stack;
    // The stack is taken from its end, so this vertex, pushed first, is walked after the other
    // marked leaves and the branches they push. If its segment has been used by then, the walk has
    // one vertex and emitChain drops it.
    if (startVertex >= 0) stack.append({ startVertex, -1 });
    for (int v = 0; v < nv; ++v)
        if (marked.at(v) && v != startVertex) stack.append({ v, -1 });
    if (stack.isEmpty())
        for (int v = 0; v < nv; ++v)
            if (pruned.at(v) == 1) {
                stack.append({ v, -1 });
                break;
            }
    auto unvisitedAt = [&](int v) {
        QList<int> u;
        for (int k : g.incident.at(v))
            if (!visited.at(k)) u.append(k);
        return u;
    };
    // Each walk runs on through junctions until no unvisited segment is left at its vertex, and
    // the segments it passes by are stacked for later. When the stack runs dry, any vertex with an
    // unvisited segment starts a new walk, which is how cycles without a marked leaf are reached.
    while (true) {
        if (stack.isEmpty()) {
            for (int v = 0; v < nv && stack.isEmpty(); ++v)
                if (!unvisitedAt(v).isEmpty()) stack.append({ v, -1 });
            if (stack.isEmpty()) break;
        }
        auto [v, e] = stack.takeLast();
        QList<int> vs { v }, ps;
        while (true) {
            // The stacked segment may have been walked since it was pushed; the walk then takes
            // another one here, or ends.
            if (e >= 0 && visited.at(e)) e = -1;
            const QList<int> u = unvisitedAt(v);
            if (e < 0) {
                if (u.isEmpty()) break;
                e = u.first();
            }
            visited[e] = true;
            for (int f : u)
                if (f != e) stack.append({ v, f });
            v = other(e, v);
            vs.append(v);
            ps.append(e);
            e = -1;
        }
        emitChain(vs, ps, pruned, 1);
    }

    // Phase 2: the pruned branches, largest corner cosine first.
    for (qsizetype k = 0; k < visited.size(); ++k)
        visited[k] = !removed.at(k);
    QList<std::pair<float, int>> leaves;
    for (int v = 0; v < nv; ++v)
        if (degree.at(v) == 1 && !marked.at(v)) leaves.append({ g.leafCornerCosine(v), v });
    std::sort(leaves.begin(), leaves.end(),
        [](const std::pair<float, int>& a, const std::pair<float, int>& b) { return a.first < b.first; });
    for (qsizetype i = leaves.size() - 1; i >= 0; --i) {
        // Flat means a corner wider than about 168.5 degrees, whose cosine is below -0.98. Such
        // leaves sort last, and their segments are only marked as visited up to the first
        // junction, with no chain emitted.
        const bool flat = leaves.at(i).first < -0.98f;
        int v = leaves.at(i).second;
        QList<int> vs { v }, ps;
        // A sharper leaf walks on through junctions, so it takes the shared stretch and blunter
        // leaves that come later get just the part up to it.
        while (true) {
            const QList<int> u = unvisitedAt(v);
            if (u.isEmpty()) break;
            const int e = u.first();
            visited[e] = true;
            v = other(e, v);
            vs.append(v);
            ps.append(e);
            if (flat && degree.at(v) > 2) break;
        }
        if (!flat) emitChain(vs, ps, degree, 2);
    }

    // A vertex counts as a junction when it occurs more than once in the emitted chains, whether
    // in two of them or twice in one that closes on itself. Branches that were dropped therefore
    // leave no junction behind.
    QHash<int, int> occurrences;
    for (const Emitted& em : emitted)
        for (int v : em.graphVertices)
            ++occurrences[v];
    for (const Emitted& em : emitted) {
        QList<int32_t>& j = junctionPositions[em.output];
        for (qsizetype i = 0; i < em.graphVertices.size(); ++i)
            if (occurrences.value(em.graphVertices.at(i)) > 1) j.append(int32_t(i));
    }
    return int32_t(chains.size());
}
