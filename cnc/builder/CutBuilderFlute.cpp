#include "cnc/builder/CutBuilder.h"

#include "cnc/CutBuildReporter.h"
#include "cnc/Cut_Flute.h"
#include "cnc/ToolpathWriter.h"
#include "cnc/builder/PathOrderer.h"
#include "geometry/PathTree.h"
#include "geometry/PathWalker.h"
#include "shapes/PathShape.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

// Walks a path by distance for one pass of a flute, stopping at every
// primitive end so that corners are kept.
class FluteWalk
{
public:
    explicit FluteWalk(PathShape* p)
        : path(p)
    {
        walker.SetPath(p);
        walker.wrap = false;
        length = walker.PrimLength();
    }

    // Rest of the current primitive.
    float Rest() const { return length - offset; }

    // Moves by a (not beyond the primitive's end) and returns the point there.
    Point2 Advance(float a)
    {
        if (atEnd) return EndPoint();
        if (a >= Rest()) return ToEnd();
        if (a > 0.0f) {
            const int before = walker.primIndex;
            walker.Advance(a, false);
            offset += a;
            // A curve measured a little shorter than its length rolls over.
            if (walker.primIndex != before) return EndPoint();
        }
        Point2 p;
        walker.GetPoint(p);
        return p;
    }

    Point2 ToEnd()
    {
        offset = length;
        atEnd = true;
        return EndPoint();
    }

    // Steps onto the next primitive once the current one is used up; false at
    // the end of the path.
    bool Ready()
    {
        if (!atEnd) return true;
        if (index + 1 >= int(path->prims().size())) return false;
        ++index;
        walker.primIndex = index;
        walker.t = walker.lineOffset = 0.0f;
        offset = 0.0f;
        length = walker.PrimLength();
        atEnd = false;
        return true;
    }

private:
    Point2 EndPoint() const { return path->Transform.Map(path->verts()[path->prims()[index].p1].pos); }

    PathShape* path;
    PathWalker walker;
    int index = 0;
    float length = 0.0f;
    float offset = 0.0f;
    bool atEnd = false;
};

Point2 FirstPoint(const PathShape& p)
{
    return p.Transform.Map(p.verts()[p.prims().first().p0].pos);
}

Point2 LastPoint(const PathShape& p)
{
    return p.Transform.Map(p.verts()[p.prims().last().p1].pos);
}

} // namespace

void CutBuilder::GenerateFluteOp(std::shared_ptr<OP_INFO> info)
{
    if (!info) return;
    auto* op = dynamic_cast<Cut_Flute*>(info->operation);
    if (!op) return;

    QList<PathShape*> paths;
    QList<Shape*> others;
    for (Shape* s : std::as_const(info->workingShapes)) {
        if (s && s->GetType() == ShapeType::Path) {
            auto* p = static_cast<PathShape*>(s);
            // An open path whose chosen start is its end is entered there.
            if (!p->IsClosed() && !p->prims().isEmpty() && p->StartV >= 0
                && p->StartV == p->prims().last().p1)
                p->Direction = 1;
            paths.append(p);
        } else {
            others.append(s);
        }
    }

    {
        PathTree tree;
        tree.Build(QList<Shape*>(paths.begin(), paths.end()), false, nullptr, 0, 0);
        dependencies.Clear();
        for (PathShape* p : std::as_const(paths))
            dependencies.AddNode(p, 0);
        dependencies.CollectReady();
        PathOrderer orderer;
        orderer.paths = paths;
        orderer.passes = { PathOrderer::ByScore };
        orderer.dependencies = &dependencies;
        orderer.containment = &tree;
        orderer.options = PathOrderer::Travel;
        orderer.grid = 25.0f;
        orderer.current = currentPoint;
        orderer.OrderShapes();
        paths = orderer.paths;
    }
    info->workingShapes = QList<Shape*>(paths.begin(), paths.end()) + others;

    const int passes = StepCount(op->finalDepth - op->startDepth, op->passDepth);
    const float surface = info->stockTopZ - op->startDepth;
    Point2 g = currentPoint;
    bool veryFirst = true;

    ToolpathWriter writer(info.get());
    writer.vert.spindle = op->spindleSpeed;
    bool wrote = false;
    for (PathShape* path : std::as_const(paths)) {
        if (path->prims().isEmpty()) continue;
        if (progress && progress->WasCanceled()) break;
        writer.BeginPath();
        const float runLength = float(path->GetLength(nullptr));
        for (int i = 1; i <= passes; ++i) {
            const float travel = veryFirst ? info->safeZ : info->retractZ;
            const float depth
                = std::min(op->finalDepth, float(i) * op->passDepth + op->startDepth) - op->startDepth;
            QList<DPoint2> profile;
            op->BuildRampProfile(runLength, depth, profile);
            if (profile.isEmpty()) continue;

            PathShape* cut = path;
            std::unique_ptr<Shape> reversed;
            if ((LastPoint(*path) - g).Length() < (FirstPoint(*path) - g).Length()) {
                reversed.reset(path->Clone(nullptr));
                cut = static_cast<PathShape*>(reversed.get());
                cut->ReverseDirection();
                std::reverse(profile.begin(), profile.end());
                const double first = profile.first().x;
                for (DPoint2& q : profile)
                    q.x = first - q.x;
            }

            FluteWalk walk(cut);
            float walked = 0.0f;
            bool firstPoint = true;
            for (qsizetype k = 0; k < profile.size();) {
                const double at = profile[k].x;
                const float a = float(at) - walked;
                if (a > 0.0f && !walk.Ready()) break;
                Point2 p;
                double pointDepth = profile[k].y;
                bool again = false;
                if (a > walk.Rest() + 1e-5f) {
                    const float rest = walk.Rest();
                    p = walk.ToEnd();
                    const DPoint2& prev = profile[std::max<qsizetype>(k - 1, 0)];
                    const double span = at - prev.x;
                    const double u = span > 0.0 ? (double(walked + rest) - prev.x) / span : 1.0;
                    pointDepth = prev.y + (profile[k].y - prev.y) * u;
                    walked += rest;
                    again = true;
                } else {
                    p = walk.Advance(a);
                    walked += a;
                }
                const float z = surface - float(pointDepth);
                const float d = (p - g).Length();
                if (firstPoint) {
                    // The first entry of the operation always approaches from
                    // above: the tool is at the safe height then, not in the cut.
                    if (d > 0.1f || veryFirst) {
                        writer.vert.feed = 0.0f;
                        if (!veryFirst) {
                            writer.vert.z = info->retractZ;
                            writer.AddPoint();
                        }
                        writer.vert.x = p.x;
                        writer.vert.y = p.y;
                        writer.vert.z = travel;
                        writer.AddPoint();
                        if (travel > surface + info->liftHeight) {
                            writer.vert.z = surface + info->liftHeight;
                            writer.AddPoint();
                        }
                        writer.vert.z = surface;
                        writer.vert.feed = op->plungeRate;
                        writer.AddPoint();
                    }
                    firstPoint = false;
                    veryFirst = false;
                } else {
                    writer.vert.feed = writer.vert.z - z > 2.0f * d ? op->plungeRate : op->feedRate;
                }
                writer.vert.x = p.x;
                writer.vert.y = p.y;
                writer.vert.z = z;
                writer.AddPoint();
                wrote = true;
                g = p;
                if (std::fabs(walked - runLength) <= 0.001f) break;
                if (!again) ++k;
            }
        }
    }
    if (wrote) {
        writer.vert.z = info->safeZ;
        writer.vert.feed = 0.0f;
        writer.AddPoint();
    }
    writer.EndPath();
}
