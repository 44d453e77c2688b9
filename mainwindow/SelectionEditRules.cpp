/*
 * Converts typed numbers into an anchor point, an angle, scale factors or a move. The functions
 * are pure arithmetic on their arguments, and a value that changes nothing comes back as a zero or
 * as a scale with apply false.
 */
#include "mainwindow/SelectionEditRules.h"

#include "app/Preferences.h"
#include "core/Alignment.h"

#include <cfloat>

namespace {
constexpr float DegreesToRadians = 0.017453292f;
}

Point2 SelectionAnchor(const Rect2& bounds, int h, int v, const Preferences* prefs)
{
    // h and v are this function's own copies, so the swap does not reach the caller.
    if (prefs) prefs->MirrorAnchors(h, v);
    return bounds.AnchorPoint(ALIGN_H(h), ALIGN_V(v));
}

float TypedRotationRadians(float degrees, bool mirrorX, bool mirrorY)
{
    if (degrees == 0.0f) return 0.0f;
    const float radians = degrees * DegreesToRadians;
    // Mirroring both axes cancels out: 90 degrees gives about 1.571 with none or both mirrored,
    // and -1.571 with just one.
    return mirrorX != mirrorY ? -radians : radians;
}

TypedScale TypedSizeFactors(const Rect2& bounds, bool isX, float value, bool lockAspect)
{
    TypedScale s;
    const float extent = isX ? bounds.width : bounds.height;
    float edited = 1.0f;
    float other = 1.0f;
    if (extent != 0.0f) {
        // Typing 100 for a width of 50 gives 2: factors (2, 2) with lockAspect, (2, 1) without.
        edited = value / extent;
        other = lockAspect ? edited : 1.0f;
        if (edited == 1.0f) return s;
    } else {
        // Dividing by the extent is impossible here, so a typed width of 30 is passed on as (30,
        // FLT_MAX) or (30, FLT_MIN).
        edited = value;
        other = lockAspect ? FLT_MAX : FLT_MIN;
    }
    s.apply = true;
    s.factors = isX ? Point2(edited, other) : Point2(other, edited);
    return s;
}

TypedScale TypedScaleFactors(bool isX, float percent, bool lockAspect)
{
    TypedScale s;
    const float f = percent / 100.0f;
    if (f == 1.0f) return s;
    s.apply = true;
    const float other = lockAspect ? f : 1.0f;
    s.factors = isX ? Point2(f, other) : Point2(other, f);
    return s;
}

Point2 TypedPositionOffset(const Point2& anchor, const Point2& originOffset, bool isX, float value)
{
    if (isX) {
        // With the origin at 10 and 25 typed, the target is 35; an anchor at 30 moves by (5, 0).
        const float target = originOffset.x + value;
        return target == anchor.x ? Point2() : Point2(target - anchor.x, 0.0f);
    }
    const float target = originOffset.y + value;
    return target == anchor.y ? Point2() : Point2(0.0f, target - anchor.y);
}
