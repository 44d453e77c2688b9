#include "nesting/StripOptimizer.h"

#include "core/FloatRounding.h"
#include "nesting/ContourHelpers.h"
#include "nesting/ExactFits.h"
#include "nesting/FullNest.h"
#include "nesting/LoopSimplifier.h"
#include "nesting/NfpCache.h"
#include "nesting/NoFitPolygon.h"
#include "nesting/PlacedOutline.h"
#include "nesting/PolygonKernels.h"
#include "nesting/SeparatorState.h"
#include "nesting/StripHandBack.h"
#include "nesting/StripOutlines.h"

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <exception>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <set>
#include <thread>
#include <utility>

namespace StripOpt {

namespace {

std::uint64_t Rotl(std::uint64_t x, int k)
{
    return (x << k) | (x >> (64 - k));
}

std::uint64_t SplitMix64(std::uint64_t& x)
{
    std::uint64_t z = (x += 0x9e3779b97f4a7c15ULL);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
}

using FullNest::Box;
using FullNest::Contour;
using FullNest::Contours;
using FullNest::Layout;
using FullNest::Path64;
using FullNest::Placement;
using FullNest::Point64;
using FullNest::PreparedNest;

constexpr std::int64_t Millisecond = 1000000;

// The time as the settings' clock tells it.
std::int64_t Now(const Settings& s)
{
    return s.clock ? s.clock() : FullNest::SteadyNanoseconds();
}

// Units by which the sums of two convex pieces may overlap and still count as a
// fit (a tenth of a micrometre at the default scale): enough to open the slit
// of an exact fit against the rounding of the corner points.
constexpr std::int64_t FitTolerance = 2;

// Units by which the search's outline of a part the units do not hold exactly
// stands out of it all round: more than the rounding of its points to units,
// of the grown outline's own points and of a turn other than a quarter put
// together (half a unit's diagonal each), so that the exact outline lies
// inside the search's at every turn.
constexpr double LooseGrowth = 3;

// The floats a copy's y may take at one turn for its exact outline to lie
// within the strip's height (or, tolerant, within its tolerance of it): an
// empty span (low above high) where the search's own outline of it decides.
struct FloatSpan
{
    double low = 0;
    double high = -1;
    bool tolerant = false;
    bool Empty() const { return low > high; }
};

struct Model
{
    PreparedNest problem;
    std::vector<std::uint64_t> itemIds; // per geometry: the input item it stands for
    // Per geometry: the units do not hold the part exactly, so that it keeps
    // no exact fits (and its outline is grown by LooseGrowth unless its
    // floats are no finer than the units, HeldToItsFloats).
    std::vector<char> loose;
    // Per geometry and orientation: where the grown outline stands higher
    // than the strip, the floats the copy's y takes (its outline is cut to
    // the strip's height there, so that the search has one y for it).
    std::vector<std::vector<FloatSpan>> spans;
    // Per geometry and orientation: the least x of the exact outline so
    // turned and placed at 0, in millimetres.
    std::vector<std::vector<double>> lefts;
    std::int64_t height = 0; // units
    double heightMm = 0;
    double placedArea = 0; // mm^2 of every copy
};

// The base no-fit polygons of the run: the exact fits kept (a part in a pocket
// just as wide), so that a tight layout is not out of reach. Outlines grown
// because the units do not hold them keep none: the floats of such a part
// and a pocket just as wide fit only by chance (a dovetail a float step
// wider than its socket does not go in at all), and a fit the search counted
// would overlap on the floats handed back.
FullNest::NfpCache::BaseComputation FittingBase(const Model& m)
{
    return [&m](const FullNest::NfpCache& cache, int geometryA, int geometryB, double angle, bool mirrored) {
        const auto& piecesA = cache.convexPieces(geometryA);
        const auto& piecesB = cache.convexPieces(geometryB);
        FullNest::Polygon nfp;
        if (piecesA.empty() || piecesB.empty()) {
            const auto& geometries = cache.problem().geometries;
            nfp.contours = FullNest::NoFitPolygon(geometries[std::size_t(geometryA)].contours,
                FullNest::RotateContours(geometries[std::size_t(geometryB)].contours, angle, mirrored),
                false);
        } else {
            const bool loose = m.loose[std::size_t(geometryA)] || m.loose[std::size_t(geometryB)];
            nfp.contours
                = FullNest::ExactFitNoFitPolygon(piecesA, piecesB, angle, mirrored, loose ? 0 : FitTolerance);
        }
        return std::make_shared<const FullNest::Polygon>(std::move(nfp));
    };
}

// Whether the float v is a whole number of units exactly (the product of a
// float and the scale is exact in double). A float near a whole number of
// units but not on it (a tenth of a millimetre, an inch in millimetres) is
// not: parts whose floats fit exactly only as decimals do not fit as floats.
bool WholeUnits(double v, double scale)
{
    const double units = v * scale;
    return units == std::round(units);
}

// Whether the search's rounded outline of the item is its exact one at every
// turn it may take: its points whole units, its turns quarters.
bool HeldByUnits(const ItemInput& in, double scale)
{
    for (const auto& p : in.points)
        if (!WholeUnits(double(p[0]), scale) || !WholeUnits(double(p[1]), scale)) return false;
    if (in.hasRotations)
        for (const float r : in.rotations)
            if (std::fmod(double(r), 90.0) != 0) return false;
    return true;
}

// The strip's height in units, never above the float height.
std::int64_t HeightUnits(float height, double scale)
{
    const double units = double(height) * scale;
    return WholeUnits(double(height), scale) ? std::llround(units) : std::int64_t(std::floor(units));
}

// Whether the outline turns clockwise or counter-clockwise all round (runs
// of collinear points aside).
bool Convex(const std::vector<std::array<float, 2>>& points)
{
    const std::size_t n = points.size();
    int sign = 0;
    for (std::size_t k = 0; k < n; ++k) {
        const auto& a = points[k];
        const auto& b = points[(k + 1) % n];
        const auto& c = points[(k + 2) % n];
        const double cross
            = (double(b[0]) - a[0]) * (double(c[1]) - b[1]) - (double(b[1]) - a[1]) * (double(c[0]) - b[0]);
        const int turn = cross > 0 ? 1 : (cross < 0 ? -1 : 0);
        if (turn == 0) continue;
        if (sign != 0 && turn != sign) return false;
        sign = turn;
    }
    return true;
}

// Whether rounding the item's points to units keeps it as exactly as its
// own floats are known: a convex outline at quarter turns whose fit its
// caller knows only to the float step where its floats lie (drawnReach), at
// least half a unit there (parts on a sheet half a metre high or more).
// Its exact outline then lies within half a unit of the search's, which
// the hand-back's float steps part where copies meet; the growth a part
// the units hold less well than its floats needs would keep such parts a
// few units apart and from the strip's edges, and a strip as long as the
// sheet, or columns and stacks of panels that add up to its length or
// height, a few units too long.
bool HeldToItsFloats(const ItemInput& in, double scale)
{
    if (in.hasRotations)
        for (const float r : in.rotations)
            if (std::fmod(double(r), 90.0) != 0) return false;
    return FloatStepAt(in.drawnReach) * scale >= 0.5 && Convex(in.points);
}

// Whether the search sees the item grown (LooseGrowth): the units do not
// hold it exactly, nor as exactly as its floats are known.
bool Grows(const ItemInput& in, double scale)
{
    return !HeldByUnits(in, scale) && !HeldToItsFloats(in, scale);
}

// The ring grown by LooseGrowth, holes and slits it closes filled.
Path64 Grown(const Path64& ring)
{
    const Contours grown
        = FullNest::OffsetContours({ Contour { ring, {} } }, LooseGrowth, 0.25, ClipperLib::Miter);
    const Contour* largest = nullptr;
    for (const Contour& c : grown)
        if (!largest
            || std::fabs(FullNest::ContourArea(Contour { c.outer, {} }))
                > std::fabs(FullNest::ContourArea(Contour { largest->outer, {} })))
            largest = &c;
    return largest ? largest->outer : ring;
}

// The floats the item's y may take at the turn for its exact outline, mapped
// as the caller maps it, to lie within 0 <= y <= height. Each point's y is
// its turned y plus the placement's, rounded once: the test is monotone in
// the placement's y, so the floats that pass make one span. Where none
// passes, and the outline stands no more than its tolerance
// (HeightToleranceAt) higher than the strip, the one float nearest the
// strip's middle at which it lies within that of the strip above and below,
// tolerant; else empty.
FloatSpan FloatsWithinHeight(const ItemInput& item, float rotation, float height)
{
    const auto placed = [&](double y, bool tolerant) {
        return MapOutline(item, { item.id, rotation, 0.0, y, tolerant });
    };
    const PlacedOutline turned = placed(0, false);
    FloatSpan span { ToFloat(-turned.minY, true), ToFloat(double(height) - turned.maxY, false) };
    // Within the strip itself where floats allow, as the search has the copy.
    const auto inside = [&](double y) {
        PlacedOutline at = placed(y, false);
        at.slack = 0;
        return WithinHeight(at, double(height));
    };
    for (int k = 0; k < 4 && span.low <= span.high && !inside(span.low); ++k)
        span.low = ToFloat(std::nextafter(float(span.low), std::numeric_limits<float>::infinity()), true);
    for (int k = 0; k < 4 && span.low <= span.high && !inside(span.high); ++k)
        span.high = ToFloat(std::nextafter(float(span.high), -std::numeric_limits<float>::infinity()), false);
    if (span.low <= span.high && inside(span.low) && inside(span.high)) return span;
    if (turned.maxY - turned.minY > double(height) + HeightToleranceAt(item.drawnReach)) return {};
    // The band is at least the tolerance wide and centred on the middle:
    // the float nearest the middle lies in it if any float does.
    const double middle = (double(height) - turned.maxY - turned.minY) / 2;
    const float nearest = float(RoundToFloat(middle));
    for (const float y : { nearest, std::nextafter(nearest, std::numeric_limits<float>::infinity()),
             std::nextafter(nearest, -std::numeric_limits<float>::infinity()) })
        if (WithinHeight(placed(double(y), true), double(height))) return { double(y), double(y), true };
    return {};
}

// Rejects what the optimiser cannot place, with the texts the interface maps,
// and hands back the items with their outlines cleaned: points closer than
// one unit merged, needles of no width dropped.
std::vector<ItemInput> CheckInput(float stripHeight, const std::vector<ItemInput>& items, double scale)
{
    if (!(stripHeight > 0.0f) || !std::isfinite(stripHeight))
        throw StripError("invalid strip: strip height must be positive");
    bool demanded = false;
    std::vector<ItemInput> cleaned;
    cleaned.reserve(items.size());
    for (std::size_t i = 0; i < items.size(); ++i) {
        const ItemInput& item = items[i];
        if (item.id != i) throw StripError("invalid instance: All items should have consecutive IDs");
        if (item.demand > 0) demanded = true;
        const auto& pts = item.points;
        const std::string where = "item " + std::to_string(item.id) + ": ";
        if (pts.size() < 3) throw StripError(where + "Simple polygon must have at least 3 points");
        for (const auto& p : pts)
            if (!std::isfinite(p[0]) || !std::isfinite(p[1]))
                throw StripError("failed to convert input: " + where + "coordinate is not a finite number");
        for (std::size_t k = 0; k < pts.size(); ++k)
            if (pts[k] == pts[(k + 1) % pts.size()])
                throw StripError(where + "Simple polygon should not contain duplicate points");
        std::set<std::array<float, 2>> seen(pts.begin(), pts.end());
        if (seen.size() != pts.size())
            throw StripError(where + "Simple polygon has non-consecutive duplicate vertices");
        if (std::fabs(SignedArea(pts)) <= 0) throw StripError(where + "Simple polygon has no area");
        for (const float r : item.rotations)
            if (!std::isfinite(r))
                throw StripError("failed to convert input: " + where + "rotation is not a finite number");
        ItemInput clean = item;
        clean.points = CleanOutline(pts, 1.0 / scale);
        if (clean.points.size() < 3) throw StripError(where + "Simple polygon must have at least 3 points");
        if (std::fabs(SignedArea(clean.points)) * scale * scale < 1)
            throw StripError(where + "Simple polygon has no area");
        cleaned.push_back(std::move(clean));
    }
    if (!demanded) throw StripError("invalid instance: must have at least one item with positive demand");
    return cleaned;
}

// The float step at the largest coordinate a placement of the layout may
// reach: where the outlines lie, plus a strip at half the density of all
// copies side by side in the strip's height.
double HandBackStep(float stripHeight, const std::vector<ItemInput>& items)
{
    double reach = 0, area = 0, widest = 0;
    for (const ItemInput& in : items) {
        double lo = std::numeric_limits<double>::max(), hi = -lo;
        for (const auto& p : in.points) {
            reach = std::max({ reach, std::fabs(double(p[0])), std::fabs(double(p[1])) });
            lo = std::min(lo, double(p[0])), hi = std::max(hi, double(p[0]));
        }
        widest = std::max(widest, hi - lo);
        area += std::fabs(SignedArea(in.points)) * double(std::min<std::uint64_t>(in.demand, 1u << 20));
    }
    const double length = 2 * area / double(stripHeight) + widest;
    const float far = float(reach + std::max(double(stripHeight), length));
    return double(std::nextafter(far, std::numeric_limits<float>::infinity())) - double(far);
}

// Outlines with more points than this are simplified outward for the search:
// no-fit polygons and overlap probes cost by the points.
constexpr std::size_t SearchPoints = 64;

// The ring simplified outward by the smallest of a few growing tolerances
// that gets it to the search's size, else by the largest of them.
Path64 SearchRing(const Path64& ring)
{
    if (ring.size() <= SearchPoints) return ring;
    const Box box = FullNest::ContourBox(Contour { ring, {} });
    const double diagonal = std::hypot(double(box.right - box.left), double(box.bottom - box.top));
    Path64 out = ring;
    double tolerance = std::max(1.0, diagonal * 0.0005);
    for (int k = 0; k < 6 && out.size() > SearchPoints; ++k, tolerance *= 2)
        out = FullNest::SimplifyLoop(ring, std::int64_t(std::ceil(tolerance)), 0, {});
    return out;
}

// The outlines go into the search as they are (simplified outward past a
// few dozen points), so that parts that tile the strip exactly stay
// together: the hand-back puts the positions on the float grid and parts
// only what rounding made overlap. Parts the units do not hold exactly go in
// a little grown instead, so that what the search packs, fits and all, is
// clear on their exact outlines too: their rounding (up to half a unit,
// hundreds of float steps where the outlines are small) would otherwise
// leave copies over one another by more than any small move mends; but
// where their floats are no finer than the units (HeldToItsFloats), as they
// go in. At a turn where such a part stands the strip's full height, its
// outline is cut to that height; one that stands it at every turn it takes
// has no stack to guard and goes in as it is, cut so.
//
// The search's strip is as high as every copy's tolerance allows
// (HeightSlack): each turn of each part, its search outline at the top of
// the strip, leaves its exact outline no more than its tolerance above the
// strip, less half a float step of the strip's height for the rounding of
// its place. Measured on the outlines themselves, so that the growth of a
// grown part counts for what it is, and a stack of parts whose floats add
// up to the strip's height, a float step or more over it (36.5 and 11.5 in
// on 48 in, or two 609.6 rips a file gives 5 m out), is one the search can
// make; never lower than the strip's own height in units.
Model BuildModel(
    float stripHeight, const std::vector<ItemInput>& items, double scale, const std::atomic<bool>* stop)
{
    Model m;
    m.heightMm = stripHeight;
    const std::int64_t strictHeight = HeightUnits(stripHeight, scale);
    m.problem.options.density = 1; // push left: the strip's length runs along x
    m.problem.options.spacing = 0;
    m.problem.options.scale = scale;
    m.problem.options.clustering = false;

    // The turns, each once, and at each whether the part, grown where the
    // units do not hold it, stands higher than the strip: a part on whole
    // units then stands within a unit of its height or more, one off them
    // within a few units of it. There nothing lies above or below the copy,
    // so the growth there guards nothing: the search sees the outline cut
    // to the strip's height about the middle of the exact one, and the copy
    // goes back at a float y at which its exact outline lies within the
    // strip (FloatsWithinHeight), within about a unit of where the search
    // had it; a turn with no such float is not taken.
    struct TurnFit
    {
        double angle;
        int key;
        bool full;
        FloatSpan span;
        PlacedOutline turned; // the exact outline at the turn, placed at 0
        Box box; // the search's outline at the turn
    };
    struct Part
    {
        const ItemInput* in;
        bool loose;
        Path64 outline; // the search's, before its turns
        std::vector<TurnFit> turns;
    };
    // Once stopped, the run only stacks the copies: the outlines as given
    // serve for that.
    const bool stopped = stop && stop->load(std::memory_order_relaxed);
    const auto searched
        = [stopped](const Path64& outline) { return stopped ? outline : SearchRing(outline); };
    const double roundingOfPlace = FloatStepAt(stripHeight) / 2;
    double highest = std::numeric_limits<double>::infinity();
    std::vector<Part> parts;
    for (const ItemInput& in : items) {
        if (in.demand == 0) continue;
        Path64 ring;
        for (const auto& p : in.points)
            ring.push_back({ std::llround(double(p[0]) * scale), std::llround(double(p[1]) * scale) });
        for (std::size_t k = 0; k < ring.size(); ++k)
            if (ring[k] == ring[(k + 1) % ring.size()])
                throw StripError("item " + std::to_string(in.id) + ": degenerate edge after rounding");
        if (SignedArea(in.points) < 0) std::reverse(ring.begin(), ring.end());
        if (FullNest::ContourArea(Contour { ring, {} }) <= 0)
            throw StripError("item " + std::to_string(in.id) + ": Simple polygon has no area after rounding");

        Part part { &in, !HeldByUnits(in, scale), searched(Grows(in, scale) ? Grown(ring) : ring), {} };
        std::set<int> keys;
        for (const float r : in.hasRotations ? in.rotations : std::vector<float> { 0.0f }) {
            double a = std::fmod(double(r), 360.0);
            if (a < 0) a += 360.0;
            const int key = int(std::lround(a * 1000)) % 360000;
            if (!keys.insert(key).second) continue;
            const Box box
                = FullNest::ContoursBox(FullNest::RotateContours({ Contour { part.outline, {} } }, a, false));
            // Standing the strip's own height: the search's may be a little
            // higher for stacks, but such a part stands centred on the strip.
            TurnFit t { a, key, box.bottom - box.top > strictHeight, {},
                MapOutline(in, { in.id, float(a), 0.0, 0.0 }), box };
            if (t.full) {
                t.span = FloatsWithinHeight(in, float(a), stripHeight);
                if (t.span.Empty()) continue; // never fits the strip
            }
            part.turns.push_back(t);
        }
        if (part.turns.empty())
            throw StripError("item " + std::to_string(in.id)
                + ": strip-width is running away: the item fits the strip height at no rotation");
        // Standing the strip's height at every turn, a copy has room only
        // along the strip, where the growth would keep it from its
        // neighbours by a few units each; the hand-back parts what the
        // rounding leaves over one another.
        const bool standing
            = std::all_of(part.turns.begin(), part.turns.end(), [](const TurnFit& t) { return t.full; });
        if (part.loose && standing) part.outline = searched(ring);
        const double slack = HeightSlack(in) * scale;
        for (const TurnFit& t : part.turns) {
            if (t.full) continue;
            double top = (double(stripHeight) - roundingOfPlace - t.turned.maxY) * scale + slack
                + double(t.box.bottom);
            // The units may hold the copy a fraction of a unit higher than
            // its floats: a stack of them, as many as the strip holds, is
            // that much higher in the search, by up to one tolerance more
            // (the hand-back stands it on its floats, each copy on the one
            // under it).
            const double units = double(t.box.bottom - t.box.top);
            const double exact = (t.turned.maxY - t.turned.minY) * scale;
            if (units > exact) {
                const double copies = std::floor((double(stripHeight) * scale + slack) / units);
                top += std::min((units - exact) * std::max(0.0, copies - 1), slack);
            }
            highest = std::min(highest, top);
        }
        parts.push_back(std::move(part));
    }
    m.height
        = std::isfinite(highest) ? std::max(strictHeight, std::int64_t(std::floor(highest))) : strictHeight;

    for (const Part& part : parts) {
        const ItemInput& in = *part.in;
        FullNest::Geometry g;
        g.ownerPart = g.part = int(m.problem.geometries.size());
        g.sourceArea = std::fabs(SignedArea(in.points));
        g.contours = { Contour { part.outline, {} } };
        g.area = std::fabs(FullNest::ContoursArea(g.contours));
        g.vertexCount = int(g.contours.front().outer.size());
        std::vector<FloatSpan> spans;
        std::vector<double> lefts;
        for (const TurnFit& t : part.turns) {
            FullNest::Orientation o;
            o.angle = t.angle;
            o.angleKey = t.key;
            o.contours = FullNest::RotateContours(g.contours, t.angle, false);
            o.box = FullNest::ContoursBox(o.contours);
            if (t.full) {
                // Cut to the strip's height about the exact outline's middle
                // (the growth along the strip kept, where there is one), so
                // that the search has one y for the copy. Its no-fit
                // polygons keep the whole outline: what they hold apart
                // beyond the cut lies outside the strip.
                const std::int64_t bottom
                    = std::llround((t.turned.minY + t.turned.maxY) * scale / 2 - double(m.height) / 2);
                const Contours strip { Contour {
                    { { o.box.left - 1, bottom }, { o.box.right + 1, bottom },
                        { o.box.right + 1, bottom + m.height }, { o.box.left - 1, bottom + m.height } },
                    {} } };
                o.contours = FullNest::ClipContours(o.contours, 1, strip);
                if (o.contours.empty()) continue;
                o.box = FullNest::ContoursBox(o.contours);
            }
            lefts.push_back(t.turned.minX);
            g.orientations.push_back(std::move(o));
            spans.push_back(t.span);
        }
        if (g.orientations.empty())
            throw StripError("item " + std::to_string(in.id)
                + ": strip-width is running away: the item fits the strip height at no rotation");
        g.BuildLevels();
        FullNest::NestPart nestPart;
        nestPart.id = g.part;
        nestPart.geometryOwner = g.part;
        nestPart.count = int(std::min<std::uint64_t>(in.demand, 1u << 20));
        m.problem.parts.push_back(nestPart);
        for (int c = 0; c < nestPart.count; ++c) {
            m.problem.items.push_back({ g.part, c, g.part, -1, -1 });
            m.placedArea += g.sourceArea;
        }
        m.itemIds.push_back(in.id);
        m.loose.push_back(part.loose ? 1 : 0);
        m.spans.push_back(std::move(spans));
        m.lefts.push_back(std::move(lefts));
        m.problem.geometries.push_back(std::move(g));
    }
    m.problem.singleItemCount = int(m.problem.items.size());
    return m;
}

// Adds a container record: the strip cut at width units.
int AddStrip(Model& m, std::int64_t width)
{
    FullNest::PreparedContainer c;
    c.container = 0;
    c.freeRegion = { Contour { { { 0, 0 }, { width, 0 }, { width, m.height }, { 0, m.height } }, {} } };
    c.box = FullNest::ContoursBox(c.freeRegion);
    c.area = double(width) * double(m.height) / (m.problem.options.scale * m.problem.options.scale);
    c.copies = 1;
    m.problem.containers.push_back(std::move(c));
    return int(m.problem.containers.size()) - 1;
}

const FullNest::Orientation& OrientationOf(const Model& m, const Placement& q)
{
    return m.problem.geometries[std::size_t(q.geometry)].orientations[std::size_t(q.orientation)];
}

std::int64_t RightEdge(const Model& m, const Layout& layout)
{
    std::int64_t right = 0;
    for (const Placement& q : layout.placements)
        right = std::max(right, q.x + OrientationOf(m, q).box.right);
    return right;
}

// Placements at the float precision of the interface, or (for the final
// check, which puts them on the float grid itself) exactly where the search
// left them.
Solution ToSolution(const Model& m, const Layout& layout, std::int64_t foundAt, bool exact = false)
{
    Solution s;
    const double scale = m.problem.options.scale;
    // The strip starts where the exact outlines do: the search keeps its
    // outlines off the strip's start, and a grown copy's exact outline lies
    // its growth further in, so that a strip as long as the sheet would end
    // that far past it. The layout moves back by the whole units its
    // leftmost exact point lies right of 0 (or on by those it lies left of
    // it, rounding having put a point there), every copy alike.
    double least = std::numeric_limits<double>::infinity();
    for (const Placement& q : layout.placements)
        least = std::min(
            least, double(q.x) + m.lefts[std::size_t(q.geometry)][std::size_t(q.orientation)] * scale);
    const std::int64_t shift = std::isfinite(least) ? std::int64_t(std::floor(least)) : 0;
    // The exact outlines may reach a unit or so past their rounded ones; the
    // width is read back as a float that covers them.
    const double width = double(RightEdge(m, layout) - shift + 2) / scale;
    float up = float(width);
    if (double(up) < width) up = std::nextafter(up, std::numeric_limits<float>::infinity());
    s.stripWidth = double(up);
    s.foundAt = foundAt;
    double area = 0;
    for (const Placement& q : layout.placements) {
        const FullNest::Orientation& o = OrientationOf(m, q);
        const double x = double(q.x - shift) / scale;
        double y = double(q.y) / scale;
        // A copy cut to the strip's height goes where its exact outline fits.
        const FloatSpan& span = m.spans[std::size_t(q.geometry)][std::size_t(q.orientation)];
        if (!span.Empty())
            y = std::clamp(RoundToFloat(y), span.low, span.high);
        else if (!exact)
            y = RoundToFloat(y);
        s.placements.push_back({ m.itemIds[std::size_t(q.geometry)], float(o.angle),
            exact ? x : RoundToFloat(x), y, span.tolerant });
        area += m.problem.geometries[std::size_t(q.geometry)].sourceArea;
    }
    const double used = s.stripWidth * m.heightMm;
    s.density = used > 0 ? std::min(1.0, area / used) : 0.0;
    return s;
}

// What the workers share: the best layout (each one a new version, with
// the phase that found it), the failed attempts not yet reported to the
// calling thread, and the first fault.
struct Shared
{
    std::mutex lock;
    std::condition_variable wake;
    Layout best;
    std::int64_t bestWidth = 0;
    std::int64_t bestFoundAt = 0;
    std::uint64_t bestVersion = 0;
    Phase bestPhase = Explore;
    int failedAttempts = 0;
    int running = 0; // workers still searching
    std::exception_ptr fault;
    std::atomic<bool> faulted { false }; // ends the other workers too
    std::atomic<int> failuresInARow { 0 };
    std::atomic<std::int64_t> separateNs { 0 };
    std::atomic<int> exploreAttempts { 0 };
    std::atomic<int> exploreSuccesses { 0 };
    std::atomic<int> compressAttempts { 0 };
    std::atomic<int> compressSuccesses { 0 };
};

// One worker: its own generator, cache front and separator, the last kept
// for every attempt so that its prepared polygons are built once.
class Worker
{
public:
    Worker(const Model& model, const Settings& settings, Shared& shared, FullNest::NfpCache& cache,
        int container, std::uint64_t seed, const std::function<bool()>& stop)
        : m(model)
        , s(settings)
        , shared(shared)
        , random(seed)
        , rng(static_cast<std::uint32_t>(random.Next()))
        , local(cache, std::uint64_t(128) << 20)
        , container(container)
        , stop(stop)
    {
        // The separator polls the flag itself, so a stop ends a separation
        // in progress rather than waiting for it.
        state.stop = stop;
    }

