/*
 * Turns the outlines of a chamfer operation into passes of a conical bit along their edges. The
 * start and final depths are first worked out from the bit's angle and tip radius; the shapes are
 * then offset sideways, put in cutting order and followed one by one, deeper with each pass. Each
 * stage replaces the operation's working shapes and deletes the ones it no longer needs. The
 * ordering starts from currentPoint, which is updated after each path, so one operation continues
 * where the previous one stopped.
 */
#include "cnc/builder/CutBuilder.h"

#include "cnc/CutBuildReporter.h"
#include "cnc/Cut_Chamfer.h"
#include "cnc/ToolpathWriter.h"
#include "cnc/builder/PathOrderer.h"
#include "geometry/PathTree.h"
#include "geometry/ShapeOffsetter.h"
#include "shapes/PathShape.h"

#include <QLocale>

#include <cmath>
#include <memory>

namespace {

constexpr int EntryPlunge = 0;
constexpr int EntryZigZag = 1;
constexpr int EntrySpiral = 2;
constexpr int SideFlipped = 1;
constexpr int CornerRound = 0;
constexpr int CornerSquare = 1;
constexpr double DegToRad = 0.017453292519943295;
constexpr unsigned ChamferOrderOptions
    = PathOrderer::Containment | PathOrderer::Travel | PathOrderer::Reversal;

QList<Shape*> OffsetShapes(
    const QList<Shape*>& inputs, float distance, int corners, double arcTolerance, bool groupDisjoint)
{
    ShapeOffsetter offsetter;
    offsetter.clipper.GroupDisjoint = groupDisjoint;
    offsetter.inputs = inputs;
    offsetter.arcTolerance = arcTolerance;
    offsetter.joinMode = corners;
    offsetter.delta = distance;
    offsetter.Offset(false, false);
    QList<Shape*> out;
    offsetter.TakeResultShapes(out);
    return out;
}

// Sets just height and feed, so x and y keep what the caller last stored. The feed stays at 0
// afterwards; a caller has to set a real one before its next cutting point.
void Rapid(ToolpathWriter& w, float z)
{
    w.vert.z = z;
    w.vert.feed = 0.0f;
    w.AddPoint();
}

} // namespace

