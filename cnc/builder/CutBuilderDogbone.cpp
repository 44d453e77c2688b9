/*
 * Clears a rectangular slot in level passes and adds a relief cut at each corner of the outermost
 * ring. ReadRectangle first reduces the path to a centre, two axes and two sizes, and all later
 * points are built from that frame, so a rotated slot needs no special case. Each pass ramps down
 * along the centre line, widens ring by ring and finishes with the corners. It handles one slot
 * per call and uses the slot's place in workingShapes to choose the travel heights.
 */
#include "cnc/builder/CutBuilder.h"

#include "cnc/Cut_DogBoneSlot.h"
#include "cnc/ToolpathWriter.h"
#include "core/DPoint2.h"
#include "shapes/PathShape.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace {

enum SlotStyle
{
    Style_Inline = 0,
    Style_Side = 1,
    Style_Minimal = 2,
};

// Share of the tool radius that reaches a rectangle's corner along the
// diagonal: 1 - 1/sqrt(2).
constexpr double MinimalReach = 0.2928932189;
// The axis angle offsets as the single-precision constants they were made with.
constexpr double QuarterTurn = 1.5707963705062866;
constexpr double EighthTurn = 0.7853981852531433;

struct SlotFrame
{
    DPoint2 centre;
    DPoint2 along; // unit vector of the slot's length
    DPoint2 across; // along turned by +90 degrees
    double angle = 0.0; // of along
    double length = 0.0;
    double width = 0.0;
};

// A closed four-sided path with right corners (within 0.025 of the cosine) and
// equal opposite sides (within 0.001) gives its frame; anything else gives false.
bool ReadRectangle(Shape* shape, SlotFrame& frame)
{
    auto* path = dynamic_cast<PathShape*>(shape);
    if (!path || path->verts().size() != 4 || path->prims().size() != 4 || !path->IsClosed()) return false;
    // Corners are measured in world coordinates, so the tolerances and sizes apply to the slot as
    // it will be cut.
    const Matrix2 m = path->GetWorldTransform();
    std::array<DPoint2, 4> c;
    for (int j = 0; j < 4; ++j)
        c[j] = DPoint2(m.Map(path->verts()[j].pos));

    std::array<double, 4> sides {};
    for (int j = 0; j < 4; ++j) {
        const DPoint2 side = c[(j + 1) % 4] - c[j];
        sides[j] = side.Length();
        DPoint2 next = side;
        DPoint2 prev = c[(j + 3) % 4] - c[j];
        next.Normalize();
        prev.Normalize();
        if (std::fabs(next.Dot(prev)) > 0.025) return false;
    }
    if (std::fabs(sides[0] - sides[2]) > 0.001 || std::fabs(sides[1] - sides[3]) > 0.001) return false;
    const double w0 = (sides[0] + sides[2]) / 2.0;
    const double w1 = (sides[1] + sides[3]) / 2.0;

    // A near-square takes side 0 as its length.
    const int a = (std::fabs(w0 - w1) >= 0.5 && w0 < w1) ? 1 : 0;
    // With sides 0 and 1 of 10 and 10.4 the difference is below 0.5 and the length is 10; with 10
    // and 30 it is 30.
    frame.length = a == 1 ? w1 : w0;
    frame.width = a == 1 ? w0 : w1;
    frame.centre = (c[0] + c[1] + c[2] + c[3]) * 0.25;
    // The axis joins the midpoints of the two end sides: for a = 0, that of corners 3 and 0 with
    // that of corners 1 and 2.
    const DPoint2 from = (c[(a + 3) % 4] + c[a]) * 0.5;
    const DPoint2 to = (c[(a + 1) % 4] + c[(a + 2) % 4]) * 0.5;
    DPoint2 along = to - from;
    along.Normalize();
    frame.angle = std::atan2(along.y, along.x);
    frame.along = along;
    frame.across = DPoint2(std::cos(frame.angle + QuarterTurn), std::sin(frame.angle + QuarterTurn));
    return true;
}

} // namespace