    // Cuts the strip shorter and separates until the end of the phase, the
    // stop, or (with the failure limit) too many failed attempts in a row.
    void Exploration(std::int64_t end, bool reporting)
    {
        const std::int64_t attemptNs
            = std::clamp<std::int64_t>(s.exploreNs / 15, 200 * Millisecond, 20000 * Millisecond);
        double ratio = 0.02;
        while (!stop() && Now(s) < end) {
            if (s.exploreFailureLimit > 0 && shared.failuresInARow.load() >= s.exploreFailureLimit) break;
            Layout from;
            std::int64_t fromWidth = 0;
            Current(from, fromWidth);
            const double r = ratio * (0.5 + 0.5 * random.Uniform());
            std::int64_t width = std::max<std::int64_t>(1, std::llround(double(fromWidth) * (1.0 - r)));
            if (width >= fromWidth) break;
            if (!Load(from, end) || !Cut(fromWidth, width, end)) break;
            const std::int64_t t0 = Now(s);
            bool separated = PushApart(width, std::min(end, t0 + attemptNs));
            // Retries keep the weights the separator learnt: they mark the
            // overlaps that kept coming back. The second retry first lets two
            // parts of different shapes trade places, to lead the separator
            // out of the arrangement it could not clear.
            const auto retry = [&] { return PushApart(width, std::min(end, Now(s) + attemptNs), false); };
            if (!separated && !stop()) separated = retry();
            if (!separated && !stop() && Swap()) separated = retry();
            // A failed separation leaves little overlap behind: half the cut
            // given back often clears it, cheaper than starting again.
            for (int looser = 0; looser < 2 && !separated && !stop(); ++looser) {
                const std::int64_t wider = width + (fromWidth - width) / 2;
                if (wider <= width || wider >= fromWidth) break;
                width = wider;
                separated = retry();
            }
            shared.separateNs += Now(s) - t0;
            ++shared.exploreAttempts;
            if (separated && Offer(Separate, reporting)) {
                ++shared.exploreSuccesses;
                shared.failuresInARow = 0;
                ratio = std::min(0.04, ratio * 1.2);
            } else if (!stop()) {
                ++shared.failuresInARow;
                ratio = std::max(0.001, ratio * 0.8);
                if (reporting) PostFailure();
            }
        }
    }

