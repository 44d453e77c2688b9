/*
 * Keeps the entry and exit ramps of a flute and draws previews of the groove a tool leaves along a
 * ramp profile. Both previews go through RasterizeToolSweep, which walks the profile's segments,
 * lets StampToolSection raise a row of columns to the tool's outline, and turns the touched
 * columns back into points. They differ in the two functions they pass: one maps a profile point
 * to raster units, the other gives the outline's edge at a level.
 */
#include "cnc/Cut_Flute.h"

#include "cnc/KindCopy.h"
#include "cnc/SchemaBuilder.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

Cut_Flute::Cut_Flute()
{
    ResetOwn();
}

void Cut_Flute::ResetOwn()
{
    // Filled by position, so the meaning of the values depends on the order of the fields in
    // RampSettings.
    entry = RampSettings { RampShape_Linear, 0, 25.0f, 25.4f };
    exit = RampSettings { RampShape_Linear, 0, 25.0f, 25.4f };
}

void Cut_Flute::ResetToDefaults()
{
    Cut_Cnc::ResetToDefaults();
    ResetOwn();
}

CutSetting* Cut_Flute::Clone() const
{
    return CloneKind(*this);
}

bool Cut_Flute::CopyValuesFrom(const CutSetting& other)
{
    return CopyKindFrom(*this, other);
}

void Cut_Flute::CopyValues(Cut_Flute& d, const Cut_Flute& s)
{
    Cut_Cnc::CopyValues(d, s);
    d.entry = s.entry;
    d.exit = s.exit;
}

// The leading :: selects the free function; the plain name would find this member, which takes no
// ramp settings, and would not compile.
void Cut_Flute::BuildRampProfile(double runLength, float depth, QList<DPoint2>& out) const
{
    ::BuildRampProfile(runLength, depth, entry, exit, out);
}

namespace {

// Builds a getter for a field inside one of the ramps, which a single member pointer of Cut_Flute
// cannot reach: with entry and length it reads o->entry.length. The member pointers are captured
// by value, so the getter can outlive this call.
template<typename T>
std::function<T(const Cut_Flute*)> RampGet(RampSettings Cut_Flute::*ramp, T RampSettings::*field)
{
    return [ramp, field](const Cut_Flute* o) { return (o->*ramp).*field; };
}

template<typename T>
std::function<void(Cut_Flute*, T)> RampSet(RampSettings Cut_Flute::*ramp, T RampSettings::*field)
{
    return [ramp, field](Cut_Flute* o, T v) { (o->*ramp).*field = v; };
}

DPoint2 Pt(double x, double y)
{
    DPoint2 p;
    p.x = x;
    p.y = y;
    return p;
}

DPoint2 Lerp(const DPoint2& a, const DPoint2& b, double t)
{
    return Pt(a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t);
}

using MapPoint = std::function<DPoint2(const DPoint2&)>;
// (x, y, level fraction, side -1 or +1) -> an edge point of the section
using ToolSection = std::function<DPoint2(double, double, double, int)>;

// Paints the strip between the outline's left edge at a and its right edge at b, level by level.
// Both points are in raster units already. Stamps may overlap and come in any order, because a
// column keeps its highest value.
void StampToolSection(const DPoint2& a, const DPoint2& b, std::vector<double>& columns,
    const ToolSection& section, float verticalScale)
{
    const double h = std::max(a.y, b.y);
    const int levels = std::max(10, int(double(verticalScale) * h));
    const long count = long(columns.size());
    for (int j = 1; j <= levels; ++j) {
        const double t = double(j) / levels;
        const DPoint2 left = section(a.x, a.y, t, -1);
        const DPoint2 right = section(b.x, b.y, t, +1);
        // Clipping to the row keeps the index in range; with no columns, last is at most -1 and
        // the loop does not run.
        const long first = std::max(0L, std::lround(left.x));
        const long last = std::min(count - 1, std::lround(right.x));
        const double span = right.x - left.x;
        for (long c = first; c <= last; ++c) {
            // Rounding can put c up to half a column outside the span, hence the clamp. For left
            // (10.4, 2) and right (14.4, 4), column 12 gets w = 0.4 and z = 2.8, while column 10
            // gets w = 0 and z = 2.
            const double w = span != 0.0 ? std::clamp((double(c) - left.x) / span, 0.0, 1.0) : 0.0;
            const double z = w * (right.y - left.y) + left.y;
            double& column = columns[size_t(c)];
            if (z > column) column = z;
        }
    }
}

void RasterizeToolSweep(const cncToolDef& tool, const QList<DPoint2>& profile, QList<DPoint2>& out,
    const MapPoint& map, const ToolSection& section, float scale, float verticalScale)
{
    if (profile.isEmpty()) return;
    const float r = tool.diameter * 0.5f;
    const double runLength = profile.last().x - profile.first().x;
    // The run plus one radius at either end: diameter 6, run 100 and scale 10 give 1060 columns.
    // Column 0 stands for x = -r.
    const long count = std::max(0L, long((double(r + r) + runLength) * double(scale)));
    // Minus one marks a column no stamp has touched; a height of 0 does count and yields a point.
    std::vector<double> columns(size_t(count), -1.0);

    for (qsizetype i = 0; i + 1 < profile.size(); ++i) {
        const DPoint2& p = profile.at(i);
        const DPoint2& q = profile.at(i + 1);
        if (p.y != q.y) {
            const double dy = (q.y - p.y) * verticalScale;
            const double dx = (q.x - p.x) * scale;
            // Cuts a slope into pieces about one raster unit long, since the outline changes with
            // depth: dx = 30 and dy = 40 give 50 pieces. A flat segment has the same outline
            // throughout and needs a single stamp.
            const int k = std::max(1, int(std::sqrt(dy * dy + dx * dx)));
            for (int s = 0; s < k; ++s)
                StampToolSection(map(Lerp(p, q, double(s) / k)), map(Lerp(p, q, double(s + 1) / k)), columns,
                    section, verticalScale);
        } else {
            StampToolSection(map(p), map(q), columns, section, verticalScale);
        }
    }

    // Cleared only once the profile has been read for the last time, so out may be the same list
    // as profile.
    out.clear();
    for (long c = 0; c < count; ++c) {
        const double height = columns[size_t(c)];
        if (height >= 0.0) out.append(Pt(double(c) / scale - r, height / scale));
    }
}

} // namespace

