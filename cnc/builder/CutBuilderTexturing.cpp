/*
 * Covers closed shapes with many short strokes of random length, position and depth, which gives a
 * hand-tooled look. The shapes are inset and hatched region by region, each hatch line is cut up
 * into strokes, and the strokes are rotated into place. A last loop writes them as one toolpath,
 * with each stroke following a ramped depth profile. All random values come from one generator, so
 * the order of the draws is part of the result.
 */
#include "cnc/builder/CutBuilder.h"

#include "cnc/Cut_Texturing.h"
#include "cnc/RampProfile.h"
#include "cnc/ToolpathWriter.h"
#include "cnc/builder/PathOrderer.h"
#include "cnc/builder/RegionLinks.h"
#include "cnc/builder/TextureRandom.h"
#include "core/Matrix2.h"
#include "geometry/ScanlineHatch.h"
#include "geometry/ShapeOffsetter.h"
#include "shapes/PathShape.h"

#include <cmath>
#include <memory>

namespace {

// The fill area lies this much inside the link region, so links that touch
// the area's edge still count as inside.
constexpr float FillInset = 0.03125f;
// Strokes whose ends lie this close join without a lift.
constexpr float JoinTolerance = 0.005f;
// Stroke pieces shorter than this at a line's end are not cut.
constexpr float ShortRest = 0.05f;
constexpr uint8_t AlternateRow = 0x01;

QList<Shape*> Inset(const QList<Shape*>& inputs, float distance, double arcTolerance, bool groupDisjoint)
{
    ShapeOffsetter offsetter;
    offsetter.clipper.GroupDisjoint = groupDisjoint;
    offsetter.inputs = inputs;
    offsetter.arcTolerance = arcTolerance;
    offsetter.delta = -distance;
    offsetter.Offset(false, false);
    QList<Shape*> out;
    offsetter.TakeResultShapes(out);
    return out;
}

// The stroke's line in final coordinates, after jitter and rotation. It holds no depth, which is
// drawn only when the stroke is written.
struct Stroke
{
    DPoint2 start;
    DPoint2 end;
};

} // namespace

