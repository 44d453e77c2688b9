#include "core/GeometryMeasures.h"

#include "core/SharedConstants.h"

#include <algorithm>
#include <cmath>

namespace {

// A line through two equal points has no direction: its distance is the distance
// to that point, and the foot parameter is 0.
template<typename P, typename T> T LineDistance(const P& p, const P& a, const P& b)
{
    const P d = b - a;
    const T len = d.x * d.x + d.y * d.y;
    if (len == 0) return (p - a).Length();
    return std::abs((a.y - p.y) * d.x - (a.x - p.x) * d.y) / len * std::sqrt(len);
}

template<typename P, typename T> T FootParam(const P& p, const P& a, const P& b)
{
    const P d = b - a;
    const T len = d.Dot(d);
    return len == 0 ? T(0) : (p - a).Dot(d) / len;
}

template<typename P, typename T> T SegmentDistance(const P& p, const P& a, const P& b)
{
    const T t = FootParam<P, T>(p, a, b);
    if (t < 0) return (p - a).Length();
    if (t > 1) return (p - b).Length();
    return LineDistance<P, T>(p, a, b);
}

// Intersection of the perpendicular bisectors of a-b and b-c.
bool BisectorCentre(const Point2& a, const Point2& b, const Point2& c, Point2& centre)
{
    const Point2 u = b - a;
    const Point2 w = c - b;
    const float cu = (b.LengthSquared() - a.LengthSquared()) * 0.5f;
    const float cw = (c.LengthSquared() - b.LengthSquared()) * 0.5f;
    const float det = u.x * w.y - u.y * w.x;
    if (det == 0.0f) return false;
    centre = Point2((cu * w.y - cw * u.y) / det, (u.x * cw - w.x * cu) / det);
    return true;
}

} // namespace

float PointLineDistance(const Point2& p, const Point2& a, const Point2& b)
{
    return LineDistance<Point2, float>(p, a, b);
}

double PointLineDistance(const DPoint2& p, const DPoint2& a, const DPoint2& b)
{
    return LineDistance<DPoint2, double>(p, a, b);
}

float PointLineDistanceParam(const Point2& p, const Point2& a, const Point2& b, float& t)
{
    t = FootParam<Point2, float>(p, a, b);
    return LineDistance<Point2, float>(p, a, b);
}

double PointLineDistanceParam(const DPoint2& p, const DPoint2& a, const DPoint2& b, double& t)
{
    t = FootParam<DPoint2, double>(p, a, b);
    return LineDistance<DPoint2, double>(p, a, b);
}

float PointSegmentDistance(const Point2& p, const Point2& a, const Point2& b)
{
    return SegmentDistance<Point2, float>(p, a, b);
}

double PointSegmentDistance(const DPoint2& p, const DPoint2& a, const DPoint2& b)
{
    return SegmentDistance<DPoint2, double>(p, a, b);
}

float SweepAngle(const Point2& p1, const Point2& c, const Point2& p2)
{
    const Point2 u = p1 - c;
    const Point2 w = p2 - c;
    // acos cannot tell +pi from -pi; opposite points are taken as a positive half turn.
    if (std::fabs(u.x + w.x) < 1e-6f && std::fabs(u.y + w.y) < 1e-6f) return float(Pi);
    const float lengths = u.Length() * w.Length();
    // A point on the centre has no direction; it sweeps nothing.
    if (lengths == 0.0f) return 0.0f;
    const float cosine = std::clamp(u.Dot(w) / lengths, -1.0f, 1.0f);
    double angle = std::acos(double(cosine));
    if (u.x * w.y - u.y * w.x < 0) angle = -angle;
    return float(angle);
}

float FitCircle(std::span<const Point2> points, Point2& centre, float& radius, float& deviation)
{
    const size_t n = points.size();
    if (n == 0) return NoCircleFit;

    Point2 c;
    float r = 0.0f;
    float dev = 0.0f;
    float result = NoCircleFit;
    if (BisectorCentre(points[0], points[n / 2], points[n - 1], c)) {
        float sum = 0.0f;
        for (const Point2& p : points)
            sum += (p - c).Length();
        r = sum / float(n);
        // A non-number must survive to the final test, so no std::max here.
        float worst = 0.0f;
        auto consider = [&worst](float d) {
            if (std::isnan(d) || d > worst) worst = d;
        };
        for (size_t i = 0; i < n; ++i) {
            consider(std::fabs((points[i] - c).Length() - r));
            if (i > 0) consider(std::fabs(((points[i - 1] + points[i]) * 0.5f - c).Length() - r));
        }
        if (worst < NoCircleFit) {
            dev = worst;
            result = worst;
        } else {
            c = Point2();
            r = 0.0f;
        }
    }

    if (n > 2) {
        // Every step must turn the same way about the centre as the first one.
        const bool firstNegative = (points[0] - c).Cross(points[1] - points[0]) < 0;
        for (size_t k = 2; k < n; ++k) {
            const bool negative = (points[k - 1] - c).Cross(points[k] - points[k - 1]) < 0;
            if (negative != firstNegative) {
                deviation = NoCircleFit;
                return NoCircleFit;
            }
        }
    }
    centre = c;
    radius = r;
    deviation = dev;
    return result;
}
