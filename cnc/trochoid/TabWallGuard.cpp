#include "cnc/trochoid/TabWallGuard.h"

#include "cnc/Toolpath.h"
#include "cnc/ToolpathBudget.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace {

constexpr float Below = 1e-4f;

bool Given(const ToolpathVert& v)
{
    return v.x != Toolpath::NotGiven && v.y != Toolpath::NotGiven;
}

} // namespace

void TabWallGuard::AddTab(const QList<Point2>& edge, const QList<double>& reach)
{
    if (edge.isEmpty() || edge.size() != reach.size()) return;
    Tab t;
    t.edge = edge;
    t.reach = reach;
    t.x0 = t.y0 = 1e30;
    t.x1 = t.y1 = -1e30;
    for (qsizetype i = 0; i < edge.size(); ++i) {
        t.x0 = std::min(t.x0, double(edge[i].x) - reach[i]);
        t.y0 = std::min(t.y0, double(edge[i].y) - reach[i]);
        t.x1 = std::max(t.x1, double(edge[i].x) + reach[i]);
        t.y1 = std::max(t.y1, double(edge[i].y) + reach[i]);
    }
    constexpr qsizetype RunLength = 16;
    for (qsizetype first = 0; first < edge.size(); first += RunLength) {
        Run run;
        run.first = first;
        run.end = std::min(first + RunLength, edge.size());
        for (qsizetype i = run.first; i < run.end; ++i) {
            run.x += edge[i].x;
            run.y += edge[i].y;
            run.reach = std::max(run.reach, reach[i]);
        }
        run.x /= double(run.end - run.first);
        run.y /= double(run.end - run.first);
        for (qsizetype i = run.first; i < run.end; ++i)
            run.radius = std::max(run.radius, std::hypot(edge[i].x - run.x, edge[i].y - run.y));
        t.runs.push_back(run);
    }
    tabs.push_back(std::move(t));
}

double TabWallGuard::Clearance(double px, double py) const
{
    double clearance = 1e300;
    // Points within their reach end the search: that is all a lift needs.
    const auto measure = [&](const Tab& t, const Run& run) {
        for (qsizetype i = run.first; i < run.end; ++i) {
            const double dx = px - t.edge[i].x, dy = py - t.edge[i].y;
            const double d2 = dx * dx + dy * dy, within = clearance + t.reach[i];
            if (within > 0.0 && d2 >= within * within) continue;
            clearance = std::min(clearance, std::sqrt(d2) - t.reach[i]);
        }
        return clearance < 0.0;
    };
    for (const Tab& t : tabs) {
        // Outside a tab's box it lies at least as far as the box.
        const double bx = std::max({ t.x0 - px, 0.0, px - t.x1 }),
                     by = std::max({ t.y0 - py, 0.0, py - t.y1 });
        if (bx > 0.0 || by > 0.0) {
            clearance = std::min(clearance, std::sqrt(bx * bx + by * by));
            continue;
        }
        // No point of a run comes nearer than its circle and greatest reach
        // allow; the nearest run is measured first, so that the others are
        // mostly passed over.
        const auto least
            = [&](const Run& run) { return std::hypot(px - run.x, py - run.y) - run.radius - run.reach; };
        // The bound is first taken by a plain square root, which lies
        // within far less than Slack of the one above: only runs it leaves
        // within Slack of the nearest, or of the clearance, are measured
        // exactly, so that the same runs are chosen as by the exact bound.
        constexpr double Slack = 1e-6;
        constexpr size_t Kept = 64;
        const size_t count = t.runs.size();
        std::array<double, Kept> rough, exact;
        const auto roughLeast = [&](const Run& run) {
            const double dx = px - run.x, dy = py - run.y;
            return std::sqrt(dx * dx + dy * dy) - run.radius - run.reach;
        };
        double roughLeastAll = 1e300;
        if (count <= Kept)
            for (size_t i = 0; i < count; ++i) {
                rough[i] = roughLeast(t.runs[i]);
                roughLeastAll = std::min(roughLeastAll, rough[i]);
            }
        const auto exactLeast = [&](size_t i) {
            if (count > Kept) return least(t.runs[i]);
            if (!(exact[i] == exact[i])) exact[i] = least(t.runs[i]);
            return exact[i];
        };
        if (count <= Kept) exact.fill(std::numeric_limits<double>::quiet_NaN());
        qsizetype nearest = -1;
        double nearestLeast = 1e300;
        for (size_t i = 0; i < count; ++i) {
            if (count <= Kept && rough[i] > roughLeastAll + Slack) continue;
            if (const double l = exactLeast(i); l < nearestLeast) {
                nearestLeast = l;
                nearest = qsizetype(i);
            }
        }
        if (nearest < 0 || nearestLeast >= clearance) continue;
        if (measure(t, t.runs[size_t(nearest)])) return clearance;
        for (size_t i = 0; i < count; ++i) {
            if (qsizetype(i) == nearest || (count <= Kept && rough[i] - Slack >= clearance)) continue;
            if (exactLeast(i) < clearance && measure(t, t.runs[i])) return clearance;
        }
    }
    return clearance;
}

