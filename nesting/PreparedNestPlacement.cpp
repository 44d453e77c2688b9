// PreparedNest's evaluation: individuals placed into a container or across sheets,
// and placed layouts expanded into per-copy results.

#include "nesting/FullNest.h"
#include "nesting/NfpCache.h"
#include "nesting/PlaceItem.h"
#include "nesting/UnionBatches.h"

#include <chrono>
#include <cmath>
#include <limits>
#include <numbers>

namespace FullNest {

namespace {

using Clock = std::chrono::steady_clock;

// A layout placing less than the bound by more than this share cannot win.
constexpr double BoundSlack = 0.999999999;

std::uint64_t NanosecondsSince(Clock::time_point t0)
{
    return static_cast<std::uint64_t>(
        std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - t0).count());
}

// Grows the box by an orientation's box, which is relative to the placement point. The first call
// overwrites instead of merging, so the coordinates of an unset box never enter the result.
void Extend(PlacedBox& placed, const Box& offsets, std::int64_t x, std::int64_t y)
{
    const double l = static_cast<double>(x + offsets.left), t = static_cast<double>(y + offsets.top);
    const double r = static_cast<double>(x + offsets.right), b = static_cast<double>(y + offsets.bottom);
    if (!placed.valid) {
        placed = { l, t, r, b, true };
        return;
    }
    placed.left = std::min(placed.left, l);
    placed.top = std::min(placed.top, t);
    placed.right = std::max(placed.right, r);
    placed.bottom = std::max(placed.bottom, b);
}

const Orientation& OrientationOf(const PreparedNest& p, const Placement& q)
{
    return p.geometries[static_cast<std::size_t>(q.geometry)]
        .orientations[static_cast<std::size_t>(q.orientation)];
}

// The density value of the placements on one container record (those of the subset
// when given).
double Density(const PreparedNest& p, int container, const std::vector<Placement>& placements,
    const std::vector<int>* subset, const PlacedBox& box)
{
    // Options 1 to 5 score the bounding box of the placed parts against the container's box; any
    // other value scores the leftover region, which needs the placements themselves.
    const PreparedContainer& c = p.containers[static_cast<std::size_t>(container)];
    if (p.options.density >= 1 && p.options.density <= 5)
        return NormalizedBoxScore(p.options.density, c.box, box);
    return LeftoverScore(p, c, placements, subset);
}

// One open sheet of the sheet filler.
struct Sheet
{
    PlacedBox box;
    // Indices into layout.placements, not item indices. The sheet itself has the same position
    // here as in layout.sheets.
    std::vector<int> placements;
};

} // namespace