void CutBuilder::GenerateChamferOp(std::shared_ptr<OP_INFO> info)
{
    if (!info) return;
    auto* op = dynamic_cast<Cut_Chamfer*>(info->operation);
    if (!op) return;
    const cncToolDef& tool = op->ToolDef;

    const double theta = double(tool.includedAngle) * 0.5 * DegToRad;
    const double r = tool.radius;
    // With a rounded tip of radius r, the ball meets the cone at radius b, and c is how far the
    // cone's imaginary sharp point lies beyond the real tip. Both are 0 for a sharp bit.
    const double b = r != 0.0 ? r * std::cos(theta) : 0.0;
    const double c = r != 0.0 ? r / std::sin(theta) - r : 0.0;
    const double k = std::tan(M_PI * 0.5 - theta);
    const double e = op->startFromEdge ? k * op->tipOffset : 0.0;
    // k is the depth gained per unit of width. For a sharp 90 degree bit k is 1, so a chamfer 2
    // wide with a tip offset of 1 gives H = 3; with startDepth 0 and startFromEdge set, the work
    // runs from 1 to 3.
    const float H = float(k * (double(op->chamferWidth) + op->tipOffset) - c);
    const float startWork = float(op->startDepth + e - c);
    const float finalWork = op->startDepth + H;

    if (tool.includedAngle < 1.0f) {
        AddOperationWarning(op->messages, tr("uses a bit with an invalid included angle value"));
        return;
    }
    // The cone can bevel no wider than its outer radius less the rounded part b: a sharp bit of
    // diameter 12 takes up to 6.
    if (double(op->chamferWidth) > tool.diameter * 0.5 - b) {
        AddOperationWarning(op->messages, tr("is too wide for the selected bit"));
        return;
    }
    if (H > Setup().MaxDepth)
        AddOperationWarning(op->messages,
            tr("will cut to a depth of %1").arg(double(H), 0, 'g', QLocale::FloatingPointShortest));

    DropOpenPaths(*info, tr("contains one or more open shapes"));
    const QList<Shape*> incoming = info->workingShapes;
    const QList<Shape*> normalised
        = OffsetShapes(incoming, 0.0f, CornerSquare, arcTolerance, groupDisjointOffsets);
    const float side = op->whichSide == SideFlipped ? -op->tipOffset : op->tipOffset;
    QList<Shape*> offset = OffsetShapes(normalised, side, CornerRound, arcTolerance, groupDisjointOffsets);
    qDeleteAll(normalised);
    DropTinySegments(offset, nullptr);
    // Start points are taken from the incoming shapes, so those may be deleted only after this
    // call.
    CarryStartPoints(incoming, offset, 3.0f * op->tipOffset, nullptr);
    qDeleteAll(incoming);
    info->workingShapes = offset;

    QList<PathShape*> paths;
    for (Shape* s : std::as_const(info->workingShapes))
        if (s && s->GetType() == ShapeType::Path) paths.append(static_cast<PathShape*>(s));
    {
        PathTree tree;
        tree.Build(QList<Shape*>(paths.begin(), paths.end()), false, nullptr, 0, 0);
        DependOnContainment(paths, tree);
        PathOrderer orderer;
        orderer.paths = paths;
        orderer.containment = &tree;
        orderer.dependencies = &dependencies;
        orderer.options = int(ChamferOrderOptions);
        orderer.passes = { PathOrderer::ByScore };
        orderer.grid = 25.0f;
        orderer.current = currentPoint;
        orderer.OrderShapes();
        paths = orderer.paths;
    }
    QList<Shape*> ordered(paths.begin(), paths.end());
    for (Shape* s : std::as_const(info->workingShapes))
        if (!ordered.contains(s)) ordered.append(s);
    info->workingShapes = ordered;

    // The ramp entry reads its depths from a copy that starts and ends where the bevel does.
    Cut_Chamfer work;
    Cut_Chamfer::CopyValues(work, *op);
    work.startDepth = startWork;
    work.finalDepth = finalWork;

    const int entry = op->cutEntryType;
    // A spiral pass slopes down all the way along, so one more pass is added to level the floor.
    // If StepCount gives 3, passes 3 and 4 both aim at the final depth.
    const int N = StepCount(finalWork - startWork, op->passDepth) + (entry == EntrySpiral ? 1 : 0);
    const float top = info->stockTopZ;
    const float Z0 = top - startWork;
    // The last step is clamped to the final depth: with top and startWork 0, finalWork 5 and
    // passDepth 2, the levels are -2, -4 and -5.
    const auto levelOf
        = [&](int pass) { return std::max(top - finalWork, top - startWork - float(pass) * op->passDepth); };

    QList<PathShape*> cut;
    // Empty paths are left out beforehand because the loop reads the first primitive, and because
    // its first and last indexes decide where safeZ is used.
    for (PathShape* p : std::as_const(paths))
        if (!p->prims().isEmpty() && !p->verts().isEmpty()) cut.append(p);

    ToolpathWriter w(info.get());
    w.vert.spindle = op->spindleSpeed;
    for (qsizetype i = 0; i < cut.size(); ++i) {
        if (CancelRequested()) break;
        PathShape* path = cut[i];
        const bool closed = path->IsClosed();
        if (closed) {
            const float area = path->SignedArea(nullptr);
            if ((area > 0.0f && op->cutDirection == 1) || (area < 0.0f && op->cutDirection == 0))
                path->ReverseDirection();
        }
        w.BeginPath();
        const Point2 start = path->verts()[path->prims().first().p0].pos;
        const float travel = i == 0 ? info->safeZ : info->retractZ;
        w.vert.x = start.x;
        w.vert.y = start.y;
        w.vert.spindle = op->spindleSpeed;
        Rapid(w, travel);
        if (travel > Z0 + info->liftHeight) Rapid(w, Z0 + info->liftHeight);
        w.vert.z = Z0;
        w.vert.feed = op->plungeRate;
        w.AddPoint();
        float J = Z0;

        if (entry == EntrySpiral) {
            std::unique_ptr<PathShape> reversed;
            // An open path is walked back and forth: even passes use the reversed clone, so each
            // pass begins where the last one ended.
            if (!closed) {
                reversed.reset(static_cast<PathShape*>(path->Clone(nullptr)));
                reversed->ReverseDirection();
            }
            for (int j = 1; j <= N; ++j) {
                const float L = levelOf(j);
                PathShape* walk = !closed && j % 2 == 0 ? reversed.get() : path;
                const double length = walk->GetLength(nullptr);
                double walked = 0.0;
                w.vert.feed = op->feedRate;
                const QList<Prim>& prims = walk->prims();
                for (qsizetype p = 0; p < prims.size(); ++p) {
                    walked += walk->PrimitiveLength(int(p), nullptr);
                    const Point2 end = walk->verts()[prims[p].p1].pos;
                    w.vert.x = end.x;
                    w.vert.y = end.y;
                    // Height falls in proportion to the length walked: going from 0 to -2 on a
                    // path 40 long, 10 walked gives -0.5. The last pass stays flat at L, and a
                    // path without length takes L directly instead of dividing by zero.
                    w.vert.z = j == N || length <= 0.0 ? L : float(J + (walked / length) * (L - J));
                    w.AddPoint();
                }
                J = w.vert.z;
            }
        } else {
            for (int pass = 1; pass <= N; ++pass) {
                const float L = levelOf(pass);
                w.vert.x = start.x;
                w.vert.y = start.y;
                if (entry == EntryZigZag) {
                    RampAlongPath(path, *info, work, pass, w, J, L, 0.0f);
                } else if (entry == EntryPlunge && w.vert.z != L) {
                    w.vert.feed = op->plungeRate;
                    w.AddPoint();
                    w.vert.z = L;
                    w.AddPoint();
                }
                w.vert.feed = op->feedRate;
                w.vert.z = L;
                for (const Prim& prim : path->prims()) {
                    const Point2 end = path->verts()[prim.p1].pos;
                    w.vert.x = end.x;
                    w.vert.y = end.y;
                    w.AddPoint();
                }
                J = w.vert.z;
            }
        }
        Rapid(w, i == cut.size() - 1 ? info->safeZ : info->retractZ);
        currentPoint = Point2(w.vert.x, w.vert.y);
    }
    w.EndPath();
}
