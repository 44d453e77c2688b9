/*
 * Carries tabs from source outlines over to the paths offset from them. RelocateTabs maps each
 * source tab to world coordinates, finds the nearest point on the results through R-trees with a
 * growing search box, and collects record pairs per result path. Where a tab moved by something
 * other than the offset distance, correctIndex compares result primitives with their source in
 * pool tasks, which may rewrite origin tags but leaves the pairs alone. ApplyRelocatedTabs then
 * sets the points. Distances are measured to chords, for Beziers as well.
 */
#include "cnc/TabRelocation.h"

#include "core/TaskFailure.h"
#include "geometry/PathRTree.h"
#include "shapes/PathShape.h"

#include <QDebug>
#include <QSemaphore>
#include <QSet>
#include <QThreadPool>

#include <atomic>
#include <cmath>

namespace {

// A squared distance, so the tab search reaches 1000 units: a candidate has to be strictly nearer
// than that.
constexpr float NoDistanceSq = 1000000.0f;
constexpr int SearchAttempts = 8;

PathShape* PathOf(Shape* shape)
{
    return shape ? shape->GetPath() : nullptr;
}

// Builds the tree on first use and caches it under the path's address, so a path must stay alive
// and unaltered while its map is in use. The reference survives a rehash, since the map holds the
// tree through a shared pointer.
const PathRTree& TreeFor(PathTreeMap& trees, const PathShape& path)
{
    std::shared_ptr<PathRTree>& tree = trees[&path];
    if (!tree) tree = BuildPrimitiveTree(path);
    return *tree;
}

// The nearest point to q on the chords of primitive k of path and of its two
// neighbours (across the seam of a closed path); its squared distance and
// position along the path (primitive index plus parameter).
double ProjectNear(const PathShape& path, int k, const Point2& q, double& position)
{
    const QList<Prim>& P = path.prims();
    const QList<Vert>& V = path.verts();
    const int n = int(P.size());
    const bool closed = n > 0 && P.last().p1 == P.first().p0;
    double best = -1.0;
    for (int i : { k - 1, k, k + 1 }) {
        // Wrapping needs at least three primitives; with two, k - 1 and k + 1 would be the same
        // one, and the unwrapped range already covers both.
        if (closed && n > 2) i = (i + n) % n;
        if (i < 0 || i >= n) continue;
        const Point2 s = V[P[i].p0].pos;
        const Point2 e = V[P[i].p1].pos;
        const double dx = double(e.x) - s.x, dy = double(e.y) - s.y;
        const double lenSq = dx * dx + dy * dy;
        double t = lenSq > 0.0 ? ((double(q.x) - s.x) * dx + (double(q.y) - s.y) * dy) / lenSq : 0.0;
        t = std::clamp(t, 0.0, 1.0);
        const double px = s.x + t * dx - q.x, py = s.y + t * dy - q.y;
        const double sq = px * px + py * py;
        if (best < 0.0 || sq < best) {
            best = sq;
            // The end of primitive 2 and the start of primitive 3 both give 3.0, so a vertex
            // inside the path has one position whichever chord wins.
            position = double(i) + t;
        }
    }
    return best;
}

} // namespace

std::shared_ptr<PathRTree> BuildPrimitiveTree(const PathShape& path)
{
    auto tree = std::make_shared<PathRTree>(8);
    const QList<Prim>& P = path.prims();
    const QList<Vert>& V = path.verts();
    for (qsizetype i = 0; i < P.size(); ++i) {
        const Vert& a = V[P[i].p0];
        const Vert& b = V[P[i].p1];
        if (P[i].type == Prim::Bezier) {
            // The three legs share one id, so a query can name a Bezier more than once;
            // FindNearestOnPath accepts only strictly nearer points, so a repeat changes nothing.
            tree->Insert(a.pos, a.c0, int(i));
            tree->Insert(a.c0, b.c1, int(i));
            tree->Insert(b.c1, b.pos, int(i));
        } else {
            tree->Insert(a.pos, b.pos, int(i));
        }
    }
    return tree;
}

