// Layout time of long texts in the heaviest font a desktop commonly has
// (C059, from fonts-urw-base35; the first font of the registry when it is
// installed): 100,000 characters laid out straight and straight and welded
// (1,000 lines of 100), bent on an arc (each glyph placed on it), along a
// path and welded (one line each), and a 10,000-character line pasted (laid
// out as Edit > Paste lays a pasted text out, welded, within the paste's
// bound).
#include "app/Preferences.h"
#include "core/AppContext.h"
#include "geometry/TextShapeGeometry.h"
#include "shapes/PathShape.h"
#include "shapes/text/LayOutTexts.h"
#include "shapes/text/TextShape.h"
#include "testsupport/HeavyTestFamily.h"

#include <QString>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

enum Form
{
    Straight,
    Welded,
    Bent,
    AlongAPath,
    // One line, welded (a label or an imported text of one run).
    WeldedLine,
};

KXFont HeavyFont()
{
    KXFont font;
    font.name = HeavyTestFamily();
    font.description = font.name;
    font.font = QFont(font.name);
    return font;
}

// lines lines of width characters.
QString Paragraph(int lines, int width)
{
    const QString line = QStringLiteral("ABCD EFGH ").repeated(width / 10 + 1).left(width);
    QStringList all;
    for (int i = 0; i < lines; ++i)
        all.append(line);
    return all.join(QLatin1Char('\n'));
}

std::unique_ptr<PathShape> Line(float length)
{
    auto path = std::make_unique<PathShape>();
    path->AddVert(Vert(Point2(0, 0)));
    path->AddVert(Vert(Point2(length, 0)));
    path->AddPrim(Prim::Line, 0, 1);
    return path;
}

void BM_TextLayout(benchmark::State& state)
{
    InstallTextShapeGeometry();
    Preferences prefs;
    theApp.preferences = &prefs;
    const Form form = Form(state.range(0));
    const int characters = int(state.range(1));
    // Bent and along a path the text is one run of characters; straight, a
    // paragraph.
    const bool oneLine = form == Bent || form == AlongAPath || form == WeldedLine;
    const QString text
        = oneLine ? QStringLiteral("ABCD EFGH ").repeated(characters / 10) : Paragraph(characters / 100, 100);
    const std::unique_ptr<PathShape> path = Line(1e7f);
    qint64 points = 0;
    for (auto _ : state) {
        TextShape t;
        t.font = HeavyFont();
        t.Height = 10.0f;
        t.Weld = form == Welded || form == WeldedLine;
        if (form == Bent) {
            t.BendSet = true;
            t.BendChord = 100.0f;
            t.BendSagitta = 20.0f;
        }
        if (form == AlongAPath) t.PathLink = path.get();
        t.SetText(text);
        PathShape* outline = t.GetPath();
        benchmark::DoNotOptimize(outline);
        points = outline ? outline->verts().size() : 0;
        t.PathLink = nullptr;
    }
    state.counters["outline_points"] = double(points);
    state.SetItemsProcessed(state.iterations() * characters);
    theApp.preferences = nullptr;
}

void BM_PasteText(benchmark::State& state)
{
    InstallTextShapeGeometry();
    Preferences prefs;
    theApp.preferences = &prefs;
    const QString text = QStringLiteral("ABCD EFGH ").repeated(int(state.range(0)) / 10);
    bool pasted = false;
    for (auto _ : state) {
        TextShape t;
        t.font = HeavyFont();
        t.Height = 10.0f;
        t.SetText(text);
        pasted = LayOutPastedText(t) == PastedLayout::Whole;
        benchmark::DoNotOptimize(t.Generated);
    }
    state.counters["pasted"] = pasted ? 1 : 0;
    theApp.preferences = nullptr;
}

} // namespace

BENCHMARK(BM_TextLayout)
    ->ArgNames({ "form", "characters" })
    ->Args({ Straight, 100'000 })
    ->Args({ Welded, 100'000 })
    ->Args({ Bent, 100'000 })
    ->Args({ AlongAPath, 100'000 })
    ->Args({ WeldedLine, 100'000 })
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK(BM_PasteText)->Arg(10'000)->Unit(benchmark::kMillisecond)->Iterations(3);