void CutBuilder::GenerateDogboneOp(std::shared_ptr<OP_INFO> info, Shape* workingPath)
{
    if (!info) return;
    auto* op = dynamic_cast<Cut_DogBoneSlot*>(info->operation);
    if (!op) return;
    SlotFrame f;
    if (!ReadRectangle(workingPath, f)) return;

    const double r = op->ToolDef.RadiusAtHeight(0.0f);
    // These are the farthest offsets of the tool centre from the slot's centre: a 60 by 20 slot
    // and a tool radius of 3 give 27 and 7.
    const double reachLength = f.length / 2.0 - r;
    const double reachWidth = f.width / 2.0 - r;
    // The tool fills the slot's width: there is no room for rings, and no
    // centre line that would keep the walls.
    if (reachWidth <= 0.0) {
        AddOperationWarning(op->messages, tr("Has a slot no wider than the tool; that slot was skipped"));
        return;
    }
    // Written as a negation so that NaN is caught too; the division below needs a positive value.
    if (!(op->stepOver > 0.0f)) {
        AddOperationWarning(op->messages, tr("Has a zero Stepover; its slots were skipped"));
        return;
    }
    const int rings = int(std::ceil(reachWidth / op->stepOver));
    // Rounding the count up shrinks the step to fit: 7 with a stepOver of 2 gives 4 rings, 1.75
    // apart.
    const double step = reachWidth / rings;
    const int passes = StepCount(op->finalDepth - op->startDepth, op->passDepth);
    const double centreReach = reachLength - rings * step;
    const DPoint2 p1 = f.centre - f.along * centreReach;
    const DPoint2 p2 = f.centre + f.along * centreReach;

    const auto ring = [&](int k) {
        // Ring k lies k steps outside the centre line on all sides. In the example, ring 1 has d =
        // 21.75 and s = 1.75, and ring 4 has 27 and 7. The corner order must match that of relief.
        const double d = reachLength - (rings - k) * step;
        const double s = reachWidth - (rings - k) * step;
        return std::array<DPoint2, 4> { f.centre - f.along * d + f.across * s,
            f.centre - f.along * d - f.across * s, f.centre + f.along * d - f.across * s,
            f.centre + f.along * d + f.across * s };
    };

    std::array<DPoint2, 4> relief;
    switch (op->style) {
    case Style_Side:
        relief = { f.across * r, f.across * -r, f.across * -r, f.across * r };
        break;
    case Style_Minimal: {
        const double phi = f.angle + EighthTurn;
        const DPoint2 u = DPoint2(std::cos(phi), std::sin(phi)) * (MinimalReach * r);
        relief = { DPoint2(-u.y, u.x), -u, DPoint2(u.y, -u.x), u };
        break;
    }
    default:
        // Moves on by the tool radius along the slot: from (27, 7) to (30, 7), where a radius of 3
        // touches the corner at (30, 10).
        relief = { f.along * -r, f.along * -r, f.along * r, f.along * r };
        break;
    }

    const float top = info->stockTopZ;
    // A path not found in the list gives -1, which is neither first nor last, so retractZ is used
    // at both ends.
    const int index = int(info->workingShapes.indexOf(workingPath));
    const bool first = index == 0;
    const bool last = index >= 0 && index == info->workingShapes.size() - 1;

    ToolpathWriter writer(info.get());
    writer.BeginPath();
    const auto moveTo = [&writer](const DPoint2& p, float z) {
        writer.vert.x = float(p.x);
        writer.vert.y = float(p.y);
        writer.vert.z = z;
        writer.AddPoint();
    };
    writer.vert.spindle = op->spindleSpeed;
    writer.vert.feed = 0.0f;
    moveTo(p1, first ? info->safeZ : info->retractZ);
    moveTo(p1, top - op->startDepth + info->liftHeight);

    const bool climb = op->cutDirection == 0;
    const std::array<int, 4> finalOrder
        = climb ? std::array<int, 4> { 0, 3, 2, 1 } : std::array<int, 4> { 0, 1, 2, 3 };
    for (int g = 1; g <= passes; ++g) {
        const float passTop = top - op->startDepth - float(g - 1) * op->passDepth;
        const float z = std::max(top - op->finalDepth, top - op->startDepth - float(g) * op->passDepth);
        writer.vert.feed = op->feedRate;
        moveTo(p1, passTop);
        // Descends on the way to p2, then returns level to remove the slope this leaves.
        moveTo(p2, z);
        moveTo(p1, z);
        for (int k = 1; k < rings; ++k) {
            const auto R = ring(k);
            for (int i : finalOrder)
                moveTo(R[i], z);
            moveTo(R[0], z);
        }
        const auto R = ring(rings);
        // Each relief goes out and back to the same corner, so the ring continues on its line. The
        // outward move uses rampRate, and feedRate is restored before the return.
        for (int i : finalOrder) {
            moveTo(R[i], z);
            writer.vert.feed = op->rampRate;
            moveTo(R[i] + relief[i], z);
            writer.vert.feed = op->feedRate;
            moveTo(R[i], z);
        }
        moveTo(R[0], z);
        writer.vert.z = passTop;
        writer.vert.feed = 0.0f;
        writer.AddPoint();
    }

    writer.vert.z = last ? info->safeZ : info->retractZ;
    writer.vert.feed = 0.0f;
    writer.AddPoint();
    writer.EndPath();
}
