#pragma once

// Grows or shrinks closed Path64 rings, with the solution as plain rings or as a
// PolyTree64. A thin front over PolygonOffsetter; the arc tolerance and the miter
// limit mean what they mean there.

#include "geometry/PolyNode.h"
#include "geometry/PolyTree64.h"

#include <memory>

namespace ClipperLib {
inline namespace qm {

class PolygonOffsetter;

class ClipperOffset
{
public:
    explicit ClipperOffset(double miterLimit = 2.0, double arcTolerance = 0.25);
    ~ClipperOffset();
    ClipperOffset(const ClipperOffset&) = delete;
    ClipperOffset& operator=(const ClipperOffset&) = delete;

    void AddPath(const Path64& path, JoinType joinType, EndType endType);
    void AddPaths(const Paths64& paths, JoinType joinType, EndType endType);
    void Clear();

    double MiterLimit() const;
    void MiterLimit(double value);
    double ArcTolerance() const;
    void ArcTolerance(double value);

    // A negative delta shrinks. The added rings stay for another Execute.
    void Execute(double delta, Paths64& solution);
    void Execute(double delta, PolyTree64& solution);

private:
    Paths Run(double delta);

    std::unique_ptr<PolygonOffsetter> m_engine;
    Path m_buffer;
};

} // namespace qm
} // namespace ClipperLib
