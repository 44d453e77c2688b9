// V-carve of a 40-character line of text with a 60 degree V-bit, the line
// set 100 mm wide (argument 0) or its letters 100 mm high (argument 1): the
// intersection check, one medial axis per letter region and the walk. The
// goal is under a second on one core.
//
// V-carve clearing with a 6 mm end mill at a 3.6 mm stepover (wider than its
// radius, so the gaps between rings are filled), 1 mm levels: a 40 x 20 mm
// rectangle with a V notch from the top down to 5 mm above its bottom, no
// depth limit (argument 0), or a wavy outline some 300 mm across with 60
// V notches 20 mm deep in from its rim, cleared to a 6 mm depth limit
// (argument 1).
#include "cnc/Cut_VCarve.h"
#include "cnc/Cut_VCarveClear.h"
#include "cnc/ToolKind.h"
#include "cnc/builder/CutBuilder.h"
#include "shapes/PathShape.h"

#include "BenchShapes.h"

#include <QFont>
#include <QFontDatabase>
#include <QPainterPath>

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

namespace {

QList<Shape*> TextLine(const QString& text, float size, bool byHeight)
{
    const int id = QFontDatabase::addApplicationFont(
        QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"));
    const QStringList families = QFontDatabase::applicationFontFamilies(id);
    QFont font(families.isEmpty() ? QStringLiteral("Sans") : families.first());
    font.setPixelSize(100);
    QPainterPath outline;
    outline.addText(0, 0, font, text);
    const QRectF box = outline.boundingRect();
    const double scale = size / (byHeight ? box.height() : box.width());
    QList<Shape*> out;
    for (const QPolygonF& polygon : outline.toSubpathPolygons()) {
        QList<Point2> pts;
        for (const QPointF& q : polygon) {
            const Point2 p(float((q.x() - box.left()) * scale), float(-q.y() * scale));
            if (pts.isEmpty() || pts.last().x != p.x || pts.last().y != p.y) pts.append(p);
        }
        if (pts.size() > 1 && pts.first().x == pts.last().x && pts.first().y == pts.last().y)
            pts.removeLast();
        const int n = int(pts.size());
        if (n < 3) continue;
        auto* path = new PathShape;
        for (const Point2& p : pts)
            path->AddVert(p);
        for (int i = 0; i < n; ++i)
            path->AddPrim(Prim::Line, i, (i + 1) % n);
        out.append(path);
    }
    return out;
}

void BM_VCarveText(benchmark::State& state)
{
    const QList<Shape*> text
        = TextLine(QStringLiteral("Quenmark carves forty letters of text ok"), 100.0f, state.range(0) != 0);
    Cut_VCarve op;
    op.ToolDef.type = ToolKind_VBit;
    op.ToolDef.includedAngle = 60.0f;
    op.ToolDef.diameter = 12.0f;
    op.ToolDef.length = 12.0f;
    op.stepOver = 0.3f;
    op.startDepth = 0.0f;
    op.passDepth = 20.0f;
    op.feedRate = 20.0f;
    op.spindleSpeed = 18000.0f;
    op.useMaxDepth = false;
    qsizetype points = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto info = std::make_shared<OP_INFO>();
        info->operation = &op;
        info->type = op.GetType();
        info->retractZ = 5.0f;
        info->safeZ = 20.0f;
        info->liftHeight = 1.0f;
        for (Shape* s : text) {
            Shape* copy = s->Clone(nullptr);
            copy->SetWorldCopy(true);
            info->workingShapes.append(copy);
        }
        CutBuilder builder;
        state.ResumeTiming();

        builder.GenerateVCarveOp(info);

        state.PauseTiming();
        points = 0;
        for (const Toolpath& t : std::as_const(info->toolpaths))
            points += t.verts.size();
        info.reset();
        state.ResumeTiming();
    }
    qDeleteAll(text);
    state.counters["contours"] = double(text.size());
    state.counters["toolpath_points"] = double(points);
}

void BM_VCarveClearing(benchmark::State& state)
{
    const bool large = state.range(0) != 0;
    QList<Point2> outline;
    if (large) {
        // Wavy, every sixth corner pulled in: narrow V notches like the small case's.
        for (int i = 0; i < 360; ++i) {
            const double a = 2.0 * M_PI * i / 360;
            const double r
                = 150.0 + 25.0 * std::sin(7 * a) + 10.0 * std::cos(17 * a) - (i % 6 == 3 ? 20.0 : 0.0);
            outline.append(Point2(float(r * std::cos(a)), float(r * std::sin(a))));
        }
    } else {
        outline = { { 0, 0 }, { 40, 0 }, { 40, 20 }, { 20, 5 }, { 0, 20 } };
    }
    std::unique_ptr<PathShape> shape(Polygon(outline));

    Cut_VCarve vcarve;
    vcarve.ToolDef.type = ToolKind_VBit;
    vcarve.ToolDef.includedAngle = 60.0f;
    vcarve.ToolDef.diameter = 20.0f;
    vcarve.ToolDef.length = 20.0f;
    vcarve.startDepth = 0.0f;
    vcarve.useMaxDepth = large;
    vcarve.maxDepth = 6.0f;
    Cut_VCarveClear clear;
    clear.ToolDef.type = ToolKind_EndMill;
    clear.ToolDef.diameter = 6.0f;
    clear.stepOver = 3.6f;
    clear.passDepth = 1.0f;
    clear.startDepth = 0.0f;
    clear.cutEntryType = 0;
    clear.feedRate = 30.0f;
    clear.plungeRate = 5.0f;
    clear.spindleSpeed = 16000.0f;
    clear.backLink = &vcarve;
    vcarve.frontLink = &clear;

    qsizetype points = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto info = std::make_shared<OP_INFO>();
        info->operation = &clear;
        info->type = clear.GetType();
        info->retractZ = 5.0f;
        info->safeZ = 20.0f;
        info->liftHeight = 1.0f;
        Shape* copy = shape->Clone(nullptr);
        copy->SetWorldCopy(true);
        info->workingShapes.append(copy);
        CutBuilder builder;
        state.ResumeTiming();

        builder.GenerateVCarveClearOp(info);

        state.PauseTiming();
        points = 0;
        for (const Toolpath& t : std::as_const(info->toolpaths))
            points += t.verts.size();
        info.reset();
        state.ResumeTiming();
    }
    state.counters["toolpath_points"] = double(points);
}

} // namespace

BENCHMARK(BM_VCarveClearing)->ArgName("large")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VCarveText)->ArgName("high")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);
