#pragma once

// A strip layout's copy as the strip-nesting interface's caller maps it (a
// turn about the outline's own origin, then the translation), in doubles
// that are exact for quarter turns, and the exact decision whether two such
// copies share area. The hand-back checks and mends layouts on these.

#include "nesting/StripOptimizer.h"

#include <array>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <utility>
#include <vector>

namespace StripOpt {

struct PlacedOutline
{
    std::vector<std::array<double, 2>> points;
    double minX = std::numeric_limits<double>::infinity(), minY = minX;
    double maxX = -std::numeric_limits<double>::infinity(), maxY = maxX;
    int finest = INT_MAX; // the exponent of the lowest bit any coordinate has set
    // How far the copy may stand out of the strip above and below: its
    // item's tolerance where its placement is tolerant, else its slack
    // (HeightSlack, at the default scale).
    double slack = 0;
};

// Whether the copy lies within the strip's height, by its slack.
inline bool WithinHeight(const PlacedOutline& p, double height)
{
    return p.minY >= -p.slack && p.maxY <= height + p.slack;
}

// The cosine and sine of a turn in degrees, exact for quarter turns: their
// rounding would put a copy against the strip's edge a hair outside it.
void Turn(float degrees, double& c, double& s);

// The float nearest v on the given side (up: not below v).
double ToFloat(double v, bool up);

// The gap from |v| to the next float further from 0.
double FloatStepAt(double v);

// The finest step a placement moves by in a layout whose coordinates reach
// extent: the power of two 2^-28 of it, so that the placement's sums with
// the outline's own floats stay exact in double (a float step at a
// coordinate 0 is a denormal, far below what those sums hold).
double FinestStep(double extent);

// v, or where it lies closer to 0 than finest, the multiple of finest
// nearest it (0 or finest either way).
double Coarsened(double v, double finest);

PlacedOutline MapOutline(const ItemInput& item, const PlacedCopy& placement);
std::vector<PlacedOutline> MapOutlines(const std::vector<ItemInput>& items, const Solution& solution);

// Whether the two copies share any area, however thin, decided exactly on
// the doubles their outlines map to.
bool ShareArea(const PlacedOutline& a, const PlacedOutline& b);

// When the hand-back gives up: a moment on the steady clock's nanoseconds,
// or on a clock of the caller's (a test's, which decides when it passes).
struct Deadline
{
    std::int64_t at = std::numeric_limits<std::int64_t>::max(); // the largest: none
    std::int64_t (*clock)() = nullptr; // nullptr: the steady clock
    bool Passed() const;
};

// The pairs of copies that share any area, each once, the copy further left
// first, until enough are found. Stops early, with what it found so far,
// once the deadline passed (looked at before each exact test); timedOut,
// when given, says whether it did.
std::vector<std::pair<int, int>> SharingPairs(const std::vector<PlacedOutline>& placed,
    const Deadline& deadline = {}, bool* timedOut = nullptr, std::size_t enough = SIZE_MAX);

// The area the outline's points enclose, positive when they run
// counter-clockwise.
double SignedArea(const std::vector<std::array<float, 2>>& points);

// The strip width (the copies' right edge, rounded up to float) and the
// density that follows.
void MeasureStrip(float height, const std::vector<ItemInput>& items, Solution& solution);

} // namespace StripOpt
