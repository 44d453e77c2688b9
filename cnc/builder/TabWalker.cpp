/*
 * Guides a depth pass over the tabs of a path by replacing the pass height with the sides and top
 * of each tab. BeginPass fixes the heights, handles tabs across the seam and loads the first tab;
 * WalkPrimitive then moves through the phases and writes the points. Tab index and phase survive
 * from one primitive to the next, so a tab may span several of them, and the primitives have to be
 * walked in path order. LoadTab works out the edges of a tab whenever the index has moved on.
 */
#include "cnc/builder/TabWalker.h"

#include "cnc/Cut_Profile.h"
#include "cnc/OP_INFO.h"
#include "cnc/ToolpathWriter.h"
#include "core/LineIntersections.h"
#include "shapes/PathShape.h"

#include <QCoreApplication>

#include <algorithm>

namespace {

// Where the line through a and b meets the line through c and d, as a
// distance along the path; false for parallel lines.
bool MeetAt(DPoint2 a, DPoint2 b, DPoint2 c, DPoint2 d, float& distance)
{
    // The points hold distance in x and height in y, so x alone is the answer. On failure the
    // output keeps its value, which leaves the -1 set by LoadTab in place.
    DPoint2 at {};
    if (!LineIntersection(a, b, c, d, at)) return false;
    distance = float(at.x);
    return true;
}

} // namespace

TabPassLine TabPassLine::Flat(float level)
{
    TabPassLine line;
    line.level = level;
    return line;
}

TabPassLine TabPassLine::Spiral(float length, float drop, float start, float level)
{
    TabPassLine line;
    line.spiral = true;
    line.length = length;
    line.drop = drop;
    line.start = start;
    line.level = level;
    return line;
}

float TabPassLine::ZAt(double distance) const
{
    if (!spiral || !(length > 0.0f)) return spiral ? start : level;
    return float(double(start) + distance / double(length) * double(drop));
}

// Interpolates between the ends with a clamped fraction, so a distance outside the primitive gives
// one of its ends. A primitive starting at 10 with length 20 gives the point a quarter of the way
// along for distance 15.
Point2 WalkedPrimitive::At(double distance) const
{
    if (!(length > 0.0)) return start;
    const double f = std::clamp((distance - startDistance) / length, 0.0, 1.0);
    return Point2(
        float(start.x + (double(end.x) - start.x) * f), float(start.y + (double(end.y) - start.y) * f));
}

// Tab type, tool diameter and tab size are not touched here; BeginPass sets them right after.
void TabWalker::Reset()
{
    phase = NoTab;
    tabIndex = loadedIndex = -1;
    topStart = topEnd = entry = exit = -1.0f;
    tabTopZ = floorZ = halfWidth = pathLength = 0.0f;
    tabStart = tabEnd = 0.0f;
}

// Keeps the heights and loadedIndex; the index of -1 alone makes HasTab false and stops LoadTab
// from doing more work.
void TabWalker::NoMoreTabs()
{
    phase = NoTab;
    tabIndex = -1;
    topStart = topEnd = entry = exit = -1.0f;
}

// Height on the line from tabStart at floorZ to topStart at tabTopZ. With 20 at -10 and 22 at -7,
// distance 21 gives -8.5. The line runs on beyond both ends, so callers limit the result to
// tabTopZ.
float TabWalker::RisingZAt(double distance) const
{
    const double width = double(topStart) - tabStart;
    if (!(width > 0.0)) return distance >= tabStart ? tabTopZ : floorZ;
    return float(floorZ + (distance - tabStart) / width * (double(tabTopZ) - floorZ));
}

// The mirror of RisingZAt, from topEnd down to tabEnd. Past tabEnd it goes below floorZ, so
// WalkPrimitive limits it to the pass height.
float TabWalker::FallingZAt(double distance) const
{
    const double width = double(tabEnd) - topEnd;
    if (!(width > 0.0)) return distance <= tabEnd ? tabTopZ : floorZ;
    return float(tabTopZ + (distance - topEnd) / width * (double(floorZ) - tabTopZ));
}

