#include "ShapeTestSupport.h"

#include "shapes/FiniteGeometry.h"
#include "shapes/GroupShape.h"
#include "shapes/parametric/EllipseShape.h"

#include <QLocale>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>

namespace {

constexpr float Inf = std::numeric_limits<float>::infinity();
constexpr float NaN = std::numeric_limits<float>::quiet_NaN();

PathShape* Line(Point2 a, Point2 b)
{
    return MakePolyline({ a, b }, false);
}

// The line every case keeps: 100 mm along x from the origin.
PathShape* GoodLine()
{
    return Line({ 0, 0 }, { 100, 0 });
}

EllipseShape* Circle(float r)
{
    auto* circle = new EllipseShape;
    circle->Rx = r;
    circle->Ry = r;
    return circle;
}

GroupShape* GroupOf(std::initializer_list<Shape*> members, const Matrix2& m = Matrix2())
{
    auto* group = new GroupShape;
    for (Shape* s : members)
        group->AddChild(s, false);
    group->SetTransform(m);
    return group;
}

bool Finite(const Rect2& r)
{
    return std::isfinite(r.x) && std::isfinite(r.y) && std::isfinite(r.width) && std::isfinite(r.height);
}

} // namespace

TEST(FiniteGeometry, ShapesPastWhatADesignHoldsGoAndTheRestStaysWhereItWas)
{
    struct Case
    {
        const char* name;
        std::function<Shape*()> beside; // added next to the good line
        const char* dropped; // what the warning names; empty: nothing
    };
    const Case cases[] = {
        { "a circle of radius 1e39", [] { return Circle(Inf); }, "1 ellipse(s)" },
        { "a vertex that is not a number",
            [] {
                return Line({ 0, 0 }, { NaN, 5 });
            },
            "1 path(s)" },
        { "a control point at infinity",
            [] {
                PathShape* p = Line({ 0, 5 }, { 10, 5 });
                p->Verts.list[0].c0 = Point2(Inf, 0);
                return p;
            },
            "1 path(s)" },
        { "a finite vertex at 1e30",
            [] {
                return Line({ 0, 0 }, { 1e30f, 0 });
            },
            "1 path(s)" },
        { "a scale of 1e30 over a plain line", [] { return GroupOf({ GoodLine() }, Matrix2(1e30f)); },
            "1 path(s)" },
        { "a group placed at infinity",
            [] {
                return GroupOf({ GoodLine(), Circle(3) }, Matrix2(Point2(Inf, 0)));
            },
            "1 path(s), 1 ellipse(s)" },
        { "groups in groups down to a bad circle",
            [] { return GroupOf({ GroupOf({ GroupOf({ Circle(NaN) }) }) }); }, "1 ellipse(s)" },
        { "a line 1e19 mm away, past the bound",
            [] {
                return Line({ 1e19f, 0 }, { 1e19f, 10 });
            },
            "1 path(s)" },
        { "a circle scaled past the bound", [] { return GroupOf({ Circle(5) }, Matrix2(1e18f)); },
            "1 ellipse(s)" },
        { "a line 1e17 mm away",
            [] {
                return Line({ 1e17f, 0 }, { 1e17f, 10 });
            },
            "" },
        { "a line 1e9 mm away",
            [] {
                return Line({ 1e9f, 0 }, { 1e9f, 10 });
            },
            "" },
        { "a circle placed within the range", [] { return GroupOf({ Circle(5) }, Matrix2(1e10f)); }, "" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PathShape* good = GoodLine();
        std::unique_ptr<GroupShape> root(GroupOf({ good, c.beside() }));
        DroppedGeometry dropped;
        ASSERT_TRUE(DropUnboundedGeometry(root.get(), dropped));
        EXPECT_EQ(dropped.Describe(), QString::fromLatin1(c.dropped));
        EXPECT_EQ(dropped.IsEmpty(), *c.dropped == 0);
        EXPECT_EQ(root->Children.count, dropped.IsEmpty() ? 2 : 1) << "groups left empty go too";
        EXPECT_EQ(root->Children.head, good);
        EXPECT_TRUE(Finite(root->GetBounds()));
        EXPECT_FLOAT_EQ(good->GetBounds().width, 100.0f) << "the good line is as it was";
        if (!dropped.IsEmpty()) {
            EXPECT_TRUE(dropped.Message().startsWith(QStringLiteral("Left out ") + c.dropped));
            EXPECT_TRUE(dropped.Message().contains(QLatin1String("1e+18 mm")));
        }
    }
}

// A drawing is placed as File > Import places it: its box's centre moved to
// the cursor, through the group's float transform. Where the placed points
// land a float steps by more than a hundredth of a millimetre, small shapes
// change size (a 100 mm square beside a line at 1e9 mm came out 96 mm
// wide, at 1e12 mm 0 mm wide): the drawing is kept whole and the placement
// says so. Wherever it says nothing, every shape keeps the size the file's
// floats gave it: a small drawing far out is placed on the page exactly.
TEST(FiniteGeometry, APlacementThatBendsSmallShapesSaysSoAndKeepsTheDrawing)
{
    struct Case
    {
        const char* name;
        float squareAt; // the 100 mm square's lower left corner, on x and y
        float lineAt; // a 1 mm line up beside it, on x; NaN: none
        bool moved; // false: placed where the file has it (Shift held)
        bool warned;
    };
    const Case cases[] = {
        { "a line at 1e9 mm", 0, 1e9f, true, true },
        { "a line at 1e12 mm", 0, 1e12f, true, true },
        { "a line at -1e7 mm", 0, -1e7f, true, true },
        { "a line at the bound", 0, float(MaxDesignCoordinate), true, true },
        { "a line at 1e9 mm, not moved", 0, 1e9f, false, false },
        { "a line 200 m out, placed within a fine step", 0, 2e5f, true, false },
        { "a line 300 m out", 0, 3e5f, true, true },
        { "a small drawing 300 m out", 300000.37f, 300150.0f, true, false },
        { "a small drawing 12 km out", 1.2e7f, 1.2e7f + 150, true, false },
        { "a square alone 12 km out", -1.2e7f, NaN, true, false },
        { "an ordinary drawing", 10, 800, true, false },
        { "a square alone", 0, NaN, true, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const float a = c.squareAt;
        PathShape* square
            = MakePolyline({ { a, a }, { a + 100, a }, { a + 100, a + 100 }, { a, a + 100 } }, true);
        std::unique_ptr<GroupShape> root(GroupOf({ square }));
        if (!std::isnan(c.lineAt)) root->AddChild(Line({ c.lineAt, a }, { c.lineAt, a + 1 }), false);
        DroppedGeometry dropped;
        ASSERT_TRUE(DropUnboundedGeometry(root.get(), dropped));
        EXPECT_TRUE(dropped.IsEmpty()) << "every shape within the bound is kept";

        const auto width = [square] {
            const Matrix2 at = square->GetWorldTransform();
            float left = Inf, right = -Inf;
            for (const Vert& v : square->verts()) {
                left = std::min(left, at.Map(v.pos).x);
                right = std::max(right, at.Map(v.pos).x);
            }
            return right - left;
        };
        const float inFile = width();
        const Rect2 box = root->GetBounds();
        const Point2 move = c.moved
            ? Point2(150.0f - (box.x + box.width / 2), 150.0f - (box.y + box.height / 2))
            : Point2();
        root->Translate(move);
        const QString warning = PlacementPrecisionWarning(box, move);
        EXPECT_EQ(!warning.isEmpty(), c.warned) << warning.toStdString();
        if (!c.warned) {
            EXPECT_EQ(width(), inFile) << "the placement keeps the square's size";
            if (std::fabs(c.squareAt) < 1e3f) {
                EXPECT_NEAR(width(), 100.0f, 0.01f);
            }
        }
    }

    // The user's words: how far the drawing spans and reaches once placed.
    const QString said = PlacementPrecisionWarning(Rect2::FromCoords(0, 0, 1e9f + 1, 100), Point2(-5e8f, 0));
    EXPECT_EQ(said,
        QStringLiteral(
            "The drawing spans %1 m and, once placed, reaches %2 m from the origin: points this far "
            "out cannot all be held to 0.01 mm, so small shapes in it may change size. Check the "
            "drawing's units, or leave out its far shapes.")
            .arg(QLocale().toString(qint64(1000000)), QLocale().toString(qint64(500000))));
}

TEST(FiniteGeometry, NothingLeftMeansNothingImported)
{
    DroppedGeometry dropped;
    std::unique_ptr<Shape> alone(Circle(Inf));
    EXPECT_FALSE(DropUnboundedGeometry(alone.get(), dropped));
    EXPECT_EQ(dropped.Total(), 1);

    dropped = DroppedGeometry();
    std::unique_ptr<GroupShape> allBad(GroupOf({ Circle(Inf), Line({ 0, 0 }, { Inf, Inf }) }));
    EXPECT_FALSE(DropUnboundedGeometry(allBad.get(), dropped));
    EXPECT_EQ(dropped.Total(), 2);

    // An empty group is not judged: nothing was dropped from it.
    dropped = DroppedGeometry();
    GroupShape empty;
    EXPECT_TRUE(DropUnboundedGeometry(&empty, dropped));
    EXPECT_TRUE(dropped.IsEmpty());
    EXPECT_TRUE(dropped.Message().isEmpty());
}

TEST(FiniteGeometry, AListKeepsItsGoodShapesAndHandsTheOthersToTheDiscard)
{
    QList<Shape*> shapes { GoodLine(), Circle(Inf), GroupOf({ Circle(2), Circle(NaN) }) };
    Shape* first = shapes[0];
    Shape* group = shapes[2];
    QList<Shape*> discarded;
    DroppedGeometry dropped;
    DropUnboundedGeometry(shapes, dropped, [&discarded](Shape* s) {
        discarded << s;
        delete s;
    });
    ASSERT_EQ(shapes.size(), 2);
    EXPECT_EQ(shapes[0], first);
    EXPECT_EQ(shapes[1], group);
    EXPECT_EQ(static_cast<GroupShape*>(group)->Children.count, 1);
    EXPECT_EQ(discarded.size(), 2);
    EXPECT_EQ(dropped.Describe(), QStringLiteral("2 ellipse(s)"));
    qDeleteAll(shapes);
}
