#include "nesting/StripNest.h"

#include "nesting/StripNestInternals.h"

#include <atomic>
#include <chrono>
#include <cstring>
#include <memory>
#include <new>
#include <random>
#include <string>

struct StripNestHandle
{
    // Shared with the run, which may outlive the handle.
    std::shared_ptr<std::atomic<bool>> stop = std::make_shared<std::atomic<bool>>(false);
};

namespace {

thread_local std::unique_ptr<std::string> lastError;

struct Mapping
{
    const char* fragment;
    const char* text;
};

// Checked in order; the first fragment found in the failure text wins.
constexpr Mapping Mappings[] = {
    { "Simple polygon must have at least 3 points", "a shape has fewer than 3 points" },
    { "Simple polygon should not contain duplicate points", "a shape has duplicate vertices" },
    { "Simple polygon has non-consecutive duplicate vertices", "a shape has duplicate vertices" },
    { "Simple polygon has no area", "a shape has zero area" },
    { "degenerate edge", "a shape contains a zero-length edge" },
    { "Offset resulted in an empty polygon", "a shape is too thin to be offset for clearance" },
    { "No support for multipolygons yet", "multi-polygon shapes are not supported" },
    { "No support for multipolygon shapes yet", "multi-polygon shapes are not supported" },
    { "invalid rectangle", "invalid rectangle dimensions" },
    { "invalid circle radius", "invalid circle radius" },
    { "invalid circle center", "invalid circle center" },
    { "strip height must be positive", "material height must be greater than zero" },
    { "strip maximum width must be positive", "material width must be greater than zero" },
    { "strip width must be positive", "material width must be greater than zero" },
    { "strip-width is running away", "one or more shapes are too large to fit within the material height" },
    { "All items should have consecutive IDs", "item identifiers must be consecutive starting from 0" },
    { "All bins should have consecutive IDs", "bin identifiers must be consecutive starting from 0" },
    { "must have at least one item with positive demand",
        "at least one shape with non-zero quantity is required" },
    { "must have at least one bin with positive stock", "at least one bin with non-zero stock is required" },
    { "Quality zones must have unique qualities", "quality zones must have unique quality values" },
    { "All quality zones must be below", "quality zone value exceeds the supported range" },
    { "All quality zones must have lower quality than", "quality zone value exceeds the supported range" },
    { "null pointer passed", "missing required input" },
    { "invalid UTF-8", "input contains invalid text encoding" },
    { "failed to convert input", "input data could not be converted" },
    { "null callback pointer", "a required callback was not provided" },
    { "could not create output directory", "output directory could not be created" },
    // The optimiser's own consistency failures.
    { "internal:", "an internal error occurred" },
    { "unknown panic", "an internal error occurred" },
};

constexpr std::uint64_t DefaultExploreSeconds = 480;
constexpr std::uint64_t DefaultCompressSeconds = 120;
// Longer budgets than this are no budget at all; they keep the nanoseconds
// in range.
constexpr std::uint64_t LongestSeconds = 1000000000ULL;

std::int64_t SteadyNow()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
        std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// The moment the module first converted a layout in this process; layouts'
// times count from it.
std::atomic<std::int64_t> epoch { 0 };

std::int64_t Epoch()
{
    std::int64_t first = epoch.load();
    if (first == 0) {
        const std::int64_t now = SteadyNow();
        // Another run's thread may have been first.
        first = epoch.compare_exchange_strong(first, now) ? now : first;
    }
    return first;
}

// Fills the record; the placements are the caller's to free.
void Convert(const StripOpt::Solution& from, StripNestSolution& to)
{
    const std::int64_t since = Epoch();
    to.strip_width = float(from.stripWidth);
    to.density = float(from.density);
    to.found_after_s = from.foundAt > since ? std::uint64_t((from.foundAt - since) / 1000000000) : 0;
    to.placement_count = std::uint32_t(from.placements.size());
    to.placements = to.placement_count ? new StripNestPlacement[to.placement_count] : nullptr;
    for (std::uint32_t i = 0; i < to.placement_count; ++i) {
        const StripOpt::PlacedCopy& p = from.placements[i];
        to.placements[i] = { p.itemId, p.rotation, float(p.x), float(p.y) };
    }
}

// Well-formed UTF-8: no stray continuation bytes, no overlong forms, no
// surrogates, nothing above U+10FFFF.
// The offset of the first byte that breaks it, or -1.
std::ptrdiff_t Utf8Fault(const unsigned char* text)
{
    const unsigned char* s = text;
    while (*s) {
        const unsigned char* at = s;
        const unsigned char c = *s++;
        if (c < 0x80) continue;
        int more = 0;
        std::uint32_t code = 0, least = 0;
        if ((c & 0xe0) == 0xc0)
            more = 1, code = c & 0x1f, least = 0x80;
        else if ((c & 0xf0) == 0xe0)
            more = 2, code = c & 0x0f, least = 0x800;
        else if ((c & 0xf8) == 0xf0)
            more = 3, code = c & 0x07, least = 0x10000;
        else
            return at - text;
        for (int k = 0; k < more; ++k, ++s) {
            if ((*s & 0xc0) != 0x80) return at - text;
            code = (code << 6) | (*s & 0x3f);
        }
        if (code < least || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff)) return at - text;
    }
    return -1;
}