void TabWalker::BeginPass(QList<float>& tabs, const OP_INFO& info, Cut_Profile& op, const PathShape& path,
    float& entryZ, bool& wrapped, const TabPassLine& line)
{
    Reset();
    // Depths count downwards from the stock top: top 0, start depth 0, final depth 10 and tab
    // thickness 3 give levels 0 and -10 and a tab top at -7.
    const float startLevel = info.stockTopZ - op.startDepth;
    const float finalLevel = info.stockTopZ - op.finalDepth;
    toolDiameter = op.ToolDef.diameter;
    tabSize = op.tabs.size;
    halfWidth = tabSize * 0.5f + toolDiameter * 0.5f;
    phase = Before;
    tabTopZ = startLevel;
    floorZ = finalLevel;
    if (op.tabs.thickness >= startLevel - finalLevel && op.finalDepth > op.startDepth
        && op.tabs.tabType != FullRetract) {
        // Written into the operation itself, so later passes with the same operation find Full
        // Retract already set and do not repeat the warning.
        op.tabs.tabType = FullRetract;
        AddOperationWarning(op.messages,
            QCoreApplication::translate("CutBuilder",
                "The tab height reaches the top of the cut, so the tabs were changed to Full Retract"));
    }
    tabType = op.tabs.tabType;
    if (tabType != FullRetract) tabTopZ = finalLevel + op.tabs.thickness;
    if (!tabs.isEmpty()) tabIndex = 0;
    pathLength = float(path.GetLength(nullptr));
    if (tabs.isEmpty()) return;

    const float L = pathLength;
    // Only a closed path has a seam for a tab to reach across.
    const QList<Prim>& P = path.prims();
    const bool closed = !P.isEmpty() && P.last().p1 == P.first().p0;
    // Marking an open path as wrapped turns off both seam copies below.
    if (!closed) wrapped = true;
    // The last tab reaches past the end, so its tail belongs to the start of the lap. With length
    // 100, a tab at 98 and half width 5, a copy at -2 covers -7 to 3. The flag keeps later passes
    // from adding it again.
    if (!wrapped && halfWidth > L - tabs.last()) {
        tabs.prepend(tabs.last() - L);
        wrapped = true;
    }
    LoadTab(tabs, line);
    if (HasTab()) {
        // Distance 0 is the start of the path, so a negative edge is already behind it. The edges
        // are tested from the far one backwards to find the phase the pass starts in.
        if (topEnd < 0.0f)
            phase = Falling;
        else if (topStart < 0.0f)
            phase = Top;
        else if (entry < 0.0f)
            phase = Rising;
        // The pass starts inside the first tab, whose front part lies at the end of the lap: a tab
        // at 2 on a path of 100 gets a copy at 102.
        if (!wrapped && phase > Before) {
            tabs.append(tabs[tabIndex] + L);
            wrapped = true;
        }
        // The entry height is only ever raised, up to the tab's height at distance 0, so that the
        // tool does not enter through the tab.
        if (tabTopZ >= entryZ) {
            if (phase == Rising)
                entryZ = std::max(entryZ, std::min(RisingZAt(0.0), tabTopZ));
            else if (phase == Top)
                entryZ = std::max(entryZ, tabTopZ);
            else if (phase == Falling)
                entryZ = std::max(entryZ, std::min(FallingZAt(0.0), tabTopZ));
        }
    }
}

void TabWalker::LoadTab(const QList<float>& tabs, const TabPassLine& line)
{
    if (tabs.isEmpty() || tabIndex < 0 || tabIndex == loadedIndex) return;
    // Set before the range check, so running past the last tab is also handled just once.
    loadedIndex = tabIndex;
    if (tabIndex >= tabs.size()) {
        NoMoreTabs();
        return;
    }
    const float p = tabs[tabIndex];
    tabStart = p - halfWidth;
    tabEnd = p + halfWidth;
    phase = Before;
    if (tabType == Ramp) {
        // A ramp tab keeps a top as wide as the tool; a narrower tab comes to a peak.
        if (toolDiameter < tabSize) {
            topStart = p - toolDiameter * 0.5f;
            topEnd = p + toolDiameter * 0.5f;
        } else {
            topStart = topEnd = p;
        }
    } else {
        // Nearly vertical sides.
        topStart = tabStart + 0.01f;
        topEnd = tabEnd - 0.01f;
    }
    // The pass is straight in distance and height, so two points describe it. For a ramp tab at 20
    // with size 6 and tool 4, the sides run from 15 to 18 and from 22 to 25; between floor -10 and
    // top -7, a flat pass at -8 enters at 17 and leaves at 23.
    const DPoint2 passA { double(tabStart), double(line.ZAt(tabStart)) };
    const DPoint2 passB { double(tabEnd), double(line.ZAt(tabEnd)) };
    entry = exit = -1.0f;
    MeetAt(passA, passB, DPoint2 { tabStart, floorZ }, DPoint2 { topStart, tabTopZ }, entry);
    MeetAt(passA, passB, DPoint2 { topEnd, tabTopZ }, DPoint2 { tabEnd, floorZ }, exit);
}

