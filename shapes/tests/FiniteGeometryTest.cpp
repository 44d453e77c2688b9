#include "ShapeTestSupport.h"

#include "shapes/FiniteGeometry.h"
#include "shapes/GroupShape.h"
#include "shapes/parametric/EllipseShape.h"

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
        { "a line 1e9 mm away, whose float steps by 64 mm",
            [] {
                return Line({ 1e9f, 0 }, { 1e9f, 10 });
            },
            "1 path(s)" },
        { "a circle scaled past the range", [] { return GroupOf({ Circle(5) }, Matrix2(1e10f)); },
            "1 ellipse(s)" },
        { "a line 50 m away",
            [] {
                return Line({ 5e4f, 0 }, { 5e4f, 10 });
            },
            "" },
        { "a circle placed within the range", [] { return GroupOf({ Circle(5) }, Matrix2(1e4f)); }, "" },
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
            EXPECT_TRUE(dropped.Message().contains(QLatin1String("1e+05 mm")));
        }
    }
}

// A good shape imported beside a far one keeps its size once the import is
// placed on the page (its box moved to the cursor, in the floats the design
// holds): the far one is left out where it would bend the good one, and
// kept where it cannot. A 100 mm square beside a line at 1e9 mm came out
// 96 mm wide, at 1e12 mm 0 mm wide.
TEST(FiniteGeometry, AGoodShapeBesideAFarOneKeepsItsSizeWherePlaced)
{
    struct Case
    {
        float far;
        bool kept;
    };
    const float bound = float(MaxDesignCoordinate);
    for (const Case& c : { Case { 1e9f, false }, Case { 1e12f, false }, Case { -1e7f, false },
             Case { bound - 1, true }, Case { -bound, true } }) {
        SCOPED_TRACE(c.far);
        PathShape* square = MakePolyline({ { 0, 0 }, { 100, 0 }, { 100, 100 }, { 0, 100 } }, true);
        std::unique_ptr<GroupShape> root(GroupOf({ square, Line({ c.far, 0 }, { c.far + 1, 0 }) }));
        DroppedGeometry dropped;
        ASSERT_TRUE(DropUnboundedGeometry(root.get(), dropped));
        EXPECT_EQ(dropped.IsEmpty(), c.kept);
        // Placed as File > Import places it: the box's centre on the cursor.
        const Rect2 box = root->GetBounds();
        root->Translate(Point2(150.0f - (box.x + box.width / 2), 150.0f - (box.y + box.height / 2)));
        const Matrix2 at = square->GetWorldTransform();
        float left = Inf, right = -Inf;
        for (const Vert& v : square->verts()) {
            left = std::min(left, at.Map(v.pos).x);
            right = std::max(right, at.Map(v.pos).x);
        }
        EXPECT_NEAR(right - left, 100.0f, 0.01f);
    }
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
