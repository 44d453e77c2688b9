#pragma once

// The strip optimiser behind the strip-nesting interface. A feasible layout
// of every copy comes first (each copy at its best position one after the
// other, the copies still waiting when its share of the time ran out stacked
// in columns behind them). The exploration phase then takes a slice out of the best layout, so
// that the strip gets shorter and the copies beside the cut overlap, and the
// separation step pushes the overlapping copies apart until none overlap or
// it gives up; the compression phase squeezes the best layout along x by ever
// smaller steps. Worker threads run attempts side by side on the best layout
// they share; the shortest feasible layout is kept.
//
// The search works on the outlines (past a few dozen points simplified
// outward), so that parts that fit together exactly stay together; parts
// whose floats its units do not hold exactly it sees a little grown, so
// that what it packs of them is clear on their floats too (but for the
// growth above and below a part as high as the strip, and all of it where
// a part is that high at every turn it takes). Its strip is as high as
// every copy's tolerance allows (HeightSlack), and the layouts it hands
// back start where their leftmost exact point does. The layouts it
// hands back are put on the float grid of the single precision the
// interface hands back, checked there on the exact outlines, and mended
// only where they are not feasible there.
//
// Rejected input throws StripError with the texts the interface maps to the
// user's words.

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace StripOpt {

// A failure of the optimiser, its causes chained after ": ".
class StripError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

struct ItemInput
{
    std::uint64_t id = 0;
    std::uint64_t demand = 1;
    bool hasRotations = false; // without a list the item keeps its given turn
    std::vector<float> rotations;
    std::vector<std::array<float, 2>> points;
    // The largest coordinate, in absolute value, of the outline's points
    // where they were rounded to floats (a part drawn far from the origin,
    // handed over from its own corner): the precision they hold, which
    // HeightToleranceAt turns into how much higher than drawn the part may
    // stand at a turn; 0: as precise as HeightTolerance asks.
    double drawnReach = 0;
};

// xoshiro256++, its state from SplitMix64.
class Random
{
public:
    explicit Random(std::uint64_t seed);
    std::uint64_t Next();
    double Uniform(); // [0, 1)
    const std::array<std::uint64_t, 4>& State() const { return state; }

private:
    std::array<std::uint64_t, 4> state {};
};

struct Settings
{
    std::int64_t exploreNs = 0;
    std::int64_t compressNs = 0;
    // Exploration ends after this many failed shorter strips in a row (0: only
    // time ends it); compression lowers its shrink ratio by a factor per
    // attempt and ends below the smallest one, else linearly over its time.
    int exploreFailureLimit = 0;
    bool geometricShrink = false;
    double firstShrink = 0.0005;
    double shrinkFactor = 0.9;
    double smallestShrink = 0.00001;
    double unitsPerMm = 10000.0;
    std::uint64_t seed = 1; // not 0
    int threads = 0; // workers; 0: the hardware's threads but one, at most 8
    const std::atomic<bool>* stop = nullptr;
    // The steady-clock moment both budgets count from, so that the checks
    // and the first layout spend the run's own time; 0: when Optimise is
    // called. Exploration ends exploreNs after it, compression at most
    // exploreNs + compressNs after it.
    std::int64_t startNs = 0;
    // The share of the exploration time the first layout may take placing
    // copies one by one before it stacks the rest.
    double firstLayoutShare = 0.3;
    // The longest the hand-back may take settling one layout (the largest
    // value: no limit); 0: two seconds for the first and the final layout, a
    // quarter of one for the others, a fifth for the final one after a stop.
    std::int64_t settleNs = 0;
    // The clock the run reads its budgets and deadlines on, in the steady
    // clock's nanoseconds (nullptr: the steady clock; the separator's
    // attempts always read that one). A test's clock sees when the run
    // looks at the time: the first layout does before each copy it places.
    std::int64_t (*clock)() = nullptr;
};

enum Phase
{
    Explore = 0,
    ExploreInfeasible = 1,
    Separate = 2,
    Compress = 3,
    Final = 4
};

struct PlacedCopy
{
    std::uint64_t itemId = 0;
    float rotation = 0.0f;
    double x = 0.0;
    double y = 0.0;
    // Placed by its item's tolerance (HeightToleranceAt): no float y puts the
    // copy within the strip at its turn, so it stands centred on it, at most
    // that much out of it.
    bool tolerant = false;
};

struct Solution
{
    double stripWidth = 0.0;
    double density = 0.0;
    std::int64_t foundAt = 0; // steady-clock nanoseconds
    std::vector<PlacedCopy> placements;
};

// How long each phase took and how often it tried, for the benchmarks.
struct PhaseTimes
{
    std::int64_t startNs = 0; // from the start to the first feasible layout
    std::int64_t exploreNs = 0;
    std::int64_t separateNs = 0; // inside exploration, summed over the workers
    std::int64_t compressNs = 0;
    int threads = 0;
    int exploreAttempts = 0;
    int exploreSuccesses = 0;
    int compressAttempts = 0;
    int compressSuccesses = 0;
    int stackedCopies = 0; // copies the first layout stacked for want of time
    std::int64_t settleNs = 0; // the final check on the exact outlines of the layout handed back
    double searchDensity = 0; // the search's best layout before the final check
    int settleMoves = 0; // copies it moved apart; -1: it fell back to columns
};

using Report = std::function<void(const Solution& solution, Phase phase)>;

// The workers a run uses for the given setting.
int WorkerCount(int threads);

// How much higher than the strip, in millimetres, a part may stand at a turn
// and still be placed at it: the float rounding of a part drawn as high as
// the strip and of a turn that is not a quarter. A copy that no float y puts
// within the strip at its turn (such a part, or one just as high whose exact
// fit no float reaches) goes back at the float y nearest the strip's middle,
// out of the strip by at most its tolerance (HeightToleranceAt) above and
// below, and so marked (PlacedCopy::tolerant); every other copy lies within
// the strip by its item's slack (HeightSlack).
constexpr double HeightTolerance = 0.0001;

// The tolerance of a part whose points were rounded to floats out to
// drawnReach (ItemInput::drawnReach): each point lies within half the float
// step there of where it was drawn, so that at any turn the outline stands
// up to the step times the square root of two higher than drawn; two steps
// hold that and the rounding of the turn, HeightTolerance where it is more.
// A strip whose edges were rounded farther out (a sheet a file drew far
// from the origin) holds its height only to the step there: its callers
// take the larger of the two reaches. The one rule the fit test, the run,
// the drivers' page and sheet tests follow.
double HeightToleranceAt(double drawnReach);

// How far any copy of the item may stand out of the strip above and below:
// where its floats were rounded at a reach (drawnReach), the tolerance there
// (HeightToleranceAt), which the caller's sheet allows too, so that a stack
// of parts whose floats add up to the strip's height, a float step or more
// over it, is placed; without a reach 0, and its copies lie within the
// strip. The search's strip is as high as the slack of every copy allows,
// measured on its outlines, grown or not; along the strip every copy lies
// at x 0 or more, the layout starting where its leftmost exact point does.
double HeightSlack(const ItemInput& item);

// The largest coordinate of the points, in absolute value: where floats
// hold them.
double Reach(const std::vector<std::array<float, 2>>& points);

// Whether a run places the outline (as the interface takes it, its points
// rounded out to drawnReach) at the turn, in degrees, on a strip of the
// height: the test the run itself makes, for a caller to leave out
// beforehand what it would refuse.
bool FitsStrip(
    const std::vector<std::array<float, 2>>& points, float rotation, float height, double drawnReach = 0);

// The best layout once both phases ended or the stop flag was seen; report
// (may be empty) gets every layout as listed by Phase, Final last, always on
// the calling thread and one at a time. Explore carries the first layout,
// Separate and Compress the shorter ones the exploration's separation step
// and the compression reach, ExploreInfeasible the last of those again
// after an attempt that failed. Each is put on the float grid and mended as
// the final layout is (SettleLayout), the calling thread settling the
// newest best layout whenever it is free, and reported only when it comes
// out no longer than the one reported before it; the final layout is the
// best one settled so, or where that would be longer than the last one
// reported, that one. Placements come back at float precision; every
// report and the final layout are feasible for the exact outlines at that
// precision, the final one checked so in every build (LayoutFault), and a
// layout that fails the check throws an internal StripError rather than
// coming back.
Solution Optimise(float stripHeight, const std::vector<ItemInput>& items, const Settings& settings,
    const Report& report, PhaseTimes* times = nullptr);

} // namespace StripOpt