// Places the items in the given order into one container; orientations runs parallel to order by
// position, not by item index. An item that does not fit is skipped and the call still succeeds.
// False means stop asked for an end, and layout is then partial.
bool PreparedNest::placeSequence(NfpCacheLocal& cache, int container, const std::vector<int>& order,
    const std::vector<int>& orientations, Layout& layout, const std::function<bool()>& stop,
    EvaluationStats* stats, const Layout* parent, int reuseCount, double bound) const
{
    // Cleared before parent is read, so parent must not point to the same layout.
    layout = Layout {};
    layout.container = container;
    const int n = static_cast<int>(order.size());
    PlacedBox placed;
    int e = 0;
    auto batches = std::make_shared<UnionBatches>();
    // The caller vouches that the first reuseCount positions of order and orientations equal those
    // the parent was built from; here just the container is checked.
    if (parent && parent->container == container && reuseCount > 0) {
        e = std::min(reuseCount, n);
        for (const Placement& q : parent->placements) {
            // Placements are stored by rising order, so the first one past the prefix ends the
            // copy. With e = 3 and parent orders 0, 2, 5, the first two are taken; position 1,
            // which found no place in the parent, is not tried again.
            if (q.order < 0 || q.order >= e) break;
            layout.placements.push_back(q);
            Extend(placed, OrientationOf(*this, q).box, q.x, q.y);
            layout.score += geometries[static_cast<std::size_t>(q.geometry)].sourceArea;
        }
        // Needs the finished list of kept placements, so it comes after the loop.
        if (parent->batches) *batches = parent->batches->sharedWith(layout.placements);
    }
    if (stats) {
        stats->reused += static_cast<std::uint64_t>(e);
        stats->attempted += static_cast<std::uint64_t>(n - e);
    }
    PlacementBuffers buffers;
    for (int p = e; p < n; ++p) {
        if (stop && stop()) return false;
        const int item = order[static_cast<std::size_t>(p)];
        const int geometry = items[static_cast<std::size_t>(item)].geometry;
        const int orientation = orientations[static_cast<std::size_t>(p)];
        Point64 at;
        // The null subset stands for all placements so far, since they share one container.
        // Passing stop lets a long search end early, so a false result has two meanings, told
        // apart below.
        if (!placeItem(cache, *this, container, geometry, orientation, layout.placements, nullptr, placed,
                buffers, stats, at, batches.get(), stop ? &stop : nullptr)) {
            // Given up on the way, not a copy that fits nowhere.
            if (stop && stop()) return false;
            // Later items are still tried, as a smaller one may fit where this one did not.
            continue;
        }
        // The position p is kept as the placement's order, which a later call reusing this layout
        // needs to find its prefix.
        layout.placements.push_back({ item, geometry, orientation, at.x, at.y, p, 0 });
        Extend(placed,
            geometries[static_cast<std::size_t>(geometry)]
                .orientations[static_cast<std::size_t>(orientation)]
                .box,
            at.x, at.y);
        layout.score += geometries[static_cast<std::size_t>(geometry)].sourceArea;
    }
    batches->finish(layout.placements);
    layout.batches = std::move(batches);
    // Score is the sum of source areas, so fill is the share of the container used: 600 placed in
    // 800 gives 0.75. A container without area gives 0.
    const double area = containers[static_cast<std::size_t>(container)].area;
    layout.fill = area > 0 ? layout.score / area : 0;
    // Density is left uncomputed for a layout that cannot reach the bound, and the largest double
    // marks it. With a bound of 1000000 a score under 999999.999 is cut. The layout is still
    // complete and the call returns true.
    if (bound * BoundSlack > layout.score) {
        layout.density = std::numeric_limits<double>::max();
        if (stats) ++stats->pruned;
    } else if (!layout.placements.empty()) {
        const auto t0 = Clock::now();
        layout.density = Density(*this, container, layout.placements, nullptr, placed);
        if (stats) stats->densityTime += NanosecondsSince(t0);
    }
    return true;
}

