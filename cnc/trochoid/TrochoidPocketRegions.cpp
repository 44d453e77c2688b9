/*
 * Works out where the loops of a trochoidal pocket touch its walls and stores the result in a
 * PocketMapping. MapPocketGroup pairs sharp corners of the centre paths with the wall points
 * touched before and after the turn, sorts the paths into wall regions, then filters and chains
 * the spans. Groups with holes can also yield contacts between two walls, which BuildPinch joins
 * into closed outlines. OffsetPinchCorners then finds its corners through the bridge indexes
 * recorded there. Radii and cutting direction come from the shared Trochoid() state.
 */
#include "cnc/trochoid/TrochoidPocket.h"

#include "cnc/TabRelocation.h"
#include "cnc/trochoid/TrochoidSpans.h"
#include "geometry/PathRTree.h"
#include "shapes/PathShape.h"

#include <QDebug>
#include <QSet>

#include <algorithm>
#include <cmath>
#include <map>

namespace {

std::shared_ptr<PathRTree> TreeOver(const PathShape& path)
{
    auto tree = std::make_shared<PathRTree>(8);
    const QList<Prim>& P = path.prims();
    for (int i = 0; i < P.size(); ++i)
        tree->Insert(path.verts()[P[i].p0].pos, path.verts()[P[i].p1].pos, i);
    return tree;
}

// The sharp corners of a closed centre path, each with the directions into
// and out of it.
struct SharpCorner
{
    int index;
    Point2 point;
    Point2 previous;
    Point2 current;
};

QList<SharpCorner> SharpCorners(const PathShape& path)
{
    QList<SharpCorner> out;
    const int n = int(path.prims().size());
    if (n == 0) return out;
    // Corner 0 turns from the last prim into the first, so the loop is primed with the last
    // direction.
    Point2 previous = PrimDirection(path, n - 1);
    for (int j = 0; j < n; ++j) {
        const Point2 current = PrimDirection(path, j);
        if (IsSharpTurn(previous, current, Trochoid().reverseLoops))
            out.append({ j, path.verts()[path.prims()[j].p0].pos, previous, current });
        previous = current;
    }
    return out;
}

Rect2 ContactBox(const Point2& p)
{
    // A loop centred on the corner touches a wall at one loop radius, so 1.1 radii each way holds
    // the touch point with a little slack.
    const float h = 1.1f * Trochoid().loopRadius;
    return Rect2::FromCoords(p.x - h, p.y - h, p.x + h, p.y + h);
}

PathPos ToPos(const TabRecord& r)
{
    return { r.index, r.value, r.pos };
}

// The pinch region of a chain of cross contacts.
void BuildPinch(const QList<CornerContact>& chain, const QList<PathShape*>& centres,
    const QList<PathShape*>& walls, int firstRegion, PocketMapping& mapping)
{
    auto* path = new PathShape;
    QList<int> bridges;
    const auto add = [&](const Point2& p) {
        const int v = path->AddVert(p);
        if (v > 0) path->AddPrim(Prim::Line, v - 1, v);
    };
    const int m = int(chain.size());
    for (int k = 0; k < m; ++k) {
        const CornerContact& X = chain[k];
        const CornerContact& N = chain[(k + 1) % m];
        // The walk needs a start and an end on the same wall. In a cross contact wallA and wallB
        // differ, so a successor that was met by its start instead of its end stops the outline
        // here.
        if (X.wallA != N.wallB) break;
        const PathShape* C = centres.value(X.span.row);
        if (!C || X.span.corner < 0 || X.span.corner >= C->prims().size()) break;
        add(C->verts()[C->prims()[X.span.corner].p0].pos);
        // Taken between the two adds, the prim count is the index of the line from the corner to
        // its touch point. That line's p0 is therefore the corner vertex, which OffsetPinchCorners
        // looks up.
        bridges.append(int(path->prims().size()));
        add(X.span.startPoint);
        const int wallIndex = X.wallA - firstRegion;
        const PathShape* W = walls.value(wallIndex);
        if (!W) break;
        const int n = int(W->prims().size());
        bool walked = false;
        // An end further along the same segment needs one straight line. An end behind the start,
        // as with fractions 0.7 and 0.2, means going round the whole wall.
        const bool sameSegment
            = X.span.startSegment == N.span.endSegment && N.span.endFraction > X.span.startFraction;
        if (!sameSegment) {
            if (X.span.startFraction > 0.0f) {
                add(W->verts()[W->prims()[X.span.startSegment].p1].pos);
                walked = true;
            }
            for (int s = (X.span.startSegment + 1) % n, guard = 0; s != N.span.endSegment && guard < n;
                 s = (s + 1) % n, ++guard) {
                add(W->verts()[W->prims()[s].p1].pos);
                walked = true;
            }
            if (walked || X.span.startFraction > 0.0f) {
                const Point2 s0 = W->verts()[W->prims()[N.span.endSegment].p0].pos;
                if ((s0 - path->verts().last().pos).LengthSquared() > 1e-12f) add(s0);
            }
        }
        if (N.span.endFraction > 0.0f) add(N.span.endPoint);
    }
    // A closed outline needs three vertices. The mapping keeps the raw pointer of an accepted
    // path, so only a rejected one is freed here.
    if (path->verts().size() >= 3) {
        path->AddPrim(Prim::Line, int(path->verts().size()) - 1, 0);
        mapping.pinches.append({ path, bridges });
    } else {
        delete path;
    }
}

} // namespace