void CutBuilder::GenerateTexturingOp(std::shared_ptr<OP_INFO> info)
{
    if (!info) return;
    auto* op = dynamic_cast<Cut_Texturing*>(info->operation);
    if (!op) return;

    // A reversed depth range stops the operation, while cutting below the workpiece only warns and
    // goes on.
    if (op->maxDepth < op->minDepth) {
        AddOperationError(op->messages, tr("Has a Max Depth that is less than the Min Depth"));
        return;
    }
    const float T = Setup().MaxDepth;
    if (T < op->maxDepth + op->startDepth)
        AddOperationWarning(op->messages,
            tr("Has a Max Depth that, combined with the Start Depth, cuts below the bottom of the "
               "workpiece"));
    if (T < op->minDepth + op->startDepth)
        AddOperationWarning(op->messages,
            tr("Has a Min Depth that, combined with the Start Depth, cuts below the bottom of the "
               "workpiece"));
    DropOpenPaths(*info, tr("contains one or more open shapes that will be skipped"));

    QList<Shape*> sources;
    // Runs backwards so that removeAt does not shift entries still to be visited.
    for (qsizetype i = info->workingShapes.size() - 1; i >= 0; --i) {
        Shape* s = info->workingShapes[i];
        if (s && s->GetType() == ShapeType::Path) continue;
        info->workingShapes.removeAt(i);
        delete s;
    }
    sources = info->workingShapes;
    const QList<Shape*> linkRegion = Inset(sources, op->stockToLeave, arcTolerance, groupDisjointOffsets);
    const QList<Shape*> fill
        = Inset(sources, op->stockToLeave + FillInset, arcTolerance, groupDisjointOffsets);
    // Both insets have been made by now, so the originals can go. info owns fill from here, while
    // linkRegion stays with this function and is deleted at the end.
    qDeleteAll(sources);
    info->workingShapes = fill;
    if (fill.isEmpty())
        AddOperationWarning(op->messages,
            tr("has no toolpath created for %1 of the assigned shapes<br/>%2%2 - there's a strong chance the "
               "bit "
               "is too large to fit in the geometry")
                .arg(1)
                .arg(warningIndent));

    QList<PathShape*> lines;
    {
        ShapePathTree tree;
        tree.build(fill, nullptr);
        for (const Region* region : std::as_const(tree.regions)) {
            ScanlineHatch hatch;
            hatch.sources = region->shapes;
            hatch.HatchLines(op->stepOver, op->rasterAngle, false);
            QList<PathShape*> made = hatch.output;
            hatch.output.clear();
            OrderPathsFrom(made, currentPoint);
            lines += made;
        }
    }
    Matrix2 M = Matrix2::Identity;
    // The strokes are laid out along x in the hatch's frame, and this turns them by the raster
    // angle, converted from degrees to radians.
    M.Rotate(-op->rasterAngle * 0.017453292f);

    TextureRandom random(1);
    // The sideways spread as a share of the tool diameter: 20 percent of 0.25 is 0.05, so each
    // stroke end shifts by up to 0.025 either way.
    const double W = double(op->stepOverVariation) / 100.0 * op->ToolDef.diameter;
    const double spacing = op->maxLength;
    const double Lr = double(op->maxLength) - op->minLength;
    std::vector<Stroke> strokes;
    for (PathShape* line : std::as_const(lines)) {
        const QList<Vert>& V = line->verts();
        for (const Prim& prim : line->prims()) {
            const Point2 a = V[prim.p0].pos;
            const Point2 b = V[prim.p1].pos;
            // The layout below works along x only, so pieces without length or not level are
            // passed over.
            if (a.x == b.x || a.y != b.y) continue;
            const int F = a.x < b.x ? 1 : -1;
            const double xmin = std::min(a.x, b.x), xmax = std::max(a.x, b.x);
            const double y = a.y;
            // Starts on a multiple of maxLength at or before the line's start, so that rows share
            // one grid. With spacing 1 and a.x = 2.3, a line running right starts at 2 and one
            // running left at 3.
            double E = spacing > 0.0
                ? (F == 1 ? std::floor(a.x / spacing) : std::ceil(a.x / spacing)) * spacing
                : double(a.x);
            // Flagged rows start half a spacing earlier, like courses of brick.
            if (op->offsetAlternating && (V[prim.p1].flags & AlternateRow)) {
                E -= spacing * 0.5 * F;
                if (E > spacing + xmax)
                    E -= spacing;
                else if (E < xmin - spacing)
                    E += spacing;
            }
            // A limit on the strokes per line in case overlaps eat up the progress. A line of
            // length 10 with minLength 1 allows 10 / 0.25 + 64 = 104.
            const long long bound
                = (long long)((xmax - xmin) / std::max(double(op->minLength) * 0.25, 0.05)) + 64;
            double acc = 0.0, J = 0.0, Mprev = 0.0;
            bool first = true;
            long long j = 0;
            while (true) {
                // Moves the next start back into the previous stroke, or forward to leave a gap
                // when the variation is negative. At 50 percent, a previous length of 1 and a draw
                // of 0.4 move it by 0.2. After a discarded stroke Mprev is 0 and nothing moves.
                if (op->overlapVariation != 0.0f) {
                    const double v = random.Draw() * (std::fabs(op->overlapVariation) / 100.0) * Mprev;
                    acc += op->overlapVariation > 0.0f ? -v : v;
                }
                const double O = acc * F + E;
                if ((F == 1 && O > xmax) || (F == -1 && O < xmin)) break;
                const bool progressed = F == 1 ? O > J : O < J;
                // A start that does not pass the previous one would repeat ground, so the line
                // ends. The first stroke is exempt, as J holds no real start yet.
                if (!first && !progressed) break;
                if (++j > bound) break;
                const double P = (random.Draw() * Lr + op->minLength) * F + O;
                // O and P may lie beyond the line, so the cut part is clamped to it. R is still
                // measured from the unclamped O, so that acc carries the next start right up to
                // this stroke's end.
                const double Q = std::max(std::min(xmax, O), xmin);
                const double Pc = std::max(std::min(xmax, P), xmin);
                const double R = std::fabs(Pc - O);
                const double farEnd = F == 1 ? xmax : xmin;
                if (R < ShortRest && std::fabs(Q - farEnd) <= ShortRest) break;
                J = O;
                first = false;
                const double Mk = std::fabs(Q - Pc);
                // Judged by the clamped length, so a stroke cut short by the line's end can fall
                // away too. A length of zero is dropped even when discardBelow is 0.
                if (double(op->discardBelow) <= Mk && Mk > 0.0) {
                    const double da = random.Draw();
                    const double db = random.Draw();
                    strokes.push_back(
                        { M.Map(DPoint2(Q, y + (da - 0.5) * W)), M.Map(DPoint2(Pc, y + (db - 0.5) * W)) });
                    Mprev = Mk;
                } else {
                    Mprev = 0.0;
                }
                acc += R;
            }
        }
    }

    ToolpathWriter w(info.get());
    w.BeginPath();
    w.vert.spindle = op->spindleSpeed;
    const float Z0 = info->stockTopZ - op->startDepth;
    RampSettings ramp;
    ramp.shape = op->depthShape;
    ramp.lengthType = 0;
    ramp.percent = op->entryExitPercent;
    for (size_t i = 0; i < strokes.size(); ++i) {
        const Stroke& stroke = strokes[i];
        const Point2 s = stroke.start.ToPoint2();
        // The first stroke comes in from safeZ. Later ones lift only if their start is not already
        // under the tool.
        if (i == 0) {
            w.vert.x = s.x;
            w.vert.y = s.y;
            w.vert.z = info->safeZ;
            w.vert.feed = 0.0f;
            w.AddPoint();
            w.vert.z = Z0;
            w.vert.feed = op->plungeRate;
            w.AddPoint();
        } else if (!(std::fabs(w.vert.x - s.x) <= JoinTolerance
                       && std::fabs(w.vert.y - s.y) <= JoinTolerance)) {
            const float C = Z0 + info->liftHeight;
            const Point2 here(w.vert.x, w.vert.y);
            // A link that stays inside the region travels low, at liftHeight over the start plane.
            // One that leaves it could cross other parts of the work and goes up to retractZ.
            const float H = LinkLeavesRegionInset(here, s, linkRegion) ? info->retractZ : C;
            w.vert.feed = 0.0f;
            w.vert.z = H;
            w.AddPoint();
            w.vert.x = s.x;
            w.vert.y = s.y;
            w.AddPoint();
            // After a high link, the tool drops to C at rapid, so that only the last liftHeight is
            // covered at plunge rate.
            if (C < H) {
                w.vert.z = C;
                w.AddPoint();
            }
            w.vert.z = Z0;
            w.vert.feed = op->plungeRate;
            w.AddPoint();
        }
        const DPoint2 d(stroke.end.x - stroke.start.x, stroke.end.y - stroke.start.y);
        const double D = d.Length();
        const float depth = float(random.Draw() * (double(op->maxDepth) - op->minDepth) + op->minDepth);
        QList<DPoint2> profile;
        // The profile's x is the distance along the stroke and its y the depth below Z0. The same
        // ramp settings serve for entry and exit.
        BuildRampProfile(D, depth, ramp, ramp, profile);
        w.vert.feed = op->feedRate;
        for (const DPoint2& q : std::as_const(profile)) {
            // Turns the distance into a fraction of the stroke, with a guard against dividing by a
            // zero length.
            const double t = D > 0.0 ? q.x / D : 0.0;
            w.vert.x = float(stroke.start.x + t * d.x);
            w.vert.y = float(stroke.start.y + t * d.y);
            w.vert.z = Z0 - float(q.y);
            w.AddPoint();
        }
    }
    if (!strokes.empty()) {
        w.vert.z = info->safeZ;
        w.vert.feed = 0.0f;
        w.AddPoint();
    }
    // The strokes hold copies of the coordinates, so the hatch lines were no longer needed.
    qDeleteAll(lines);
    qDeleteAll(linkRegion);
    w.EndPath();
}