    // Squeezes the shared best by a shrinking ratio: geometrically per
    // attempt with its own sequence, else linearly over the phase's time.
    void Compression(std::int64_t begin, std::int64_t end, bool reporting)
    {
        const std::int64_t span = std::max<std::int64_t>(1, end - begin);
        const std::int64_t attemptNs
            = std::clamp<std::int64_t>(s.compressNs / 30, 100 * Millisecond, 5000 * Millisecond);
        double ratio = s.firstShrink;
        while (!stop()) {
            const std::int64_t now = Now(s);
            if (now >= end) break;
            if (s.geometricShrink) {
                if (ratio < s.smallestShrink) break;
            } else {
                ratio
                    = s.firstShrink - (s.firstShrink - s.smallestShrink) * double(now - begin) / double(span);
            }
            // Workers squeeze by slightly different steps, so that they do not
            // all try the same strip.
            const double step = ratio * (0.75 + 0.5 * random.Uniform());
            Layout from;
            std::int64_t fromWidth = 0;
            Current(from, fromWidth);
            const std::int64_t limit = std::llround(double(fromWidth) * (1.0 - step));
            if (limit >= fromWidth) {
                if (s.geometricShrink)
                    ratio *= s.shrinkFactor;
                else
                    break;
                continue;
            }
            ++shared.compressAttempts;
            if (!Load(from, end)) break;
            if (PushApart(limit, std::min(end, now + attemptNs)) && Offer(Compress, reporting))
                ++shared.compressSuccesses;
            if (s.geometricShrink) ratio *= s.shrinkFactor;
        }
    }

private:
    void Current(Layout& layout, std::int64_t& width)
    {
        std::lock_guard guard(shared.lock);
        layout = shared.best;
        width = shared.bestWidth;
    }

