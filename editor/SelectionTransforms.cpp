/*
 * Turns the pointer positions of a handle drag into scale factors, angles, corner radii and side
 * counts, and turns radii and side counts back into handle positions. The functions keep no state.
 * ComputeScaleOrigin has to run first in a scale, since its result is the fixed point
 * ComputeScaleFactors measures from. The radius and side functions come in opposite pairs, so a
 * change to one mapping needs the same change in its partner.
 */
#include "editor/SelectionTransforms.h"

#include <algorithm>
#include <cmath>

namespace {
constexpr float SpanEpsilon = 0.0001f;
constexpr float Pi = 3.14159265358979f;
// A quarter turn over the 17 steps from 3 to 20 sides.
constexpr float SideStep = 0.09239978f;
} // namespace

Point2 ComputeScaleOrigin(const HandleMarker& handle, const Rect2& b, bool centred)
{
    if (!centred) {
        // The cases show the bits: 1 is the max x side, 2 min x, 4 min y, 8 max y. So 5 is the
        // corner at max x and min y, and its opposite is (x, y + height).
        switch (handle.corner) {
        case 1:
        case 8:
        case 9:
            return Point2(b.x, b.y);
        case 2:
        case 4:
        case 6:
            return Point2(b.x + b.width, b.y + b.height);
        case 5:
            return Point2(b.x, b.y + b.height);
        case 10:
            return Point2(b.x + b.width, b.y);
        default:
            break;
        }
    }
    return Point2(b.x + b.width / 2, b.y + b.height / 2);
}

Point2 ComputeScaleFactors(
    const HandleMarker& handle, const Rect2& b, const Point2& fixed, const Point2& offset, bool free)
{
    Point2 d;
    switch (handle.corner) {
    case 2:
    case 4:
    case 6:
        d = Point2(b.x, b.y);
        break;
    case 1:
    case 8:
    case 9:
        d = Point2(b.x + b.width, b.y + b.height);
        break;
    case 5:
        d = Point2(b.x + b.width, b.y);
        break;
    case 10:
        d = Point2(b.x, b.y + b.height);
        break;
    default:
        break;
    }
    auto factor
        = [](float span, float moved) { return std::fabs(span) <= SpanEpsilon ? 1.0f : moved / span; };
    const float spanX = d.x - fixed.x, spanY = d.y - fixed.y;
    const bool movesX = handle.corner & (HandleMarker::MaxX | HandleMarker::MinX);
    const bool movesY = handle.corner & (HandleMarker::MinY | HandleMarker::MaxY);
    // With x 10, width 100 and handle 1, an offset of 50 gives 150 / 100 = 1.5; centred, the span
    // is 50 and the factor 100 / 50 = 2.
    Point2 f(
        factor(spanX, movesX ? spanX + offset.x : spanX), factor(spanY, movesY ? spanY + offset.y : spanY));
    const int c = handle.corner;
    if (!free && (c == 5 || c == 6 || c == 9 || c == 10)) {
        // Factors of (1.5, -1.2) become (1.5, -1.5), so a flip on one axis survives.
        const float k = std::max(std::fabs(f.x), std::fabs(f.y));
        f = Point2(std::copysign(k, f.x), std::copysign(k, f.y));
    }
    return f;
}

float ComputeRotationAngle(
    const Point2& centre, const Point2& press, const Point2& current, bool fine, bool snap)
{
    float angle = std::atan2(press.y - centre.y, press.x - centre.x)
        - std::atan2(current.y - centre.y, current.x - centre.x);
    float k = 0.0f;
    if (snap)
        k = fine ? 4.0f / Pi : 12.0f / Pi;
    else if (fine)
        k = 36.0f / Pi;
    // k is steps per radian: at 12 / Pi, an angle of 0.30 scales to 1.146, rounds to 1 and comes
    // back as 0.262, or 15 degrees.
    if (k != 0.0f) angle = std::round(angle * k) / k;
    return angle;
}

float DisplayDegrees(float radians)
{
    float degrees = radians * 57.2957763671875f;
    // One turn of correction is enough for a difference of two atan2 angles: 270 shows as -90, and
    // -180 as 180.
    if (degrees <= -180.0f) degrees += 360.0f;
    if (degrees > 180.0f) degrees -= 360.0f;
    return degrees;
}

float CornerRadiusForPoint(const Point2& local, const Point2& half)
{
    const float dx = std::max(0.0f, half.x - local.x);
    const float dy = std::max(0.0f, half.y - local.y);
    // With half sizes (50, 30), the point (40, 28) gives 10 and (49, 10) gives -20; past the
    // corner both distances are 0.
    return dx >= dy ? dx : -dy;
}

int PolygonSidesForPoint(const Point2& local)
{
    const float a = std::atan2(local.x, local.y);
    // The fraction is cut off: 45 degrees gives 11.5 and so 11 sides. A negative x clamps to 3.
    return int(std::clamp(a / (Pi / 2) * 17.0f + 3.0f, 3.0f, 20.0f));
}

Point2 CornerRadiusHandlePoint(float radius, const Point2& half)
{
    // The cap at the smaller half size keeps the handle on its edge when the radius is larger than
    // the shape allows.
    const float m = std::min({ std::fabs(radius), half.x, half.y });
    return radius < 0 ? Point2(half.x, half.y - m) : Point2(half.x - m, half.y);
}

Point2 PolygonSidesHandlePoint(int sides, const Point2& radii, bool mirrorX, bool mirrorY)
{
    const float r = std::max(radii.x, radii.y);
    const float a = (sides - 3) * SideStep;
    Point2 p(r * std::sin(a), r * std::cos(a));
    if (mirrorX) p.x = -p.x;
    if (mirrorY) p.y = -p.y;
    return p;
}
