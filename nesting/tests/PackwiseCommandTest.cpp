// The Pack Wise command on a project of its own, its pages nested by a plain
// handler that runs the strip nester on a worker thread as the live window
// does: pages, the undo group, stopping, cancelling and the messages.

#include "nesting/LiveNestHandler.h"
#include "nesting/NestData.h"
#include "nesting/Packwise.h"
#include "nesting/StripOptimizer.h"

#include "NestCommandFixture.h"
#include "WorkerNestHandler.h"

#include "core/CutRegistry.h"
#include "core/DRect2.h"
#include "core/LaserEventType.h"
#include "core/ShapeSelection.h"
#include "project/Project.h"
#include "project/ProjectPage.h"
#include "shapes/Layer.h"
#include "shapes/ShapeContext.h"
#include "shapes/parametric/RectShape.h"
#include "undo/UndoManager.h"
#include "undo/tests/RecordingSelectionHost.h"

#include <gtest/gtest.h>

#include <numbers>
#include <random>
#include <thread>

using namespace testshapes;

namespace {

Rect2 BoundsOf(Shape* shape)
{
    shape->InvalidateAll();
    return shape->GetBounds();
}

class PackwiseCommandTest : public NestCommandFixture
{
protected:
    PackwiseCommandTest()
        : NestCommandFixture(QStringLiteral("Pack Wise Unsuccessful"), false)
    {
    }

    // The target: 100 long, 50 high.
    Shape* AddTarget() { return Add(Rect(0, 0, 100, 50)); }
    QList<Shape*> AddSquares(int n, float side = 30)
    {
        QList<Shape*> out;
        for (int i = 0; i < n; ++i)
            out.append(Add(Rect(200 + 40.0f * i, 0, 200 + 40.0f * i + side, side)));
        return out;
    }
    QList<Matrix2> Transforms() const
    {
        QList<Matrix2> out;
        for (Shape* s : selection)
            out.append(s->Transform);
        return out;
    }
    static bool Same(const QList<Matrix2>& a, const QList<Matrix2>& b)
    {
        if (a.size() != b.size()) return false;
        for (qsizetype i = 0; i < a.size(); ++i)
            if (std::memcmp(&a[i], &b[i], sizeof(Matrix2)) != 0) return false;
        return true;
    }
    // Each shape inside the box and no two overlapping.
    static void ExpectInsideApart(const QList<Shape*>& shapes, const Rect2& box)
    {
        for (qsizetype i = 0; i < shapes.size(); ++i) {
            const Rect2 a = BoundsOf(shapes[i]);
            EXPECT_TRUE(box.ContainsRectNear(a, 1e-3f)) << i << ": " << a.x << ", " << a.y;
            for (qsizetype j = i + 1; j < shapes.size(); ++j) {
                const Rect2 b = BoundsOf(shapes[j]);
                const float w = std::min(a.Right(), b.Right()) - std::max(a.x, b.x);
                const float h = std::min(a.Bottom(), b.Bottom()) - std::max(a.y, b.y);
                EXPECT_FALSE(w > 1e-2f && h > 1e-2f) << i << " and " << j << " overlap";
            }
        }
    }
    void Run() { PackwiseSelection(selection, prefs, project, history, handler); }

    WorkerHandler handler;
};

} // namespace