// rect only selects primitives through the tree; the point found on one may lie outside it. bestSq
// and record change together and only on a gain, so a caller can pass the same pair over several
// paths and end with the overall nearest. direction has to be a unit vector, as the dot products
// divide by the other length alone.
bool FindNearestOnPath(const Point2& query, const Rect2& rect, const PathRTree& tree, const PathShape& path,
    float& bestSq, TabRecord& record, const Point2* direction, const Point2* exclude, bool signedDirection)
{
    QList<int> ids;
    tree.Query(rect, ids);
    const QList<Prim>& P = path.prims();
    const QList<Vert>& V = path.verts();
    bool found = false;
    for (int id : std::as_const(ids)) {
        if (id < 0 || id >= P.size()) continue;
        const Point2 s = V[P[id].p0].pos;
        const Point2 e = V[P[id].p1].pos;
        const Point2 chord = e - s;
        const float lenSq = chord.LengthSquared();
        if (!(lenSq > 1e-10f)) continue;
        if (direction) {
            const float len = std::sqrt(lenSq);
            const float dot = (chord.x * direction->x + chord.y * direction->y) / len;
            // 0.9 keeps chords within about 26 degrees of direction; unless signedDirection is
            // set, one running the opposite way passes as well.
            if ((signedDirection ? dot : std::fabs(dot)) < 0.9f) continue;
        }
        float t = ((query.x - s.x) * chord.x + (query.y - s.y) * chord.y) / lenSq;
        Point2 at;
        // Projections beyond an end, or within a millionth of it, take the vertex itself, so the
        // point equals the stored position exactly.
        if (t + 1e-6f > 1.0f) {
            t = 1.0f;
            at = e;
        } else if (t < 1e-6f) {
            t = 0.0f;
            at = s;
        } else {
            at = Point2(s.x + t * chord.x, s.y + t * chord.y);
        }
        if (exclude && (at - *exclude).LengthSquared() < 1e-6f) continue;
        const float sq = (at - query).LengthSquared();
        if (!(sq < bestSq)) continue;
        // The step from query to the point must run mostly across direction, at least about 66
        // degrees off it. A point practically on the query has no usable direction and skips the
        // test.
        if (direction && sq > 1e-10f) {
            const float len = std::sqrt(sq);
            const float dot = ((at.x - query.x) * direction->x + (at.y - query.y) * direction->y) / len;
            if (std::fabs(dot) > 0.4f) continue;
        }
        bestSq = sq;
        record = TabRecord { id, t, at };
        found = true;
        if (sq < 1e-10f) break;
    }
    return found;
}

void ApplyRelocatedTabs(const QList<Shape*>& results, const TabRelocationMap& map)
{
    for (auto it = map.constBegin(); it != map.constEnd(); ++it) {
        if (it.key() < 0 || it.key() >= results.size() || !results[it.key()]) continue;
        QList<Point2> points;
        const QList<TabRecord>& list = it.value();
        // Even entries are the relocated records, odd ones their sources. Result paths without an
        // entry in the map keep the tabs they have.
        for (qsizetype i = 0; i < list.size(); i += 2)
            points.append(list[i].pos);
        Shape* path = results[it.key()];
        path->SetTabs(points, true);
        // The tabs were placed on this outline, so they need no snapping later.
        path->ClearModified();
    }
}

// Tags of source a start at a * 65536: for a = 2, tag 131077 is primitive 5. New position entries
// start at -1 and stay so for primitives of other sources. On failure the lists stay partly
// rewritten, since tasks write in place and each stops at its own first mismatch.
bool correctIndex(int a, float d, const QList<Shape*>& sources, const QList<Shape*>& results,
    QList<QList<int32_t>>& originTags, QList<QList<double>>& positions)
{
    if (a < 0 || a >= sources.size() || originTags.size() != results.size()) return false;
    PathShape* source = PathOf(sources[a]);
    if (!source) return false;
    const int sourcePrims = int(source->prims().size());
    const int n = int(results.size());
    while (positions.size() < n)
        positions.append(QList<double>());
    // Each task touches only its own lists; take them out of the shared
    // containers here so that no task detaches one.
    QList<int32_t>* tagLists = originTags.data();
    QList<double>* positionLists = positions.data();
    std::atomic<bool> success { true };
    const int32_t low = a * 65536, high = (a + 1) * 65536;

    auto task = [&](int k) {
        PathShape* result = PathOf(results[k]);
        QList<int32_t>& tags = tagLists[k];
        if (!result) return;
        const QList<Prim>& P = result->prims();
        bool any = false;
        for (int32_t tag : std::as_const(tags))
            any = any || (tag >= low && tag < high);
        if (!any) return;
        QList<double>& pos = positionLists[k];
        while (pos.size() < P.size())
            pos.append(-1.0);
        for (qsizetype j = 0; j < P.size() && j < tags.size(); ++j) {
            if (tags[j] < low || tags[j] >= high) continue;
            const int primIndex = tags[j] & 0xFFFF;
            if (primIndex >= sourcePrims) {
                success = false;
                return;
            }
            double position = 0.0;
            const double sq = ProjectNear(*source, primIndex, result->verts()[P[j].p0].pos, position);
            pos[j] = position;
            // Keeps the source half and replaces the primitive half by the whole part of position:
            // source 2 at 7.25 becomes 131079.
            tags[j] = (tags[j] & int32_t(0xFFFF0000)) | (int32_t(position) & 0xFFFF);
            if (std::fabs(std::sqrt(std::max(sq, 0.0)) - double(d)) > 0.01) {
                success = false;
                return;
            }
        }
    };

    QSemaphore done;
    TaskFailure failure;
    QThreadPool* pool = QThreadPool::globalInstance();
    for (int k = 0; k < n; ++k)
        pool->start([&, k]() {
            failure.Run([&] { task(k); });
            done.release();
        });
    // The tasks hold references to this function's locals, so all n permits must be in before
    // anything leaves the function, including an exception from Rethrow.
    done.acquire(n);
    failure.Rethrow();
    return success;
}

