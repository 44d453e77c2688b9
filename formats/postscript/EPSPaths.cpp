// The path of EPSTranslator's interpreter: construction, each point placed
// in device space by the matrix of its time, and painting into path shapes.
#include "formats/postscript/EPSTranslator.h"

#include "shapes/GroupShape.h"
#include "shapes/PathShape.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

constexpr double DegToRad = 0.01745329238474369;
constexpr double Pi = 3.14159265358979323846;

const std::vector<PsSubPath> NoSubPaths;

// What the allocator keeps beside each block it gives.
constexpr qint64 BlockOverhead = 16;

// The room a vector has once it takes more elements: as much again as it
// holds when it has to grow, the way the library grows it.
template<typename T> size_t Room(const std::vector<T>& v, size_t more)
{
    return v.size() + more <= v.capacity() ? v.capacity() : std::max(v.size() + more, 2 * v.size());
}

template<typename T> qint64 Bytes(const std::vector<T>& v)
{
    return v.capacity() > 0 ? qint64(v.capacity() * sizeof(T)) + BlockOverhead : 0;
}

} // namespace

PsMatrix PsMatrix::Then(const PsMatrix& q) const
{
    return { a * q.a + b * q.c, a * q.b + b * q.d, c * q.a + d * q.c, c * q.b + d * q.d,
        e * q.a + f * q.c + q.e, e * q.b + f * q.d + q.f };
}

bool PsMatrix::Invert(PsMatrix& out) const
{
    const double det = a * d - b * c;
    if (!std::isfinite(det) || std::fabs(det) < 1e-300) return false;
    out = { d / det, -b / det, -c / det, a / det, (c * f - d * e) / det, (b * e - a * f) / det };
    return true;
}

bool EPSTranslator::ToUser(const DPoint2& device, DPoint2& user) const
{
    PsMatrix inverse;
    if (!ctm.Invert(inverse)) return false;
    user = inverse.Map(device.x, device.y);
    return true;
}

Point2 EPSTranslator::CurrentPoint() const
{
    DPoint2 user;
    return ToUser(current, user) ? user.ToPoint2() : Point2();
}

PsPath::PsPath(qint64* account)
    : held(account)
{
    held.Grow(Bytes());
}

PsPath::PsPath(const PsPath& other)
    : QSharedData(other)
    , subPaths(other.subPaths)
    , points(other.points)
    , held(other.held.Account())
{
    held.Grow(Bytes());
}

qint64 PsPath::Bytes() const
{
    qint64 bytes = qint64(sizeof(PsPath)) + ::Bytes(subPaths);
    for (const PsSubPath& sub : subPaths)
        bytes += ::Bytes(sub.points) + ::Bytes(sub.kinds);
    return bytes;
}

const std::vector<PsSubPath>& EPSTranslator::Path() const
{
    return path ? path->subPaths : NoSubPaths;
}

PsPath* EPSTranslator::EditPath()
{
    if (!path) {
        if (!Afford(qint64(sizeof(PsPath)))) return nullptr;
        path = QSharedDataPointer<PsPath>(new PsPath(&memoryHeld));
    } else if (path.constData()->ref.loadRelaxed() != 1) {
        // A graphics state keeps the path as it was. The copy is spent by
        // what it allocates, as the points were when they were added, and
        // holds as much memory again.
        const PsPath& shared = *path.constData();
        if (!Spend(qint64(shared.subPaths.size()) * 4 + shared.points) || !Afford(shared.held.Bytes()))
            return nullptr;
    }
    // Copied here when a graphics state shares it.
    return path.data();
}

void EPSTranslator::ClearPath()
{
    path.reset();
    hasCurrentPoint = false;
}

void EPSTranslator::MoveTo(double x, double y)
{
    DeviceMoveTo(ctm.Map(x, y));
}

void EPSTranslator::LineTo(double x, double y)
{
    DeviceLineTo(ctm.Map(x, y));
}

void EPSTranslator::CurveTo(double x1, double y1, double x2, double y2, double x3, double y3)
{
    DeviceCurveTo(ctm.Map(x1, y1), ctm.Map(x2, y2), ctm.Map(x3, y3));
}