TEST_F(PackwiseCommandTest, PartsThatFitAreNestedIntoTheTargetInOneStep)
{
    prefs.DockPadding = 2;
    prefs.DockEdgeBuffer = 1;
    AddTarget();
    const QList<Shape*> parts = AddSquares(2, 20);
    parts[1]->SetTransform(Matrix2(0.0f, 1.0f, -1.0f, 0.0f, 300.0f, 0.0f)); // turned a quarter
    const QList<Matrix2> before = Transforms();
    Run();
    EXPECT_TRUE(Messages().isEmpty()) << Messages().join('\n').toStdString();
    ASSERT_EQ(handler.calls.size(), 1u);
    // The strip: the target less the edge buffer, grown by half the padding.
    EXPECT_FLOAT_EQ(handler.calls[0].height, 50.0f);
    EXPECT_FLOAT_EQ(handler.calls[0].width, 100.0f);
    EXPECT_FLOAT_EQ(handler.calls[0].origin.x, 0.0f);
    EXPECT_EQ(handler.calls[0].total, 2);
    ExpectInsideApart(parts, Rect2::FromCoords(1, 1, 99, 49));
    const Rect2 a = BoundsOf(parts[0]), b = BoundsOf(parts[1]);
    EXPECT_GE(
        std::max({ b.x - a.Right(), a.x - b.Right(), b.y - a.Bottom(), a.y - b.Bottom() }), 2.0f - 1e-2f)
        << "the padding between them";
    EXPECT_EQ(history.UndoText(), QStringLiteral("Pack Wise"));
    EXPECT_EQ(project.PageCount(), 1);
    history.Undo();
    EXPECT_TRUE(Same(Transforms(), before));
    EXPECT_FALSE(history.CanUndo());
}

TEST_F(PackwiseCommandTest, NothingHappensWithoutRoomOrTarget)
{
    struct Case
    {
        const char* what;
        float edgeBuffer;
        bool target;
        const char* message;
    } cases[] = {
        { "edge buffer of half the width", 50, true, "Edge buffer is too large for the target rectangle" },
        { "edge buffer beyond", 80, true, "Edge buffer is too large for the target rectangle" },
        { "no target", 0, false, "Select a target rectangle to nest into" },
    };
    for (const Case& c : cases) {
        selection.clear();
        handler.calls.clear();
        Messages().clear();
        prefs.DockEdgeBuffer = c.edgeBuffer;
        if (c.target) AddTarget();
        Add(Polyline({ { 200, 0 }, { 230, 0 }, { 215, 20 } }, true));
        const QList<Matrix2> before = Transforms();
        Run();
        EXPECT_EQ(Messages(), QStringList { QString::fromUtf8(c.message) }) << c.what;
        EXPECT_TRUE(handler.calls.empty()) << c.what;
        EXPECT_TRUE(Same(Transforms(), before)) << c.what;
        EXPECT_FALSE(history.CanUndo()) << c.what;
    }
}

TEST_F(PackwiseCommandTest, APartThatFitsNoStripRemainsUnnested)
{
    AddTarget();
    const QList<Shape*> small = AddSquares(2, 20);
    Shape* large = Add(Rect(500, 0, 560, 60)); // taller than the strip at every turn
    const Rect2 largeBefore = BoundsOf(large);
    Run();
    EXPECT_EQ(Messages(), QStringList { QStringLiteral("Some objects still remain unnested") });
    ExpectInsideApart(small, Rect2::FromCoords(0, 0, 100, 50));
    EXPECT_EQ(BoundsOf(large).x, largeBefore.x);
    EXPECT_EQ(history.UndoText(), QStringLiteral("Pack Wise"));
}

