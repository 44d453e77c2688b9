#pragma once

#include <limits>

// Rounding a double to single precision where the result must be exactly the
// float that a float field or a float interface will hold.
//
// The plain double(float(v)) is not safe under GCC 12 at -O2: its basic-block
// vectoriser turns two such roundings of neighbouring doubles (x and y of one
// point) into one conversion to a two-float vector and back, and the folding
// that follows takes that round trip for no conversion at all, so the store
// of the rounded pair is deleted as storing what was already there. A
// volatile float is a store and a load the compiler must make: the value read
// back is the rounded float, whatever the optimiser does around it.

static_assert(std::numeric_limits<float>::is_iec559, "single precision is IEEE binary32");

// The float nearest v (ties to even), as a double.
inline double RoundToFloat(double v)
{
    volatile float rounded = float(v);
    return double(rounded);
}

// Whether v is a float exactly (false for a NaN).
inline bool IsFloat(double v)
{
    return RoundToFloat(v) == v;
}