    // Placing a copy can fetch no-fit polygons not made yet, costly on
    // outlines of many points: false once the deadline passed on the way.
    bool Load(const Layout& layout, std::int64_t deadline)
    {
        state.items.clear();
        for (const Placement& q : layout.placements) {
            if (stop() || Now(s) >= deadline) return false;
            FullNest::SeparatorItem item;
            item.item = q.item;
            item.geometry = q.geometry;
            state.place(item, q.orientation, q.x, q.y);
            state.items.push_back(item);
        }
        return true;
    }

    // Takes a slice of the strip's shortening out at a random place: copies
    // right of it move left by the slice, those reaching past the new end
    // are pulled back inside. The copies at the cut now overlap. False once
    // the deadline passed on the way.
    bool Cut(std::int64_t width, std::int64_t shorter, std::int64_t deadline)
    {
        const std::int64_t slice = width - shorter;
        const std::int64_t at = std::llround(random.Uniform() * double(shorter));
        for (FullNest::SeparatorItem& item : state.items) {
            if (stop() || Now(s) >= deadline) return false;
            std::int64_t x = item.x;
            if ((item.left + item.right) / 2 >= at) x -= slice;
            if (x + (item.right - item.x) > shorter) x = shorter - (item.right - item.x);
            state.place(item, item.orientation, x, item.y);
        }
        return true;
    }

