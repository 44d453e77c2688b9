// A text's layout costs what its characters cost, in every form it takes:
// laid out four times as long, a text holds four times the outline and
// takes about four times the work, never sixteen, and never holds less
// than its characters show. Each form is laid out at two lengths in the
// heaviest font the machine commonly has (C059 when fonts-urw-base35 is
// installed, DejaVu Serif otherwise) and in an SHX font; the ratios are of
// the outline's points, of the steps the layout counts, and of the
// thread's CPU time (the least of two runs each, after a warm-up).
#include "app/Preferences.h"
#include "core/AppContext.h"
#include "geometry/TextShapeGeometry.h"
#include "shapes/ImportBudget.h"
#include "shapes/PathShape.h"
#include "shapes/text/TextShape.h"
#include "testsupport/HeavyTestFamily.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>
#include <functional>
#include <limits>
#include <memory>

namespace {

KXFont HeavyFont()
{
    KXFont font;
    font.name = HeavyTestFamily();
    font.description = font.name;
    font.font = QFont(font.name);
    return font;
}

void Put16(QByteArray& out, quint16 v)
{
    out.append(char(v & 0xff));
    out.append(char(v >> 8));
}

// A compiled SHX font whose letters each draw a few strokes and an arc.
KXFont StrokeLetters()
{
    QList<QPair<quint16, QByteArray>> glyphs;
    for (char c : QByteArray("ABCDEFGHX ")) {
        // Strokes east and north, an arc, then on to the next letter.
        QByteArray definition("\x01\x40\x24\x0a\x02\x14\x02\x08\x06\x00\x00", 11);
        definition[1] = char(0x40 + (c & 0x03));
        glyphs.append({ quint16(c), QByteArray(1, c) + QByteArray(1, '\0') + definition });
    }
    QByteArray out("AutoCAD-86 shapes 1.0\r\n\x1a", 24);
    Put16(out, 0);
    Put16(out, 0);
    Put16(out, quint16(glyphs.size() + 1));
    const QByteArray info("growth\0\x08\x03\x00\x00", 11);
    Put16(out, 0);
    Put16(out, quint16(info.size()));
    for (const auto& g : glyphs) {
        Put16(out, g.first);
        Put16(out, quint16(g.second.size()));
    }
    out += info;
    for (const auto& g : glyphs)
        out += g.second;
    KXFont font;
    font.flags = KXFont::Shx;
    font.name = QStringLiteral("growth");
    if (!font.format.Load(out)) return KXFont();
    return font;
}

enum class Form
{
    Straight,
    Welded,
    Bent,
    AlongAPath,
};

struct Row
{
    const char* name;
    Form form;
    bool shx;
};

struct Cost
{
    qint64 points = 0;
    qint64 steps = 0;
    double cpuMs = 0.0;
};

double ThreadCpuMs()
{
    timespec t {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

class TextLayoutGrowth : public testing::TestWithParam<Row>
{
protected:
    void SetUp() override
    {
        InstallTextShapeGeometry();
        theApp.preferences = &prefs;
        path = std::make_unique<PathShape>();
        path->AddVert(Vert(Point2(0, 0)));
        path->AddVert(Vert(Point2(1e7f, 0)));
        path->AddPrim(Prim::Line, 0, 1);
    }
    void TearDown() override { theApp.preferences = nullptr; }

    // One layout of the text "ABCD EFGH " repeated to characters, in one
    // line.
    Cost LayOut(const Row& row, int characters)
    {
        TextShape t;
        t.font = row.shx ? StrokeLetters() : HeavyFont();
        t.Height = 10.0f;
        t.Weld = row.form == Form::Welded;
        if (row.form == Form::Bent) {
            t.BendSet = true;
            t.BendChord = 100.0f;
            t.BendSagitta = 20.0f;
        }
        if (row.form == Form::AlongAPath) t.PathLink = path.get();
        t.SetText(QStringLiteral("ABCD EFGH ").repeated(characters / 10));
        Cost cost;
        // A budget that never stops, to read the steps the layout counts.
        ImportBudget budget;
        budget.SetLimits(std::numeric_limits<qint64>::max() / 4, std::numeric_limits<qint64>::max() / 4);
        const ImportBudget::Counting counting(budget);
        const double start = ThreadCpuMs();
        PathShape* outline = t.GetPath();
        cost.cpuMs = ThreadCpuMs() - start;
        cost.points = outline ? outline->verts().size() : 0;
        cost.steps = budget.Work();
        t.PathLink = nullptr;
        return cost;
    }

    Cost Least(const Row& row, int characters)
    {
        const Cost a = LayOut(row, characters);
        const Cost b = LayOut(row, characters);
        Cost least = a;
        least.cpuMs = std::min(a.cpuMs, b.cpuMs);
        return least;
    }

    Preferences prefs;
    std::unique_ptr<PathShape> path;
};

TEST_P(TextLayoutGrowth, FourTimesTheCharactersCostFourTimesAsMuch)
{
    const Row row = GetParam();
    if (row.shx) {
        ASSERT_TRUE(StrokeLetters().isShx()) << "the SHX font did not load";
    }
    constexpr int Short = 2500, Long = 4 * Short;
    LayOut(row, Short);
    const Cost small = Least(row, Short);
    const Cost large = Least(row, Long);
    ASSERT_GT(small.points, 0);
    // Every character shows: the outline holds four times the points.
    const double points = double(large.points) / double(small.points);
    EXPECT_GT(points, 3.8) << "the longer text holds less than its characters show";
    EXPECT_LT(points, 4.2) << "the longer text holds more than its characters show";
    if (small.steps > 0) {
        const double steps = double(large.steps) / double(small.steps);
        EXPECT_LT(steps, 5.0) << "the layout's counted work grows faster than its characters (" << small.steps
                              << " then " << large.steps << " steps)";
    }
    const double cpu = large.cpuMs / std::max(small.cpuMs, 0.01);
    EXPECT_LT(cpu, 8.0) << "the layout's time grows faster than its characters (" << small.cpuMs
                        << " ms then " << large.cpuMs << " ms)";
}

INSTANTIATE_TEST_SUITE_P(Forms, TextLayoutGrowth,
    testing::Values(Row { "Straight", Form::Straight, false }, Row { "Welded", Form::Welded, false },
        Row { "Bent", Form::Bent, false }, Row { "AlongAPath", Form::AlongAPath, false },
        Row { "ShxStraight", Form::Straight, true }, Row { "ShxBent", Form::Bent, true },
        Row { "ShxAlongAPath", Form::AlongAPath, true }),
    [](const testing::TestParamInfo<Row>& info) { return std::string(info.param.name); });

} // namespace
