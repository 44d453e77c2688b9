/*
 * Turns a path into a sequence of writer points: the approach, passCount laps and the way out. Cut
 * frames the path and hands the laps to CutPlunged, which descends and then walks at one level, or
 * to CutSpiral, which descends while walking; both use WalkLap for a lap. The writer's vert is the
 * running state they share: its fields are changed and AddPoint records them, so what one step
 * leaves there is where the next begins. Levels are z values, the depths subtracted from the stock
 * top.
 */
#include "cnc/builder/ProfilePasses.h"

#include "cnc/Cut_Profile.h"
#include "cnc/ToolpathWriter.h"
#include "cnc/builder/CutBuilder.h"
#include "cnc/builder/TabWalker.h"
#include "shapes/PathShape.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

constexpr int EntryPlunge = 0;
constexpr int EntryZigZag = 1;
constexpr int EntrySpiral = 2;

// Depth steps that divide the depth up to float rounding give no extra pass.
constexpr double PassCountSlack = 1e-4;
constexpr int MaxPasses = 100000;

// A depth of 2.5 at 1 per pass gives ceil(2.4999) = 3 passes, and a depth of 3 gives ceil(2.9999)
// = 3. The negated comparisons also turn a NaN into no passes.
int CountPasses(const Cut_Profile& op)
{
    const double depth = double(op.finalDepth) - double(op.startDepth);
    if (!(op.passDepth > 0.0f) || !(depth > 0.0)) return 0;
    const double n = std::ceil(depth / double(op.passDepth) - PassCountSlack);
    return int(std::clamp(n, 0.0, double(MaxPasses)));
}

} // namespace

// Reading backwards keeps an ascending list ascending: tabs at 10 and 30 on a length of 100 become
// 70 and 90.
QList<float> ProfilePasses::Mirrored(const QList<float>& tabs, float length)
{
    QList<float> out;
    out.reserve(tabs.size());
    for (qsizetype i = tabs.size() - 1; i >= 0; --i)
        out.append(length - tabs[i]);
    return out;
}

ProfilePasses::ProfilePasses(
    CutBuilder& builderIn, OP_INFO& infoIn, Cut_Profile& opIn, ToolpathWriter& writerIn)
    : builder(builderIn)
    , info(infoIn)
    , op(opIn)
    , writer(writerIn)
{
    startLevel = info.stockTopZ - op.startDepth;
    finalLevel = info.stockTopZ - op.finalDepth;
    passCount = CountPasses(op);
    // A sloping lap reaches its level only at its end, so a spiral gets one more lap to level the
    // floor: 3 passes become 4.
    if (op.cutEntryType == EntrySpiral && passCount > 0) ++passCount;
}

// With startLevel 0, finalLevel -2.5 and a pass depth of 1 the levels are -1, -2 and -2.5; the
// clamp also puts the spiral's extra lap on the final level.
float ProfilePasses::Level(int pass) const
{
    return std::max(finalLevel, startLevel - float(pass) * op.passDepth);
}

// The path needs at least one primitive, since the start is read from the first one.
void ProfilePasses::Cut(PathShape& path, QList<float>& tabs, bool first, bool last)
{
    const QList<Prim>& P = path.prims();
    const Point2 start = path.verts()[P.first().p0].pos;
    writer.BeginPath();
    writer.vert = ToolpathVert {};
    writer.vert.x = start.x;
    writer.vert.y = start.y;
    writer.vert.spindle = op.spindleSpeed;
    writer.vert.z = first ? info.safeZ : info.retractZ;
    writer.vert.feed = 0.0f;
    writer.AddPoint();
    // Written only as a descent: from a travel height at or below the lift height the plunge
    // follows directly.
    if (writer.vert.z > startLevel + info.liftHeight) {
        writer.vert.z = startLevel + info.liftHeight;
        writer.AddPoint();
    }
    writer.vert.z = startLevel;
    writer.vert.feed = op.plungeRate;
    writer.AddPoint();

    if (op.cutEntryType == EntrySpiral)
        CutSpiral(path, tabs);
    else
        CutPlunged(path, tabs);

    writer.vert.z = last ? info.safeZ : info.retractZ;
    writer.vert.feed = 0.0f;
    writer.AddPoint();
    // Taken from the writer and not from start, because an open path can finish at its far end.
    builder.currentPoint = Point2(writer.vert.x, writer.vert.y);
}