    // Trades the places of an overlapping part and another of a different
    // shape, each turned at random; false when there is no such pair.
    bool Swap()
    {
        FullNest::SeparatorState::PenaltyList list;
        state.penalties(list);
        if (list.empty()) return false;
        const int n = int(state.items.size());
        const auto& pick = list[std::size_t(random.Next() % list.size())];
        const int a = (pick.j >= 0 && (random.Next() & 1)) ? pick.j : pick.i;
        for (int tries = 0; tries < 16; ++tries) {
            const int b = int(random.Next() % std::uint64_t(n));
            FullNest::SeparatorItem& x = state.items[std::size_t(a)];
            FullNest::SeparatorItem& y = state.items[std::size_t(b)];
            if (b == a || x.geometry == y.geometry) continue;
            const std::int64_t xl = x.left, xt = x.top, yl = y.left, yt = y.top;
            const int xo = state.randomOrientation(x.geometry), yo = state.randomOrientation(y.geometry);
            const auto& xb = m.problem.geometries[std::size_t(x.geometry)].orientations[std::size_t(xo)].box;
            const auto& yb = m.problem.geometries[std::size_t(y.geometry)].orientations[std::size_t(yo)].box;
            state.place(
                x, xo, yl - xb.left, std::clamp<std::int64_t>(yt - xb.top, -xb.top, m.height - xb.bottom));
            state.place(
                y, yo, xl - yb.left, std::clamp<std::int64_t>(xt - yb.top, -yb.top, m.height - yb.bottom));
            return true;
        }
        return false;
    }