void EPSTranslator::DeviceMoveTo(const DPoint2& p)
{
    if (!Spend(1)) return;
    PsPath* edited = EditPath();
    if (!edited) return;
    // The path holds what its vectors hold: a sub-path's room for the few
    // points most have, made at once, and the list of sub-paths as it
    // grows.
    constexpr size_t FirstRoom = 4;
    std::vector<PsSubPath>& subPaths = edited->subPaths;
    const size_t room = Room(subPaths, 1);
    const qint64 before = Bytes(subPaths);
    const qint64 sub = qint64(FirstRoom * (sizeof(DPoint2) + sizeof(int))) + 2 * BlockOverhead;
    if (!Afford(qint64(room * sizeof(PsSubPath)) + BlockOverhead - before + sub)) return;
    subPaths.reserve(room);
    PsSubPath& made = subPaths.emplace_back();
    made.points.reserve(FirstRoom);
    made.kinds.reserve(FirstRoom);
    made.points.push_back(p);
    made.kinds.push_back(0);
    edited->points += 1;
    edited->held.Grow(Bytes(subPaths) - before + sub);
    current = subPathStart = p;
    hasCurrentPoint = true;
}

PsSubPath* EPSTranslator::ExtendSubPath(int points)
{
    if (Path().empty()) DeviceMoveTo(current);
    if (Path().empty() || !Spend(points)) return nullptr;
    PsPath* edited = EditPath();
    if (!edited) return nullptr;
    PsSubPath& sub = edited->subPaths.back();
    // Room for the points and the segment's kind is made here, counted
    // against the memory budget when the vectors have to grow.
    const size_t pointRoom = Room(sub.points, size_t(points));
    const size_t kindRoom = Room(sub.kinds, 1);
    if (pointRoom > sub.points.capacity() || kindRoom > sub.kinds.capacity()) {
        const qint64 before = Bytes(sub.points) + Bytes(sub.kinds);
        const qint64 after = qint64(pointRoom * sizeof(DPoint2) + kindRoom * sizeof(int)) + 2 * BlockOverhead;
        if (!Afford(after - before)) return nullptr;
        sub.points.reserve(pointRoom);
        sub.kinds.reserve(kindRoom);
        edited->held.Grow(Bytes(sub.points) + Bytes(sub.kinds) - before);
    }
    edited->points += points;
    sub.painted = false;
    return &sub;
}

void EPSTranslator::DeviceLineTo(const DPoint2& p)
{
    if (!hasCurrentPoint) {
        DeviceMoveTo(p);
        return;
    }
    PsSubPath* sub = ExtendSubPath(1);
    if (!sub) return;
    sub->points.push_back(p);
    sub->kinds.push_back(1);
    current = p;
}

void EPSTranslator::DeviceCurveTo(const DPoint2& p1, const DPoint2& p2, const DPoint2& p3)
{
    if (!hasCurrentPoint) DeviceMoveTo(p1);
    PsSubPath* sub = ExtendSubPath(3);
    if (!sub) return;
    sub->points.push_back(p1);
    sub->points.push_back(p2);
    sub->points.push_back(p3);
    sub->kinds.push_back(2);
    current = p3;
}

void EPSTranslator::ClosePath()
{
    if (Path().empty()) return;
    if (!Path().back().closed) {
        PsPath* edited = EditPath();
        if (!edited) return;
        PsSubPath& sub = edited->subPaths.back();
        sub.closed = true;
        // Closing what came in open changes it; what a fill closed stays.
        if (!sub.paintedClosed) sub.painted = false;
    }
    current = subPathStart;
}

void EPSTranslator::Arc(double x, double y, double r, double angle1, double angle2, bool counterClockwise)
{
    const double a1 = angle1 * DegToRad, a2 = angle2 * DegToRad;
    double sweep = a2 - a1;
    if (!std::isfinite(sweep) || !std::isfinite(r) || !std::isfinite(x) || !std::isfinite(y)) return;
    // Sweeps of many turns come down to one.
    if (std::fabs(sweep) > 4 * Pi) sweep = std::fmod(sweep, 2 * Pi);
    if (counterClockwise) {
        while (sweep < 0)
            sweep += 2 * Pi;
    } else {
        while (sweep > 0)
            sweep -= 2 * Pi;
    }
    if (sweep == 0 && a1 != a2) sweep = counterClockwise ? 2 * Pi : -2 * Pi;

    const double px = x + r * std::cos(a1), py = y + r * std::sin(a1);
    if (hasCurrentPoint) {
        // Measured on the page: the user space may be scaled far either way.
        const DPoint2 p = ctm.Map(px, py);
        const double dx = (p.x - current.x) / DeviceResolution, dy = (p.y - current.y) / DeviceResolution;
        if (dx * dx + dy * dy > 1e-4) DeviceLineTo(p);
    } else {
        MoveTo(px, py);
    }
    double alpha = a1;
    while (std::fabs(sweep) > 1e-10) {
        const double theta = sweep > 0 ? std::min(sweep, Pi / 2) : std::max(sweep, -Pi / 2);
        const double beta = alpha + theta;
        const double k = 4.0 / 3.0 * std::tan(theta / 4);
        CurveTo(x + r * (std::cos(alpha) - k * std::sin(alpha)),
            y + r * (std::sin(alpha) + k * std::cos(alpha)), x + r * (std::cos(beta) + k * std::sin(beta)),
            y + r * (std::sin(beta) - k * std::cos(beta)), x + r * std::cos(beta), y + r * std::sin(beta));
        sweep -= theta;
        alpha = beta;
        if (stopped) return;
    }
}