bool IsSharpTurn(const Point2& p, const Point2& c, bool reverse)
{
    // For unit directions these are the cosine and sine of the turn. Up to 90 degrees the sine
    // must exceed chordSine; beyond that the side alone decides, because the sine shrinks again
    // towards a reversal. From (1,0) to (0,1) dot is 0 and cross 1, which is sharp for a chordSine
    // of 0.2 unless reverse is set.
    const float dot = p.Dot(c), cross = p.Cross(c), S = Trochoid().chordSine;
    if (reverse) return (dot >= 0.0f && cross < -S) || (dot < 0.0f && cross < 0.0f);
    return (dot >= 0.0f && cross > S) || (dot < 0.0f && cross > 0.0f);
}

void MapPocketGroup(
    int shapeCount, const QList<PathShape*>& W, const QList<PathShape*>& C, PocketMapping& mapping)
{
    const TrochoidState& T = Trochoid();
    QList<std::shared_ptr<PathRTree>> trees;
    QList<TrochoidRow> wallRows;
    for (PathShape* w : W) {
        trees.append(TreeOver(*w));
        wallRows.append(TrochoidRow::Of(w));
    }
    for (PathShape* c : C)
        mapping.info.insert(c, CentrePathInfo {});
    // Regions of earlier groups stay in front, so wall k of this group becomes region firstRegion
    // + k.
    const int firstRegion = int(mapping.regions.size());

    if (shapeCount == 1) {
        if (W.size() == 1) {
            mapping.regions.append({ W[0], C, {}, {} });
        } else {
            for (PathShape* w : W)
                mapping.regions.append({ w, {}, {}, {} });
            for (PathShape* c : C)
                for (int r = firstRegion; r < mapping.regions.size(); ++r)
                    if (mapping.regions[r].wall->ContainsShape(*c)) {
                        mapping.regions[r].centrePaths.append(c);
                        break;
                    }
        }
        for (int r = firstRegion; r < mapping.regions.size(); ++r) {
            PocketWallRegion& region = mapping.regions[r];
            const int w = int(W.indexOf(region.wall));
            const PathRTree& tree = *trees[w];
            for (int i = 0; i < region.centrePaths.size(); ++i) {
                PathShape* path = region.centrePaths[i];
                mapping.info[path].regions.append(r);
                QList<PathSpan> spans;
                for (const SharpCorner& corner : SharpCorners(*path)) {
                    TabRecord A, B;
                    // best holds a squared distance, hence the square roots. With a loop radius of
                    // 2, a best of 4.03 gives 2.0075 and passes, while 4.1 gives 2.025 and the
                    // corner is skipped.
                    float best = 1.0e6f;
                    if (!FindNearestOnPath(corner.point, ContactBox(corner.point), tree, *region.wall, best,
                            A, &corner.previous, nullptr, true)
                        || std::sqrt(best) - T.loopRadius > 0.01f)
                        continue;
                    best = 1.0e6f;
                    if (!FindNearestOnPath(corner.point, ContactBox(corner.point), tree, *region.wall, best,
                            B, &corner.current, &A.pos, true)
                        || !(std::sqrt(best) - T.loopRadius < 0.01f))
                        continue;
                    // The start of a span must belong to the incoming side. With previous (1,0)
                    // and current (0,1), a wall direction a of (0,1) and b of (1,0) gives 1 > 0 in
                    // both tests, so the touches trade places.
                    const Point2 a = wallRows[w].segmentDirections.value(A.index);
                    const Point2 b = wallRows[w].segmentDirections.value(B.index);
                    if (b.Dot(corner.previous) > a.Dot(corner.previous)
                        && a.Dot(corner.current) > b.Dot(corner.current))
                        std::swap(A, B);
                    PathSpan span;
                    span.SetStart(ToPos(A));
                    span.SetEnd(ToPos(B));
                    // Here row is the path's position within the region's centrePaths; with holes
                    // it is the position in C. PocketRingPass tells the two apart by whether the
                    // path has contacts.
                    span.row = i;
                    span.corner = corner.index;
                    span.next = -1;
                    spans.append(span);
                }
                const int first = int(region.spans.size());
                // Filtering starts at first, so the spans of one centre path are compared with
                // each other and not with those of earlier paths.
                region.spans += spans;
                FilterWallSpans(region.spans, first, *region.wall);
            }
            ChainWallSpans(region.spans, int(C.size()), false);
        }
        return;
    }

    // Groups with holes: contacts with any wall.
    QList<QList<CornerContact>> contacts;
    int withoutContact = 0;
    for (int i = 0; i < C.size(); ++i) {
        QList<CornerContact> list;
        for (const SharpCorner& corner : SharpCorners(*C[i])) {
            TabRecord A, B;
            int wallA = -1, wallB = -1;
            float best = 1.0e6f;
            // best is carried from wall to wall without a reset, and wallA remembers the last wall
            // whose search succeeded. A wall within 0.001 of the loop radius ends the search
            // early.
            for (int k = 0; k < W.size(); ++k) {
                if (FindNearestOnPath(corner.point, ContactBox(corner.point), *trees[k], *W[k], best, A,
                        &corner.previous, nullptr, true))
                    wallA = k;
                if (wallA >= 0 && std::fabs(std::sqrt(best) - T.loopRadius) <= 0.001f) break;
            }
            if (wallA < 0) continue;
            best = 1.0e6f;
            for (int k = 0; k < W.size(); ++k) {
                if (FindNearestOnPath(corner.point, ContactBox(corner.point), *trees[k], *W[k], best, B,
                        &corner.current, &A.pos, true))
                    wallB = k;
                if (wallB >= 0 && std::fabs(std::sqrt(best) - T.loopRadius) <= 0.001f) break;
            }
            if (wallB < 0) continue;
            const Point2 a = wallRows[wallA].segmentDirections.value(A.index);
            const Point2 b = wallRows[wallB].segmentDirections.value(B.index);
            if (b.Dot(corner.previous) > a.Dot(corner.previous)
                && a.Dot(corner.current) > b.Dot(corner.current)) {
                std::swap(A, B);
                std::swap(wallA, wallB);
            }
            // A contact between two walls is kept as it is. On a single wall, a wall direction
            // running against the centre path on either side, with a dot product below 0, rejects
            // the corner.
            const bool keep = wallA != wallB
                || (corner.previous.Dot(wallRows[wallA].segmentDirections.value(A.index)) >= 0.0f
                    && corner.current.Dot(wallRows[wallB].segmentDirections.value(B.index)) >= 0.0f);
            if (!keep) continue;
            CornerContact contact;
            contact.span.SetStart(ToPos(A));
            contact.span.SetEnd(ToPos(B));
            contact.span.row = i;
            contact.span.corner = corner.index;
            contact.span.next = -1;
            // Stored as region numbers although the regions are appended only after this loop;
            // they follow in the order of W, so the numbers match.
            contact.wallA = wallA + firstRegion;
            contact.wallB = wallB + firstRegion;
            list.append(contact);
        }
        if (list.isEmpty()) ++withoutContact;
        contacts.append(list);
    }
    for (PathShape* w : W)
        mapping.regions.append({ w, {}, {}, {} });
    for (int i = 0; i < C.size(); ++i) {
        if (contacts[i].isEmpty()) continue;
        CentrePathInfo& info = mapping.info[C[i]];
        info.contacts = contacts[i];
        QList<int> S;
        for (const CornerContact& c : std::as_const(contacts[i])) {
            if (!S.contains(c.wallA)) S.append(c.wallA);
            if (!S.contains(c.wallB)) S.append(c.wallB);
        }
        std::sort(S.begin(), S.end());
        if (S.size() == 1) {
            mapping.regions[S[0]].centrePaths.append(C[i]);
            info.regions.append(S[0]);
        } else {
            for (int r : std::as_const(S))
                mapping.regions[r].sharedCentrePaths.append(C[i]);
            info.regions = S;
        }
    }
    // A path without usable corners, such as a smooth ring, is placed by probing from the end of
    // its first prim. The first wall within 0.01 of the loop radius takes it.
    if (withoutContact > 0) {
        int placed = 0;
        for (auto it = mapping.info.begin(); it != mapping.info.end() && placed < withoutContact; ++it) {
            if (!it.value().regions.isEmpty() || it.key()->prims().isEmpty()) continue;
            PathShape* path = it.key();
            const Point2 P = path->verts()[path->prims().first().p1].pos;
            const Point2 dir = PrimDirection(*path, 0);
            for (int k = 0; k < W.size(); ++k) {
                float best = 1.0e6f;
                TabRecord hit;
                if (FindNearestOnPath(P, ContactBox(P), *trees[k], *W[k], best, hit, &dir, nullptr, true)
                    && std::fabs(std::sqrt(best) - T.loopRadius) < 0.01f) {
                    mapping.regions[firstRegion + k].centrePaths.append(path);
                    it.value().regions.append(firstRegion + k);
                    ++placed;
                    break;
                }
            }
        }
        if (placed < withoutContact)
            qDebug() << "### EmptyMappingNumber still > 0 ###!" << withoutContact - placed;
    }
    QList<CornerContact> cross;
    for (int i = 0; i < C.size(); ++i)
        for (const CornerContact& c : std::as_const(contacts[i])) {
            if (c.wallA == c.wallB)
                mapping.regions[c.wallA].spans.append(c.span);
            else
                cross.append(c);
        }
    for (int r = firstRegion; r < mapping.regions.size(); ++r) {
        PocketWallRegion& region = mapping.regions[r];
        if (region.spans.size() < 2) {
            FilterWallSpans(region.spans, 0, *region.wall);
        } else {
            QList<PathSpan> filtered;
            // Spans arrive grouped by row because C was gone through in order. Rows 0, 0, 2, 2, 2
            // split into the runs 0 to 2 and 2 to 5, each filtered by itself, so different centre
            // paths do not knock out each other's spans.
            for (qsizetype s = 0; s < region.spans.size();) {
                qsizetype e = s;
                while (e < region.spans.size() && region.spans[e].row == region.spans[s].row)
                    ++e;
                const int first = int(filtered.size());
                filtered += region.spans.mid(s, e - s);
                FilterWallSpans(filtered, first, *region.wall);
                s = e;
            }
            if (filtered.size() < region.spans.size()) region.spans = filtered;
        }
        ChainWallSpans(region.spans, int(C.size()), false);
    }

    if (cross.isEmpty()) return;
    // Pinch chains: along each wall, a contact's start leads to the next end met.
    struct WallEntry
    {
        float position;
        int contact;
        bool sideA;
    };
    std::map<int, QList<WallEntry>> lists;
    for (int x = 0; x < cross.size(); ++x) {
        // Each cross contact is entered twice, by its start on wallA and its end on wallB, which
        // lets a chain pass between walls.
        lists[cross[x].wallA].append({ cross[x].span.Start(), x, true });
        lists[cross[x].wallB].append({ cross[x].span.End(), x, false });
    }
    QList<int> next(cross.size(), -1);
    for (auto& [wall, list] : lists) {
        std::stable_sort(list.begin(), list.end(),
            [](const WallEntry& a, const WallEntry& b) { return a.position < b.position; });
        const int m = int(list.size());
        // The list is cyclic because the wall is closed. With the end of contact 1 at 3.2 and the
        // start of contact 0 at 5.5, the start wraps to the front and next[0] becomes 1. A start
        // alone on its wall points to itself and is later dropped as a chain of one.
        for (int k = 0; k < m; ++k)
            if (list[k].sideA) next[list[k].contact] = list[(k + 1) % m].contact;
    }
    QList<bool> visited(cross.size(), false);
    for (int x = 0; x < cross.size(); ++x) {
        if (visited[x] || next[x] < 0) continue;
        QList<CornerContact> chain;
        for (int y = x; y >= 0 && !visited[y]; y = next[y]) {
            visited[y] = true;
            chain.append(cross[y]);
        }
        if (chain.size() >= 2) BuildPinch(chain, C, W, firstRegion, mapping);
    }
}

