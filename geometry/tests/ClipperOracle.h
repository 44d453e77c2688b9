#pragma once

// A neutral interface to the reference polygon clipper, used as an oracle by tests
// and benchmarks. Its own types never meet the engine's in one translation unit.

#include <cstddef>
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

// Inputs converted once, for timing the reference without conversion costs.
class Prepared
{
public:
    explicit Prepared(const Rings& rings);
    ~Prepared();
    Prepared(const Prepared&) = delete;
    Prepared& operator=(const Prepared&) = delete;
    const void* paths() const { return m_paths; }

private:
    void* m_paths;
};
// Returns the number of result rings.
std::size_t Clip(int clipType, const Prepared& subjects, const Prepared& clips, int fill);
std::size_t Offset(const Prepared& in, int joinType, int endType, double delta, double arcTolerance);
void Simplify(const Rings& in, int fill, Rings& out);

} // namespace oracle