Point2 EPSTranslator::Map(const DPoint2& p) const
{
    return Point2(float(p.x / DeviceResolution * sx + tx), float(p.y / DeviceResolution * sy + ty));
}

void EPSTranslator::PaintPath(bool fill)
{
    // Painting ends the path; a graphics state may still hold it.
    const QSharedDataPointer<PsPath> painted = std::move(path);
    hasCurrentPoint = false;
    textRun = false;
    if (!result || !painted) return;
    // The walk is spent by the sub-paths it passes, those painted before
    // among them: a path of many that gsave and grestore give back is
    // walked again at every paint.
    constexpr size_t SubPathsPerStep = 8;
    if (painted->subPaths.size() >= SubPathsPerStep
        && !Spend(qint64(painted->subPaths.size() / SubPathsPerStep)))
        return;
    for (const PsSubPath& sub : painted->subPaths) {
        if (sub.painted) continue;
        sub.painted = true;
        if (sub.kinds.empty() || !Spend(64)) continue;
        auto shape = std::make_unique<PathShape>();
        QList<Vert>& verts = shape->Verts.list;
        QList<Prim>& prims = shape->Prims.list;
        const size_t count = sub.points.size();
        size_t j = 0;
        for (const int kind : sub.kinds) {
            if (kind == 0 && j < count) {
                verts.append(Vert(Map(sub.points[j])));
                j += 1;
            } else if (kind == 1 && j < count && !verts.isEmpty()) {
                verts.append(Vert(Map(sub.points[j])));
                prims.append(Prim { Prim::Line, int(verts.size()) - 2, int(verts.size()) - 1 });
                j += 1;
            } else if (kind == 2 && j + 2 < count && !verts.isEmpty()) {
                verts.last().c0 = Map(sub.points[j]);
                Vert v(Map(sub.points[j + 2]));
                v.c1 = Map(sub.points[j + 1]);
                verts.append(v);
                prims.append(Prim { Prim::Bezier, int(verts.size()) - 2, int(verts.size()) - 1 });
                j += 3;
            }
        }
        if (prims.isEmpty()) continue;
        if (prims.last().p1 != 0) {
            const Point2 first = verts.first().pos;
            const Point2 last = verts[prims.last().p1].pos;
            const double dx = double(last.x) - first.x, dy = double(last.y) - first.y;
            // A stroked outline that comes back to its start without
            // closepath (a full arc, as graph layouts stroke their nodes) is
            // closed too; a line drawn there and back is none.
            const bool outline = sub.closed || fill || prims.size() > 2
                || std::any_of(
                    prims.cbegin(), prims.cend(), [](const Prim& p) { return p.type == Prim::Bezier; });
            if (dx * dx + dy * dy > 1e-4) {
                if (sub.closed || fill) prims.append(Prim { Prim::Line, prims.last().p1, 0 });
            } else if (outline && (prims.size() > 1 || prims.last().type == Prim::Bezier)) {
                // The end lies on the start: the last primitive ends there.
                const int endVertex = prims.last().p1;
                verts.first().c1 = verts[endVertex].c1;
                prims.last().p1 = 0;
                if (endVertex == int(verts.size()) - 1) verts.removeLast();
            }
        }
        sub.paintedClosed = prims.last().p1 == 0;
        layerMap.AddShape(colour, shape.get());
        result->AddChild(shape.release(), false);
    }
}
