#include "formats/dxf/DXFTranslator.h"

#include "app/DebugLog.h"
#include "core/CurveFlattening.h"
#include "shapes/PathShape.h"

#include <QDebug>

#include <cmath>

namespace {

struct PolylineVertex
{
    double x = 0.0;
    double y = 0.0;
    double bulge = 0.0;
    int flags = 0;
    int bits = 0;
    int faceMask = 0;
    int faceCount = 0;
    int face[4] = { 0, 0, 0, 0 };
};

float Distance(const Point2& a, const Point2& b)
{
    const double dx = double(a.x) - b.x;
    const double dy = double(a.y) - b.y;
    return float(std::sqrt(dx * dx + dy * dy));
}

// The last vertex onto the first when they meet: the path closes on vertex 0.
void MergeEnds(PathShape* path)
{
    QList<Vert>& verts = path->Verts.list;
    QList<Prim>& prims = path->Prims.list;
    if (verts.size() < 2 || prims.isEmpty()) return;
    if (Distance(verts.last().pos, verts.first().pos) > 1e-4f) return;
    const int last = int(verts.size()) - 1;
    if (prims.last().p1 != last) return;
    verts.first().c1 = verts.last().c1;
    prims.last().p1 = 0;
    verts.removeLast();
}

} // namespace

void DXFTranslator::AppendBulgeArc(
    const Point2& p1, const Point2& p2, float bulge, PathShape* path, bool mirrored)
{
    const double dx = double(p1.x) - p2.x;
    const double dy = double(p1.y) - p2.y;
    const double d = std::sqrt(dx * dx + dy * dy);
    QList<Vert>& verts = path->Verts.list;
    auto straight = [&] {
        const int from = int(verts.size()) - 1;
        const int to = path->AddVert(Vert(p2));
        if (from >= 0) path->AddPrim(Prim::Line, from, to);
    };
    const double s = std::abs(double(bulge)) * d / 2;
    if (!(d > 0.0) || !(s > 0.0)) {
        straight();
        return;
    }
    const double radius = (s * s + (d / 2) * (d / 2)) / (2 * s);
    const bool clockwise = (bulge < 0) != mirrored;
    const double mx = (double(p1.x) + p2.x) / 2;
    const double my = (double(p1.y) + p2.y) / 2;
    const double ux = (p1.x - mx) / (d / 2);
    const double uy = (p1.y - my) / (d / 2);
    const double off = radius - s;
    const double sign = clockwise ? -1.0 : 1.0;
    const double cx = mx + sign * off * uy;
    const double cy = my + sign * off * -ux;
    const double a1 = std::atan2(p1.y - cy, p1.x - cx);
    const double a2 = std::atan2(p2.y - cy, p2.x - cx);
    double sweep = a2 - a1;
    if (clockwise && sweep >= 0) sweep -= 6.2831855;
    if (!clockwise && sweep <= 0) sweep += 6.2831855;
    QList<Point2> segments;
    AppendArcBeziers(Point2(float(cx), float(cy)), float(radius), float(a1), float(a1 + sweep), segments);
    if (segments.size() < 4) {
        straight();
        return;
    }
    segments.first() = p1;
    segments.last() = p2;
    if (verts.isEmpty()) path->AddVert(Vert(p1));
    for (qsizetype i = 0; i + 3 < segments.size(); i += 4) {
        verts.last().c0 = segments[i + 1];
        const int from = int(verts.size()) - 1;
        const int to = path->AddVert(Vert(segments[i + 3], Point2(1.0f, 0.0f), segments[i + 2]));
        path->AddPrim(Prim::Bezier, from, to);
    }
}

void DXFTranslator::ReadLwPolyline()
{
    QList<DPoint2> points;
    QList<float> bulges;
    int flags = 0;
    double extrusion = 1.0;
    int code = 0;
    QByteArray value;
    bool inVertices = false;
    double x = 0.0, y = 0.0;
    float bulge = 0.0f;
    bool pending = false;
    for (;;) {
        int next = 0;
        if (!PeekCode(next)) break;
        if (inVertices && next <= 10 && pending) {
            points.append(DPoint2(x, y));
            bulges.append(bulge);
            bulge = 0.0f;
            pending = false;
        }
        if (next == 0 || !ReadPair(code, value)) break;
        if (!inVertices && code != 10) {
            switch (code) {
            case 38:
            case 210:
            case 220:
                break;
            case 70:
                flags = ToInt(value);
                break;
            case 230:
                extrusion = ToDouble(value);
                break;
            default:
                ReadCommonCode(code, value);
                break;
            }
            continue;
        }
        inVertices = true;
        switch (code) {
        case 10:
            x = ToDouble(value);
            pending = true;
            break;
        case 20:
            y = ToDouble(value);
            pending = true;
            break;
        case 42:
            bulge = float(ToDouble(value));
            pending = true;
            break;
        case 230:
            extrusion = ToDouble(value);
            break;
        default:
            break;
        }
    }
    if (pending) {
        points.append(DPoint2(x, y));
        bulges.append(bulge);
    }
    if (points.size() < 2 || (skipHidden && !visible)) return;
    const bool mirrored = extrusion < 0;
    QList<Point2> p;
    p.reserve(points.size());
    for (const DPoint2& q : std::as_const(points))
        p.append(Point2(X(mirrored ? -q.x : q.x), Y(q.y)));

    auto* path = new PathShape;
    Register(path);
    path->Verts.list.reserve(p.size());
    path->AddVert(Vert(p[0]));
    for (qsizetype i = 1; i < p.size(); ++i) {
        if (std::abs(bulges[i - 1]) > 1e-7f) {
            AppendBulgeArc(path->verts().last().pos, p[i], bulges[i - 1], path, mirrored);
        } else {
            const int from = int(path->verts().size()) - 1;
            const int to = path->AddVert(Vert(p[i]));
            path->AddPrim(Prim::Line, from, to);
        }
    }
    if (flags & 1) {
        const Point2 first = path->verts().first().pos;
        const Point2 last = path->verts().last().pos;
        if (std::abs(bulges.last()) > 1e-7f) {
            AppendBulgeArc(last, first, bulges.last(), path, mirrored);
        } else if (Distance(last, first) > 1e-4f) {
            path->AddPrim(Prim::Line, int(path->verts().size()) - 1, 0);
        }
    }
    MergeEnds(path);
    Finish(path, path->verts().size() < 2);
}

