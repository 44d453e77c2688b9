#pragma once

// The parts of the strip-nesting interface that its tests reach behind the C
// functions: the user texts of failures, the settings a run's arguments give
// the optimiser, and the guard that turns faults into failures.

#include "nesting/StripOptimizer.h"

#include <cstdint>
#include <functional>
#include <string>

// "Pack Wise Unsuccessful: " and the user's words for the optimiser's failure
// text (the first known fragment it holds decides).
std::string StripNestUserText(const std::string& failure);

// The steady-clock nanoseconds of the first layout the module converted in
// this process (a report or a final layout), which found_after_s counts
// from; 0 before that.
std::int64_t StripNestEpochNs();

// Sets the calling thread's last error to the user text of the failure.
void StripNestSetError(const std::string& failure);

// Budgets (0 seconds: 480 and 120), the seed (0: a fresh one) and what quality
// switches on.
StripOpt::Settings StripNestSettings(
    std::uint64_t exploreSeconds, std::uint64_t compressSeconds, std::uint64_t seed, bool quality);

// Runs the body; a failure or fault inside becomes the thread's last error
// and -1, else 0.
std::int32_t StripNestGuarded(const std::function<void()>& body);