void TabWalker::WalkPrimitive(const QList<float>& tabs, Cut_Profile& op, float passZ, double endDistance,
    double& walked, double& remainder, const WalkedPrimitive& prim, ToolpathWriter& writer,
    const TabPassLine& line)
{
    const float cutFeed = op.feedRate;
    const float dropFeed = tabType == Ramp ? op.rampRate : op.plungeRate;
    // A pass at or above the tab top is not affected; remainder stays as it was, and the caller
    // still has the primitive to cut.
    if (passZ >= tabTopZ) return;

    // Moves walked and remainder by the same amount, so their sum still marks the primitive's end.
    // No point is written until add is called.
    auto advanceTo = [&](double distance) {
        remainder -= distance - walked;
        walked = distance;
        const Point2 at = prim.At(walked);
        writer.vert.x = at.x;
        writer.vert.y = at.y;
    };
    auto add = [&](float z, float feed) {
        writer.vert.z = z;
        writer.vert.feed = feed;
        writer.AddPoint();
    };
    // Ends the primitive on its exact end point and leaves the phase alone, so the next primitive
    // continues on the same part of the tab.
    auto finish = [&](float z) {
        writer.vert.x = prim.end.x;
        writer.vert.y = prim.end.y;
        add(z, cutFeed);
        walked += remainder;
        remainder = 0.0;
    };
    // Both limits count, so an edge exactly at the primitive's end is dealt with in this call.
    auto within = [&](float d) { return walked <= double(d) && double(d) <= endDistance; };

    int steps = 0;
    for (; steps < MaxSteps; ++steps) {
        LoadTab(tabs, line);
        if (!HasTab() || double(entry) > endDistance) break;
        // Early in a spiral the descent can still lie above the whole top of a tab; such a tab is
        // passed over without points.
        if (line.spiral && !(tabTopZ > line.ZAt(topStart)) && !(tabTopZ > line.ZAt(topEnd))) {
            phase = Past;
            ++tabIndex;
            continue;
        }
        bool finished = false;
        switch (phase) {
        case Before:
            if (within(entry)) {
                advanceTo(entry);
                add(line.spiral ? line.ZAt(walked) : passZ, cutFeed);
                phase = Rising;
            } else if (double(entry) < walked) {
                // The tab begins before the position reached, as when tabs overlap: with flat
                // passes on the floor, tabs at 20 and 24 with half width 5 leave the first at 25
                // while the second starts at 19.
                AddOperationWarning(op.messages,
                    QCoreApplication::translate(
                        "CutBuilder", "Unable to apply tabs, shape is likely too small"));
                finished = true;
            }
            break;
        case Rising:
            if (within(topStart)) {
                advanceTo(topStart);
                add(tabTopZ, cutFeed);
                phase = Top;
            } else {
                finish(std::min(RisingZAt(endDistance), tabTopZ));
                finished = true;
            }
            break;
        case Top:
            // A peak has its single point from the rising side already.
            if (topStart == topEnd) {
                phase = Falling;
            } else if (within(topEnd)) {
                advanceTo(topEnd);
                add(tabTopZ, cutFeed);
                phase = Falling;
            } else {
                // The top is level, so the height last put into the writer carries on; it has to
                // survive between calls.
                finish(writer.vert.z);
                finished = true;
            }
            break;
        case Falling:
            if (within(exit)) {
                advanceTo(exit);
                add(line.spiral ? line.ZAt(walked) : passZ, dropFeed);
                phase = Past;
                ++tabIndex;
            } else if (double(exit) < walked) {
                // A lap that starts below the falling side of a tab over the
                // seam is already past it; waiting for the exit would skip
                // every later tab of the lap.
                phase = Past;
                ++tabIndex;
            } else {
                finish(std::max(FallingZAt(endDistance), passZ));
                finished = true;
            }
            break;
        default:
            ++tabIndex;
            break;
        }
        if (finished) break;
    }
    // The point at a tab's exit leaves the drop feed in the writer, so the cutting feed is put
    // back for the points that follow.
    writer.vert.feed = cutFeed;
    if (steps >= MaxSteps)
        AddOperationWarning(op.messages,
            QCoreApplication::translate(
                "CutBuilder", "Unable to generate Tabs, please check the dimensions of the shape"));
}
