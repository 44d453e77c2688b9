/*
 * Splits a polygon clipping operation into independent ones and runs them on several threads.
 * Paths whose bounding boxes overlap or touch, directly or through others, form one group; the
 * remaining groups cannot influence each other. The threads, the calling one included, draw group
 * numbers from a shared counter and watch a shared stop flag, while each group writes to its own
 * result slot. The slots are joined in group order at the end, so thread timing does not change
 * the order of the output.
 */
#include "geometry/DisjointGroups.h"
#include "geometry/SetRoot.h"

#include "geometry/Clipper.h"
#include "geometry/ClipperMath.h"

#include <QThreadPool>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <numeric>
#include <thread>

namespace ClipperLib {
inline namespace qm {

namespace {

// The receiver that workers hand to their clippers: it only reports the shared stop.
class StopPoll : public progress_cb
{
public:
    explicit StopPoll(const std::atomic<bool>& stop)
        : m_stop(stop)
    {
    }
    bool Report(double) override { return m_stop.load(std::memory_order_relaxed); }

private:
    const std::atomic<bool>& m_stop;
};

// The calling thread's receiver: passes the share of finished groups on to the
// caller's receiver, which alone may cancel.
class CallerPoll : public progress_cb
{
public:
    CallerPoll(progress_cb* progress, std::atomic<bool>& stop, const std::atomic<std::size_t>& done,
        std::size_t total)
        : m_progress(progress)
        , m_stop(stop)
        , m_done(done)
        , m_total(total)
    {
    }
    // The clipper's own figure covers a single group and is ignored; 3 finished groups of 12 are
    // reported as 0.25. Returning the shared flag also ends this thread's clipping when a helper
    // has failed.
    bool Report(double) override
    {
        if (m_progress
            && m_progress->Report(
                static_cast<double>(m_done.load(std::memory_order_relaxed)) / static_cast<double>(m_total)))
            m_stop.store(true, std::memory_order_relaxed);
        return m_stop.load(std::memory_order_relaxed);
    }

private:
    progress_cb* m_progress;
    std::atomic<bool>& m_stop;
    const std::atomic<std::size_t>& m_done;
    // Above 0, since Run returns early when there are no groups.
    std::size_t m_total;
};

// Run turns an exception from a group into a plain false. Testing here, on the calling thread and
// before any group starts, lets the exception reach the caller. Coordinates exactly at the limit
// pass.
void RangeTestAll(const Paths& paths)
{
    for (const Path& p : paths)
        for (const IntPoint& q : p)
            if (q.X > LargeRange || q.Y > LargeRange || q.X < -LargeRange || q.Y < -LargeRange)
                throw clipperException("Coordinate outside allowed range");
}

} // namespace

IntRect PathBounds(const Path& path)
{
    IntRect r;
    // Left greater than Right marks an empty path, which Find leaves out of every group. A single
    // point has Left equal to Right and still counts as a box.
    if (path.empty()) {
        r.Left = 1;
        r.Right = 0;
        return r;
    }
    r.Left = r.Right = path.front().X;
    r.Top = r.Bottom = path.front().Y;
    for (const IntPoint& q : path) {
        r.Left = std::min(r.Left, q.X);
        r.Right = std::max(r.Right, q.X);
        r.Top = std::min(r.Top, q.Y);
        r.Bottom = std::max(r.Bottom, q.Y);
    }
    return r;
}

// Orders rings by Top, then Left, Bottom and Right; the stable sort keeps rings with equal boxes
// in their incoming order. Small keys are sorted instead of the rings, so each box is computed
// once and each ring is moved by its index afterwards.
void SortRingsByBounds(Paths& rings)
{
    // A single ring, the common result of one offset, is in order already.
    if (rings.size() < 2) return;
    struct Keyed
    {
        IntRect box;
        std::size_t index;
    };
    std::vector<Keyed> keys;
    keys.reserve(rings.size());
    for (std::size_t i = 0; i < rings.size(); ++i)
        keys.push_back({ PathBounds(rings[i]), i });
    std::stable_sort(keys.begin(), keys.end(), [](const Keyed& a, const Keyed& b) {
        if (a.box.Top != b.box.Top) return a.box.Top < b.box.Top;
        if (a.box.Left != b.box.Left) return a.box.Left < b.box.Left;
        if (a.box.Bottom != b.box.Bottom) return a.box.Bottom < b.box.Bottom;
        return a.box.Right < b.box.Right;
    });
    Paths sorted;
    sorted.reserve(rings.size());
    for (const Keyed& k : keys)
        sorted.push_back(std::move(rings[k.index]));
    rings = std::move(sorted);
}

// Joins boxes with a disjoint-set forest. If A touches B and B touches C, all three share a group
// even when A and C lie apart. Groups come out ordered by their smallest index, with ascending
// indices inside each.
std::vector<std::vector<std::size_t>> DisjointGroups::Find(const std::vector<IntRect>& boxes)
{
    const std::size_t n = boxes.size();
    std::vector<std::size_t> parent(n);
    std::iota(parent.begin(), parent.end(), std::size_t { 0 });
    std::vector<std::size_t> order;
    order.reserve(n);
    for (std::size_t i = 0; i < n; ++i)
        if (boxes[i].Left <= boxes[i].Right) order.push_back(i);
    std::sort(order.begin(), order.end(),
        [&](std::size_t a, std::size_t b) { return boxes[a].Left < boxes[b].Left; });

    // Sweep left to right over the boxes that still reach the current left edge.
    std::vector<std::size_t> active;
    for (const std::size_t i : order) {
        const IntRect& b = boxes[i];
        std::size_t kept = 0;
        for (const std::size_t a : active) {
            const IntRect& o = boxes[a];
            // Left edges only grow along the sweep, so a box ending before this one cannot meet a
            // later one and is dropped. A Right of 10 and a Left of 10 still count as touching.
            if (o.Right < b.Left) continue;
            // Compacts the list in place; the write position never passes the read position.
            active[kept++] = a;
            // Only the vertical ranges need testing, because the sorting and the check above
            // already establish that the horizontal ones meet.
            if (o.Top <= b.Bottom && b.Top <= o.Bottom)
                parent[FindSetRoot(parent, a)] = FindSetRoot(parent, i);
        }
        active.resize(kept);
        active.push_back(i);
    }

    std::vector<std::vector<std::size_t>> groups;
    // The value n means no group yet; it cannot be a real group number, as there are at most n
    // groups.
    std::vector<std::size_t> groupOfRoot(n, n);
    for (std::size_t i = 0; i < n; ++i) {
        if (boxes[i].Left > boxes[i].Right) continue;
        const std::size_t root = FindSetRoot(parent, i);
        if (groupOfRoot[root] == n) {
            groupOfRoot[root] = groups.size();
            groups.emplace_back();
        }
        groups[groupOfRoot[root]].push_back(i);
    }
    return groups;
}

// True only when every group succeeded and nobody cancelled. The work function is called from
// several threads at once, but receives each group number at most once.
bool DisjointGroups::Run(std::size_t groupCount, const Work& work, bool parallel, progress_cb* progress)
{
    if (groupCount == 0) return true;
    std::atomic<std::size_t> next { 0 };
    std::atomic<std::size_t> done { 0 };
    std::atomic<bool> stop { false };
    std::atomic<bool> failed { false };

    auto take = [&](progress_cb* poll) {
        for (;;) {
            if (stop.load(std::memory_order_relaxed)) return;
            // The atomic step hands a number to one thread only. Threads that find nothing left
            // push the counter past groupCount.
            const std::size_t g = next.fetch_add(1);
            if (g >= groupCount) return;
            bool ok = false;
            // An exception must not escape into the pool's thread, so it is treated as a failed
            // group.
            try {
                ok = work(g, poll);
            } catch (...) {
                ok = false;
            }
            if (!ok) {
                failed.store(true);
                // One failure makes the whole result useless, so the other threads are told to
                // stop as well.
                stop.store(true);
                return;
            }
            done.fetch_add(1);
        }
    };

    std::mutex mutex;
    std::condition_variable finished;
    // Guarded by the mutex. The helpers use this function's locals by reference, so Run has to
    // wait until it is back to 0.
    std::size_t helpersRunning = 0;
    if (parallel && groupCount > 1) {
        QThreadPool* pool = QThreadPool::globalInstance();
        // One less than the groups because the calling thread works too: 5 groups ask for at most
        // 4 helpers.
        const std::size_t wanted
            = std::min<std::size_t>(groupCount - 1, static_cast<std::size_t>(pool->maxThreadCount()));
        for (std::size_t i = 0; i < wanted; ++i) {
            {
                // Counted before the start, since a helper may finish before tryStart even
                // returns.
                std::lock_guard<std::mutex> lock(mutex);
                ++helpersRunning;
            }
            // Only threads that are idle now: waiting for a busy pool could deadlock a
            // caller that is itself one of its threads.
            const bool started = pool->tryStart([&] {
                StopPoll poll(stop);
                take(&poll);
                // Notifying under the mutex keeps Run from seeing 0 and destroying the condition
                // variable while notify_all is still using it.
                std::lock_guard<std::mutex> lock(mutex);
                if (--helpersRunning == 0) finished.notify_all();
            });
            if (!started) {
                // The count is taken back, or the wait below would never end.
                std::lock_guard<std::mutex> lock(mutex);
                --helpersRunning;
                break;
            }
        }
    }

    CallerPoll poll(progress, stop, done, groupCount);
    take(&poll);
    // Keep the caller's receiver polled while helpers finish their last groups, and at
    // least once: helpers may have taken every group before the caller polled at all.
    std::unique_lock<std::mutex> lock(mutex);
    do {
        if (progress) {
            // Released during the call so that helpers can sign off while the receiver runs.
            lock.unlock();
            poll.Report(0);
            lock.lock();
        }
        if (helpersRunning == 0) break;
        // The time limit keeps the receiver polled even while no helper finishes.
        finished.wait_for(lock, std::chrono::milliseconds(20));
    } while (helpersRunning > 0);
    // A cancel in the last poll gives false even if every group was completed.
    return !stop.load() && !failed.load() && done.load() == groupCount;
}

bool ExecuteDisjoint(ClipType clipType, const Paths& subjects, const Paths& clips, Paths& solution,
    PolyFillType subjFillType, PolyFillType clipFillType, bool parallel, progress_cb* progress)
{
    // Cleared before the input is read, so solution must not be one of the input lists.
    solution.clear();
    RangeTestAll(subjects);
    RangeTestAll(clips);
    // Subjects come first, then clips: with 3 subjects, index 4 means clips[1].
    std::vector<IntRect> boxes;
    boxes.reserve(subjects.size() + clips.size());
    for (const Path& p : subjects)
        boxes.push_back(PathBounds(p));
    for (const Path& p : clips)
        boxes.push_back(PathBounds(p));
    const std::vector<std::vector<std::size_t>> groups = DisjointGroups::Find(boxes);

    // Sized before the threads start, so each group writes to its own element without a lock.
    std::vector<Paths> results(groups.size());
    // Chars instead of bools, because std::vector<bool> packs neighbours together and threads
    // could not write them independently.
    std::vector<char> added(groups.size(), 0);
    const bool ok = DisjointGroups::Run(
        groups.size(),
        [&](std::size_t g, progress_cb* poll) {
            // Each group has its own clipper, so no clipping state is shared between threads.
            Clipper c;
            c.ProgressCallback = poll;
            bool any = false;
            for (const std::size_t i : groups[g]) {
                const Path& p = i < subjects.size() ? subjects[i] : clips[i - subjects.size()];
                if (c.AddPath(p, i < subjects.size() ? Subject : Clip, true)) any = true;
            }
            added[g] = any ? 1 : 0;
            // A group of degenerate paths adds nothing, as it would to one run.
            return !any || c.Execute(clipType, results[g], subjFillType, clipFillType);
        },
        parallel, progress);
    // One run over paths that are all degenerate has no input and fails.
    if (!ok || std::find(added.begin(), added.end(), 1) == added.end()) return false;
    // Every return of false above leaves solution empty; partial results are not handed out.
    std::size_t count = 0;
    for (const Paths& r : results)
        count += r.size();
    solution.reserve(count);
    for (Paths& r : results)
        for (Path& p : r)
            solution.push_back(std::move(p));
    return true;
}

} // namespace qm
} // namespace ClipperLib
