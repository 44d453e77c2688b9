// PreparedNest's clustering: good pairs of part geometries become cluster
// geometries, and pairs of their copies cluster items.

#include "nesting/ContourHelpers.h"
#include "nesting/FullNest.h"
#include "nesting/NfpCache.h"
#include "nesting/Orientations.h"
#include "nesting/PairScore.h"
#include "nesting/PolygonKernels.h"
#include "nesting/WorkerPriority.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <mutex>
#include <thread>

namespace FullNest {

namespace {

// An unordered pair of geometry indices with a <= b, as the loops that fill it run; a == b stands
// for two copies of one geometry.
struct Candidate
{
    int a = 0;
    int b = 0;
};

// Compares box sides alone, so true is necessary but not sufficient for a real fit: the free
// region may be smaller than its box. A record with 0 copies is skipped, while a negative count
// passes.
bool FitsSomeContainer(const std::vector<PreparedContainer>& containers, const Box& box)
{
    for (const PreparedContainer& c : containers) {
        if (c.copies == 0 || c.box.IsEmpty()) continue;
        if (c.box.right - c.box.left >= box.right - box.left
            && c.box.bottom - c.box.top >= box.bottom - box.top)
            return true;
    }
    return false;
}

// A geometry paired with itself needs two free copies, otherwise one on either side is enough.
bool CopiesLeft(const std::vector<std::vector<int>>& available, int a, int b)
{
    const std::size_t na = available[static_cast<std::size_t>(a)].size();
    return a == b ? na >= 2 : na >= 1 && !available[static_cast<std::size_t>(b)].empty();
}

} // namespace

int PreparedNest::clusterParts(NfpCache& cache)
{
    if (!options.clustering) return 0;
    const auto start = std::chrono::steady_clock::now();

    std::vector<std::vector<int>> available(geometries.size());
    // Holds the item indices of the single copies still free, by geometry. Cluster items get
    // appended to items later, and the singleItemCount limit keeps such items out of these lists.
    for (int i = 0; i < singleItemCount && i < static_cast<int>(items.size()); ++i)
        available[static_cast<std::size_t>(items[static_cast<std::size_t>(i)].geometry)].push_back(i);

    const auto usable = [&](int g) {
        const Geometry& geometry = geometries[static_cast<std::size_t>(g)];
        return !available[static_cast<std::size_t>(g)].empty() && !geometry.orientations.empty()
            && geometry.part >= 0;
    };
    std::vector<Candidate> candidates;
    const int count = static_cast<int>(geometries.size());
    for (int a = 0; a < count; ++a) {
        if (!usable(a)) continue;
        const NestPart& pa = parts[static_cast<std::size_t>(geometries[static_cast<std::size_t>(a)].part)];
        for (int b = a; b < count; ++b) {
            if (!usable(b) || (a == b && available[static_cast<std::size_t>(a)].size() < 2)) continue;
            const NestPart& pb
                = parts[static_cast<std::size_t>(geometries[static_cast<std::size_t>(b)].part)];
            // The finished cluster turns and mirrors as one body under the settings of its first
            // part, so both parts must share the same rotation step and mirror permission.
            if (pa.rotationStep != pb.rotationStep || pa.mirrorAllowed != pb.mirrorAllowed) continue;
            candidates.push_back({ a, b });
        }
    }
    const auto pairArea = [&](const Candidate& c) {
        return geometries[static_cast<std::size_t>(c.a)].sourceArea
            + geometries[static_cast<std::size_t>(c.b)].sourceArea;
    };
    // Workers take candidates from the front, so when the time budget runs out it has gone to the
    // pairs with the largest combined area.
    std::sort(candidates.begin(), candidates.end(),
        [&](const Candidate& x, const Candidate& y) { return pairArea(x) > pairArea(y); });

    const std::vector<ClusterInfo> info = MakeClusterInfo(*this);
    // The budget counts from entry to this method, so building the candidates and the cluster info
    // uses it up too. A negative budget is clamped to 0, and then no pair gets scored.
    const std::int64_t deadline = std::chrono::duration_cast<std::chrono::nanoseconds>(
        (start + std::chrono::milliseconds(std::max(0, options.clusterTimeBudgetMs))).time_since_epoch())
                                      .count();
    std::atomic<std::size_t> next { 0 };
    std::mutex goodLock;
    std::vector<PairScore> good;
    {
        // hardware_concurrency may return 0, and one worker must still run. The jthreads join when
        // this block ends, so good is complete and can be read without the lock afterwards, and
        // geometries is not appended to while workers read it.
        const unsigned threads = std::max(1u, std::thread::hardware_concurrency());
        std::vector<std::jthread> workers;
        for (unsigned t = 0; t < threads; ++t) {
            workers.emplace_back([&] {
                LowerWorkerPriority();
                for (;;) {
                    // The atomic counter gives an index to one worker alone. An index taken after
                    // the deadline is dropped unscored.
                    const std::size_t k = next.fetch_add(1);
                    if (k >= candidates.size()
                        || std::chrono::steady_clock::now().time_since_epoch()
                            >= std::chrono::nanoseconds(deadline))
                        return;
                    const Candidate& c = candidates[k];
                    // The step of the first part speaks for both, since candidates with differing
                    // steps were left out.
                    const double step
                        = parts[static_cast<std::size_t>(geometries[static_cast<std::size_t>(c.a)].part)]
                              .rotationStep;
                    PairScore score;
                    if (scorePair(*this, cache, info, c.a, c.b, step > 0 && step < 180, deadline, score)
                        && score.gain >= options.pairGainThreshold) {
                        const std::lock_guard lock(goodLock);
                        good.push_back(score);
                    }
                }
            });
        }
    }
    // Workers finish in no fixed order; sorting by gain lets the best pairs claim copies first
    // whatever the timing was.
    std::sort(
        good.begin(), good.end(), [](const PairScore& x, const PairScore& y) { return x.gain > y.gain; });

    int made = 0;
    for (const PairScore& s : good) {
        if (!CopiesLeft(available, s.geometryA, s.geometryB)) continue;
        const Geometry& ga = geometries[static_cast<std::size_t>(s.geometryA)];
        const Geometry& gb = geometries[static_cast<std::size_t>(s.geometryB)];
        const NestPart& pa = parts[static_cast<std::size_t>(ga.part)];
        const Orientation& firstOfA = ga.orientations.front();
        // The position the cluster will take in geometries. It stays right because nothing is
        // appended before the push_back below, and a rejected cluster leaves the size as it was.
        const int index = static_cast<int>(geometries.size());

        Geometry cluster;
        // A negative owner that differs for each cluster: index 7 gives -8. It cannot collide with
        // a part index.
        cluster.ownerPart = -1 - index;
        cluster.part = -1;
        // The first member sits at the cluster's origin in its own first orientation, and the
        // second is given relative to it. expandLayout relies on this order and on these offsets
        // to recover both copies.
        cluster.members = { { s.geometryA, firstOfA.angle, firstOfA.mirrored, 0, 0 },
            { s.geometryB, s.angle, s.mirrored, s.x, s.y } };
        cluster.contours = ClipContours(firstOfA.contours, 2,
            TranslateContours(RotateContours(gb.contours, s.angle, s.mirrored), s.x, s.y));
        cluster.area = std::fabs(ContoursArea(cluster.contours));
        cluster.vertexCount = CountVertices(cluster.contours);
        // Layout scores add up sourceArea, so a cluster counts for exactly as much as its two
        // parts placed singly.
        cluster.sourceArea = ga.sourceArea + gb.sourceArea;
        for (const bool mirrored : { false, true }) {
            if (mirrored && !pa.mirrorAllowed) continue;
            const Contours outline = mirrored ? RotateContours(cluster.contours, 0, true) : cluster.contours;
            for (const OrientationAngle& a : OrientationAngles(outline, pa.rotationStep, options, 360)) {
                Orientation o;
                o.angle = a.angle;
                o.mirrored = mirrored;
                // Thousandths of a degree, wrapped after rounding: 45.5 gives 45500, and 359.9996
                // rounds to 360000 and becomes 0.
                o.angleKey = static_cast<int>(std::lround(a.angle * 1000) % 360000);
                o.level = a.level;
                o.contours = RotateContours(cluster.contours, a.angle, mirrored);
                o.box = ContoursBox(o.contours);
                if (FitsSomeContainer(containers, o.box)) cluster.orientations.push_back(std::move(o));
            }
        }
        // A pair that fits no sheet in any orientation keeps its copies for the next.
        if (cluster.orientations.empty()) continue;
        // ga, gb and pa refer into geometries and parts: not used past the append.
        cluster.BuildLevels();
        rotationLevels = std::max(rotationLevels, static_cast<int>(cluster.levels.size()));
        geometries.push_back(std::move(cluster));

        std::vector<int>& copiesA = available[static_cast<std::size_t>(s.geometryA)];
        std::vector<int>& copiesB = available[static_cast<std::size_t>(s.geometryB)];
        // Uses up all the copies this pair can take: 3 of A and 5 of B give 3 clusters and leave 2
        // of B for later pairs; 5 copies paired among themselves give 2 and leave 1.
        while (CopiesLeft(available, s.geometryA, s.geometryB)) {
            const int memberA = copiesA.back();
            // For a pair of one geometry with itself, copiesA and copiesB are the same list, so
            // this pop must come before the next back(), or an item would be paired with itself.
            copiesA.pop_back();
            const int memberB = copiesB.back();
            copiesB.pop_back();
            // A cluster item has no part of its own (-1); its last two fields are indices into
            // items, and the single items they name stay in the list.
            items.push_back({ -1, 0, index, memberA, memberB });
            ++made;
        }
    }
    // Has to follow the appends above, so that the cache sees the final set of cluster geometries.
    cache.addClusterPieces();
    return made;
}

} // namespace FullNest