    // The separation step: pushes the overlapping copies apart with every
    // right edge at or left of limit.
    bool PushApart(std::int64_t limit, std::int64_t deadline, bool fresh = true)
    {
        state.stripDirection = 0;
        state.stripLimit = limit;
        if (fresh) state.resetWeights();
        if (!state.separate(deadline)) return false;
        for (const FullNest::SeparatorItem& item : state.items)
            if (item.right > limit) return false;
        return true;
    }

    // The separator's layout becomes the shared best when it is shorter.
    bool Offer(Phase phase, bool reporting)
    {
        Layout layout;
        FullNest::SeparatorLayout(state, layout);
        if (layout.placements.size() != m.problem.items.size()) return false;
        const std::int64_t width = RightEdge(m, layout);
        std::lock_guard guard(shared.lock);
        if (width >= shared.bestWidth) return false;
        shared.best = std::move(layout);
        shared.bestWidth = width;
        shared.bestFoundAt = Now(s);
        ++shared.bestVersion;
        shared.bestPhase = phase;
        if (reporting) shared.wake.notify_all();
        return true;
    }

    void PostFailure()
    {
        std::lock_guard guard(shared.lock);
        ++shared.failedAttempts;
        shared.wake.notify_all();
    }

    const Model& m;
    const Settings& s;
    Shared& shared;
    Random random;
    std::mt19937 rng;
    FullNest::NfpCacheLocal local;
    int container;
    std::function<bool()> stop;
    FullNest::SeparatorStats stats;
    FullNest::SeparatorState state { m.problem, local, container, rng, stats };
};

class Run
{
public:
    Run(Model& model, const Settings& settings, const Report& report, std::int64_t start)
        : m(model)
        , s(settings)
        , report(report)
        , random(settings.seed)
        , start(start)
    {
        stop = [this] {
            return (s.stop && s.stop->load(std::memory_order_relaxed))
                || shared.faulted.load(std::memory_order_relaxed);
        };
    }