// An outline point at depth y * t lies y - y * t above the tip, and dividing by s turns that into
// the height RadiusAtHeight is asked for. With s = 10, a depth of 4 and t = 0.25, the radius is
// taken 3 above the tip and the point lies 10 raster units deep.
void Cut_Flute::GenerateFluteDepthPreview(const cncToolDef& tool, const QList<DPoint2>& profile,
    QList<DPoint2>& out, float scale, float verticalScale)
{
    const double r = tool.diameter * 0.5f;
    const double s = scale;
    RasterizeToolSweep(
        tool, profile, out, [r, s](const DPoint2& p) { return Pt((r + p.x) * s, p.y * s); },
        [&tool, s](double x, double y, double t, int side) {
            return Pt(x + side * double(tool.RadiusAtHeight(float((y - y * t) / s))) * s, y * t);
        },
        scale, verticalScale);
}

// The profile depth is first turned into the tool's radius at that height, and the outline is then
// half a circle of that radius. For a radius of 30 raster units and t = 0.5, the edge points lie
// about 21.2 to either side and 21.2 out.
void Cut_Flute::GenerateFluteWidthPreview(const cncToolDef& tool, const QList<DPoint2>& profile,
    QList<DPoint2>& out, float scale, float verticalScale)
{
    const double r = tool.diameter * 0.5f;
    const double s = scale;
    constexpr double HalfPi = 1.57079632679489661923;
    RasterizeToolSweep(
        tool, profile, out,
        [&tool, r, s](
            const DPoint2& p) { return Pt((r + p.x) * s, double(tool.RadiusAtHeight(float(p.y))) * s); },
        [](double x, double y, double t, int side) {
            return Pt(x + side * y * std::cos(t * HalfPi), y * std::sin(t * HalfPi));
        },
        scale, verticalScale);
}

const DataPropertyMap& Cut_Flute::GetSchema() const
{
    static DataPropertyMap map;
    if (!map.IsEmpty()) return map;
    map.Merge(Cut_Cnc::GetSchema());
    const Cut_Flute defaults;
    SchemaBuilder<Cut_Flute>(map, defaults)
        .Defaulted<float>("entryLength", RampGet(&Cut_Flute::entry, &RampSettings::length),
            RampSet(&Cut_Flute::entry, &RampSettings::length))
        .Defaulted<int>("entryLengthType", RampGet(&Cut_Flute::entry, &RampSettings::lengthType),
            RampSet(&Cut_Flute::entry, &RampSettings::lengthType))
        .Defaulted<float>("entryPercent", RampGet(&Cut_Flute::entry, &RampSettings::percent),
            RampSet(&Cut_Flute::entry, &RampSettings::percent))
        .Defaulted<int>("entryShape", RampGet(&Cut_Flute::entry, &RampSettings::shape),
            RampSet(&Cut_Flute::entry, &RampSettings::shape))
        .Defaulted<float>("exitLength", RampGet(&Cut_Flute::exit, &RampSettings::length),
            RampSet(&Cut_Flute::exit, &RampSettings::length))
        .Defaulted<int>("exitLengthType", RampGet(&Cut_Flute::exit, &RampSettings::lengthType),
            RampSet(&Cut_Flute::exit, &RampSettings::lengthType))
        .Defaulted<float>("exitPercent", RampGet(&Cut_Flute::exit, &RampSettings::percent),
            RampSet(&Cut_Flute::exit, &RampSettings::percent))
        .Defaulted<int>("exitShape", RampGet(&Cut_Flute::exit, &RampSettings::shape),
            RampSet(&Cut_Flute::exit, &RampSettings::shape));
    return map;
}
