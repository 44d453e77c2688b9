#include "shapes/ShapeListQueries.h"
#include "shapes/GroupShape.h"
#include "shapes/parametric/PolygonShape.h"

#include "ShapeTestSupport.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

ShapePropertyValue IntValue(int kind, int v)
{
    ShapePropertyValue value;
    value.kind = kind;
    value.value.i = v;
    return value;
}

ShapePropertyValue FloatValue(int kind, float v)
{
    ShapePropertyValue value;
    value.kind = kind;
    value.value.f = v;
    return value;
}

PolygonShape* Polygon(int sides, float width)
{
    auto* p = new PolygonShape;
    p->Sides = sides;
    p->Rx = p->Ry = width * 0.5f;
    return p;
}

} // namespace

TEST(ShapeListBounds, UnionStartsFromTheFirstShapeAndAnEmptyListLeavesTheRectangle)
{
    std::unique_ptr<PathShape> a(MakeSquare(1, 2, 3));
    std::unique_ptr<PathShape> b(MakeSquare(10, -5, 2));
    Rect2 r;
    r.x = 100; // far away: a first box that grew from it would show
    ShapeListBounds({ a.get() }, r);
    EXPECT_FLOAT_EQ(r.x, 1);
    EXPECT_FLOAT_EQ(r.y, 2);
    EXPECT_FLOAT_EQ(r.width, 3);
    EXPECT_FLOAT_EQ(r.height, 3);

    ShapeListBounds({ a.get(), b.get() }, r);
    EXPECT_FLOAT_EQ(r.x, 1);
    EXPECT_FLOAT_EQ(r.y, -5);
    EXPECT_FLOAT_EQ(r.Right(), 12);
    EXPECT_FLOAT_EQ(r.Bottom(), 5);

    Rect2 untouched;
    untouched.x = 7;
    untouched.width = 4;
    const Rect2& same = ShapeListBounds({}, untouched);
    EXPECT_EQ(&same, &untouched);
    EXPECT_FLOAT_EQ(untouched.x, 7);
    EXPECT_FLOAT_EQ(untouched.width, 4);
}

TEST(ShapesShareProperty, CutOrderAndLockReachIntoGroups)
{
    GroupShape group;
    auto* inner = new GroupShape;
    PathShape* a = MakeSquare(0, 0, 1);
    PathShape* b = MakeSquare(2, 0, 1);
    inner->AddChild(b, false);
    group.AddChild(a, false);
    group.AddChild(inner, false);
    for (Shape* s : { (Shape*)&group, (Shape*)inner, (Shape*)a, (Shape*)b }) {
        s->CutOrder = 3;
        s->SetFlag(Shape::Locked, true);
    }

    EXPECT_TRUE(ShapesShareProperty(0, IntValue(PropertyInfo::Integer, 3), { &group }));
    EXPECT_TRUE(ShapesShareProperty(1, IntValue(PropertyInfo::OnOff, 1), { &group }));
    // Any value other than 0 means locked.
    EXPECT_TRUE(ShapesShareProperty(1, IntValue(PropertyInfo::OnOff, 5), { &group }));

    b->CutOrder = 4;
    b->SetFlag(Shape::Locked, false);
    EXPECT_FALSE(ShapesShareProperty(0, IntValue(PropertyInfo::Integer, 3), { &group }));
    // A group not wholly locked does not share the lock.
    EXPECT_FALSE(ShapesShareProperty(1, IntValue(PropertyInfo::OnOff, 1), { &group }));
    EXPECT_TRUE(ShapesShareProperty(1, IntValue(PropertyInfo::OnOff, 1), { a }));

    EXPECT_TRUE(ShapesShareProperty(1, IntValue(PropertyInfo::OnOff, 1), {}));
    EXPECT_TRUE(ShapesShareProperty(7, FloatValue(PropertyInfo::Length, 1), {}));
}

TEST(ShapesShareProperty, OwnPropertiesNeedTheKindAndAnEqualValue)
{
    std::unique_ptr<PolygonShape> six(Polygon(6, 10));
    std::unique_ptr<PolygonShape> alsoSix(Polygon(6, 10));
    std::unique_ptr<PolygonShape> five(Polygon(5, 12));
    std::unique_ptr<PathShape> path(MakeSquare(0, 0, 10));
    const QList<Shape*> sixes { six.get(), alsoSix.get() };

    struct Case
    {
        const char* name;
        int index;
        ShapePropertyValue value;
        QList<Shape*> shapes;
        bool shared;
    };
    const Case cases[] = {
        { "same sides", 4, IntValue(PropertyInfo::Integer, 6), sixes, true },
        { "one differs", 4, IntValue(PropertyInfo::Integer, 6), { six.get(), five.get() }, false },
        { "width as float", 2, FloatValue(PropertyInfo::Length, 10), sixes, true },
        { "width differs", 2, FloatValue(PropertyInfo::Length, 10), { six.get(), five.get() }, false },
        { "other kind", 4, IntValue(PropertyInfo::OnOff, 6), sixes, false },
        { "number asked of a length", 2, FloatValue(PropertyInfo::Number, 10), sixes, false },
        { "index past the count", 5, IntValue(PropertyInfo::Integer, 0), sixes, false },
        { "shape without the property", 4, IntValue(PropertyInfo::Integer, 6), { six.get(), path.get() },
            false },
    };
    for (const Case& c : cases)
        EXPECT_EQ(ShapesShareProperty(c.index, c.value, c.shapes), c.shared) << c.name;

    // For its own properties a group with members never matches, even when
    // every member does.
    GroupShape group;
    group.AddChild(Polygon(6, 10), false);
    EXPECT_FALSE(ShapesShareProperty(4, IntValue(PropertyInfo::Integer, 6), { &group }));
}