    Solution Go(PhaseTimes* times)
    {
        const std::int64_t exploreEnd = start + s.exploreNs;
        const std::int64_t runEnd = exploreEnd + s.compressNs;
        cache = std::make_unique<FullNest::NfpCache>(m.problem, FittingBase(m));
        local = std::make_unique<FullNest::NfpCacheLocal>(*cache, std::uint64_t(256) << 20);
        First(start + std::int64_t(double(s.exploreNs) * std::clamp(s.firstLayoutShare, 0.0, 1.0)));
        const std::int64_t explored = Now(s);
        const int count = WorkerCount(s.threads);
        if (times) {
            times->startNs = explored - start;
            times->threads = count;
            times->stackedCopies = stacked;
        }
        if (report) HandBack();
        // Worker seeds come from the run's generator, so one seed gives one
        // set of worker generators.
        std::vector<std::unique_ptr<Worker>> workers;
        for (int k = 0; k < count; ++k)
            workers.push_back(std::make_unique<Worker>(m, s, shared, *cache, strip, random.Next() | 1, stop));
        const bool reporting = bool(report);
        RunWorkers(workers, [&](Worker& w) { w.Exploration(exploreEnd, reporting); });
        const std::int64_t compressing = Now(s);
        if (times) times->exploreNs = compressing - explored;
        // An exploration that ended early leaves its time unspent; the
        // compression still ends within the whole budget.
        const std::int64_t compressEnd = std::min(runEnd, compressing + s.compressNs);
        RunWorkers(workers, [&](Worker& w) { w.Compression(compressing, compressEnd, reporting); });
        if (times) {
            times->compressNs = Now(s) - compressing;
            times->separateNs = shared.separateNs;
            times->exploreAttempts = shared.exploreAttempts;
            times->exploreSuccesses = shared.exploreSuccesses;
            times->compressAttempts = shared.compressAttempts;
            times->compressSuccesses = shared.compressSuccesses;
        }
        if (shared.best.placements.size() != m.problem.items.size())
            throw StripError("internal: the final layout misses copies");
        if (times) times->searchDensity = ToSolution(m, shared.best, shared.bestFoundAt, true).density;
        // The best layout, settled, unless it already was; with reports, never
        // longer than the last one reported, which serves where it would be.
        Settled final;
        if (handed && handed->version == shared.bestVersion) {
            final = *handed;
        } else {
            const bool fallback = handed.has_value();
            const std::int64_t budget
                = SettleBudget(fallback && stop() ? 200 * Millisecond : 2000 * Millisecond);
            // Settling gives the same again unless its deadline cut it short:
            // the newest best settled here but not reported (a hair longer
            // than the one before) is not settled twice.
            if (settledLast && settledLast->version == shared.bestVersion && settledLast->complete)
                final = *settledLast;
            else
                final = Settle(shared.best, shared.bestFoundAt, budget);
            if (fallback && (!final.clean || final.solution.stripWidth > handed->solution.stripWidth))
                final = *handed;
        }
        if (times) {
            times->settleNs = final.ns;
            times->settleMoves = final.moves;
        }
        // Checked in every build on the very placements handed back: a
        // rounding step that a compiler dropped, or a mend that fell short,
        // must not hand the caller copies over one another or off the strip.
        if (exact) {
            if (const std::string fault = LayoutFault(float(m.heightMm), *exact, final.solution);
                !fault.empty())
                throw StripError("internal: the final layout fails its check: " + fault);
        }
        if (report) report(final.solution, Final);
        return final.solution;
    }

    // Set before Go: the exact outlines the final layout is checked on.
    const std::vector<ItemInput>* exact = nullptr;
    double handBackStep = 0;

private:
    // Runs the phase on every worker and hands their reports to the report
    // callback here, on the calling thread, until the last worker ended.
    void RunWorkers(std::vector<std::unique_ptr<Worker>>& workers, const std::function<void(Worker&)>& phase)
    {
        {
            std::lock_guard guard(shared.lock);
            shared.running = int(workers.size());
        }
        const auto fail = [this] {
            std::lock_guard guard(shared.lock);
            if (!shared.fault) shared.fault = std::current_exception();
            shared.faulted = true;
        };
        std::vector<std::thread> threads;
        for (auto& w : workers) {
            try {
                threads.emplace_back([this, &phase, &fail, worker = w.get()] {
                    try {
                        phase(*worker);
                    } catch (...) {
                        fail();
                    }
                    std::lock_guard guard(shared.lock);
                    --shared.running;
                    shared.wake.notify_all();
                });
            } catch (...) {
                // A thread that could not start ends the run once the started
                // ones have stopped.
                fail();
                std::lock_guard guard(shared.lock);
                shared.running -= int(workers.size() - threads.size());
                break;
            }
        }
        // Each new best layout is settled here and reported when it is no
        // longer than the last one reported; each failed attempt reports
        // the last one again. After a stop only the final layout is settled.
        std::unique_lock guard(shared.lock);
        for (;;) {
            if (report && (!settledLast || settledLast->version != shared.bestVersion) && !stop()) {
                guard.unlock();
                HandBack();
                guard.lock();
                continue;
            }
            if (report && shared.failedAttempts > 0) {
                const int failed = std::exchange(shared.failedAttempts, 0);
                guard.unlock();
                for (int k = 0; k < failed && handed; ++k)
                    report(handed->solution, ExploreInfeasible);
                guard.lock();
                continue;
            }
            if (shared.running == 0) break;
            shared.wake.wait(guard);
        }
        guard.unlock();
        for (std::thread& t : threads)
            t.join();
        if (shared.fault) std::rethrow_exception(shared.fault);
    }

    void Keep(Layout layout)
    {
        shared.best = std::move(layout);
        shared.bestWidth = RightEdge(m, shared.best);
        shared.bestFoundAt = Now(s);
        ++shared.bestVersion;
        shared.bestPhase = Explore;
    }

    // A layout put on the float grid and mended where the exact outlines
    // overlap or leave the strip, and what that took.
    struct Settled
    {
        Solution solution;
        int moves = 0;
        std::int64_t ns = 0;
        bool clean = true;
        bool complete = true; // ended before its deadline
        std::uint64_t version = 0; // of the best layout it was settled from
    };

    // The settings' budget of settling one layout, else the given one.
    std::int64_t SettleBudget(std::int64_t fallback) const { return s.settleNs > 0 ? s.settleNs : fallback; }

    Settled Settle(const Layout& layout, std::int64_t foundAt, std::int64_t budget) const
    {
        Settled out;
        out.solution = ToSolution(m, layout, foundAt, exact != nullptr);
        if (!exact) return out;
        const std::int64_t t0 = Now(s);
        const std::int64_t deadline = budget >= std::numeric_limits<std::int64_t>::max() - t0
            ? std::numeric_limits<std::int64_t>::max()
            : t0 + budget;
        out.moves = SettleLayout(float(m.heightMm), *exact, handBackStep, out.solution, deadline, s.clock);
        const std::int64_t t1 = Now(s);
        out.ns = t1 - t0;
        out.complete = t1 < deadline;
        out.clean = LayoutFault(float(m.heightMm), *exact, out.solution).empty();
        return out;
    }

    // Settles the shared best layout and reports it with the phase that
    // found it, where it comes out clean and no longer than the last layout
    // reported (settling a shorter layout can leave it a hair longer).
    void HandBack()
    {
        Layout layout;
        std::int64_t foundAt = 0;
        std::uint64_t version = 0;
        Phase phase = Explore;
        {
            std::lock_guard guard(shared.lock);
            layout = shared.best;
            foundAt = shared.bestFoundAt;
            version = shared.bestVersion;
            phase = shared.bestPhase;
        }
        // The first layout must come back whole; later ones may give up
        // early, the one before serving on.
        const std::int64_t budget = SettleBudget(handed ? 250 * Millisecond : 2000 * Millisecond);
        settledLast = Settle(layout, foundAt, budget);
        settledLast->version = version;
        if (!settledLast->clean || (handed && settledLast->solution.stripWidth > handed->solution.stripWidth))
            return;
        handed = settledLast;
        report(handed->solution, phase);
    }

