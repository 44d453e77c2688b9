#include "FormatsTestSupport.h"

#include "formats/plot/GCodeTranslator.h"
#include "formats/project/SCProTranslator.h"
#include "shapes/FiniteGeometry.h"
#include "shapes/GroupShape.h"
#include "shapes/PathShape.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>

namespace {

// A line with finite coordinates beside a circle whose radius no float holds.
const char* const CirclePastTheRangeSvg = R"(<svg xmlns="http://www.w3.org/2000/svg" width="200mm"
height="200mm" viewBox="0 0 200 200"><line x1="0" y1="0" x2="100" y2="0" stroke="black"/>
<circle cx="0" cy="0" r="1e39" stroke="black" fill="none"/></svg>)";

// An ordinary drilling file: a rapid to each hole, down, and up again.
QByteArray DrillingFile(int holes)
{
    QByteArray out = "G21\nG90\nG0 Z5\n";
    for (int i = 0; i < holes; ++i)
        out += "G0 X" + QByteArray::number((i % 200) * 2) + " Y" + QByteArray::number((i / 200) * 2)
            + "\nG0 Z-1\nG0 Z5\n";
    return out;
}

QByteArray SignCutDrawing(int paths, const QByteArray& scale = "1")
{
    QByteArray out = "<SignCut Version=\"2\"><Image><Scale x=\"" + scale + "\" y=\"" + scale + "\"/><Paths>";
    for (int i = 0; i < paths; ++i) {
        const QByteArray x = QByteArray::number(i % 100);
        const QByteArray y = QByteArray::number(i / 100);
        out += "<Path><Nodes><Node status=\"16384\" point=\"" + x + ";" + y
            + "\"/><Node status=\"16384\" point=\"" + x + ".5;" + y + "\"/></Nodes></Path>";
    }
    return out + "</Paths></Image></SignCut>";
}

int CountOf(const ImportResult& result, ShapeType type)
{
    int n = 0;
    for (Shape* s : result.Leaves())
        if (s->GetType() == type) ++n;
    return n;
}

bool FiniteBox(const Rect2& r)
{
    return std::isfinite(r.x) && std::isfinite(r.y) && std::isfinite(r.width) && std::isfinite(r.height);
}

struct ProgressRecord
{
    QList<double> fractions;
    Translator::ProgressCallback Recorder()
    {
        return [this](int32_t done, int32_t total) {
            fractions << (total > 0 ? double(done) / total : -1.0);
            return true;
        };
    }
    bool Rising() const
    {
        for (qsizetype i = 0; i < fractions.size(); ++i)
            if (fractions[i] < 0.0 || fractions[i] > 1.0 || (i > 0 && fractions[i] < fractions[i - 1]))
                return false;
        return true;
    }
};

struct LongReaderCase
{
    const char* name;
    std::function<std::unique_ptr<Translator>()> make;
    QByteArray file;
    ShapeType kind;
    int count;
};

} // namespace

// Both readers add thousands of shapes one by one: every one comes in, the
// progress hears of the reading as it goes, and a stop at its first ask
// imports nothing and says nothing.
TEST(ImportBounds, ReadersThatAddShapesOneByOneReportProgressAndStop)
{
    ScopedPreferences prefs;
    ScopedLayerTable layers;
    const LongReaderCase cases[] = {
        { "G-code drilling", [] { return std::make_unique<GCodeTranslator>(); }, DrillingFile(20000),
            ShapeType::Ellipse, 20000 },
        { "SignCut Pro paths", [] { return std::make_unique<SCProTranslator>(); }, SignCutDrawing(5000),
            ShapeType::Path, 5000 },
    };
    for (const LongReaderCase& c : cases) {
        SCOPED_TRACE(c.name);
        ProgressRecord progress;
        {
            std::unique_ptr<Translator> translator = c.make();
            translator->setProgressCallback(progress.Recorder());
            const ImportResult r = ImportWith(*translator, c.file);
            ASSERT_TRUE(r.group());
            EXPECT_EQ(CountOf(r, c.kind), c.count);
            EXPECT_TRUE(r.messages.isEmpty());
            EXPECT_TRUE(FiniteBox(r.shape->GetBounds()));
        }
        EXPECT_GE(progress.fractions.size(), 4);
        EXPECT_TRUE(progress.Rising());

        std::unique_ptr<Translator> translator = c.make();
        int asked = 0;
        translator->setProgressCallback([&asked](int32_t, int32_t) {
            ++asked;
            return false;
        });
        const ImportResult stopped = ImportWith(*translator, c.file);
        EXPECT_FALSE(stopped.shape);
        EXPECT_EQ(asked, 1);
        EXPECT_TRUE(stopped.messages.isEmpty());
    }
}

