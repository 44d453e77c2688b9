#pragma once

// Internal records of the clipping engine: edges, local minima, output rings and
// joins. Only the engine and its tests look inside them.

#include "geometry/ClipperTypes.h"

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
};

inline bool IsHorizontal(const Edge& e) { return e.Dx == HorizontalDx; }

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

struct OutputPolygon
{
    int Index = 0;
    bool IsHole = false;
    OutputPolygon* FirstLeft = nullptr;
    OutputPoint* RingStart = nullptr;
    OutputPoint* BottomPoint = nullptr;
};

struct EdgeJoin
{
    OutputPoint* Point1 = nullptr;
    OutputPoint* Point2 = nullptr;
    IntPoint OffPoint;
};

} // namespace qm
} // namespace ClipperLib
