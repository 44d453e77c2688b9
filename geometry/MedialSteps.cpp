/*
 * Gives each edge with two valid ends a pair of opposite steps, joins the steps into loops by
 * sorting them around every vertex, and records where each loop starts. The right-hand points are
 * cached on those steps, so caching has to follow generateSteps, which discards the old steps and
 * their cached points.
 */
#include "geometry/MedialSteps.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

void generateSteps(MedialAxis& axis)
{
    axis.steps.clear();
    axis.loopStarts.clear();
    const int ne = axis.edges.size();
    const int nv = axis.vertices.size();
    // An edge without two valid ends keeps -1 here and gets no steps, so step numbers can't be
    // derived from the edge index: if edge 0 is skipped, edge 1 owns steps 0 and 1.
    std::vector<std::pair<int, int>> pairs(size_t(ne), { -1, -1 });
    for (int k = 0; k < ne; ++k) {
        const MedialEdge& e = axis.edges.at(k);
        if (e.vertex0 < 0 || e.vertex1 < 0 || e.vertex0 >= nv || e.vertex1 >= nv) continue;
        const int f = axis.steps.size();
        MedialStep fwd;
        fwd.edge = k;
        fwd.from = e.vertex0;
        fwd.to = e.vertex1;
        fwd.twin = f + 1;
        MedialStep bwd;
        bwd.edge = k;
        bwd.from = e.vertex1;
        bwd.to = e.vertex0;
        bwd.twin = f;
        axis.steps.append(fwd);
        axis.steps.append(bwd);
        pairs[size_t(k)] = { f, f + 1 };
    }

    struct Outgoing
    {
        int step;
        double angle;
    };
    std::vector<Outgoing> out;
    for (int v = 0; v < nv; ++v) {
        const MedialVertex& vx = axis.vertices.at(v);
        if (vx.edges.isEmpty()) continue;
        out.clear();
        for (int k : vx.edges) {
            if (k < 0 || k >= ne || pairs[size_t(k)].first < 0) continue;
            const auto& pr = pairs[size_t(k)];
            const int s = axis.steps.at(pr.first).from == v ? pr.first : pr.second;
            const DPoint2& to = axis.vertices.at(axis.steps.at(s).to).pos;
            out.push_back({ s, std::atan2(to.y - vx.pos.y, to.x - vx.pos.x) });
        }
        std::sort(
            out.begin(), out.end(), [](const Outgoing& l, const Outgoing& r) { return l.angle < r.angle; });
        const size_t n = out.size();
        for (size_t i = 0; i < n; ++i) {
            const int arriving = axis.steps.at(out[i].step).twin;
            // Arriving along one branch, the walk leaves by the one with the next larger angle:
            // with branches at 0, 90 and 180 degrees, the first leads to the second, a right turn
            // where y points up. With a single edge the modulo picks the same branch, so the walk
            // turns back on the twin.
            const int leaving = out[(i + 1) % n].step;
            axis.steps[arriving].next = leaving;
            axis.steps[leaving].prev = arriving;
        }
    }

    const int ns = axis.steps.size();
    std::vector<char> visited(size_t(ns), 0);
    auto walk = [&](int start) {
        axis.loopStarts.append(start);
        int cur = start;
        long long count = 0;
        while (true) {
            visited[size_t(cur)] = 1;
            if (++count > 2LL * ns) break;
            cur = axis.steps.at(cur).next;
            if (cur == start || cur < 0) break;
        }
    };
    // Leaves go first so that a loop with a leaf starts at one; its other leaves are then already
    // visited and add no second start.
    for (int v = 0; v < nv; ++v) {
        const MedialVertex& vx = axis.vertices.at(v);
        if (vx.edges.size() != 1) continue;
        const int k = vx.edges.first();
        if (k < 0 || k >= ne || pairs[size_t(k)].first < 0) continue;
        const auto& pr = pairs[size_t(k)];
        const int s = axis.steps.at(pr.first).from == v ? pr.first : pr.second;
        if (!visited[size_t(s)]) walk(s);
    }
    for (int i = 0; i < ns; ++i)
        if (!visited[size_t(i)] && axis.steps.at(i).next != -1) walk(i);
}

void cacheRightSides(MedialAxis& axis)
{
    const int nv = axis.vertices.size();
    for (MedialStep& s : axis.steps) {
        // An end out of range falls back to a default point instead of indexing past the vertices.
        const DPoint2 from = s.from >= 0 && s.from < nv ? axis.vertices.at(s.from).pos : DPoint2 {};
        const DPoint2 to = s.to >= 0 && s.to < nv ? axis.vertices.at(s.to).pos : DPoint2 {};
        s.rightAtFrom = s.ComputeRightSide(axis, from);
        s.hasRightAtFrom = true;
        s.rightAtTo = s.ComputeRightSide(axis, to);
        s.hasRightAtTo = true;
    }
}