// First fit over several sheets: an item goes to the earliest opened sheet that takes it, and a
// new sheet is opened when none does. Order, orientations, parent and the return value follow the
// same rules as in placeSequence.
bool PreparedNest::placeSequenceOnSheets(NfpCacheLocal& cache, const std::vector<int>& order,
    const std::vector<int>& orientations, Layout& layout, const std::function<bool()>& stop,
    EvaluationStats* stats, const Layout* parent, int reuseCount, double bound) const
{
    layout = Layout {};
    // Names the first usable container record as the layout's own; once sheets exist, expandLayout
    // takes the container from the sheet instead.
    for (std::size_t c = 0; c < containers.size(); ++c) {
        if (containers[c].copies != 0 && !containers[c].freeRegion.empty()) {
            layout.container = static_cast<int>(c);
            break;
        }
    }
    const int n = static_cast<int>(order.size());
    std::vector<Sheet> sheets;
    // Sheets opened so far per container record. It numbers the copies from 0 and enforces the
    // record's copy limit.
    std::vector<int> opened(containers.size(), 0);
    // Appends to layout.sheets and sheets together, so that one index serves both.
    const auto openSheet = [&](int container) {
        layout.sheets.push_back({ container, opened[static_cast<std::size_t>(container)]++, 0 });
        sheets.emplace_back();
    };
    // The sheet named by q must already be open. The index is noted before the placement is
    // appended, so it points at the new entry.
    const auto addToSheet = [&](const Placement& q) {
        Sheet& sheet = sheets[static_cast<std::size_t>(q.sheet)];
        Extend(sheet.box, OrientationOf(*this, q).box, q.x, q.y);
        const double a = geometries[static_cast<std::size_t>(q.geometry)].sourceArea;
        layout.sheets[static_cast<std::size_t>(q.sheet)].area += a;
        layout.score += a;
        sheet.placements.push_back(static_cast<int>(layout.placements.size()));
        layout.placements.push_back(q);
    };

    int e = 0;
    if (parent && !parent->sheets.empty() && reuseCount > 0) {
        e = std::min(reuseCount, n);
        for (const Placement& q : parent->placements) {
            if (q.order < 0 || q.order >= e) break;
            // Reopens the parent's sheets in their original order up to the one needed, which also
            // restores the counts in opened, so copy numbers match and the limits hold for sheets
            // opened later.
            while (q.sheet >= static_cast<int>(sheets.size()))
                openSheet(parent->sheets[sheets.size()].container);
            addToSheet(q);
        }
    }
    if (stats) {
        stats->reused += static_cast<std::uint64_t>(e);
        stats->attempted += static_cast<std::uint64_t>(n - e);
    }

    PlacementBuffers buffers;
    // Stand for a bare sheet. The empty list matters: a null subset would make the placements of
    // all the other sheets count as obstacles.
    const PlacedBox empty;
    const std::vector<int> none;
    for (int p = e; p < n; ++p) {
        if (stop && stop()) return false;
        const int item = order[static_cast<std::size_t>(p)];
        const int geometry = items[static_cast<std::size_t>(item)].geometry;
        const int orientation = orientations[static_cast<std::size_t>(p)];
        Point64 at;
        int sheet = -1;
        // Stop is not handed to placeItem here, so it takes effect between items and a failed
        // placement plainly means no fit on that sheet.
        for (std::size_t s = 0; s < sheets.size() && sheet < 0; ++s)
            if (placeItem(cache, *this, layout.sheets[s].container, geometry, orientation, layout.placements,
                    &sheets[s].placements, sheets[s].box, buffers, stats, at))
                sheet = static_cast<int>(s);
        if (sheet < 0) {
            for (std::size_t c = 0; c < containers.size(); ++c) {
                const PreparedContainer& record = containers[c];
                if (record.copies == 0 || record.freeRegion.empty()) continue;
                // A positive count caps the sheets of this record, 0 was skipped above, and a
                // negative count has no cap.
                if (record.copies > 0 && opened[c] >= record.copies) continue;
                // The item is tried on the bare sheet before the sheet is opened, so a layout
                // never holds a sheet without a placement.
                if (placeItem(cache, *this, static_cast<int>(c), geometry, orientation, layout.placements,
                        &none, empty, buffers, stats, at)) {
                    openSheet(static_cast<int>(c));
                    sheet = static_cast<int>(sheets.size()) - 1;
                    break;
                }
            }
        }
        if (sheet < 0) continue;
        addToSheet({ item, geometry, orientation, at.x, at.y, p, sheet });
    }

    // Fill is taken over all opened sheets: 150 placed on two sheets of 100 gives 0.75. The last
    // value below covers the latest sheet alone, so 50 on it gives 0.5.
    double sheetArea = 0;
    for (const SheetUse& s : layout.sheets)
        sheetArea += containers[static_cast<std::size_t>(s.container)].area;
    layout.fill = sheetArea > 0 ? layout.score / sheetArea : 0;
    if (!layout.sheets.empty()) {
        const double lastArea = containers[static_cast<std::size_t>(layout.sheets.back().container)].area;
        layout.last = lastArea > 0 ? layout.sheets.back().area / lastArea : 0;
    }
    if (layout.score < bound * BoundSlack) {
        layout.density = std::numeric_limits<double>::max();
        if (stats) ++stats->pruned;
    } else if (!layout.sheets.empty()) {
        const auto t0 = Clock::now();
        // The mean over the sheets, each scored from its own placements and box, so that layouts
        // with different sheet counts stay comparable.
        double sum = 0;
        for (std::size_t s = 0; s < sheets.size(); ++s)
            sum += Density(
                *this, layout.sheets[s].container, layout.placements, &sheets[s].placements, sheets[s].box);
        layout.density = sum / static_cast<double>(sheets.size());
        if (stats) stats->densityTime += NanosecondsSince(t0);
    }
    return true;
}

