#pragma once

// A neutral interface to the reference polygon clipper, used as an oracle by tests
// and benchmarks. Its own types never meet the engine's in one translation unit.

#include <cstdint>
#include <vector>

namespace oracle {

struct Pt
{
    std::int64_t x = 0;
    std::int64_t y = 0;
};
using Ring = std::vector<Pt>;
using Rings = std::vector<Ring>;

// Same numbering as the engine's ClipType and PolyFillType.
bool Clip(int clipType, const Rings& subjects, const Rings& clips, int subjFill, int clipFill, Rings& out);
// joinType 0 square, 1 round, 2 miter; endType as the engine's EndType.
void Offset(const Rings& in, int joinType, int endType, double delta, double miterLimit, double arcTolerance,
            Rings& out);
double Area(const Ring& r);

} // namespace oracle
