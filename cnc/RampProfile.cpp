/*
 * Turns entry and exit ramp settings into a depth polyline along a run. BuildRampProfile settles
 * both ramp lengths, shrinks them if they do not fit, then adds the entry points followed by the
 * exit points; the level stretch is simply the line between the two groups. Curved ramps take
 * their heights from RampShapeValue.
 */
#include "cnc/RampProfile.h"

#include <algorithm>
#include <cmath>

namespace {
constexpr double HalfPi = 1.57079632679489661923;
constexpr double PiD = 3.14159265358979323846;

DPoint2 P(double x, double y)
{
    DPoint2 p;
    p.x = x;
    p.y = y;
    return p;
}
} // namespace

// Halfway along, Fall has reached 0.71 (a sine, steep at first) and Arc 0.29 (steep at the end).
// Ogee joins a half-size Fall to a half-size Arc, level where they meet at 0.5; Smooth is level at
// both ends.
float RampShapeValue(const RampSettings& ramp, float tf)
{
    const double t = tf;
    const double a = t * HalfPi;
    switch (ramp.shape) {
    case RampShape_Plunge:
        // Compared as given, so a caller's 0.0001 already counts as started.
        return tf < 0.0001f ? 0.0f : 1.0f;
    case RampShape_Linear:
        return float(t);
    case RampShape_Fall:
        return float(-std::cos(a + HalfPi));
    case RampShape_Arc:
        return float(1.0 - std::cos(a));
    case RampShape_Ogee:
        if (t < 0.5) return float(-0.5 * std::cos(2.0 * t * HalfPi + HalfPi));
        return float(0.5 + 0.5 * (1.0 - std::cos((t - 0.5) * 2.0 * HalfPi)));
    case RampShape_Smooth:
        return float(0.5 - 0.5 * std::cos(PiD * t));
    default:
        return 0.0f;
    }
}

// Central difference over 0.002, so at 0 and 1 it also evaluates the shape slightly outside the
// ramp.
float RampShapeSlope(const RampSettings& ramp, float t)
{
    return float(
        (double(RampShapeValue(ramp, t + 0.001f)) - double(RampShapeValue(ramp, t - 0.001f))) / 0.002);
}

void BuildRampProfile(
    double L, float D, const RampSettings& entry, const RampSettings& exit, QList<DPoint2>& out)
{
    double e = 0.0;
    if (entry.shape != RampShape_Plunge) {
        // A percentage counts from what a fixed-length exit leaves: with a run of 100 and an exit
        // of 20, 25 percent gives 20.
        if (entry.lengthType != 0)
            e = entry.length;
        else
            e = entry.percent * (exit.lengthType == 1 ? L - exit.length : L) / 100.0;
    }
    double f = 0.0;
    if (exit.shape != RampShape_Plunge) {
        if (exit.lengthType != 0)
            f = exit.length;
        else
            f = exit.percent * (entry.lengthType == 1 ? L - entry.length : L) / 100.0;
    }
    if (L <= 0.0) {
        out.append(P(0, 0));
        out.append(P(L, 0));
        return;
    }
    // The extra 0.001 keeps the ramps from touching after shrinking: two of 10 on a run of 10
    // become 4.99975 each, leaving 0.0005 between their tops.
    const double s = e + f + 0.001;
    if (s > L) {
        if (entry.shape != RampShape_Plunge) e = e * L / s;
        if (exit.shape != RampShape_Plunge) f = f * L / s;
    }
    out.clear();

    // At least one segment, so a ramp of length 0 does not divide by zero; 3.2 mm gives 7.
    const auto segments = [](double m) { return std::max(1, int(std::ceil(2.0 * m))); };

    // A plunge has length 0, so its two points share one x and form a vertical wall.
    if (entry.shape == RampShape_Plunge || entry.shape == RampShape_Linear) {
        out.append(P(0, 0));
        out.append(P(e, D));
    } else if (entry.shape >= RampShape_Fall && entry.shape <= RampShape_Smooth) {
        const int n = segments(e);
        for (int i = 0; i <= n; ++i) {
            const float u = std::clamp(float(i) / float(n), 0.0f, 1.0f);
            out.append(P(e * u, double(RampShapeValue(entry, u)) * D));
        }
    }
    if (exit.shape == RampShape_Plunge || exit.shape == RampShape_Linear) {
        out.append(P(L - f, D));
        out.append(P(L, 0));
    } else if (exit.shape >= RampShape_Fall && exit.shape <= RampShape_Smooth) {
        const int n = segments(f);
        for (int i = 0; i <= n; ++i) {
            // Runs from 1 down to 0, which mirrors the shape so that it ends at height 0 at the
            // end of the run.
            const float u = std::clamp(float(n - i) / float(n), 0.0f, 1.0f);
            out.append(P(L - f * u, double(RampShapeValue(exit, u)) * D));
        }
    }
}