// Appends to out without clearing it. A single item gives one result, a cluster item one for each
// of its two members.
void PreparedNest::expandLayout(const Layout& layout, std::vector<ResultPlacement>& out) const
{
    for (const Placement& q : layout.placements) {
        const Orientation& o = OrientationOf(*this, q);
        const double a = o.angle;
        const bool m = o.mirrored;
        // Without sheets the layout's own container and stage apply; with sheets both values come
        // from the sheet the placement names.
        int container = layout.container, copy = layout.stage;
        if (!layout.sheets.empty()) {
            const SheetUse& s = layout.sheets[static_cast<std::size_t>(q.sheet)];
            container = s.container;
            copy = s.copy;
        }
        const Item& item = items[static_cast<std::size_t>(q.item)];
        if (item.memberA < 0) {
            addResultPlacement(
                container, copy, q.item, a, m, static_cast<double>(q.x), static_cast<double>(q.y), out);
            continue;
        }
        const Geometry& g = geometries[static_cast<std::size_t>(q.geometry)];
        // A cluster is mirrored in x first and then turned, so a member's offset goes through the
        // same steps. At 90 degrees an offset of (10, 0) moves the member by (0, 10), and by (0,
        // -10) when the cluster is mirrored.
        const double rad = a * std::numbers::pi / 180.0;
        const double cs = std::cos(rad), sn = std::sin(rad);
        for (std::size_t k = 0; k < 2 && k < g.members.size(); ++k) {
            const Geometry::Member& member = g.members[k];
            const double ox = m ? -static_cast<double>(member.offsetX) : static_cast<double>(member.offsetX);
            const double oy = static_cast<double>(member.offsetY);
            // Mirroring the cluster reverses the sense of the member's own turn: a member at 30 in
            // a mirrored cluster at 90 ends at 60. Two mirrorings cancel out. The sum may leave 0
            // to 360; addResultPlacement wraps it.
            addResultPlacement(container, copy, k == 0 ? item.memberA : item.memberB,
                a + (m ? -member.angle : member.angle), m != member.mirrored,
                static_cast<double>(q.x) + cs * ox - sn * oy, static_cast<double>(q.y) + sn * ox + cs * oy,
                out);
        }
    }
}

// itemIndex must name a single item, since a cluster item has no part to look up; expandLayout
// passes the members for that reason.
void PreparedNest::addResultPlacement(int container, int copy, int itemIndex, double angle, bool mirrored,
    double x, double y, std::vector<ResultPlacement>& out) const
{
    const Item& item = items[static_cast<std::size_t>(itemIndex)];
    const NestPart& part = parts[static_cast<std::size_t>(item.part)];
    const PreparedContainer& record = containers[static_cast<std::size_t>(container)];
    // The part's own origin sits at the owner offset in the shared geometry, and the
    // part is the owner turned back by the owner angle.
    const double rad = angle * std::numbers::pi / 180.0;
    const double ox
        = mirrored ? -static_cast<double>(part.ownerOffsetX) : static_cast<double>(part.ownerOffsetX);
    const double oy = static_cast<double>(part.ownerOffsetY);
    ResultPlacement r;
    r.part = item.part;
    r.copy = item.copy;
    r.geometryId = part.geometryId;
    r.container = record.container;
    // Copies count from 0 within a record, and firstCopy shifts them to the container's numbering:
    // copy 1 with firstCopy 3 gives sheet 4.
    r.sheet = copy + record.firstCopy;
    // The owner offset is in scaled units like x and y, so it is turned and added before the
    // division by the scale.
    r.x = (x + std::cos(rad) * ox - std::sin(rad) * oy) / options.scale;
    r.y = (y + std::sin(rad) * ox + std::cos(rad) * oy) / options.scale;
    // fmod keeps the sign, so an owner angle of 120 with a turn of 90, unmirrored, gives -30 and
    // then 330.
    double turned = std::fmod((mirrored ? part.ownerAngle : -part.ownerAngle) + angle, 360.0);
    if (turned < 0) turned += 360.0;
    // A tiny negative angle plus 360 can round to exactly 360, which must become 0 to keep the
    // result below 360.
    if (turned >= 360.0) turned -= 360.0;
    r.angle = turned;
    r.mirrored = mirrored;
    out.push_back(r);
}

} // namespace FullNest