bool TabWallGuard::Lift(Toolpath& path, float topZ, float plungeFeed, ToolpathBudget* budget) const
{
    if (tabs.empty() || path.verts.size() < 2) return false;
    // The writer strings every toolpath as one chain of moves.
    for (qsizetype i = 0; i < path.lines.size(); ++i)
        if (path.lines[i].first != int(i) || path.lines[i].second != int(i) + 1) return false;
    const QList<ToolpathVert>& V = path.verts;
    const float limit = topZ - Below;
    const auto near = [&](const ToolpathVert& a, const ToolpathVert& b) {
        if (!Given(a) || !Given(b) || (a.z >= limit && b.z >= limit)) return false;
        const double ax = std::min(a.x, b.x), bx = std::max(a.x, b.x);
        const double ay = std::min(a.y, b.y), by = std::max(a.y, b.y);
        for (const Tab& t : tabs)
            if (bx >= t.x0 && ax <= t.x1 && by >= t.y0 && ay <= t.y1) return true;
        return false;
    };
    // The samples of a move from a to b, each with whether the tool there
    // cuts into a tab: a step apart where a tab is near, and farther where
    // the tool lies farther from every tab than the step. `free` is how far
    // the tool may go on from a before it can come to a tab: no sample is
    // needed there, and what is left of it at b goes on to the next move.
    QList<std::pair<double, bool>> samples;
    const auto length = [](const ToolpathVert& a, const ToolpathVert& b) {
        if (!Given(a) || !Given(b)) return 0.0;
        const double dx = double(b.x) - a.x, dy = double(b.y) - a.y;
        return std::sqrt(dx * dx + dy * dy);
    };
    const auto sample = [&](const ToolpathVert& a, const ToolpathVert& b, double& free) {
        samples.clear();
        const double dx = double(b.x) - a.x, dy = double(b.y) - a.y, dz = double(b.z) - a.z;
        const double l = length(a, b);
        if (free > 0.0 && free >= l) {
            free -= l;
            samples.append({ 0.0, false });
            samples.append({ 1.0, false });
            return false;
        }
        double t = 0.0;
        if (free > 0.0) {
            samples.append({ 0.0, false });
            t = free / l;
        }
        bool cuts = false;
        for (;;) {
            const double c = Clearance(a.x + t * dx, a.y + t * dy);
            const bool in = c < 0.0 && a.z + t * dz < limit;
            cuts = cuts || in;
            samples.append({ t, in });
            // Nearer a tab than it may come only after a step of the
            // spacing; within one, the tool stays in it for as far as it
            // lies inside.
            const double step = c > Spacing ? c - 0.5 * Spacing : std::max(Spacing, -c);
            if (t >= 1.0) {
                free = c > Spacing ? step : 0.0;
                break;
            }
            t = l > 0.0 ? std::min(1.0, t + step / l) : 1.0;
        }
        return cuts;
    };
    // Runs of moves whose box meets no tab's box are passed over whole.
    constexpr qsizetype Block = 32;
    const auto clearBlock = [&](qsizetype k) {
        if (k + Block > V.size()) return false;
        float x0 = V[k - 1].x, y0 = V[k - 1].y, x1 = x0, y1 = y0;
        for (qsizetype q = k - 1; q < k + Block; ++q) {
            if (!Given(V[q])) return false;
            x0 = std::min(x0, V[q].x);
            y0 = std::min(y0, V[q].y);
            x1 = std::max(x1, V[q].x);
            y1 = std::max(y1, V[q].y);
        }
        for (const Tab& t : tabs)
            if (x1 >= t.x0 && x0 <= t.x1 && y1 >= t.y0 && y0 <= t.y1) return false;
        return true;
    };
    // Most toolpaths come nowhere near a tab below its top: they are looked
    // over before any is rebuilt, and the moves before the first that cuts
    // into one are kept as they are.
    qsizetype first = -1;
    double free = 0.0;
    for (qsizetype k = 1; k < V.size() && first < 0; ++k) {
        if (budget && budget->StopRequested(k)) return false;
        if (k % Block == 1 && clearBlock(k)) {
            // The clear distance counts from where it was measured.
            free = 0.0;
            k += Block - 1;
            continue;
        }
        if (!near(V[k - 1], V[k])) {
            if (free > 0.0) free = std::max(0.0, free - length(V[k - 1], V[k]));
        } else if (sample(V[k - 1], V[k], free)) {
            first = k;
        }
    }
    if (first < 0) return false;

    // The rest of the chain as points where a move starts or stops cutting
    // into a tab, each with whether the move that ends there is lifted.
    struct Node
    {
        ToolpathVert v;
        bool lifted = false;
    };
    QList<Node> nodes;
    nodes.reserve(V.size() - first + 16);
    nodes.append({ V[first - 1], false });
    free = 0.0;
    for (qsizetype k = first; k < V.size(); ++k) {
        if (budget && budget->StopRequested(k)) return false;
        if (clearBlock(k)) {
            for (qsizetype q = k; q < k + Block; ++q)
                nodes.append({ V[q], false });
            free = 0.0;
            k += Block - 1;
            continue;
        }
        const ToolpathVert& a = V[k - 1];
        const ToolpathVert& b = V[k];
        if (!near(a, b)) {
            if (free > 0.0) free = std::max(0.0, free - length(a, b));
            nodes.append({ b, false });
            continue;
        }
        sample(a, b, free);
        const auto at = [&](qsizetype j) {
            if (j == samples.size() - 1) return b;
            ToolpathVert v = b;
            const double t = samples[j].first;
            v.x = float(a.x + t * (double(b.x) - a.x));
            v.y = float(a.y + t * (double(b.y) - a.y));
            v.z = float(a.z + t * (double(b.z) - a.z));
            return v;
        };
        // A stretch between two samples is lifted when either end cuts;
        // a node closes every run of stretches alike.
        bool run = false;
        for (qsizetype j = 1; j < samples.size(); ++j) {
            const bool liftHere = samples[j - 1].second || samples[j].second;
            if (j > 1 && liftHere != run) nodes.append({ at(j - 1), run });
            run = liftHere;
        }
        nodes.append({ b, run });
    }

    QList<ToolpathVert> out;
    out.reserve(V.size() + 16);
    out.append(V.constBegin(), V.constBegin() + first);
    bool up = false;
    for (qsizetype i = 1; i < nodes.size(); ++i) {
        const Node& n = nodes[i];
        if (n.lifted != up) {
            // Over the tab from the last point, or down from it again.
            ToolpathVert turn = out.last();
            turn.z = n.lifted ? std::max(nodes[i - 1].v.z, topZ) : nodes[i - 1].v.z;
            turn.feed = n.lifted ? n.v.feed : plungeFeed;
            if (turn.z != out.last().z) out.append(turn);
            up = n.lifted;
        }
        ToolpathVert v = n.v;
        if (up) v.z = std::max(v.z, topZ);
        out.append(v);
    }
    path.verts = out;
    path.lines.clear();
    path.lines.reserve(out.size() - 1);
    for (int i = 1; i < int(out.size()); ++i)
        path.AddLine(i - 1, i);
    return true;
}
