// V-carve of a 40-character line of text with a 60 degree V-bit, the line
// set 100 mm wide (argument 0) or its letters 100 mm high (argument 1): the
// intersection check, one medial axis per letter region and the walk. The
// goal is under a second on one core.
#include "cnc/Cut_VCarve.h"
#include "cnc/ToolKind.h"
#include "cnc/builder/CutBuilder.h"
#include "shapes/PathShape.h"

#include <QFont>
#include <QFontDatabase>
#include <QPainterPath>

#include <benchmark/benchmark.h>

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

} // namespace

BENCHMARK(BM_VCarveText)->ArgName("high")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);
