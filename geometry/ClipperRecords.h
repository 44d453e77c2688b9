#pragma once

// Internal records of the clipping engine: edges, local minima, output rings and
// joins. Only the engine and its tests look inside them.

#include "geometry/ClipperTypes.h"

#include <cstdint>

namespace ClipperLib {
inline namespace qm {

inline constexpr double HorizontalDx = -1.0e40;
inline constexpr int Unassigned = -1;

struct Edge
{
    IntPoint Bottom;
    IntPoint Current;
    IntPoint Top;
    double Dx = 0;
    ClipperLib::PolyType PolyType = Subject;
    EdgeSide Side = EdgeSide::Left;
    int WindDelta = 0;
    int WindCount = 0;
    int WindCount2 = 0;
    int OutIndex = Unassigned;
    Edge* Next = nullptr;
    Edge* Prev = nullptr;
    Edge* NextInLML = nullptr;
    Edge* NextInAEL = nullptr;
    Edge* PrevInAEL = nullptr;
    Edge* NextInSEL = nullptr;
    Edge* PrevInSEL = nullptr;
    // Increases left to right along the active list (not necessarily by one), so that
    // two active edges can be put in order without walking the list.
    std::int64_t AelKey = 0;
};

inline bool IsHorizontal(const Edge& e)
{
    return e.Dx == HorizontalDx;
}

struct LocalMinimum
{
    cInt Y = 0;
    Edge* LeftBound = nullptr;
    Edge* RightBound = nullptr;
};

struct IntersectionRecord
{
    Edge* Edge1 = nullptr;
    Edge* Edge2 = nullptr;
    IntPoint Pt;
};

struct OutputPoint
{
    int Index = 0;
    IntPoint Pt;
    OutputPoint* Next = nullptr;
    OutputPoint* Prev = nullptr;
};

struct OutputPolygon;

// A stretch of the scanline between the two active edges of one ring, and the
// stretch that encloses it. A ring's new neighbour on the right then finds its own
// enclosing ring from its nearest ring edge on the left alone. When a merge leaves a
// stretch's inner rings outside it, the stretch is closed and forwards them to the
// stretch that now encloses them.
struct RingNest
{
    RingNest* Parent = nullptr;
    RingNest* Forward = nullptr;
    OutputPolygon* Ring = nullptr;
    bool Closed = false;
};

struct OutputPolygon
{
    int Index = 0;
    bool IsHole = false;
    OutputPolygon* FirstLeft = nullptr;
    OutputPoint* RingStart = nullptr;
    OutputPoint* BottomPoint = nullptr;
    // The active edges last seen building its left and right sides; a hint only,
    // trusted while that edge is active and still builds this ring.
    Edge* LeftEdge = nullptr;
    Edge* RightEdge = nullptr;
    // While the sweep builds the ring: its stretch of the scanline.
    RingNest* Nest = nullptr;
    // While the sweep builds the ring: a point at its lowest position (largest Y, then
    // smallest X) and how many of its points sit there.
    OutputPoint* Lowest = nullptr;
    int LowestCount = 0;
};

struct EdgeJoin
{
    OutputPoint* Point1 = nullptr;
    OutputPoint* Point2 = nullptr;
    IntPoint OffPoint;
};

} // namespace qm
} // namespace ClipperLib
