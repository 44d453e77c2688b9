#pragma once

// Numeric helpers shared by the clipper, its utilities and the offsetter.

#include "geometry/ClipperRecords.h"

#include <cmath>
#include <cstdint>

namespace ClipperLib {
inline namespace qm {

inline constexpr cInt SmallRange = 0x3FFFFFFF;
inline constexpr cInt LargeRange = 0x3FFFFFFFFFFFFFFFLL;

// Half away from zero. The sign is copied rather than tested: the sweep rounds
// values of either sign in its inner loops, where a branch on the sign is
// mispredicted half the time. (-0.0 gives -0.5, which truncates to 0 as well.)
inline cInt RoundHalfAway(double v)
{
    return static_cast<cInt>(v + std::copysign(0.5, v));
}

inline cInt TopX(const Edge& e, cInt y)
{
    return y == e.Top.Y ? e.Top.X : e.Bottom.X + RoundHalfAway(e.Dx * static_cast<double>(y - e.Bottom.Y));
}

// Exact signed 128-bit product, built from 32-bit halves so that it needs no compiler
// extension.
struct Int128
{
    std::uint64_t Hi = 0;
    std::uint64_t Lo = 0;
    friend bool operator==(const Int128& a, const Int128& b) { return a.Hi == b.Hi && a.Lo == b.Lo; }
};

inline Int128 Int128Mul(std::int64_t a, std::int64_t b)
{
    const bool negate = (a < 0) != (b < 0);
    const std::uint64_t ua = a < 0 ? 0 - static_cast<std::uint64_t>(a) : static_cast<std::uint64_t>(a);
    const std::uint64_t ub = b < 0 ? 0 - static_cast<std::uint64_t>(b) : static_cast<std::uint64_t>(b);
    const std::uint64_t aHi = ua >> 32, aLo = ua & 0xFFFFFFFFu;
    const std::uint64_t bHi = ub >> 32, bLo = ub & 0xFFFFFFFFu;
    const std::uint64_t lolo = aLo * bLo;
    const std::uint64_t mid1 = aHi * bLo;
    const std::uint64_t mid2 = aLo * bHi;
    const std::uint64_t hihi = aHi * bHi;
    std::uint64_t cross = (lolo >> 32) + (mid1 & 0xFFFFFFFFu) + (mid2 & 0xFFFFFFFFu);
    Int128 r;
    r.Lo = (cross << 32) | (lolo & 0xFFFFFFFFu);
    r.Hi = hihi + (mid1 >> 32) + (mid2 >> 32) + (cross >> 32);
    if (negate) {
        r.Lo = ~r.Lo + 1;
        r.Hi = ~r.Hi + (r.Lo == 0 ? 1 : 0);
    }
    return r;
}

inline bool ProductsEqual(cInt a, cInt b, cInt c, cInt d, bool fullRange)
{
    if (fullRange) return Int128Mul(a, b) == Int128Mul(c, d);
    return a * b == c * d;
}

inline bool SlopesEqual(const Edge& e1, const Edge& e2, bool fullRange)
{
    return ProductsEqual(e1.Top.Y - e1.Bottom.Y, e2.Top.X - e2.Bottom.X, e1.Top.X - e1.Bottom.X,
        e2.Top.Y - e2.Bottom.Y, fullRange);
}

inline bool SlopesEqual(const IntPoint& p1, const IntPoint& p2, const IntPoint& p3, bool fullRange)
{
    return ProductsEqual(p1.Y - p2.Y, p2.X - p3.X, p1.X - p2.X, p2.Y - p3.Y, fullRange);
}

inline bool SlopesEqual(
    const IntPoint& p1, const IntPoint& p2, const IntPoint& p3, const IntPoint& p4, bool fullRange)
{
    return ProductsEqual(p1.Y - p2.Y, p3.X - p4.X, p1.X - p2.X, p3.Y - p4.Y, fullRange);
}

inline bool Pt2IsBetweenPt1AndPt3(const IntPoint& p1, const IntPoint& p2, const IntPoint& p3)
{
    if (p1 == p3 || p1 == p2 || p3 == p2) return false;
    if (p1.X != p3.X) return (p2.X > p1.X) == (p2.X < p3.X);
    return (p2.Y > p1.Y) == (p2.Y < p3.Y);
}

} // namespace qm
} // namespace ClipperLib