void OffsetPinchCorners(PinchRegion& pinch)
{
    PathShape& path = *pinch.path;
    const int n = int(path.prims().size());
    if (n == 0) return;
    const bool positive = path.SignedArea(nullptr) > 0.0f;
    // Moves go into a copy, so neighbours are read at their unmoved positions.
    QList<Vert> verts = path.verts();
    for (int b : std::as_const(pinch.bridges)) {
        if (b < 0 || b >= n) continue;
        const int vi = path.prims()[b].p0;
        const Point2 V = verts[vi].pos;
        const Point2 A = path.verts()[path.prims()[(b + n - 1) % n].p0].pos;
        const Point2 B = path.verts()[path.prims()[b].p1].pos;
        Point2 e0 = A - V, e2 = B - V;
        if (e0.LengthSquared() < 1e-12f || e2.LengthSquared() < 1e-12f) continue;
        e0 = e0.Normalized();
        e2 = e2.Normalized();
        // Only nearly straight corners pass: -0.999 means less than about 2.6 degrees of bend.
        if (!(e0.Dot(e2) < -0.999f)) continue;
        // The unit vectors add up to a short vector towards the inside of the bend, so subtracting
        // it pushes the corner outwards by a quarter loop radius, 0.5 for a radius of 2.
        const Point2 s = e0 + e2;
        const float sl = std::sqrt(s.LengthSquared());
        if (sl > 0.001f) {
            verts[vi].pos = V - s * (0.25f * Trochoid().loopRadius / sl);
        } else {
            // With practically no bend the sum has no usable direction, so the corner moves at
            // right angles to the outgoing line. For e2 (1,0) and a positive area that is (0,-1).
            const Point2 v = positive ? Point2(e2.y, -e2.x) : Point2(-e2.y, e2.x);
            verts[vi].pos = V + v * (0.25f * Trochoid().loopRadius);
        }
    }
    path.Verts.Replace(verts);
    path.UpdateBounds(0);
}
