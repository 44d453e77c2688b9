#include "geometry/MedialContacts.h"

#include <algorithm>
#include <cmath>
#include <vector>

using namespace medialmath;

namespace {

// Ranges follow each other along the segment list, so the candidate is the
// last range starting at or before s.
int rangeOf(const QList<MedialSegmentRange>& ranges, int s)
{
    auto it = std::upper_bound(ranges.begin(), ranges.end(), s,
        [](int value, const MedialSegmentRange& r) { return value < r.first; });
    while (it != ranges.begin()) {
        --it;
        if (it->first <= s && s < it->first + it->count) return int(it - ranges.begin());
        if (it->count > 0) break;
    }
    return -1;
}

} // namespace

void computeContacts(MedialAxis& axis, const QList<MedialSegmentRange>& ranges)
{
    axis.contacts.clear();
    const int nseg = axis.segments.size();
    const int ne = axis.edges.size();
    // A vertex meets only a handful of sites: a reused short list beats a hash set.
    std::vector<int> seen;
    for (int i = 0; i < axis.vertices.size(); ++i) {
        MedialVertex& v = axis.vertices[i];
        v.contacts.clear();
        seen.clear();
        for (int e : v.edges) {
            if (e < 0 || e >= ne) continue;
            const MedialEdge& edge = axis.edges.at(e);
            for (int s : { edge.siteA, edge.siteB }) {
                if (s < 0 || s >= nseg || std::find(seen.begin(), seen.end(), s) != seen.end()) continue;
                seen.push_back(s);
                const BoundarySegment& seg = axis.segments.at(s);
                const DPoint2 d = sub(seg.p1, seg.p0);
                const double l2 = len2(d);
                double u = l2 > 1e-10 ? dot(sub(v.pos, seg.p0), d) / l2 : 0.0;
                if (u > 1.0) u = 1.0;
                if (u < 0.0 || std::isnan(u)) u = 0.0;
                if (v.edges.size() == 1 && u == 1.0) continue;
                MedialContact c;
                c.segment = s;
                c.u = u;
                c.pos = add(seg.p0, mul(d, u));
                if (s < axis.origins.size()) {
                    const SegmentOrigin& o = axis.origins.at(s);
                    c.originSource = o.source;
                    c.originPrim = o.prim;
                    c.originT = o.t0 + (o.t1 - o.t0) * u;
                }
                c.polygon = rangeOf(ranges, s);
                c.vertex = i;
                v.contacts.append(axis.contacts.size());
                axis.contacts.append(c);
            }
        }
    }
}

void linkContacts(MedialAxis& axis, int loopCount)
{
    std::vector<std::vector<int>> buckets(size_t(std::max(0, loopCount)));
    for (int i = 0; i < axis.contacts.size(); ++i) {
        const int p = axis.contacts.at(i).polygon;
        if (p >= 0 && p < loopCount) buckets[size_t(p)].push_back(i);
    }
    for (std::vector<int>& b : buckets) {
        const int n = int(b.size());
        if (n < 2) continue;
        std::sort(b.begin(), b.end(), [&axis](int l, int r) {
            const MedialContact& a = axis.contacts.at(l);
            const MedialContact& c = axis.contacts.at(r);
            return a.segment != c.segment ? a.segment < c.segment : a.u < c.u;
        });
        for (int j = 0; j < n; ++j) {
            MedialContact& c = axis.contacts[b[size_t(j)]];
            c.nextOnPolygon = b[size_t(j)];
            c.prevOnPolygon = b[size_t(j)];
            for (int k = 1; k < n; ++k) {
                const int idx = b[size_t((j + k) % n)];
                if (axis.contacts.at(idx).active) {
                    c.nextOnPolygon = idx;
                    break;
                }
            }
            for (int k = 1; k < n; ++k) {
                const int idx = b[size_t((j - k + n) % n)];
                if (axis.contacts.at(idx).active) {
                    c.prevOnPolygon = idx;
                    break;
                }
            }
        }
    }
}

void sortJunctions(MedialAxis& axis)
{
    for (MedialVertex& v : axis.vertices) {
        const int n = v.contacts.size();
        if (n == 0) continue;
        if (n == 1) {
            MedialContact& c = axis.contacts[v.contacts.first()];
            c.nextAroundVertex = v.contacts.first();
            c.prevAroundVertex = v.contacts.first();
            continue;
        }
        const DPoint2 at = v.pos;
        auto angle = [&](int c) {
            const DPoint2& p = axis.contacts.at(c).pos;
            return std::atan2(p.y - at.y, p.x - at.x);
        };
        std::sort(v.contacts.begin(), v.contacts.end(), [&](int l, int r) { return angle(l) < angle(r); });
        for (int i = 0; i < n; ++i) {
            MedialContact& c = axis.contacts[v.contacts.at(i)];
            c.nextAroundVertex = v.contacts.at((i + 1) % n);
            c.prevAroundVertex = v.contacts.at((i + n - 1) % n);
        }
    }
}
