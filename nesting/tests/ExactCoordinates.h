#pragma once

// Coordinates exactly, for the layout checks of the nesting tests: a whole
// number of 2^-64 mm in 128 bits, in which the products of two floats and
// their sums are exact.

#include <cmath>

namespace exactcoords {

using Exact = __int128;
constexpr int FractionBits = 64;

// v exactly where its lowest bit is no finer than 2^-64; else the nearest
// multiple of 2^-64 on the side up says.
inline Exact ToExact(double v, bool up = false)
{
    const double scaled = std::ldexp(v, FractionBits);
    return Exact(up ? std::ceil(scaled) : std::floor(scaled));
}

inline double ToDouble(Exact v)
{
    return std::ldexp(double(v), -FractionBits);
}

// A box of exact coordinates.
struct ExactBox
{
    Exact left = 0, bottom = 0, right = 0, top = 0;

    void Add(Exact x, Exact y, bool first)
    {
        if (first) {
            left = right = x;
            bottom = top = y;
            return;
        }
        left = x < left ? x : left, right = x > right ? x : right;
        bottom = y < bottom ? y : bottom, top = y > top ? y : top;
    }
};

// The thinner side of the area two boxes share, 0 where they share none.
inline Exact SharedDepth(const ExactBox& a, const ExactBox& b)
{
    const Exact w = (a.right < b.right ? a.right : b.right) - (a.left > b.left ? a.left : b.left);
    const Exact h = (a.top < b.top ? a.top : b.top) - (a.bottom > b.bottom ? a.bottom : b.bottom);
    if (w <= 0 || h <= 0) return 0;
    return w < h ? w : h;
}

} // namespace exactcoords