    // Every copy, largest first, each at its best position in a strip long
    // enough for all of them side by side, at its narrowest turn, until the
    // deadline or a stop; the copies still waiting then stand in columns
    // behind the others, so that the layout is whole however little time
    // it had. That strip is the container of the whole run: the separator
    // holds later layouts to their shorter lengths by its strip limit.
    void First(std::int64_t deadline)
    {
        const int n = int(m.problem.items.size());
        std::vector<int> order(static_cast<std::size_t>(n));
        for (int i = 0; i < n; ++i)
            order[std::size_t(i)] = i;
        const auto area = [&](int i) {
            return m.problem.geometries[std::size_t(m.problem.items[std::size_t(i)].geometry)].area;
        };
        std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return area(a) > area(b); });
        std::vector<int> turns;
        std::int64_t length = 0;
        for (const int i : order) {
            const auto& g = m.problem.geometries[std::size_t(m.problem.items[std::size_t(i)].geometry)];
            int pick = 0;
            for (std::size_t k = 1; k < g.orientations.size(); ++k) {
                const Box& b = g.orientations[k].box;
                const Box& p = g.orientations[std::size_t(pick)].box;
                if (b.right - b.left < p.right - p.left) pick = int(k);
            }
            turns.push_back(pick);
            const Box& b = g.orientations[std::size_t(pick)].box;
            length += b.right - b.left + 1;
        }
        const auto late = [&] { return stop() || Now(s) >= deadline; };
        for (int attempt = 0; attempt < 4; ++attempt) {
            strip = AddStrip(m, length + m.height);
            Layout layout;
            const bool finished = m.problem.placeSequence(
                *local, strip, order, turns, layout, late, nullptr, nullptr, 0, 0.0);
            if (int(layout.placements.size()) == n || !finished) {
                if (!finished) Stack(layout, order, turns);
                Keep(std::move(layout));
                return;
            }
            length *= 2;
        }
        throw StripError("internal: strip-width is running away: no first layout placed every item");
    }

    // The copies of order the layout lacks, in columns of the strip's height
    // right of everything placed, a unit apart.
    void Stack(Layout& layout, const std::vector<int>& order, const std::vector<int>& turns)
    {
        std::vector<bool> placed(m.problem.items.size(), false);
        for (const Placement& q : layout.placements)
            placed[std::size_t(q.item)] = true;
        std::int64_t column = layout.placements.empty() ? 0 : RightEdge(m, layout) + 1;
        std::int64_t y = 0, widest = 0;
        for (std::size_t p = 0; p < order.size(); ++p) {
            const int item = order[p];
            if (placed[std::size_t(item)]) continue;
            const int geometry = m.problem.items[std::size_t(item)].geometry;
            const Box& b
                = m.problem.geometries[std::size_t(geometry)].orientations[std::size_t(turns[p])].box;
            const std::int64_t h = b.bottom - b.top, w = b.right - b.left;
            if (y > 0 && y + h > m.height) {
                column += widest + 1;
                y = 0;
                widest = 0;
            }
            layout.placements.push_back({ item, geometry, turns[p], column - b.left, y - b.top, int(p), 0 });
            y += h + 1;
            widest = std::max(widest, w);
            ++stacked;
        }
        // Columns beyond the strip's container get a longer one.
        const std::int64_t right = RightEdge(m, layout);
        if (right > m.problem.containers[std::size_t(strip)].box.right) {
            strip = AddStrip(m, right + m.height);
            layout.container = strip;
        }
    }

    Model& m;
    const Settings& s;
    const Report& report;
    Random random;
    std::function<bool()> stop;
    std::unique_ptr<FullNest::NfpCache> cache;
    std::unique_ptr<FullNest::NfpCacheLocal> local;
    Shared shared;
    int strip = -1;
    std::int64_t start = 0;
    int stacked = 0;
    std::optional<Settled> settledLast; // by HandBack, reported or not
    std::optional<Settled> handed; // the last layout reported
};

} // namespace

Random::Random(std::uint64_t seed)
{
    for (std::uint64_t& word : state)
        word = SplitMix64(seed);
}

std::uint64_t Random::Next()
{
    const std::uint64_t result = Rotl(state[0] + state[3], 23) + state[0];
    const std::uint64_t t = state[1] << 17;
    state[2] ^= state[0];
    state[3] ^= state[1];
    state[1] ^= state[2];
    state[0] ^= state[3];
    state[2] ^= t;
    state[3] = Rotl(state[3], 45);
    return result;
}

double Random::Uniform()
{
    return double(Next() >> 11) * 0x1.0p-53;
}

int WorkerCount(int threads)
{
    if (threads > 0) return threads;
    const int hardware = int(std::thread::hardware_concurrency());
    return std::clamp(hardware - 1, 1, 8);
}

double HeightSlack(const ItemInput& item)
{
    return item.drawnReach > 0 ? HeightToleranceAt(item.drawnReach) : 0;
}

bool FitsStrip(
    const std::vector<std::array<float, 2>>& points, float rotation, float height, double drawnReach)
{
    if (!(height > 0.0f) || !std::isfinite(height)) return false;
    const double scale = Settings {}.unitsPerMm;
    ItemInput item;
    item.drawnReach = drawnReach;
    item.points = CleanOutline(points, 1.0 / scale);
    if (item.points.size() < 3) return false;
    // Lower than the strip by more than the growth, the search holds a copy
    // within the strip by itself; higher up, it takes the turn where some
    // float y puts the copy within the strip, as the run does.
    const PlacedOutline turned = MapOutline(item, { 0, rotation, 0.0, 0.0 });
    if (turned.maxY - turned.minY <= double(height) - (2 * LooseGrowth + 2) / scale) return true;
    return !FloatsWithinHeight(item, rotation, height).Empty();
}

Solution Optimise(float stripHeight, const std::vector<ItemInput>& items, const Settings& settings,
    const Report& report, PhaseTimes* times)
{
    const std::int64_t start = settings.startNs ? settings.startNs : Now(settings);
    const std::vector<ItemInput> cleaned = CheckInput(stripHeight, items, settings.unitsPerMm);
    const double step = HandBackStep(stripHeight, cleaned);
    Model model = BuildModel(stripHeight, cleaned, settings.unitsPerMm, settings.stop);
    Run run(model, settings, report, start);
    run.exact = &cleaned;
    run.handBackStep = step;
    return run.Go(times);
}

} // namespace StripOpt