// Relative moves add up past any coordinate a design can hold: those moves
// go, with one warning, and the lines drawn before and after them stay in the
// one path the file draws.
TEST(ImportBounds, GCodeMovesSummingPastTheRangeAreLeftOutAndTheRestStays)
{
    ScopedPreferences prefs;
    ScopedLayerTable layers;
    const QByteArray file = "G21\nG91\nM3 S1000\nG1 X10\n"
                            "G1 X3e38\nG1 X3e38\nG1 X3e38\n"
                            "G90\nG1 X20 Y5\nG1 X20 Y15\n";
    GCodeTranslator translator;
    const ImportResult r = ImportWith(translator, file);
    ASSERT_TRUE(r.group());
    ASSERT_EQ(r.Paths().size(), 1);
    const QList<Point2> points = PrimitivePoints(r.Paths()[0]);
    for (const Point2& p : points)
        EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y)) << p.x << ", " << p.y;
    EXPECT_EQ(r.Paths()[0]->prims().size(), 2);
    const Rect2 box = r.shape->GetBounds();
    EXPECT_FLOAT_EQ(box.width, 20.0f);
    EXPECT_FLOAT_EQ(box.height, 15.0f);
    ASSERT_EQ(r.messages.size(), 1);
    EXPECT_TRUE(r.messages[0].warning);
    EXPECT_TRUE(r.messages[0].text.startsWith(QLatin1String("4 move(s) reached past 1e+18 mm")))
        << r.messages[0].text.toStdString();
}

// What readers give for values past a float's range, after the pass every
// import goes through: the good shapes stay, finite, and what was left out is
// named; or nothing is left, and the caller imports nothing.
TEST(ImportBounds, ValuesPastAFloatsRangeLeaveTheGoodShapesFinite)
{
    ScopedPreferences prefs;
    ScopedLayerTable layers;
    struct Case
    {
        const char* name;
        const char* extension;
        QByteArray file;
        int kept; // leaves left; 0: nothing imported
        const char* dropped;
    };
    const Case cases[] = {
        { "SVG circle of radius 1e39 beside a line", "svg", CirclePastTheRangeSvg, 1, "1 ellipse(s)" },
        // A transform whose number no float holds is no transform: ignored,
        // as browsers ignore it.
        { "SVG scale(1e300) beside a line", "svg",
            SvgDocument("<line x1=\"0\" y1=\"0\" x2=\"100\" y2=\"0\" stroke=\"black\"/>"
                        "<g transform=\"scale(1e300)\"><rect width=\"10\" height=\"10\"/></g>"),
            2, "" },
        { "SVG translate(1e30) beside a line", "svg",
            SvgDocument("<line x1=\"0\" y1=\"0\" x2=\"100\" y2=\"0\" stroke=\"black\"/>"
                        "<g transform=\"translate(1e30 0)\"><rect width=\"10\" height=\"10\"/></g>"),
            1, "1 rectangle(s)" },
        { "PostScript lineto 1e39 beside a line", "eps",
            "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 100 100\n0 0 moveto 100 0 lineto stroke\n"
            "0 0 moveto 1e39 0 lineto stroke\n",
            1, "1 path(s)" },
        { "PostScript 1e30 scale beside a line", "eps",
            "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 100 100\n0 0 moveto 100 0 lineto stroke\n"
            "gsave 1e30 1e30 scale 0 0 moveto 10 10 lineto stroke grestore\n",
            1, "1 path(s)" },
        { "SignCut Pro Scale 1e38", "scpro2", SignCutDrawing(3, "1e38"), 0, "3 path(s)" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ImportResult r = ImportAs(QString::fromLatin1(c.extension), c.file);
        ASSERT_TRUE(r.shape);
        DroppedGeometry dropped;
        const bool kept = DropUnboundedGeometry(r.shape.get(), dropped);
        EXPECT_EQ(dropped.Describe(), QString::fromLatin1(c.dropped));
        if (c.kept == 0) {
            EXPECT_FALSE(kept);
            continue;
        }
        ASSERT_TRUE(kept);
        EXPECT_EQ(r.Leaves().size(), c.kept);
        EXPECT_TRUE(FiniteBox(r.shape->GetBounds()));
        for (PathShape* p : r.Paths()) {
            PathShape* outline = p->GetPath();
            for (const Point2& q : PrimitivePoints(outline))
                EXPECT_TRUE(std::isfinite(q.x) && std::isfinite(q.y));
        }
    }
}