void CheckName(const char* name)
{
    if (!name) return; // runs as "unnamed"
    // The decoding error is worded so that it is read as a conversion failure,
    // not as a text-encoding fault of the parts.
    const std::ptrdiff_t fault = Utf8Fault(reinterpret_cast<const unsigned char*>(name));
    if (fault >= 0)
        throw StripOpt::StripError("failed to convert input: invalid utf-8 sequence from index "
            + std::to_string(fault) + " of the instance name");
}

} // namespace

std::string StripNestUserText(const std::string& failure)
{
    const std::string prefix = "Pack Wise Unsuccessful: ";
    for (const Mapping& m : Mappings)
        if (failure.find(m.fragment) != std::string::npos) return prefix + m.text;
    return prefix + "an unexpected error occurred. Please check the diagnostic log for details.";
}

std::int64_t StripNestEpochNs()
{
    return epoch.load();
}

void StripNestSetError(const std::string& failure)
{
    lastError = std::make_unique<std::string>(StripNestUserText(failure));
}

StripOpt::Settings StripNestSettings(
    std::uint64_t exploreSeconds, std::uint64_t compressSeconds, std::uint64_t seed, bool quality)
{
    StripOpt::Settings s;
    const std::uint64_t explore
        = std::min(exploreSeconds ? exploreSeconds : DefaultExploreSeconds, LongestSeconds);
    const std::uint64_t compress
        = std::min(compressSeconds ? compressSeconds : DefaultCompressSeconds, LongestSeconds);
    s.exploreNs = std::int64_t(explore) * 1000000000;
    s.compressNs = std::int64_t(compress) * 1000000000;
    s.seed = seed ? seed : std::uint64_t(std::random_device {}()) << 32 ^ std::random_device {}();
    if (s.seed == 0) s.seed = 1;
    if (quality) {
        s.exploreFailureLimit = 10;
        s.geometricShrink = true;
    }
    return s;
}

std::int32_t StripNestGuarded(const std::function<void()>& body)
{
    try {
        body();
        return 0;
    } catch (const std::bad_alloc&) {
        throw; // exhausted memory ends the process
    } catch (const std::exception& e) {
        StripNestSetError(*e.what() ? e.what() : "unknown panic");
    } catch (...) {
        StripNestSetError("unknown panic");
    }
    return -1;
}

extern "C" {

StripNestHandle* stripnest_create(void)
{
    return new StripNestHandle;
}

int32_t stripnest_run(StripNestHandle* handle, const StripNestInstance* instance, uint64_t explore_s,
    uint64_t compress_s, uint64_t seed, uint8_t quality, StripNestProgressFn progress, void* user_data,
    StripNestSolution* result_out)
{
    if (!handle || !instance || !result_out) {
        StripNestSetError("null pointer passed for handle, instance, or result_out");
        return -1;
    }
    const std::shared_ptr<std::atomic<bool>> stop = handle->stop;
    // The budgets cover the whole call, the input's conversion included.
    const std::int64_t runStart = SteadyNow();
    return StripNestGuarded([&] {
        CheckName(instance->name);
        if (instance->item_count && !instance->items)
            throw StripOpt::StripError("null pointer passed for the items");
        std::vector<StripOpt::ItemInput> items;
        items.reserve(instance->item_count);
        for (std::uint32_t i = 0; i < instance->item_count; ++i) {
            const StripNestItem& in = instance->items[i];
            StripOpt::ItemInput item;
            item.id = in.id;
            item.demand = in.demand;
            if (in.rotations && in.rotation_count) {
                item.hasRotations = true;
                item.rotations.assign(in.rotations, in.rotations + in.rotation_count);
            }
            if (in.point_count && !in.points)
                throw StripOpt::StripError("null pointer passed for the points");
            for (std::uint32_t k = 0; k < in.point_count; ++k)
                item.points.push_back({ in.points[2 * k], in.points[2 * k + 1] });
            // No reach given: the points were rounded where they are.
            item.drawnReach = std::isfinite(in.drawn_reach) && in.drawn_reach != 0.0f
                ? std::fabs(double(in.drawn_reach))
                : StripOpt::Reach(item.points);
            items.push_back(std::move(item));
        }
        StripOpt::Settings settings = StripNestSettings(explore_s, compress_s, seed, quality != 0);
        settings.stop = stop.get();
        settings.startNs = runStart;
        StripOpt::Report report;
        if (progress) {
            report = [&](const StripOpt::Solution& s, StripOpt::Phase phase) {
                StripNestSolution record {};
                Convert(s, record);
                progress(&record, int32_t(phase), user_data);
                delete[] record.placements;
            };
        }
        const StripOpt::Solution final = StripOpt::Optimise(instance->strip_height, items, settings, report);
        Convert(final, *result_out);
    });
}

void stripnest_request_stop(StripNestHandle* handle)
{
    if (handle) handle->stop->store(true);
}

const char* stripnest_last_error(void)
{
    return lastError ? lastError->c_str() : nullptr;
}

void stripnest_free_error(const char* text)
{
    if (text) lastError.reset();
}

void stripnest_free_result(StripNestSolution* solution)
{
    if (!solution || !solution->placements || solution->placement_count == 0) return;
    delete[] solution->placements;
    solution->placements = nullptr;
    solution->placement_count = 0;
}

void stripnest_free(StripNestHandle* handle)
{
    delete handle;
}

} // extern "C"
