#pragma once

#include "cnc/Cut_Face.h"
#include "cnc/Cut_Pocket.h"
#include "cnc/Cut_RestPocket.h"
#include "cnc/Cut_Surfacing.h"
#include "cnc/OP_INFO.h"
#include "cnc/ToolKind.h"
#include "cnc/builder/CutBuilder.h"
#include "shapes/PathShape.h"

#include "GeneratorTestPaths.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

// A closed regular polygon standing in for a circle, counter-clockwise.
inline PathShape* MakeRing(float cx, float cy, float r, int sides = 96)
{
    QList<Point2> pts;
    for (int i = 0; i < sides; ++i) {
        const double a = 2.0 * M_PI * i / sides;
        pts.append(Point2(float(cx + r * std::cos(a)), float(cy + r * std::sin(a))));
    }
    return MakePolyline(pts, true);
}

// One straight move of a toolpath.
struct Move
{
    ToolpathVert from;
    ToolpathVert to;
};

inline QList<Move> Moves(const OP_INFO& info)
{
    QList<Move> out;
    for (const Toolpath& t : info.toolpaths)
        for (const auto& line : t.lines)
            out.append({ t.verts[line.first], t.verts[line.second] });
    return out;
}

// Moves that run below the material top with a position at both ends.
inline QList<Move> CuttingMoves(const OP_INFO& info)
{
    QList<Move> out;
    for (const Move& m : Moves(info)) {
        if (m.from.x == Toolpath::NotGiven || m.to.x == Toolpath::NotGiven) continue;
        if (m.from.z < info.stockTopZ - 1e-4f || m.to.z < info.stockTopZ - 1e-4f) out.append(m);
    }
    return out;
}

// Levels of the cutting feed moves in the order they are cut, repeats folded.
inline QList<float> CutLevels(const OP_INFO& info, float feed)
{
    QList<float> out;
    for (const Toolpath& t : info.toolpaths)
        for (const ToolpathVert& v : t.verts)
            if (v.feed == feed && (out.isEmpty() || out.last() != v.z)) out.append(v.z);
    return out;
}

// An operation of the pocket family with a flat end mill and round numbers.
template<typename T> std::unique_ptr<T> MakePocketOp(float toolDiameter = 3.0f, float stepOver = 1.2f)
{
    auto op = std::make_unique<T>();
    op->ToolDef.type = ToolKind_EndMill;
    op->ToolDef.diameter = toolDiameter;
    op->stepOver = stepOver;
    op->startDepth = 0.0f;
    op->finalDepth = 2.0f;
    op->passDepth = 1.0f;
    op->cutDirection = 0;
    op->cutEntryType = 0;
    op->depthOrder = 0;
    op->feedRate = 10.0f;
    op->plungeRate = 2.0f;
    op->rampRate = 3.0f;
    op->spindleSpeed = 12000.0f;
    op->stockToLeave = 0.0f;
    op->useTrochoidal = false;
    return op;
}

// The record a build would hand the generator: stock top 0, retract 5, safe
// 20 (the default setup's heights), clearance 1.
inline std::shared_ptr<OP_INFO> MakePocketInfo(CutSetting* op, const QList<Shape*>& shapes)
{
    auto info = std::make_shared<OP_INFO>();
    info->operation = op;
    info->type = op->GetType();
    info->stockTopZ = 0.0f;
    info->stockBottomZ = -10.0f;
    info->retractZ = 5.0f;
    info->safeZ = 20.0f;
    info->liftHeight = 1.0f;
    info->workingShapes = shapes;
    return info;
}
