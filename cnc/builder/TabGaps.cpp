/*
 * Turns tabs given as points into the distances between them along a path. Each tab is first
 * matched to its closest segment as a fraction of that segment, then the segments are walked in
 * path order and the fractions become lengths. A running carry joins the pieces of path between
 * tabs that lie on different segments.
 */
#include "cnc/builder/TabGaps.h"

#include "core/GeometryMeasures.h"
#include "shapes/PathShape.h"
#include "shapes/ShapeContext.h"

#include <algorithm>
#include <cmath>

void TabGapsAlongPath(PathShape& shape, QList<float>& gaps, float width)
{
    // Cleared before the early returns, so a path without segments or tabs gives an empty list and
    // not the previous result.
    gaps.clear();
    const QList<Prim>& P = shape.prims();
    const QList<Vert>& V = shape.verts();
    if (P.isEmpty()) return;
    const QList<Point2> tabs = shape.GetTabs(false);
    if (tabs.isEmpty()) return;

    const Matrix2 m = shape.GetWorldTransform();
    const float r = ShapeContext::OutputTolerance() * 0.5f + width * 0.5f;

    QList<QList<float>> perSegment(P.size());
    for (const Point2& tab : tabs) {
        const Point2 p = m.Map(tab);
        int best = -1;
        float bestDistance = 0.0f, bestT = 0.0f;
        for (qsizetype i = 0; i < P.size(); ++i) {
            const Point2 a = m.Map(V[P[i].p0].pos);
            const Point2 b = m.Map(V[P[i].p1].pos);
            // Only segments that reach into the square window around the tab.
            if (std::max(a.x, b.x) < p.x - r || std::min(a.x, b.x) > p.x + r || std::max(a.y, b.y) < p.y - r
                || std::min(a.y, b.y) > p.y + r)
                continue;
            float t = 0.0f;
            const float d = PointLineDistanceParam(p, a, b, t);
            if (d > width || t < -0.05f || t > 1.05f) continue;
            // On a tie the later segment wins, so a tab exactly on a shared corner is counted
            // once, at the start of the following segment.
            if (best < 0 || d <= bestDistance) {
                best = int(i);
                bestDistance = d;
                bestT = t;
            }
        }
        if (best >= 0) perSegment[best].append(bestT);
    }

    // Path length passed since the last tab. With segments of 10 and 20 and tabs at fractions 0.5
    // and 0.25, the gaps are 5 and 0.25 * 20 + 5 = 10. What remains after the last tab is not
    // reported.
    float carry = 0.0f;
    for (qsizetype i = 0; i < P.size(); ++i) {
        const float length = (V[P[i].p1].pos - V[P[i].p0].pos).Length();
        QList<float>& ts = perSegment[i];
        if (ts.isEmpty()) {
            carry += length;
            continue;
        }
        // Tabs arrive in the order of GetTabs; the differences below need them in order along the
        // segment.
        std::sort(ts.begin(), ts.end());
        gaps.append(ts.first() * length + carry);
        for (qsizetype k = 1; k < ts.size(); ++k)
            gaps.append((ts[k] - ts[k - 1]) * length);
        carry = (1.0f - ts.last()) * length;
    }
}