float ProfilePasses::WalkLap(const PathShape& path, const QList<float>& tabs, TabWalker& walker, float passZ,
    const TabPassLine& line, bool spiralHeights)
{
    const QList<Prim>& P = path.prims();
    const QList<Vert>& V = path.verts();
    double walked = 0.0;
    float lowest = writer.vert.z;
    writer.vert.feed = op.feedRate;
    for (qsizetype k = 0; k < P.size(); ++k) {
        WalkedPrimitive prim;
        prim.start = V[P[k].p0].pos;
        prim.end = V[P[k].p1].pos;
        prim.startDistance = walked;
        prim.length = path.PrimitiveLength(int(k), nullptr);
        // Starts as the whole primitive; what the walker leaves of it is finished below with one
        // point at the primitive's end.
        double remainder = prim.length;
        walker.WalkPrimitive(tabs, op, passZ, walked + prim.length, walked, remainder, prim, writer, line);
        if (remainder > 0.0) {
            writer.vert.x = prim.end.x;
            writer.vert.y = prim.end.y;
            writer.vert.z = spiralHeights ? line.ZAt(walked + remainder) : passZ;
            writer.vert.feed = op.feedRate;
            writer.AddPoint();
            walked += remainder;
            lowest = std::min(lowest, writer.vert.z);
        }
    }
    return lowest;
}

void ProfilePasses::CutPlunged(PathShape& path, QList<float>& tabs)
{
    const QList<Prim>& P = path.prims();
    const Point2 start = path.verts()[P.first().p0].pos;
    // Compares vertex indices, not positions: ends that coincide under different indices still
    // count as open.
    const bool open = P.last().p1 != P.first().p0;
    TabWalker walker;
    bool wrapped = false;
    float previous = startLevel;
    for (int i = 1; i <= passCount; ++i) {
        const float level = Level(i);
        writer.vert.x = start.x;
        writer.vert.y = start.y;
        const TabPassLine line = TabPassLine::Flat(level);
        float entry = level;
        walker.BeginPass(tabs, info, op, path, entry, wrapped, line);
        if (op.cutEntryType == EntryPlunge) {
            if (entry != previous) {
                writer.vert.z = previous;
                writer.vert.feed = op.plungeRate;
                writer.AddPoint();
                if (entry != writer.vert.z) {
                    writer.vert.z = entry;
                    writer.AddPoint();
                }
            }
        } else if (op.cutEntryType == EntryZigZag) {
            builder.RampAlongPath(&path, info, op, i, writer, previous, entry, 0.0f);
        }
        WalkLap(path, tabs, walker, level, line, false);
        // An open path goes back to its start at the retract height, so every pass runs the same
        // way. After the last pass Cut writes the lift itself.
        if (open && i < passCount) {
            writer.vert.z = info.retractZ;
            writer.vert.feed = 0.0f;
            writer.AddPoint();
            writer.vert.x = start.x;
            writer.vert.y = start.y;
            writer.AddPoint();
        }
        // After a return travel this is retractZ, so the next descent starts from there and not
        // from the last level.
        previous = writer.vert.z;
    }
}

void ProfilePasses::CutSpiral(PathShape& path, const QList<float>& tabs)
{
    const QList<Prim>& P = path.prims();
    const bool open = P.last().p1 != P.first().p0;
    const float length = float(path.GetLength(nullptr));
    std::unique_ptr<PathShape> reversed;
    QList<float> reversedTabs;
    // Open paths are cut to and fro instead of being lifted between laps: even laps run on a
    // reversed copy, with tab distances measured from the other end. The caller's path keeps its
    // direction.
    if (open) {
        reversed.reset(static_cast<PathShape*>(path.Clone(nullptr)));
        reversed->ReverseDirection();
        reversedTabs = Mirrored(tabs, length);
    }
    TabWalker walker;
    float previous = startLevel;
    for (int j = 1; j <= passCount; ++j) {
        const bool backwards = open && j % 2 == 0;
        const PathShape& walkedPath = backwards ? *reversed : path;
        QList<float> lapTabs = backwards ? reversedTabs : tabs;
        const float level = Level(j);
        // Slopes from the lowest height so far to this lap's level: without tabs, from start 0 at
        // 1 per pass, lap 2 runs from -1 to -2.
        const TabPassLine line = TabPassLine::Spiral(length, level - previous, previous, level);
        float unusedEntry = level;
        bool wrapped = false;
        walker.BeginPass(lapTabs, info, op, walkedPath, unusedEntry, wrapped, line);
        const bool flat = j == passCount;
        const float lowest = WalkLap(walkedPath, lapTabs, walker, level, line, !flat);
        // The minimum keeps a lap that ended raised on a tab from lifting the start of the next
        // slope.
        previous = std::min(previous, lowest);
    }
}
