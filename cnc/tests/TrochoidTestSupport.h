#pragma once

#include "cnc/OP_INFO.h"
#include "cnc/Toolpath.h"
#include "cnc/trochoid/TrochoidState.h"

#include <QList>

#include <algorithm>
#include <cmath>
#include <vector>

// Layer settings of round numbers: loop radius 0.5, step 0.5, tool radius
// 1.5, climb, full loops; lists emptied.
inline TrochoidState& ResetTrochoid()
{
    TrochoidState& T = Trochoid();
    T = TrochoidState {};
    T.loopRadius = 0.5f;
    T.stepSize = 0.5f;
    T.minAdvance = 0.05f;
    T.toolRadius = 1.5f;
    T.chordSine = TrochoidState::ChordSine(0.5f);
    T.halfCircle = false;
    T.side = 0;
    T.reverseLoops = false;
    T.tabTopZ = -100.0f;
    return T;
}

// The widest band of material the tool takes in one loop, on a grid of the
// given cell size. At each sampled position the tool meets the material that
// was still there one loop earlier (lag, in tool travel); the band is how
// deep that material reaches into the tool from its edge. Only points at or
// below maxZ count; after each entry into the stock (the tool coming down)
// the first settle of travel is not measured.
inline float WidestEngagement(const QList<ToolpathVert>& points, float toolRadius, float cell, float maxZ,
    float lag, float settle, Point2* where = nullptr)
{
    struct Sample
    {
        Point2 p;
        float travel;
        bool measured;
    };
    QList<Sample> samples;
    bool down = false;
    float travel = 0.0f, sinceEntry = 0.0f;
    for (const ToolpathVert& v : points) {
        if (v.x == Toolpath::NotGiven || v.z > maxZ) {
            down = false;
            continue;
        }
        const Point2 p(v.x, v.y);
        if (!down) {
            down = true;
            sinceEntry = 0.0f;
            travel += 1000.0f; // nothing before an entry counts as one loop ago
            samples.append({ p, travel, false });
            continue;
        }
        const Point2 a = samples.last().p;
        const float d = std::sqrt((p - a).LengthSquared());
        const int steps = std::max(1, int(std::ceil(d / cell)));
        for (int k = 1; k <= steps; ++k) {
            travel += d / float(steps);
            sinceEntry += d / float(steps);
            samples.append({ Point2::Lerp(a, p, float(k) / float(steps)), travel, sinceEntry > settle });
        }
    }
    if (samples.isEmpty()) return 0.0f;
    float x0 = samples[0].p.x, y0 = samples[0].p.y, x1 = x0, y1 = y0;
    for (const Sample& s : samples) {
        x0 = std::min(x0, s.p.x);
        y0 = std::min(y0, s.p.y);
        x1 = std::max(x1, s.p.x);
        y1 = std::max(y1, s.p.y);
    }
    x0 -= toolRadius + 2 * cell;
    y0 -= toolRadius + 2 * cell;
    const int nx = int((x1 - x0 + toolRadius + 2 * cell) / cell) + 2;
    const int ny = int((y1 - y0 + toolRadius + 2 * cell) / cell) + 2;
    std::vector<float> removed(size_t(nx) * size_t(ny), -1.0f);
    const int reach = int(std::ceil(toolRadius / cell)) + 1;
    float widest = 0.0f;
    for (const Sample& s : samples) {
        const int cx = int((s.p.x - x0) / cell), cy = int((s.p.y - y0) / cell);
        for (int j = std::max(0, cy - reach); j <= std::min(ny - 1, cy + reach); ++j)
            for (int i = std::max(0, cx - reach); i <= std::min(nx - 1, cx + reach); ++i) {
                const Point2 q(x0 + (float(i) + 0.5f) * cell, y0 + (float(j) + 0.5f) * cell);
                const float dist = std::sqrt((q - s.p).LengthSquared());
                if (dist > toolRadius) continue;
                float& when = removed[size_t(j) * size_t(nx) + size_t(i)];
                if (when < 0.0f) when = s.travel;
                if (s.measured && when > s.travel - lag && toolRadius - dist > widest) {
                    widest = toolRadius - dist;
                    if (where) *where = s.p;
                }
            }
    }
    return widest;
}