void DXFTranslator::ReadPolyline()
{
    int flags = 0;
    double extrusion = 1.0;
    int code = 0;
    QByteArray value;
    while (ReadEntityPair(code, value)) {
        switch (code) {
        case 70:
            flags = ToInt(value);
            break;
        case 210:
        case 220:
            break;
        case 230:
            extrusion = ToDouble(value);
            break;
        default:
            ReadCommonCode(code, value);
            break;
        }
    }
    const bool mirrored = extrusion < 0;
    QList<PolylineVertex> records;
    PolylineVertex current;
    auto complete = [&] {
        if (current.bits == 0 && current.faceMask == 0) return;
        if (mirrored) current.x = -current.x;
        current.x = X(current.x);
        current.y = Y(current.y);
        if (std::abs(current.bulge) < 1e-5) current.bulge = 0.0;
        records.append(current);
        current = PolylineVertex();
    };
    while (ReadPair(code, value)) {
        if (code == 0) {
            complete();
            current = PolylineVertex();
            if (value == "SEQEND") break;
            continue;
        }
        if (value == "SEQEND") break;
        switch (code) {
        case 10:
            current.x = ToDouble(value);
            current.bits |= 1;
            break;
        case 20:
            current.y = ToDouble(value);
            current.bits |= 2;
            break;
        case 42:
            current.bulge = ToDouble(value);
            current.bits |= 4;
            break;
        case 70:
            current.flags = ToInt(value);
            break;
        case 71:
        case 72:
        case 73:
        case 74: {
            const int j = code - 71;
            current.face[j] = ToInt(value);
            current.faceMask |= 1 << j;
            ++current.faceCount;
            break;
        }
        default:
            break;
        }
    }
    const bool polyface = (flags & 64) != 0;
    if (DebugLogEnabled) qDebug() << (polyface ? "POLYFACE MESH" : "POLYLINE");
    if (skipHidden && !visible) return;

    auto* path = new PathShape;
    Register(path);
    QList<Vert>& verts = path->Verts.list;
    verts.reserve(records.size());
    const PolylineVertex* previous = nullptr;
    for (const PolylineVertex& r : std::as_const(records)) {
        if (r.flags & 16) continue;
        const Point2 at(float(r.x), float(r.y));
        path->AddVert(Vert(at));
        if (polyface) {
            int edges = 0;
            if (r.faceMask == 3)
                edges = 1;
            else if (r.faceMask == 7)
                edges = 3;
            else if (r.faceMask == 15)
                edges = 4;
            const int n = r.faceCount;
            const int count = int(verts.size());
            for (int j = 0; j < edges && n > 0; ++j) {
                if (r.face[j] <= 0) continue;
                const int from = r.face[j] - 1;
                const int to = std::abs(r.face[(j + 1) % n]) - 1;
                // An index past the vertices read, or 0, names no vertex:
                // that edge is left out.
                if (from >= count || to < 0 || to >= count) continue;
                path->AddPrim(Prim::Line, from, to);
            }
        } else if (verts.size() >= 2 && previous) {
            if (previous->bulge != 0.0) {
                verts.removeLast();
                AppendBulgeArc(verts.last().pos, at, float(previous->bulge), path, mirrored);
            } else {
                path->AddPrim(Prim::Line, int(verts.size()) - 2, int(verts.size()) - 1);
            }
        }
        previous = &r;
    }
    if (!polyface && (flags & 1) && verts.size() >= 2 && previous) {
        const Point2 first = verts.first().pos;
        const Point2 last = verts.last().pos;
        if (previous->bulge != 0.0)
            AppendBulgeArc(last, first, float(previous->bulge), path, mirrored);
        else if (Distance(last, first) > 1e-4f)
            path->AddPrim(Prim::Line, int(verts.size()) - 1, 0);
    }
    if (!path->prims().isEmpty()) MergeEnds(path);
    const bool usable = verts.size() >= 2 && !path->prims().isEmpty();
    if (usable && polyface) path->Normalize(nullptr);
    Finish(path, !usable);
}
