#include "nesting/PlacedOutline.h"

#include "core/FloatRounding.h"
#include "nesting/SeparatorState.h"
#include "nesting/SharedArea.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <numbers>

namespace StripOpt {

namespace {

constexpr double Infinity = std::numeric_limits<double>::infinity();

// The exponent of the lowest bit set in v, which is not 0.
int LowestBit(double v)
{
    int exponent = 0;
    const double fraction = std::frexp(std::fabs(v), &exponent); // in [0.5, 1)
    const auto mantissa = std::uint64_t(std::ldexp(fraction, 53));
    return exponent - 53 + std::countr_zero(mantissa);
}

} // namespace

void Turn(float degrees, double& c, double& s)
{
    const double r = std::fmod(double(degrees), 360.0);
    const double quarter = std::fmod(r + 360.0, 360.0) / 90.0;
    if (quarter == std::floor(quarter)) {
        constexpr double cosines[4] = { 1, 0, -1, 0 };
        constexpr double sines[4] = { 0, 1, 0, -1 };
        const int k = int(quarter) % 4;
        c = cosines[k];
        s = sines[k];
        return;
    }
    c = std::cos(r * std::numbers::pi / 180.0);
    s = std::sin(r * std::numbers::pi / 180.0);
}

double ToFloat(double v, bool up)
{
    const double nearest = RoundToFloat(v);
    if (up && nearest < v) return double(std::nextafter(float(nearest), float(Infinity)));
    if (!up && nearest > v) return double(std::nextafter(float(nearest), -float(Infinity)));
    return nearest;
}

double FloatStepAt(double v)
{
    const float f = float(std::fabs(v));
    return double(std::nextafter(f, float(Infinity))) - double(f);
}

double HeightToleranceAt(double drawnReach)
{
    return std::max(HeightTolerance, 2 * FloatStepAt(drawnReach));
}

double Reach(const std::vector<std::array<float, 2>>& points)
{
    double reach = 0;
    for (const auto& [x, y] : points)
        reach = std::max({ reach, std::fabs(double(x)), std::fabs(double(y)) });
    return reach;
}

double FinestStep(double extent)
{
    return std::ldexp(1.0, std::ilogb(std::max(extent, double(std::numeric_limits<float>::min()))) - 28);
}

double Coarsened(double v, double finest)
{
    return std::fabs(v) < finest ? std::round(v / finest) * finest : v;
}

PlacedOutline MapOutline(const ItemInput& item, const PlacedCopy& p)
{
    PlacedOutline out;
    out.slack = p.tolerant ? HeightToleranceAt(item.drawnReach) : HeightSlack(item);
    double c = 1, s = 0;
    Turn(p.rotation, c, s);
    out.points.reserve(item.points.size());
    for (const auto& [px, py] : item.points) {
        const double x = double(px) * c - double(py) * s + p.x;
        const double y = double(px) * s + double(py) * c + p.y;
        out.points.push_back({ x, y });
        out.minX = std::min(out.minX, x), out.maxX = std::max(out.maxX, x);
        out.minY = std::min(out.minY, y), out.maxY = std::max(out.maxY, y);
        if (x != 0) out.finest = std::min(out.finest, LowestBit(x));
        if (y != 0) out.finest = std::min(out.finest, LowestBit(y));
    }
    return out;
}

std::vector<PlacedOutline> MapOutlines(const std::vector<ItemInput>& items, const Solution& s)
{
    std::vector<PlacedOutline> placed;
    placed.reserve(s.placements.size());
    for (const PlacedCopy& p : s.placements)
        placed.push_back(MapOutline(items[std::size_t(p.itemId)], p));
    return placed;
}

// At a power-of-two scale every coordinate is an integer there (a sum of
// floats, or of float products by an exact quarter turn, ends within a few
// dozen bits), and scaling by a power of two rounds nothing. Only where that
// would pass the exact reach (outlines turned by other angles, whose doubles
// run to their last bit) the coordinates far below the layout's reach are
// rounded, finer than the turn itself is known.
bool ShareArea(const PlacedOutline& a, const PlacedOutline& b)
{
    if (b.minX >= a.maxX || a.minX >= b.maxX || b.minY >= a.maxY || a.minY >= b.maxY) return false;
    const double reach = std::max(
        { std::fabs(a.minX), std::fabs(a.maxX), std::fabs(a.minY), std::fabs(a.maxY), std::fabs(b.minX),
            std::fabs(b.maxX), std::fabs(b.minY), std::fabs(b.maxY), std::numeric_limits<double>::min() });
    const int room = FullNest::SharedAreaBits - 1 - (std::ilogb(reach) + 1);
    const int scale = std::min(-std::min(a.finest, b.finest), room);
    const auto ring = [scale](const PlacedOutline& p) {
        FullNest::Path64 out;
        out.reserve(p.points.size());
        for (const auto& [x, y] : p.points)
            out.push_back({ std::llround(std::ldexp(x, scale)), std::llround(std::ldexp(y, scale)) });
        return out;
    };
    return FullNest::RingsShareArea(ring(a), ring(b));
}

bool Deadline::Passed() const
{
    if (at == std::numeric_limits<std::int64_t>::max()) return false;
    return (clock ? clock() : FullNest::SteadyNanoseconds()) > at;
}

std::vector<std::pair<int, int>> SharingPairs(
    const std::vector<PlacedOutline>& placed, const Deadline& deadline, bool* timedOut, std::size_t enough)
{
    if (timedOut) *timedOut = false;
    std::vector<int> byLeft(placed.size());
    for (std::size_t i = 0; i < placed.size(); ++i)
        byLeft[i] = int(i);
    std::sort(byLeft.begin(), byLeft.end(),
        [&](int a, int b) { return placed[std::size_t(a)].minX < placed[std::size_t(b)].minX; });
    std::vector<std::pair<int, int>> out;
    for (std::size_t u = 0; u < byLeft.size(); ++u) {
        const PlacedOutline& a = placed[std::size_t(byLeft[u])];
        for (std::size_t v = u + 1; v < byLeft.size(); ++v) {
            const PlacedOutline& b = placed[std::size_t(byLeft[v])];
            if (b.minX >= a.maxX) break;
            if (b.minY >= a.maxY || a.minY >= b.maxY) continue;
            // Copies piled on one another make every pair an exact test of
            // outlines that may run to hundreds of points.
            if (deadline.Passed()) {
                if (timedOut) *timedOut = true;
                return out;
            }
            if (ShareArea(a, b)) out.emplace_back(byLeft[u], byLeft[v]);
            if (out.size() >= enough) return out;
        }
    }
    return out;
}

double SignedArea(const std::vector<std::array<float, 2>>& points)
{
    double twice = 0;
    for (std::size_t i = 0, n = points.size(); i < n; ++i) {
        const auto& p = points[i];
        const auto& q = points[(i + 1) % n];
        twice += double(p[0]) * double(q[1]) - double(q[0]) * double(p[1]);
    }
    return twice / 2;
}

void MeasureStrip(float height, const std::vector<ItemInput>& items, Solution& s)
{
    double right = 0, area = 0;
    for (const PlacedCopy& p : s.placements) {
        const ItemInput& item = items[std::size_t(p.itemId)];
        right = std::max(right, MapOutline(item, p).maxX);
        area += std::fabs(SignedArea(item.points));
    }
    s.stripWidth = ToFloat(right, true);
    const double used = s.stripWidth * double(height);
    s.density = used > 0 ? std::min(1.0, area / used) : 0.0;
}

} // namespace StripOpt
