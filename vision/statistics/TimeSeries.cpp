/*
 * Sorts timed samples into a tree of day, hour, minute, second and millisecond buckets. addSample
 * walks down to the finest bucket allowed for the time, creating missing ones, and receive books
 * the value there and clears the cached totals above. setCutoff folds old buckets of one level
 * into their parents, after which late samples stop at the coarser bucket too. The levels array
 * holds shortcuts into the tree, which have to be rebuilt whenever buckets are erased.
 */
#include "vision/statistics/TimeSeries.h"

#include <QDate>

namespace statistics {

namespace {

// Bucket lengths in milliseconds, indexed by level in the same order as the keys from keysOf.
constexpr std::array<qint64, TimeSeries::Levels> LevelLength { 1, 1000, 60000, 3600000, 86400000 };

qint64 floorDiv(qint64 a, qint64 b)
{
    // Division truncates toward zero, so times before 1970 need a correction: -1 / 1000 gives 0,
    // and the result becomes -1.
    const qint64 q = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

// The bucket keys of t: millisecond of the second, second of the minute,
// minute of the hour, hour of the day, day of the year.
std::array<int, TimeSeries::Levels> keysOf(qint64 t)
{
    // For t = 61500 the keys are 500, 1, 1, 0 and 1. For t = -1 the day is -1 and msOfDay
    // 86399999, giving 999, 59, 59, 23 and 365.
    const qint64 days = floorDiv(t, 86400000);
    const qint64 msOfDay = t - days * 86400000;
    constexpr qint64 UnixEpochJulianDay = 2440588;
    return { int(msOfDay % 1000), int(msOfDay / 1000 % 60), int(msOfDay / 60000 % 60), int(msOfDay / 3600000),
        QDate::fromJulianDay(days + UnixEpochJulianDay).dayOfYear() };
}

} // namespace

TimeSeries::TimeSeries() = default;

void TimeSeries::addSample(double value, qint64 t)
{
    const std::array<int, Levels> keys = keysOf(t);
    Bucket* s = &rootBucket;
    int from = Levels - 1;
    // Shortcut for samples near the newest ones: the finest latest bucket that spans t becomes the
    // starting point. If none does, the walk begins at the root with the day level.
    for (int i = 0; i < Levels; ++i) {
        Bucket* latest = levels[i].latest;
        if (latest && latest->start <= t && t <= latest->end) {
            if (i == 0) {
                receive(latest, value);
                return;
            }
            s = latest;
            from = i - 1;
            break;
        }
    }
    for (int j = from; j >= 0; --j) {
        auto it = s->children.find(keys[j]);
        if (it != s->children.end()) {
            s = it->second.get();
            continue;
        }
        // Checked only for a missing child: existing buckets still take late samples, but none is
        // created for a time before the level's cutoff. The sample then stays in the coarser
        // bucket reached so far.
        if (t < levels[j].cutoff) {
            s->coarse = true;
            break;
        }
        s = createChild(s, j, keys[j], t);
    }
    receive(s, value);
}

// The key must not be in the parent yet, which addSample ensures by looking it up first.
Bucket* TimeSeries::createChild(Bucket* parent, int level, int key, qint64 t)
{
    auto child = std::make_unique<Bucket>();
    child->level = level;
    // Aligns the start to the level: for t = 61500 a second bucket spans 61000 to 61999.
    child->start = floorDiv(t, LevelLength[level]) * LevelLength[level];
    child->end = child->start + LevelLength[level] - 1;
    child->parent = parent;
    child->key = key;
    Bucket* made = child.get();
    parent->children.emplace(key, std::move(child));
    Level& l = levels[level];
    ++l.count;
    if (!l.earliest || made->start < l.earliest->start) l.earliest = made;
    if (!l.latest || made->start > l.latest->start) l.latest = made;
    return made;
}

void TimeSeries::receive(Bucket* bucket, double value)
{
    ++bucket->ownCount;
    bucket->ownSum += value;
    // Valid totals are updated in place, so 10 from 2 samples plus a value of 5 becomes 15 from 3.
    if (bucket->aggregateValid) {
        ++bucket->aggregateCount;
        bucket->aggregateSum += value;
    }
    // Can stop at the first ancestor already cleared, because everything above a cleared bucket is
    // cleared as well.
    for (Bucket* p = bucket->parent; p && p->aggregateValid; p = p->parent)
        p->aggregateValid = false;
}

void TimeSeries::setCutoff(int level, qint64 timeMs)
{
    if (level < 0 || level >= Levels) return;
    levels[level].cutoff = timeMs;
    foldOlderThan(&rootBucket, level, timeMs);
    // Needed after folding, since earliest and latest may point at erased buckets and addSample
    // reads through latest.
    recountLevels();
}

void TimeSeries::foldOlderThan(Bucket* bucket, int level, qint64 timeMs)
{
    for (auto it = bucket->children.begin(); it != bucket->children.end();) {
        Bucket* child = it->second.get();
        // Only buckets that end before the cutoff are folded. With a cutoff of 61500 for seconds,
        // 60000 to 60999 goes and 61000 to 61999 stays whole.
        if (child->level == level && child->end < timeMs) {
            // The parent's totals stay what they were: the samples move into
            // its own count.
            const Bucket::Totals totals = child->aggregate();
            bucket->ownSum += totals.sum;
            bucket->ownCount += totals.count;
            bucket->coarse = true;
            // Erasing the child also frees everything below it; its samples are already in the
            // totals.
            it = bucket->children.erase(it);
        } else {
            if (child->level > level) foldOlderThan(child, level, timeMs);
            ++it;
        }
    }
}

void TimeSeries::recountLevels()
{
    for (Level& l : levels) {
        l.count = 0;
        l.earliest = nullptr;
        l.latest = nullptr;
    }
    // Walks the tree with an explicit stack; the visiting order does not matter, as start times
    // decide earliest and latest.
    std::vector<Bucket*> pending { &rootBucket };
    while (!pending.empty()) {
        Bucket* b = pending.back();
        pending.pop_back();
        for (auto& [key, child] : b->children) {
            Level& l = levels[child->level];
            ++l.count;
            if (!l.earliest || child->start < l.earliest->start) l.earliest = child.get();
            if (!l.latest || child->start > l.latest->start) l.latest = child.get();
            pending.push_back(child.get());
        }
    }
}

} // namespace statistics