TEST_F(PackwiseCommandTest, FurtherPagesTakeWhatTheTargetCannotHold)
{
    prefs.NestMultisheet = true;
    Shape* target = AddTarget();
    const QList<Shape*> parts = AddSquares(5);
    const QList<Matrix2> before = Transforms();
    Run();
    EXPECT_TRUE(Messages().isEmpty()) << Messages().join('\n').toStdString();
    // Three squares of 30 fit along 100, one row high: parts beyond wait for page 2.
    ASSERT_EQ(handler.calls.size(), 2u);
    EXPECT_EQ(handler.calls[1].page, 2);
    EXPECT_EQ(handler.calls[1].placedBefore, 3);
    EXPECT_EQ(handler.calls[1].total, 5);
    EXPECT_EQ(handler.calls[1].remaining, 2);
    ASSERT_EQ(project.PageCount(), 2);
    const QList<Shape*> second = PageShapes(1);
    ASSERT_EQ(second.size(), 3) << "a copy of the target and two squares";
    EXPECT_NE(second[0], target);
    EXPECT_EQ(BoundsOf(second[0]).width, 100.0f);
    EXPECT_EQ(PageShapes(0).size(), 4) << "the target and three squares";
    const QList<Shape*> home = PageShapes(0).mid(1);
    ExpectInsideApart(home, Rect2::FromCoords(0, 0, 100, 50));
    ExpectInsideApart(second.mid(1), Rect2::FromCoords(0, 0, 100, 50));
    EXPECT_EQ(history.UndoText(), QStringLiteral("Pack Wise"));
    history.Undo();
    EXPECT_EQ(project.PageCount(), 1);
    EXPECT_EQ(PageShapes(0).size(), 6);
    EXPECT_TRUE(Same(Transforms(), before));
    EXPECT_FALSE(history.CanUndo());
    history.Redo();
    EXPECT_EQ(project.PageCount(), 2);
}

