#pragma once

// Small hand-made prepared problems for the separator tests: rectangles at a few
// turns on one rectangular container, and the independent check of a layout with
// the reference clipper.

#include "NestingOracle.h"
#include "NestingTestRings.h"

#include "nesting/ContourHelpers.h"
#include "nesting/FullNest.h"
#include "nesting/NfpCache.h"
#include "nesting/SeparatorState.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

namespace separatortest {

using FullNest::Contours;
using FullNest::Layout;
using FullNest::Point64;
using FullNest::PreparedNest;

// A problem built up by the test, its cache made on first use.
class Problem
{
public:
    Problem() { problem.options.density = 1; }

    // A w x h rectangle with its corner at the origin, at the turns given; its
    // source area is its area in square units.
    int Rectangle(std::int64_t w, std::int64_t h, std::initializer_list<double> angles = { 0.0 })
    {
        return Outline(testrings::Rect(0, 0, w, h), angles);
    }

    // Any counter-clockwise ring, at the turns given.
    int Outline(const FullNest::Path64& ring, std::initializer_list<double> angles = { 0.0 })
    {
        FullNest::Geometry g;
        g.ownerPart = g.part = static_cast<int>(problem.geometries.size());
        g.contours = { { ring, {} } };
        g.area = std::fabs(FullNest::ContoursArea(g.contours));
        g.sourceArea = g.area;
        g.vertexCount = static_cast<int>(ring.size());
        for (const double a : angles) {
            FullNest::Orientation o;
            o.angle = a;
            o.angleKey = static_cast<int>(std::lround(a * 1000)) % 360000;
            o.contours = FullNest::RotateContours(g.contours, a, false);
            o.box = FullNest::ContoursBox(o.contours);
            g.orientations.push_back(o);
        }
        g.BuildLevels();
        problem.geometries.push_back(g);
        FullNest::NestPart part;
        part.id = g.part;
        part.geometryOwner = g.part;
        problem.parts.push_back(part);
        return g.part;
    }

    int Item(int geometry)
    {
        problem.items.push_back({ geometry, static_cast<int>(problem.items.size()), geometry, -1, -1 });
        problem.singleItemCount = static_cast<int>(problem.items.size());
        return static_cast<int>(problem.items.size()) - 1;
    }

    void Container(std::int64_t w, std::int64_t h)
    {
        FullNest::PreparedContainer c;
        c.freeRegion = { { testrings::Rect(0, 0, w, h), {} } };
        c.box = FullNest::ContoursBox(c.freeRegion);
        c.area = static_cast<double>(w * h);
        c.copies = 1;
        problem.containers.push_back(c);
    }

    FullNest::NfpCacheLocal& Cache(FullNest::NfpCache::BaseComputation compute = {})
    {
        if (!local) {
            cache = std::make_unique<FullNest::NfpCache>(problem, std::move(compute));
            local = std::make_unique<FullNest::NfpCacheLocal>(*cache, 64u << 20);
        }
        return *local;
    }

    PreparedNest problem;
    std::unique_ptr<FullNest::NfpCache> cache;
    std::unique_ptr<FullNest::NfpCacheLocal> local;
};

// A separator over the problem's first container with its own generator and
// counters.
struct Separator
{
    explicit Separator(Problem& p, std::uint32_t seed = 7)
        : random(seed)
        , state(p.problem, p.Cache(), 0, random, stats)
    {
    }

    // Appends the item at the orientation and position; weights back to the start.
    void Add(int item, int orientation, std::int64_t x, std::int64_t y)
    {
        FullNest::SeparatorItem s;
        s.item = item;
        s.geometry = state.problem().items[static_cast<std::size_t>(item)].geometry;
        state.place(s, orientation, x, y);
        state.items.push_back(s);
        state.resetWeights();
    }

    double Total()
    {
        FullNest::SeparatorState::PenaltyList list;
        return state.penalties(list);
    }

    std::mt19937 random;
    FullNest::SeparatorStats stats;
    FullNest::SeparatorState state;
};

// A layout of the problem's first container from (item, orientation, x, y).
inline Layout MakeLayout(const PreparedNest& p, std::initializer_list<std::array<std::int64_t, 4>> placed)
{
    Layout layout;
    layout.container = 0;
    for (const auto& q : placed) {
        const int item = static_cast<int>(q[0]);
        const int g = p.items[static_cast<std::size_t>(item)].geometry;
        layout.placements.push_back({ item, g, static_cast<int>(q[1]), q[2], q[3], -1, 0 });
        layout.score += p.geometries[static_cast<std::size_t>(g)].sourceArea;
    }
    return layout;
}

// The independent check: no two placed parts share area and every part lies in
// its container's free region, by the reference clipper. Empty when it passes.
inline std::string CheckLayout(const PreparedNest& p, const Layout& layout)
{
    const auto moved = [&](const FullNest::Placement& q) {
        return testoracle::ToRings(
            FullNest::TranslateContours(p.geometries[static_cast<std::size_t>(q.geometry)]
                                            .orientations[static_cast<std::size_t>(q.orientation)]
                                            .contours,
                q.x, q.y));
    };
    const auto free
        = testoracle::ToRings(p.containers[static_cast<std::size_t>(layout.container)].freeRegion);
    std::string faults;
    for (std::size_t i = 0; i < layout.placements.size(); ++i) {
        const auto a = moved(layout.placements[i]);
        if (std::fabs(testoracle::ClipArea(2, a, free)) > 0)
            faults += "item " + std::to_string(layout.placements[i].item) + " outside; ";
        for (std::size_t j = i + 1; j < layout.placements.size(); ++j)
            if (std::fabs(testoracle::ClipArea(0, a, moved(layout.placements[j]))) > 0)
                faults += "items " + std::to_string(layout.placements[i].item) + " and "
                    + std::to_string(layout.placements[j].item) + " overlap; ";
    }
    return faults;
}

} // namespace separatortest
