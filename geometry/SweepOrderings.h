#pragma once

// The orderings that the planar arrangement, the polyline self-intersection finder and
// the medial-axis edge table sort their records with. Each compares one key with plain
// less-than; none is stable, and no user may depend on the order of equal keys.

#include <cstdint>
#include <cstring>
#include <span>
#include <type_traits>
#include <utility>

// A crossing of two non-adjacent segments of one polyline.
struct SelfCrossing
{
    std::int32_t firstSegment = 0; // the smaller index
    std::int32_t secondSegment = 0; // the larger index
    double firstParam = 0; // along the first segment, in [0, 1)
    double secondParam = 0; // along the second segment, in [0, 1)
    double x = 0;
    double y = 0;
};

// Two half-edges at one vertex that may continue each other smoothly.
struct ContinuationPair
{
    double deviation = 0; // radians
    std::int32_t firstHalfEdge = 0;
    std::int32_t secondHalfEdge = 0;
};

// Half-edges of one vertex by the angle at which they leave it; the angles are the
// caller's list, indexed by half-edge number.
class HalfEdgeAngleLess
{
public:
    explicit HalfEdgeAngleLess(std::span<const double> angles)
        : m_angles(angles)
    {
    }
    bool operator()(std::int32_t a, std::int32_t b) const { return m_angles[a] < m_angles[b]; }

private:
    std::span<const double> m_angles;
};

// By segment, then along it: the crossings of each segment come together, in the order
// in which a walk from the segment's start meets them.
struct SelfCrossingLess
{
    bool operator()(const SelfCrossing& a, const SelfCrossing& b) const
    {
        if (a.firstSegment != b.firstSegment) return a.firstSegment < b.firstSegment;
        return a.firstParam < b.firstParam;
    }
};

// Segment i of a polyline (point i to point i + 1) by its smaller x.
class SegmentMinXLess
{
public:
    explicit SegmentMinXLess(std::span<const std::pair<double, double>> points)
        : m_points(points)
    {
    }
    double MinX(std::int32_t i) const
    {
        const double a = m_points[i].first;
        const double b = m_points[i + 1].first;
        return b < a ? b : a;
    }
    bool operator()(std::int32_t i, std::int32_t j) const { return MinX(i) < MinX(j); }

private:
    std::span<const std::pair<double, double>> m_points;
};

struct ContinuationPairLess
{
    bool operator()(const ContinuationPair& a, const ContinuationPair& b) const
    {
        return a.deviation < b.deviation;
    }
};

// Edge-table entries whose first member is their double key; the rest of the entry is
// the table's own business.
struct EdgeKeyLess
{
    template<class Entry> static double Key(const Entry& e)
    {
        static_assert(std::is_standard_layout_v<
                          Entry> && std::is_trivially_copyable_v<Entry> && sizeof(Entry) >= sizeof(double),
            "an edge-table entry starts with its double key");
        double k;
        std::memcpy(&k, &e, sizeof k);
        return k;
    }
    template<class Entry> bool operator()(const Entry& a, const Entry& b) const { return Key(a) < Key(b); }
};