TEST_F(PackwiseCommandTest, PartsLeftOverEndWithTheMessage)
{
    struct Case
    {
        const char* what;
        bool multisheet;
        int stopOnPage, failOnPage;
        int pages, nestedCalls;
    } cases[] = {
        { "one sheet only", false, -1, -1, 1, 1 },
        { "stopped on page 2", true, 2, -1, 2, 2 },
        { "failed on page 2", true, -1, 2, 1, 2 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        history.Clear();
        while (project.PageCount() > 1)
            project.RemovePage(project.PageCount() - 1);
        project.SetCurrentPage(0);
        selection.clear();
        handler = WorkerHandler {};
        handler.stopOnPage = c.stopOnPage;
        handler.failOnPage = c.failOnPage;
        Messages().clear();
        prefs.NestMultisheet = c.multisheet;
        AddTarget();
        AddSquares(9);
        Run();
        EXPECT_EQ(Messages(), QStringList { QStringLiteral("Some objects still remain unnested") });
        EXPECT_EQ(int(handler.calls.size()), c.nestedCalls);
        EXPECT_EQ(project.PageCount(), c.pages);
        if (c.pages == 2) {
            EXPECT_GE(PageShapes(1).size(), 2) << "the page stopped on is kept";
        }
        EXPECT_EQ(history.UndoText(), QStringLiteral("Pack Wise"));
        history.Undo();
        EXPECT_EQ(project.PageCount(), 1);
    }
}

TEST_F(PackwiseCommandTest, CancelLeavesProjectAndSelectionAsTheyWere)
{
    for (const int page : { 1, 2 }) {
        SCOPED_TRACE(page);
        selection.clear();
        handler = WorkerHandler {};
        handler.cancelOnPage = page;
        prefs.NestMultisheet = true;
        AddTarget();
        AddSquares(5);
        window.selection.Set(selection);
        const QList<Matrix2> before = Transforms();
        const int shapesBefore = int(PageShapes(0).size());
        Run();
        EXPECT_TRUE(Messages().isEmpty());
        EXPECT_EQ(int(handler.calls.size()), page);
        EXPECT_EQ(project.PageCount(), 1);
        EXPECT_EQ(project.currentPage, 0);
        EXPECT_EQ(int(PageShapes(0).size()), shapesBefore);
        EXPECT_TRUE(Same(Transforms(), before));
        EXPECT_FALSE(history.CanUndo());
        EXPECT_EQ(window.selection.shapes, selection);
    }
}

TEST_F(PackwiseCommandTest, AnInnerShapeMovesWithItsOutline)
{
    AddTarget();
    Shape* outline = Add(Rect(300, 100, 340, 140));
    Shape* inner = Add(Rect(310, 110, 320, 120));
    Run();
    EXPECT_TRUE(Messages().isEmpty()) << Messages().join('\n').toStdString();
    const Rect2 o = BoundsOf(outline), i = BoundsOf(inner);
    EXPECT_TRUE(Rect2::FromCoords(0, 0, 100, 50).ContainsRectNear(o, 1e-3f));
    EXPECT_TRUE(o.ContainsRectNear(i, 1e-3f)) << "still inside its outline";
    EXPECT_NEAR(i.width, 10.0f, 1e-3f);
    ASSERT_EQ(handler.calls.size(), 1u);
    EXPECT_EQ(handler.calls[0].total, 1) << "one part: the inner shape rides along";
}

namespace {

// A closed path through the points.
std::unique_ptr<PathShape> Loop(const std::vector<Point2>& points)
{
    auto p = std::make_unique<PathShape>();
    for (const Point2& q : points)
        p->AddVert(q);
    const int n = int(points.size());
    for (int i = 0; i < n; ++i)
        p->AddPrim(Prim::Line, i, (i + 1) % n);
    return p;
}

// n points around (cx, cy), alternating between radii r and inner.
std::vector<Point2> Around(float cx, float cy, float rx, float ry, int n, float inner = 1.0f)
{
    std::vector<Point2> out;
    for (int i = 0; i < n; ++i) {
        const float a = 6.2831853f * float(i) / float(n), k = (i % 2 && inner != 1.0f) ? inner : 1.0f;
        out.emplace_back(cx + k * rx * std::cos(a), cy + k * ry * std::sin(a));
    }
    return out;
}

} // namespace

// Eight parts of about 30 in a 120 x 90 target with a padding of 2: all of
// them fit on the one page, which is all the command makes.
TEST_F(PackwiseCommandTest, EightMixedPartsFitOneTargetWithPadding)
{
    prefs.DockPadding = 2;
    prefs.NestMultisheet = true;
    Add(Rect(0, 0, 120, 90));
    QList<Shape*> parts;
    for (int k = 0; k < 2; ++k) {
        const float x = 200 + 100.0f * k;
        parts << Add(Loop(Around(x, 20, 15, 15, 10, 0.45f))); // five-pointed star
        parts << Add(Loop(Around(x, 60, 15, 15, 6))); // hexagon
        parts << Add(Loop(Around(x, 100, 15, 10, 72))); // ellipse
    }
    parts << Add(Rect(400, 0, 430, 25));
    parts << Add(Loop({ Point2(400, 50), Point2(430, 50), Point2(415, 76) }));
    Run();
    EXPECT_TRUE(Messages().isEmpty()) << Messages().join('\n').toStdString();
    EXPECT_EQ(project.PageCount(), 1);
    for (Shape* part : parts)
        EXPECT_TRUE(Rect2::FromCoords(0, 0, 120, 90).ContainsRectNear(BoundsOf(part), 1e-3f));
}

// A part the next page's run cannot place leaves no page behind: the page
// it was moved to goes again, and the message says what remains.
TEST_F(PackwiseCommandTest, APageThatPlacesNothingIsNotKept)
{
    prefs.NestMultisheet = true;
    AddTarget();
    AddSquares(4);
    handler.emptyOnPage = 2;
    Run();
    EXPECT_EQ(Messages(), QStringList { QStringLiteral("Some objects still remain unnested") });
    ASSERT_EQ(handler.calls.size(), 2u);
    EXPECT_EQ(project.PageCount(), 1);
    EXPECT_EQ(PageShapes(0).size(), 5) << "the target and the four squares, one of them not nested";
    history.Undo();
    EXPECT_EQ(project.PageCount(), 1);
    EXPECT_EQ(PageShapes(0).size(), 5);
}

// A curve nested against the target's edge bulges out of its outline copy's
// chords by a few thousandths: the page keeps it all the same. The ellipses
// lie as they are, turned so that no corner of their copies meets the top or
// the bottom, in a target exactly as high as they are.
TEST_F(PackwiseCommandTest, ACurveLaidAgainstTheEdgeStaysOnThePage)
{
    prefs.DockPadding = 2;
    prefs.DockQuickNestLockRotation = true;
    QList<Shape*> parts;
    float height = 0;
    for (int k = 0; k < 3; ++k) {
        auto e = std::make_unique<EllipseShape>();
        e->Rx = 15;
        e->Ry = 11;
        Matrix2 turn;
        turn.Rotate(88 * float(std::numbers::pi) / 180);
        turn.Translate(Point2(200 + 40.0f * k, 100));
        e->Transform = turn;
        height = BoundsOf(e.get()).height;
        parts << e.release();
    }
    Add(Rect(0, 0, 100, height));
    for (Shape* part : parts) {
        part->SetLayer(&layer);
        project.AddShape(part, true);
        selection.append(part);
    }
    Run();
    EXPECT_TRUE(Messages().isEmpty()) << Messages().join('\n').toStdString();
    for (Shape* part : parts) {
        const Rect2 b = BoundsOf(part);
        EXPECT_TRUE(Rect2::FromCoords(0, 0, 100, height).ContainsRectNear(b, 0.01f)) << b.x << ", " << b.y;
    }
}

namespace {

// A sheet of 4 by 8 ft cut on eighths of an inch: strips as high as the
// sheet ripped to 80 in, the rest cut across; each piece drawn at a place
// of its own the seed picks, far from the origin and from the others.
std::vector<std::unique_ptr<Shape>> CutList(unsigned seed)
{
    std::mt19937 random(seed);
    const auto eighths = [&](int from, int to) {
        return float(std::uniform_int_distribution<int>(from, to)(random)) * 25.4f / 8;
    };
    std::vector<std::pair<float, float>> sizes;
    float ripped = 0;
    while (ripped < 80 * 25.4f - 1) {
        const float w = std::min(eighths(3 * 8, 14 * 8), 80 * 25.4f - ripped);
        sizes.emplace_back(w, 48 * 25.4f);
        ripped += w;
    }
    float across = 0;
    while (across < 48 * 25.4f - 1) {
        const float h = std::min(eighths(6 * 8, 20 * 8), 48 * 25.4f - across);
        sizes.emplace_back(16 * 25.4f, h);
        across += h;
    }
    std::uniform_real_distribution<float> place(-4000, 5000);
    std::vector<std::unique_ptr<Shape>> out;
    for (std::size_t k = 0; k < sizes.size(); ++k)
        out.push_back(Drawn(5000 + 1500 * float(k), place(random), sizes[k].first, sizes[k].second));
    return out;
}

// A panel turned by degrees about its centre as a file gives it: a closed
// polyline whose points, worked out in double, are rounded to floats where
// they lie.
std::unique_ptr<Shape> TurnedPanel(double cx, double cy, double width, double height, double degrees)
{
    const double c = std::cos(degrees * std::numbers::pi / 180),
                 s = std::sin(degrees * std::numbers::pi / 180);
    std::vector<Point2> points;
    for (const auto& [u, v] : { std::pair { -width / 2, -height / 2 }, { width / 2, -height / 2 },
             { width / 2, height / 2 }, { -width / 2, height / 2 } })
        points.emplace_back(float(cx + u * c - v * s), float(cy + u * s + v * c));
    return Polyline({ points[0], points[1], points[2], points[3] }, true);
}

// A target by its foot and its sizes, as Drawn takes them.
Rect2 Sheet(float left, float bottom, float width, float height)
{
    Rect2 r;
    r.x = left;
    r.y = bottom;
    r.width = width;
    r.height = height;
    return r;
}

// Where the target lies as drawn, in double: a drawn rectangle about its
// centre by its half sizes; another shape where its floats put it.
DRect2 AsDrawn(Shape* target)
{
    DRect2 out;
    if (target->GetType() == ShapeType::Rect) {
        const auto* r = static_cast<const RectShape*>(target);
        const Matrix2& m = r->Transform;
        out.x = double(m.dx) - r->Rx;
        out.y = double(m.dy) - r->Ry;
        out.width = 2.0 * r->Rx;
        out.height = 2.0 * r->Ry;
        return out;
    }
    const Rect2 b = BoundsOf(target);
    out.x = b.x;
    out.y = b.y;
    out.width = b.width;
    out.height = b.height;
    return out;
}

} // namespace

// Parts as high as the sheet wherever they are drawn: a 48 in panel as a
// design's file has it, its floats at y 1000.3 a float step higher than the
// sheet; drawn rectangles far from the origin, whose corners' floats there
// stand higher than the sheet although the rectangles are as high as it; a
// sheet's cut list drawn at random places; a square drawn at -45 degrees,
// as high as the sheet turned back at 45 but for the rounding of its
// corners; a part higher than the sheet by 0.00005. The same on targets drawn
// far from the origin, whose corners' floats there stand a float step
// nearer or farther apart than the 48 in they were drawn (a target at y
// 9000.7 7.3e-4 lower, one at y 5000.3 2.4e-4 higher, which took in a part
// 0.0002 higher than the sheet that a target at the origin leaves out), and
// with panels drawn up to 18 m from where they go, whose moves floats hold
// only to their step there; panels as a file gives them, turned by -45 or
// -30 degrees far from the origin, their points rounded there, which stand
// the sheet's height turned back but for that rounding. Every part is
// nested, on the target as drawn, standing the sheet's full height, and no
// message speaks of parts left over; the panel drawn at the origin is the
// control.
TEST_F(PackwiseCommandTest, PartsAsHighAsTheSheetAreNestedWhereverTheyAreDrawn)
{
    const float inches48 = 48 * 25.4f;
    struct Case
    {
        const char* what;
        Rect2 target;
        std::function<std::vector<std::unique_ptr<Shape>>()> parts;
        float step; // 0: rotation locked
        bool targetDrawn = false; // with the rectangle tool, else as a file gives it
        qsizetype leftOut = -1; // the part too high for the sheet, if any
        // Where the parts' points were rounded as a file gives them, turned:
        // they stand the sheet's height, out of it by up to the float step
        // there (their rounding, and their move's float turn).
        float drawnAt = 0;
        // The search's own limit: a case whose layout the page does not keep
        // by then fails under its name rather than holding up the others.
        int seconds = 60;
    } cases[] = {
        { "a 48 in panel drawn at y 1000.3 as a file gives it", Rect2::FromCoords(0, 0, 3048, inches48),
            [] {
                std::vector<std::unique_ptr<Shape>> out;
                out.push_back(Polyline(
                    { { 4000, 1000.3f }, { 4079.375f, 1000.3f }, { 4079.375f, 2219.5f }, { 4000, 2219.5f } },
                    true));
                out.push_back(Rect(4200, 0, 4300, 100));
                return out;
            },
            0 },
        { "a 48 in panel drawn with its foot at y 1000.3", Rect2::FromCoords(0, 0, 3048, inches48),
            [&] {
                std::vector<std::unique_ptr<Shape>> out;
                out.push_back(Drawn(4000, 1000.3f, 79.375f, inches48));
                out.push_back(Drawn(4200, 0, 100, 100));
                return out;
            },
            0 },
        { "a 48 in panel drawn with its foot at y 3000.7", Rect2::FromCoords(0, 0, 3048, inches48),
            [&] {
                std::vector<std::unique_ptr<Shape>> out;
                out.push_back(Drawn(4000, 3000.7f, 79.375f, inches48));
                out.push_back(Drawn(4200, 0, 100, 100));
                return out;
            },
            0 },
        { "a 4 x 8 ft cut list drawn at random places", Rect2::FromCoords(0, 0, 3048, inches48),
            [] { return CutList(11); }, 0 },
        { "a 48 in square drawn at -45 degrees, at steps of 45", Rect2::FromCoords(0, 0, 3048, inches48),
            [&] {
                std::vector<std::unique_ptr<Shape>> out;
                out.push_back(Drawn(4000, 390.7f, inches48, inches48, -45));
                return out;
            },
            45 },
        { "a part higher than the sheet by 0.00005", Rect2::FromCoords(0, 0, 100, 50),
            [] {
                std::vector<std::unique_ptr<Shape>> out;
                out.push_back(Drawn(300, 20, 30, 50.00005f));
                out.push_back(Drawn(400, 0, 20, 20));
                return out;
            },
            0 },
        { "a 48 in target drawn with its foot at y 9000.7, a 48 in panel at y 3000.7",
            Sheet(-2500.9f, 9000.7f, 3048, inches48),
            [&] {
                std::vector<std::unique_ptr<Shape>> out;
                out.push_back(Drawn(4000, 3000.7f, 79.375f, inches48));
                out.push_back(Drawn(4200, 0, 100, 100));
                return out;
            },
            0, true },
        { "a 48 in target drawn with its foot at y 5000.3, 48 in panels far apart and a part "
          "0.0002 higher, left out as at the origin",
            Sheet(6000.9f, 5000.3f, 3048, inches48),
            [&] {
                std::vector<std::unique_ptr<Shape>> out;
                out.push_back(Drawn(-7000.3f, 9000.7f, 79.375f, inches48));
                out.push_back(Drawn(4000, -3000.7f, 300.1f, inches48));
                out.push_back(Drawn(4200, 0, 100, 100));
                out.push_back(Drawn(4400, 0, 50, inches48 + 0.0002f));
                return out;
            },
            0, true, 3 },
        { "a 4 x 8 ft cut list on a target drawn with its foot at y 9000.7",
            Sheet(1000.3f, 9000.7f, 3048, inches48), [] { return CutList(11); }, 0, true },
        { "a 48 in square drawn at -45 degrees on a target drawn with its foot at y 9000.7",
            Sheet(6000.9f, 9000.7f, 3048, inches48),
            [&] {
                std::vector<std::unique_ptr<Shape>> out;
                out.push_back(Drawn(4000, 5000.3f, inches48, inches48, -45));
                return out;
            },
            45, true },
        { "48 in panels drawn up to 18 m from a target drawn with its foot at y 7211.5",
            Sheet(-5563.8125f, 7211.49817f, 3048, inches48),
            [&] {
                std::vector<std::unique_ptr<Shape>> out;
                out.push_back(Drawn(-6313.48242f, 10538.6715f, 79.375f, inches48));
                out.push_back(Drawn(-3057.76953f, -11024.2611f, 179.375f, inches48));
                out.push_back(Drawn(-2738.31152f, 9016.12073f, 279.375f, inches48));
                out.push_back(Drawn(-6405.82471f, -5362.48621f, 379.375f, inches48));
                return out;
            },
            0, true },
        { "48 in panels as a file gives them, turned by -45 degrees up to 12 km from the origin, at "
          "steps of 45",
            Rect2::FromCoords(0, 0, 3048, inches48),
            [&] {
                std::vector<std::unique_ptr<Shape>> out;
                out.push_back(TurnedPanel(-9000.3, 7000.7, 79.375, inches48, -45));
                out.push_back(TurnedPanel(11000.9, -10500.1, 179.375, inches48, -45));
                out.push_back(TurnedPanel(-4000.7, -11900.3, 279.375, inches48, -45));
                return out;
            },
            45, false, -1, 12000 },
        { "48 in panels as a file gives them, turned by -30 degrees up to 12 km from the origin, at "
          "steps of 30",
            Rect2::FromCoords(0, 0, 3048, inches48),
            [&] {
                std::vector<std::unique_ptr<Shape>> out;
                out.push_back(TurnedPanel(-9000.3, 7000.7, 79.375, inches48, -30));
                out.push_back(TurnedPanel(11000.9, -10500.1, 179.375, inches48, -30));
                out.push_back(TurnedPanel(-4000.7, -11900.3, 279.375, inches48, -30));
                return out;
            },
            30, false, -1, 12000 },
        { "control: a 48 in panel drawn at the origin", Rect2::FromCoords(0, 0, 3048, inches48),
            [&] {
                std::vector<std::unique_ptr<Shape>> out;
                out.push_back(Drawn(4000, 0, 79.375f, inches48));
                out.push_back(Drawn(4200, 0, 100, 100));
                return out;
            },
            0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        history.Clear();
        selection.clear();
        handler = WorkerHandler {};
        handler.step = c.step;
        handler.untilItFits = true;
        handler.seconds = c.seconds;
        Messages().clear();
        prefs.DockQuickNestLockRotation = c.step == 0;
        Shape* target = nullptr;
        if (c.targetDrawn) {
            target = Drawn(c.target.x, c.target.y, c.target.width, c.target.height).release();
            target->SetLayer(&layer);
            project.AddShape(target, true);
            selection.append(target);
        } else {
            target = Add(Rect(c.target.x, c.target.y, c.target.Right(), c.target.Bottom()));
        }
        const DRect2 sheet = AsDrawn(target);
        QList<Shape*> parts;
        std::vector<Rect2> drawn;
        for (std::unique_ptr<Shape>& shape : c.parts()) {
            Shape* part = shape.release();
            part->SetLayer(&layer);
            project.AddShape(part, true);
            selection.append(part);
            parts.append(part);
            drawn.push_back(BoundsOf(part));
        }
        Run();
        if (c.leftOut < 0) {
            EXPECT_TRUE(Messages().isEmpty()) << Messages().join('\n').toStdString();
        } else {
            EXPECT_EQ(Messages(), QStringList { QStringLiteral("Some objects still remain unnested") });
            const Rect2 b = BoundsOf(parts[c.leftOut]);
            EXPECT_EQ(b.y, drawn[std::size_t(c.leftOut)].y) << "left where it was drawn";
            EXPECT_EQ(b.x, drawn[std::size_t(c.leftOut)].x);
            parts.removeAt(c.leftOut);
            drawn.erase(drawn.begin() + c.leftOut);
        }
        ExpectInsideApart(parts, BoundsOf(target));
        // Out of the sheet as drawn by no more than the nester's tolerance,
        // and a float step where the sheet lies for the rounding of the
        // parts' corners.
        const float farthest = float(std::max({ std::fabs(sheet.x), std::fabs(sheet.y),
            std::fabs(sheet.x + sheet.width), std::fabs(sheet.y + sheet.height) }));
        const double slack = StripOpt::HeightTolerance + (std::nextafter(farthest, 1e30f) - farthest)
            + (c.drawnAt > 0 ? std::nextafter(c.drawnAt, 1e30f) - c.drawnAt : 0.0f);
        for (qsizetype i = 0; i < parts.size(); ++i) {
            const Rect2 b = BoundsOf(parts[i]);
            EXPECT_TRUE(b.x >= sheet.x - slack && b.y >= sheet.y - slack
                && double(b.x) + b.width <= sheet.x + sheet.width + slack
                && double(b.y) + b.height <= sheet.y + sheet.height + slack)
                << "part " << i << ": " << b.x << ", " << b.y << " to " << b.Right() << ", " << b.Bottom();
            // Standing as drawn, or at 45 turned back upright.
            const float high = c.step == 45 || c.drawnAt > 0 ? inches48 : drawn[std::size_t(i)].height;
            EXPECT_NEAR(b.height, high, 1e-3f) << "part " << i;
        }
    }
}