void RelocateTabs(QStringList& warnings, float offset, float tolerance, const QList<Shape*>& sources,
    const QList<Shape*>& results, QList<QList<int32_t>>& originTags, TabRelocationMap* mapOut,
    PathTreeMap* sourceTrees, PathTreeMap* resultTrees)
{
    Q_UNUSED(warnings);
    bool anyTabs = false;
    for (Shape* s : sources)
        anyTabs = anyTabs || (s && !s->GetTabs(false).isEmpty());
    // Without a tab on the sources, the results keep their own tabs and mapOut is not written.
    if (!anyTabs) return;

    const float d = std::fabs(offset);
    PathTreeMap ownResultTrees, ownSourceTrees;
    PathTreeMap& rTrees = resultTrees ? *resultTrees : ownResultTrees;
    PathTreeMap& sTrees = sourceTrees ? *sourceTrees : ownSourceTrees;
    for (Shape* r : results)
        if (PathShape* p = PathOf(r)) TreeFor(rTrees, *p);

    TabRelocationMap map;
    for (qsizetype i = 0; i < sources.size(); ++i) {
        Shape* source = sources[i];
        if (!source) continue;
        const Matrix2 world = source->GetWorldTransform();
        for (const Point2& local : source->GetTabs(false)) {
            // Tabs are stored in the source's local coordinates, while the results' vertices are
            // compared as they stand, so those must already be in world coordinates.
            const Point2 p = world.Map(local);
            TabRecord sourceRecord { int32_t(i), NoDistanceSq, p };
            TabRecord relocated;
            float bestSq = NoDistanceSq;
            int best = -1;
            float K = float(1.5 * double(d));
            // The box grows until some path offers a point: for d = 3 its half side starts at
            // about 6.4 and reaches 36.1 on the eighth try. A tab still unmatched then is dropped.
            for (int attempt = 1; attempt <= SearchAttempts; ++attempt) {
                const float half = float(std::sqrt(2.0) * double(K));
                const Rect2 box = Rect2::FromCoords(p.x - half, p.y - half, p.x + half, p.y + half);
                bool found = false;
                for (qsizetype j = 0; j < results.size(); ++j) {
                    PathShape* path = PathOf(results[j]);
                    if (!path) continue;
                    if (FindNearestOnPath(p, box, TreeFor(rTrees, *path), *path, bestSq, relocated)) {
                        best = int(j);
                        found = true;
                        if (bestSq < 1e-12f) break;
                    }
                }
                if (found) break;
                K += d;
            }
            if (best < 0) continue;
            sourceRecord.value = std::sqrt(bestSq);
            // ApplyRelocatedTabs and the check below rely on this order within a pair.
            map[best].append(relocated);
            map[best].append(sourceRecord);
        }
    }

    bool tagsMatch = originTags.size() == results.size();
    for (qsizetype k = 0; k < originTags.size() && k < results.size(); ++k) {
        PathShape* path = PathOf(results[k]);
        const qsizetype prims = path ? path->prims().size() : 0;
        if (originTags[k].size() != prims) {
            qDebug() << "###Input ids size is not equal path prims size! ###" << originTags.size() << k
                     << originTags[k].size() << prims;
            tagsMatch = false;
            break;
        }
    }

    if (tagsMatch) {
        QSet<int> corrected;
        QList<QList<double>> positions;
        for (auto it = map.constBegin(); it != map.constEnd(); ++it) {
            const QList<TabRecord>& pairs = it.value();
            for (qsizetype e = 0; e + 1 < pairs.size(); e += 2) {
                const TabRecord& source = pairs[e + 1];
                // A tab that moved by d within 0.01 is where an offset puts it; only the others
                // lead to a check.
                if (std::fabs(source.value - d) < 0.01f) continue;
                const int i = source.index;
                if (!corrected.contains(i)) {
                    corrected.insert(i);
                    if (PathShape* p = PathOf(sources.value(i))) TreeFor(sTrees, *p);
                    if (!correctIndex(i, d, sources, results, originTags, positions)) {
                        qDebug() << "###correctIndex has something wrong###";
                        break;
                    }
                }
                PathShape* sourcePath = PathOf(sources.value(i));
                if (!sourcePath) continue;
                const float half = d * 0.5f;
                const Rect2 box = Rect2::FromCoords(
                    source.pos.x - half, source.pos.y - half, source.pos.x + half, source.pos.y + half);
                // If the box yields nothing, bestSq keeps this value and the distance below counts
                // as 1000.
                float bestSq = NoDistanceSq;
                TabRecord onSource;
                FindNearestOnPath(
                    source.pos, box, TreeFor(sTrees, *sourcePath), *sourcePath, bestSq, onSource);
                // The builders pass no tolerance, so the relocation above stands.
                if (std::sqrt(bestSq) > tolerance) qDebug() << "### Input tab is not on pathShape! ###";
            }
        }
    }

    ApplyRelocatedTabs(results, map);
    if (mapOut) *mapOut = std::move(map);
}
