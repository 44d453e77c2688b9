// Known results of the clipper and the offsetter on a table of inputs, held as
// exact fingerprints of every output vertex (position and both tags, in output
// order). Work on how the engine runs inside must leave every one of them alone:
// callers compare offsets from one run with the next, and the toolpath builder's
// arcs follow the tags. A changed fingerprint means changed results.

#include "geometry/Clipper.h"
#include "geometry/PolygonOffsetter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <vector>

using namespace ClipperLib;

namespace {

// Boils each run of the clipper or offsetter down to one 64-bit hash and compares it with the
// stored value at the same position in a table. Small builders make the inputs from fixed numbers
// and seeds, and ClipPrint and OffsetPrint each set up a fresh engine, run it and feed what comes
// out to a Fingerprint. Cases() packs those calls as deferred functions, which the test runs in
// list order. Cases share no state and meet the table only by position, so a case that is added,
// removed or moved must take its table entry along.
constexpr double NoDirection = 9.0e9;

// A 64-bit FNV-1a hash. It depends on order: the same vertices in another sequence, or a ring
// started at another vertex, give another value.
class Fingerprint
{
public:
    void Add(std::uint64_t v)
    {
        for (int i = 0; i < 8; ++i) {
            // Takes the low byte first by shifting, so the value does not depend on the byte order
            // of the machine. The xor must come before the multiply, as swapping them gives a
            // different hash.
            m_hash ^= (v >> (8 * i)) & 0xFF;
            m_hash *= 0x100000001B3ULL;
        }
    }
    void Add(const Paths& ps)
    {
        // The counts go in ahead of the contents, so that rings of 2 and 1 vertices do not hash
        // like rings of 1 and 2 holding the same points in the same order.
        Add(ps.size());
        for (const Path& p : ps) {
            Add(p.size());
            for (const IntPoint& q : p) {
                Add(static_cast<std::uint64_t>(q.X));
                Add(static_cast<std::uint64_t>(q.Y));
                Add(static_cast<std::uint64_t>(q.Z));
            }
        }
    }
    std::uint64_t Value() const { return m_hash; }

private:
    std::uint64_t m_hash = 0xCBF29CE484222325ULL;
};

// A star of 2 * points vertices at 2048 units a millimetre, outer radius 10 mm.
Path Star(cInt cx, cInt cy, int points, double turn, double inner = 10240.0)
{
    Path p;
    for (int k = 0; k < 2 * points; ++k) {
        // The vertices are pi / points apart, so 2 * points of them make one full turn. Even k are
        // the tips and odd k the notches between them.
        const double a = turn + 3.141592653589793 * k / points;
        const double r = (k % 2 ? inner : 20480.0);
        // The casts cut towards zero: with 10 points and no turn, vertex 1 is at (9738.8, 3164.3)
        // and becomes (9738, 3164). Rounding instead would move the input and with it the
        // fingerprints. The tag carries the vertex number k.
        p.emplace_back(cx + static_cast<cInt>(r * std::cos(a)), cy + static_cast<cInt>(r * std::sin(a)),
            IntPoint::MakeZ(k, -1));
    }
    return p;
}

// n random vertices in a square of the given side: self-crossing, and on a coarse
// grid full of shared vertices, horizontals and collinear runs.
Path RandomRing(int n, cInt side, std::mt19937& rng, std::int32_t tag)
{
    // Both ends are included, so a side of 12 gives 13 values per axis. The engine comes from the
    // caller and runs on from ring to ring, which makes successive rings differ.
    std::uniform_int_distribution<cInt> coord(0, side);
    Path p;
    for (int i = 0; i < n; ++i)
        p.emplace_back(coord(rng), coord(rng), IntPoint::MakeZ(tag, i));
    return p;
}

Path Box(cInt l, cInt t, cInt r, cInt b)
{
    return Path { { l, t }, { r, t }, { r, b }, { l, b } };
}

// Touching and overlapping axis-aligned boxes: shared edges to join, horizontals.
Paths BoxGrid()
{
    Paths out;
    // Cells are 10 apart, boxes 10, 15 or 20 wide, and 15 high only where i and j are both odd,
    // otherwise 10. For i = j = 1 the box runs from (10, 10) to (30, 25), over its right
    // neighbour, which starts at x = 20.
    for (int i = 0; i < 6; ++i)
        for (int j = 0; j < 6; ++j)
            out.push_back(Box(i * 10, j * 10, i * 10 + 10 + (i + j) % 3 * 5, j * 10 + 10 + (i * j) % 2 * 5));
    return out;
}

std::uint64_t ClipPrint(
    const Paths& subjects, const Paths& clips, ClipType op, PolyFillType fill, int options = 0)
{
    Clipper c(options);
    c.AddPaths(subjects, Subject, true);
    c.AddPaths(clips, Clip, true);
    Paths out;
    const bool ok = c.Execute(op, out, fill, fill);
    Fingerprint f;
    // Success is hashed too, so a failed run differs from a successful one with an empty solution.
    f.Add(ok ? 1 : 0);
    f.Add(out);
    return f.Value();
}

std::uint64_t OffsetPrint(
    const Paths& in, JoinType join, EndType end, double delta, double arcTolerance, bool grouped = false)
{
    PolygonOffsetter off(2.0, arcTolerance);
    off.GroupDisjoint = grouped;
    off.AddPaths(in, join, end);
    Paths out;
    Path centres;
    off.Execute(out, centres, delta, NoDirection);
    Fingerprint f;
    f.Add(out);
    // The centres are wrapped as a single path, so their number, order and tags count as much as
    // the outline's.
    f.Add(Paths { centres });
    return f.Value();
}

struct Case
{
    std::string name;
    // Builds the input and runs the engine only when called, so making the list does no clipping.
    std::function<std::uint64_t()> run;
};

Paths Stars(int count, int points)
{
    Paths out;
    // Neighbours are mostly 30000 by 20000 apart, about 36056, which is less than two outer radii
    // (40960), so their arms can reach into each other. Each star is turned 0.37 further than the
    // last.
    for (int i = 0; i < count; ++i)
        out.push_back(Star(i * 30000, (i % 3) * 20000, points, 0.37 * i));
    return out;
}

Paths Random(int rings, int n, cInt side, unsigned seed)
{
    // A new engine for each call makes the rings depend on the arguments alone, not on which cases
    // ran before.
    std::mt19937 rng(seed);
    Paths out;
    for (int r = 0; r < rings; ++r)
        out.push_back(RandomRing(n, side, rng, r));
    return out;
}

std::vector<Case> Cases()
{
    std::vector<Case> cases;
    // One star per call, as the toolpath builder offsets: shrunk past its arms,
    // grown, with each join and end type.
    for (const int points : { 10, 25 })
        for (const double turn : { 0.0, 0.013, 0.5 })
            for (const double mm : { -1.9, -0.3, 1.0 }) {
                // Captured by copy below, as are the loop variables, because the function runs
                // after this scope has ended.
                const Paths star { Star(0, 0, points, turn) };
                cases.push_back({ "star " + std::to_string(points) + " " + std::to_string(turn) + " "
                        + std::to_string(mm),
                    [=] { return OffsetPrint(star, Round, ClosedPolygon, 2048.0 * mm, 2.0); } });
            }
    for (const JoinType join : { Square, Round, Miter })
        for (const EndType end : { ClosedPolygon, ClosedLine, OpenButt, OpenSquare, OpenRound })
            cases.push_back({ "join " + std::to_string(join) + " end " + std::to_string(end), [=] {
                                 // Only closed polygons are shrunk; the other end types are given
                                 // a positive delta.
                                 return OffsetPrint({ Star(0, 0, 7, 0.2, 4000.0) }, join, end,
                                     end == ClosedPolygon ? -900.0 : 900.0, 0.25);
                             } });
    cases.push_back({ "point", [] {
                         return OffsetPrint({ Path { { 5, 7 } } }, Round, OpenRound, 300.0, 0.5);
                     } });
    cases.push_back(
        { "stars apart", [] { return OffsetPrint(Stars(9, 6), Round, ClosedPolygon, -3000.0, 2.0); } });
    cases.push_back({ "stars grouped",
        [] { return OffsetPrint(Stars(9, 6), Round, ClosedPolygon, 5000.0, 2.0, true); } });
    cases.push_back({ "random offset",
        [] { return OffsetPrint(Random(3, 60, 100000, 3), Round, ClosedPolygon, -1500.0, 2.0); } });

    // The clipper on its own: every operation and fill, self-crossing input fine
    // and coarse, shared edges, huge coordinates.
    for (const ClipType op : { Intersection, Union, Difference, Xor })
        for (const PolyFillType fill : { EvenOdd, NonZero, Positive, Negative }) {
            const std::string tag = std::to_string(op) + "/" + std::to_string(fill);
            cases.push_back({ "random " + tag,
                [=] { return ClipPrint(Random(4, 40, 1 << 20, 7), Random(4, 40, 1 << 20, 8), op, fill); } });
            // A side of 12 has 169 grid positions for the 300 vertices of both sets, so repeated
            // positions are certain.
            cases.push_back({ "coarse " + tag,
                [=] { return ClipPrint(Random(3, 50, 12, 9), Random(3, 50, 12, 10), op, fill); } });
        }
    // The same rings under each option, so differences between these cases come from the option
    // alone.
    for (const int options :
        { 0, int { ReverseSolutionOption }, int { StrictlySimpleOption }, int { PreserveCollinearOption } })
        cases.push_back({ "coarse options " + std::to_string(options),
            [=] { return ClipPrint(Random(5, 40, 16, 11), {}, Union, NonZero, options); } });
    cases.push_back({ "boxes", [] { return ClipPrint(BoxGrid(), {}, Union, NonZero); } });
    cases.push_back(
        { "boxes simple", [] { return ClipPrint(BoxGrid(), {}, Union, NonZero, StrictlySimpleOption); } });
    cases.push_back({ "boxes minus stars", [] {
                         Paths boxes = BoxGrid();
                         for (Path& p : boxes)
                             for (IntPoint& q : p) {
                                 // Scales the cells from 10 to 20000 units, about the outer radius
                                 // of a star (20480), so that the two sets really cut each other.
                                 // The tags stay as they are.
                                 q.X *= 2000;
                                 q.Y *= 2000;
                             }
                         return ClipPrint(boxes, Stars(4, 5), Difference, NonZero);
                     } });
    cases.push_back({ "full range", [] {
                         Paths big = Random(2, 30, 1 << 20, 12);
                         for (Path& p : big)
                             for (IntPoint& q : p) {
                                 // The factors multiply to 2^32, so values of 0 to 2^20 spread
                                 // over 0 to 2^52, and X then moves down by 2^60. All of it stays
                                 // well within 64 bits.
                                 q.X = q.X * 0x100000LL * 0x1000LL - 0x1000000000000000LL;
                                 q.Y = q.Y * 0x100000LL * 0x1000LL;
                             }
                         return ClipPrint(big, {}, Union, EvenOdd);
                     } });
    cases.push_back(
        { "one long ring", [] { return ClipPrint(Random(1, 2000, 1 << 20, 13), {}, Union, EvenOdd); } });
    return cases;
}

// In the order of Cases().
constexpr std::uint64_t Known[] = {
    0x468574485149CEFEULL,
    0xC9BEF26ABA884457ULL,
    0xFB930C30C059E4CULL,
    0x54568D28E4DC95F6ULL,
    0x40ACFBA8849AE7BULL,
    0x7D97E4BAAC928960ULL,
    0xD8459F48BFF2BD75ULL,
    0xE268CA50A14BE8D5ULL,
    0x24499A749D2F73F2ULL,
    0xA967A5E5FDBE3BB0ULL,
    0x2C62414FFB9D8EA4ULL,
    0x9974F9E4BDB4071EULL,
    0xB550E69589C35C3ULL,
    0xC19ABE151FADFE84ULL,
    0xDFDB72CD1E15DC47ULL,
    0x2740711D9A8A6118ULL,
    0x34D2FA582CF5218FULL,
    0x839EF726E8AAD609ULL,
    0xF5EC3DCBD14640C6ULL,
    0x819BEC91321155F6ULL,
    0xECDCD5D56D4F8C48ULL,
    0x63B3F8D9B828FA6ULL,
    0xF23E743FE627798FULL,
    0x6A2DC6BDC132A3CAULL,
    0x88E39BE69D29C8AEULL,
    0x2222F0E2585CA5C6ULL,
    0xF3C2B5A0C037BC90ULL,
    0x80626B1CF8F78E5EULL,
    0xC0809FE5579DC078ULL,
    0x1BE04AE0DC183E14ULL,
    0xAF4C59FEF3D26275ULL,
    0xFC3322F7D29B4E3AULL,
    0x26D639654BD37EF6ULL,
    0xB624962610C63C5CULL,
    0xCAE692DED1DE129FULL,
    0xEDD56BE4B429375AULL,
    0xB0C55C8E1BD2F80EULL,
    0x377905A3E3118C7ULL,
    0x2BFDCA0D81133841ULL,
    0x2C10252696617D9AULL,
    0x283364E37A13E0ULL,
    0x551CCB5141C869F1ULL,
    0x5484F5D611BA70D1ULL,
    0xEB7444EDC28DFBE8ULL,
    0x4E650FDC5107E253ULL,
    0xCFB4F1A69070A335ULL,
    0x3DE43D61E3443C7ULL,
    0x9F6A9C718A6EB743ULL,
    0x97C307967D0A51FFULL,
    0xCCDCBD1DC461FE0AULL,
    0x103C32AB4626BBD0ULL,
    0xDB34B570332D04A8ULL,
    0x26DF2D09179E4DCULL,
    0xA68A2ACD56D2C2D7ULL,
    0x81519892FAFFA166ULL,
    0xA5D98197933BA865ULL,
    0xEBF8634337E29A8BULL,
    0x38644C523E1E5B9BULL,
    0xD03E5A73580231B8ULL,
    0xF1DE5932782C99BBULL,
    0xD7679F4D77727F0DULL,
    0xF344DCC1A53360E6ULL,
    0x1003C1DEABEB83AAULL,
    0x51605B48E898A03ULL,
    0x8573A2B57D3459BCULL,
    0xA7748344D306180ULL,
    0x8D1EBE2355423DD4ULL,
    0x96963DDAD8CE13C6ULL,
    0xB6905F541522B54EULL,
    0x1A4A075AAFE5BABCULL,
    0x7F2245573AC40333ULL,
    0x8C5C430801D4CF3FULL,
    0xD3862A022692B0FULL,
    0x696C77ABB28F9BC1ULL,
    0x69484EEB0FCC1C3EULL,
    0x4C8C24052558EB9FULL,
    0x77DA267F03E2D9F6ULL,
    0xCEB5220C8FD6E928ULL,
};

TEST(ClipperFingerprint, ResultsStayExactlyAsKnown)
{
    const std::vector<Case> cases = Cases();
    // Does not stop the test on a mismatch, so the loop still reports every case.
    EXPECT_EQ(cases.size(), std::size(Known));
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const std::uint64_t got = cases[i].run();
        // A case beyond the end of the table is compared with 0 instead of reading past it. The
        // failure message prints the hash in hex, ready to be entered in the table.
        EXPECT_EQ(got, i < std::size(Known) ? Known[i] : 0) << cases[i].name << ": 0x" << std::hex << got;
    }
}

} // namespace
