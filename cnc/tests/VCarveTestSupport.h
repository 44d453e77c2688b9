/*
 * Builds the inputs of the V-carve tests and measures what comes out. SetCutDefaults and VBit
 * prepare an operation and its tool, MakeInfo wraps both the operation and its shapes into the
 * OP_INFO that a generator fills, and PlacedPoints and LowestZ read the toolpaths back.
 * TextOutlines supplies letter contours, and DistanceToPaths measures cut points against clones
 * taken before the build.
 */
#pragma once

#include "cnc/CutSetting.h"
#include "cnc/OP_INFO.h"
#include "cnc/ToolKind.h"
#include "cnc/builder/CutBuilder.h"
#include "cnc/cncToolDef.h"
#include "shapes/PathShape.h"

#include "GeneratorTestPaths.h"

#include <QFont>
#include <QFontDatabase>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

// A V-bit of the given included angle.
inline cncToolDef VBit(float angle, float diameter = 20.0f, float length = 20.0f)
{
    // Fields not set here keep their values from construction; tests of tapered tools change the
    // type and tip afterwards.
    cncToolDef tool;
    tool.type = ToolKind_VBit;
    tool.includedAngle = angle;
    tool.diameter = diameter;
    tool.length = length;
    return tool;
}

// Operation settings shared by the V-bit tests: stock top 0, retract 5, safe 20, clearance 1.
template<typename T> void SetCutDefaults(T& op)
{
    op.startDepth = 0.0f;
    op.finalDepth = 1.0f;
    // Tests of depth passes set a smaller value of their own.
    op.passDepth = 50.0f;
    op.cutDirection = 0;
    op.cutEntryType = 0;
    op.depthOrder = 0;
    op.feedRate = 20.0f;
    op.plungeRate = 5.0f;
    op.rampRate = 5.0f;
    op.spindleSpeed = 16000.0f;
}

// The result refers to the caller's operation, which has to outlive it. The shapes passed in are
// themselves marked as world copies.
inline std::shared_ptr<OP_INFO> MakeInfo(CutSetting* op, const QList<Shape*>& shapes)
{
    auto info = std::make_shared<OP_INFO>();
    info->operation = op;
    info->type = op->GetType();
    info->stockTopZ = 0.0f;
    info->stockBottomZ = -20.0f;
    info->retractZ = 5.0f;
    info->safeZ = 20.0f;
    info->liftHeight = 1.0f;
    info->workingShapes = shapes;
    // Working paths are world copies of design shapes, as a build makes them.
    for (Shape* s : shapes)
        s->SetWorldCopy(true);
    return info;
}

// Every toolpath point with a position, in order.
inline QList<ToolpathVert> PlacedPoints(const OP_INFO& info)
{
    QList<ToolpathVert> out;
    for (const Toolpath& t : info.toolpaths)
        for (const ToolpathVert& v : t.verts)
            if (v.x != Toolpath::NotGiven) out.append(v);
    return out;
}

// Without any placed point this returns the largest float, so a comparison with an expected depth
// fails, while a check for "not below" passes.
inline float LowestZ(const OP_INFO& info)
{
    float z = std::numeric_limits<float>::max();
    for (const ToolpathVert& v : PlacedPoints(info))
        z = std::min(z, v.z);
    return z;
}

// Distance from p to the nearest line of the paths.
inline double DistanceToPaths(const Point2& p, const QList<Shape*>& paths)
{
    double best = std::numeric_limits<double>::max();
    for (Shape* s : paths) {
        PathShape* path = s->GetPath();
        for (const Prim& prim : path->prims()) {
            // Each prim is taken as the straight line between its ends, so the paths must consist
            // of lines.
            const Point2 a = path->verts()[prim.p0].pos, b = path->verts()[prim.p1].pos;
            const double dx = double(b.x) - a.x, dy = double(b.y) - a.y;
            const double len2 = dx * dx + dy * dy;
            double t = len2 > 0 ? ((double(p.x) - a.x) * dx + (double(p.y) - a.y) * dy) / len2 : 0.0;
            // Past an end the end itself is nearest: from (0, 0) to (10, 0), the point (13, 4)
            // gives 1.3, clamped to 1, and a distance of 5.
            t = std::clamp(t, 0.0, 1.0);
            const double ex = a.x + t * dx - p.x, ey = a.y + t * dy - p.y;
            best = std::min(best, std::sqrt(ex * ex + ey * ey));
        }
    }
    return best;
}

// The outlines of a text in a sans font, height in millimetres, placed from
// (x, y) upwards, one closed line path per contour.
inline QList<Shape*> TextOutlines(const QString& text, float height, float x = 0.0f, float y = 0.0f)
{
    // Static, so the font is registered once per process.
    static const QString family = [] {
        const int id = QFontDatabase::addApplicationFont(
            QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"));
        const QStringList families = QFontDatabase::applicationFontFamilies(id);
        return families.isEmpty() ? QStringLiteral("Sans") : families.first();
    }();
    QFont font(family);
    font.setPixelSize(100);
    QPainterPath painterPath;
    painterPath.addText(0, 0, font, text);
    const QRectF box = painterPath.boundingRect();
    // The height scales the font's 100 pixel size, not the letters' ink: 12 gives a factor of
    // 0.12.
    const double scale = height / 100.0;
    QList<Shape*> out;
    for (const QPolygonF& polygon : painterPath.toSubpathPolygons()) {
        QList<Point2> pts;
        for (const QPointF& q : polygon) {
            const Point2 p(float(x + (q.x() - box.left()) * scale), float(y - q.y() * scale));
            // Points that coincide once rounded to float would make edges of no length.
            if (!pts.isEmpty() && pts.last().x == p.x && pts.last().y == p.y) continue;
            pts.append(p);
        }
        // The path is closed by MakePolyline, so a repeated first point is dropped.
        if (pts.size() > 1 && pts.first().x == pts.last().x && pts.first().y == pts.last().y)
            pts.removeLast();
        if (pts.size() >= 3) out.append(MakePolyline(pts, true));
    }
    return out;
}

// The clones belong to the caller, who deletes them.
inline QList<Shape*> CloneAll(const QList<Shape*>& shapes)
{
    QList<Shape*> out;
    for (Shape* s : shapes)
        out.append(s->Clone(nullptr));
    return out;
}
