#include "shapes/GroupShape.h"
#include "shapes/PathShape.h"
#include "shapes/parametric/EllipseShape.h"
#include "shapes/parametric/PolygonShape.h"
#include "shapes/parametric/RectShape.h"
#include "shapes/parametric/StarShape.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace {

constexpr float Eps = 1e-4f;

void ExpectPoint(const Point2& p, float x, float y, float eps = Eps)
{
    EXPECT_NEAR(p.x, x, eps);
    EXPECT_NEAR(p.y, y, eps);
}

template<typename T> std::unique_ptr<T> Sized(float rx, float ry)
{
    auto s = std::make_unique<T>();
    s->Rx = rx;
    s->Ry = ry;
    return s;
}

float SignedAreaOf(PathShape* path)
{
    return path->SignedArea(nullptr);
}

} // namespace

TEST(ParametricOutline, EllipseTenBySix)
{
    auto e = Sized<EllipseShape>(5, 3);
    PathShape* path = e->GetPath();
    ASSERT_NE(path, nullptr);
    ASSERT_EQ(path->verts().size(), 4);
    ASSERT_EQ(path->prims().size(), 4);
    ExpectPoint(path->verts()[0].pos, 5, 0);
    ExpectPoint(path->verts()[1].pos, 0, -3);
    ExpectPoint(path->verts()[2].pos, -5, 0);
    ExpectPoint(path->verts()[3].pos, 0, 3);
    ExpectPoint(path->verts()[0].c0, 5, -1.65685f);
    ExpectPoint(path->verts()[0].c1, 5, 1.65685f);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(path->prims()[i].type, Prim::Bezier);
        EXPECT_EQ(path->prims()[i].p0, i);
        EXPECT_EQ(path->prims()[i].p1, (i + 1) % 4);
        EXPECT_EQ(path->verts()[i].flags, 1);
    }
    EXPECT_LT(SignedAreaOf(path), 0.0f);
    EXPECT_FALSE(e->HasFlag(Shape::OutlineDirty));
}

TEST(ParametricOutline, EllipseWithZeroWidthStaysOnTheAxis)
{
    auto e = Sized<EllipseShape>(0, 2);
    PathShape* path = e->GetPath();
    ExpectPoint(path->verts()[1].pos, 0, -2);
    ExpectPoint(path->verts()[3].pos, 0, 2);
    for (const Vert& v : path->verts()) {
        EXPECT_EQ(v.pos.x, 0.0f);
        EXPECT_EQ(v.c0.x, 0.0f);
        EXPECT_EQ(v.c1.x, 0.0f);
    }
}

TEST(ParametricOutline, RoundedRectangleConvexAndConcave)
{
    struct Case
    {
        float radius;
        Point2 c0, c1;
        int flags;
    };
    const float k2 = 2 * SizedShape::Kappa;
    const Case cases[] = {
        { 2, { -8 - k2, -5 }, { -10, -3 - k2 }, 1 },
        { -2, { -8, -3.8954306f }, { -8.8954306f, -3 }, 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.radius);
        auto r = Sized<RectShape>(10, 5);
        r->CornerRadius = c.radius;
        PathShape* path = r->GetPath();
        ASSERT_EQ(path->verts().size(), 8);
        ExpectPoint(path->verts()[0].pos, 8, -5);
        EXPECT_EQ(path->prims()[0].type, Prim::Line);
        ExpectPoint(path->verts()[1].pos, -8, -5);
        EXPECT_EQ(path->prims()[1].type, Prim::Bezier);
        ExpectPoint(path->verts()[2].pos, -10, -3);
        ExpectPoint(path->verts()[1].c0, c.c0.x, c.c0.y);
        ExpectPoint(path->verts()[2].c1, c.c1.x, c.c1.y);
        for (const Vert& v : path->verts())
            EXPECT_EQ(v.flags, c.flags);
        EXPECT_EQ(path->prims()[7].p1, 0);
    }
}

TEST(ParametricOutline, RectangleSquareCornersAndOversizedRadius)
{
    auto r = Sized<RectShape>(10, 5);
    PathShape* path = r->GetPath();
    ASSERT_EQ(path->verts().size(), 4);
    ExpectPoint(path->verts()[0].pos, 10, -5);
    ExpectPoint(path->verts()[2].pos, -10, 5);
    EXPECT_LT(SignedAreaOf(path), 0.0f);

    r->CornerRadius = 100; // as the project reader stores it, unclamped
    r->Flags |= Shape::OutlineDirty;
    path = r->GetPath();
    ASSERT_EQ(path->verts().size(), 8);
    ExpectPoint(path->verts()[2].pos, -10, 0);
    ExpectPoint(path->verts()[3].pos, -10, 0);
}

TEST(ParametricOutline, PolygonSquare)
{
    auto p = Sized<PolygonShape>(1, 1);
    p->Sides = 4;
    PathShape* path = p->GetPath();
    ASSERT_EQ(path->verts().size(), 4);
    const float h = 0.7071068f;
    ExpectPoint(path->verts()[0].pos, h, h);
    ExpectPoint(path->verts()[1].pos, h, -h);
    ExpectPoint(path->verts()[2].pos, -h, -h);
    ExpectPoint(path->verts()[3].pos, -h, h);
    EXPECT_LT(SignedAreaOf(path), 0.0f);
}

TEST(ParametricOutline, FivePointStar)
{
    auto s = Sized<StarShape>(10, 10);
    PathShape* path = s->GetPath();
    ASSERT_EQ(path->verts().size(), 10);
    ASSERT_EQ(path->prims().size(), 10);
    ExpectPoint(path->verts()[0].pos, 0, -10);
    ExpectPoint(path->verts()[1].pos, 2.3511410f, -3.2360680f);
    ExpectPoint(path->verts()[2].pos, 9.5105652f, -3.0901699f);
    for (const Prim& pr : path->prims())
        EXPECT_EQ(pr.type, Prim::Line);
    EXPECT_GT(SignedAreaOf(path), 0.0f);
}

TEST(ParametricOutline, BulgedStarTipControlsAndInnerCorners)
{
    auto s = Sized<StarShape>(10, 10);
    s->Bulge = 1;
    PathShape* path = s->GetPath();
    const QList<Vert>& V = path->verts();
    const float L = (V[2].pos - V[0].pos).Length();
    ExpectPoint(V[0].c0, L / 2, -10);
    ExpectPoint(V[0].c1, -L / 2, -10);
    const Point2 expected = V[1].pos + (V[2].c1 - V[1].pos) * 0.33f;
    ExpectPoint(V[1].c0, expected.x, expected.y);
    EXPECT_EQ(V[0].flags, 0);
    EXPECT_EQ(path->prims()[0].type, Prim::Bezier);
}

TEST(ParametricOutline, DualStarAndEmptyCounts)
{
    auto d = Sized<DualStarShape>(10, 10);
    PathShape* path = d->GetPath();
    ASSERT_EQ(path->verts().size(), 20);
    EXPECT_NEAR(path->verts()[2].pos.Length(), 7.0f, Eps);
    EXPECT_NEAR(path->verts()[1].pos.Length(), 4.0f, Eps);

    auto s = Sized<StarShape>(10, 10);
    s->Points = 0;
    s->Transform.SetTranslation(Point2(3, 4));
    EXPECT_TRUE(s->GetPath()->verts().isEmpty());
    EXPECT_TRUE(s->GetPath()->prims().isEmpty());
    const Rect2 b = s->GetBounds();
    EXPECT_EQ(b.width, 0.0f);
    EXPECT_EQ(b.height, 0.0f);
    ExpectPoint(Point2(b.x, b.y), 3, 4);

    auto p = Sized<PolygonShape>(1, 1);
    p->Sides = -1;
    EXPECT_TRUE(p->GetPath()->verts().isEmpty());
}

TEST(ParametricProperties, DefaultsOfTheCountedShapes)
{
    StarShape star;
    DualStarShape dual;
    PolygonShape polygon;
    int n = 0;
    float f = 0;
    ASSERT_TRUE(star.GetIntProperty(4, n));
    EXPECT_EQ(n, 5);
    ASSERT_TRUE(star.GetFloatProperty(6, f));
    EXPECT_FLOAT_EQ(f, 0.4f);
    ASSERT_TRUE(star.GetFloatProperty(5, f));
    EXPECT_EQ(f, 0.0f);
    ASSERT_TRUE(dual.GetFloatProperty(7, f));
    EXPECT_FLOAT_EQ(f, 0.7f);
    ASSERT_TRUE(polygon.GetIntProperty(4, n));
    EXPECT_EQ(n, 6);
    EXPECT_FALSE(polygon.GetFloatProperty(4, f));
    EXPECT_FALSE(star.GetFloatProperty(7, f));
    EXPECT_EQ(star.GetPropertyCount(), 7);
    EXPECT_EQ(dual.GetPropertyCount(), 8);
    PropertyInfo info;
    EXPECT_TRUE(dual.GetPropertyInfo(7, info));
    EXPECT_FALSE(star.GetPropertyInfo(7, info));
    EXPECT_TRUE(polygon.GetPropertyInfo(4, info));
    EXPECT_EQ(info.kind, PropertyInfo::Integer);
    EXPECT_EQ(info.minimum.i, 3);
    EXPECT_EQ(info.maximum.i, 40);
}

TEST(ParametricProperties, SizeAndCountEditsMarkTheOutlineStale)
{
    EllipseShape e;
    e.GetPath();
    ASSERT_TRUE(e.SetFloatProperty(2, 10));
    EXPECT_FLOAT_EQ(e.Rx, 5);
    float w = 0;
    ASSERT_TRUE(e.GetFloatProperty(2, w));
    EXPECT_FLOAT_EQ(w, 10);
    EXPECT_TRUE(e.HasFlag(Shape::OutlineDirty));
    EXPECT_FALSE(e.SetFloatProperty(4, 1));

    StarShape s;
    ASSERT_TRUE(s.SetIntProperty(4, 2)); // below the advised minimum, still taken
    int n = 0;
    s.GetIntProperty(4, n);
    EXPECT_EQ(n, 2);
    EXPECT_EQ(s.GetPath()->verts().size(), 4);
}

TEST(ParametricProperties, CornerRadiusClampOnTwentyByTen)
{
    const std::pair<float, float> cases[] = { { 8, 5 }, { -8, -5 }, { 3, 3 }, { 0, 0 } };
    for (const auto& [given, stored] : cases) {
        auto r = Sized<RectShape>(10, 5);
        ASSERT_TRUE(r->SetFloatProperty(4, given));
        EXPECT_FLOAT_EQ(r->CornerRadius, stored) << given;
    }
}

TEST(ParametricProperties, RectangleSetSizeScalesTheRadius)
{
    auto r = Sized<RectShape>(10, 5);
    r->CornerRadius = 2;
    r->SetSize(Point2(20, 5));
    EXPECT_FLOAT_EQ(r->CornerRadius, 4);
    EXPECT_FALSE(r->CanScaleFreely());
    r->CornerRadius = -0.5f;
    EXPECT_FALSE(r->CanScaleFreely());
    r->CornerRadius = 0;
    r->SetSize(Point2(40, 5));
    EXPECT_EQ(r->CornerRadius, 0);
    EXPECT_TRUE(r->CanScaleFreely());
}

TEST(ParametricProperties, ParametersRestoreTheSize)
{
    auto r = Sized<RectShape>(10, 5);
    r->CornerRadius = 1;
    const QList<float> saved = r->GetParameters();
    ASSERT_EQ(saved.size(), 3);
    r->SetSize(Point2(3, 7));
    r->SetParameters(saved);
    EXPECT_EQ(r->Rx, 10);
    EXPECT_EQ(r->Ry, 5);
    EXPECT_EQ(r->CornerRadius, 1);
    EXPECT_EQ(EllipseShape().GetParameters().size(), 2);
}

TEST(ParametricShapeAbsorb, ScaleFoldsIntoTheSize)
{
    struct Case
    {
        const char* name;
        Matrix2 m;
        bool ok;
        Point2 half;
    };
    Matrix2 rot90;
    rot90.Rotate(1.5707964f);
    Matrix2 rot90Scaled = Matrix2::Multiply(Matrix2(2, 0, 0, 3, 0, 0), rot90);
    Matrix2 rot30;
    rot30.Rotate(0.5235988f);
    const Case cases[] = {
        { "uniform", Matrix2(2, 0, 0, 2, 5, 6), true, { 20, 10 } },
        { "unequal", Matrix2(2, 0, 0, 3, 0, 0), true, { 20, 15 } },
        { "quarter turn", rot90Scaled, true, { 20, 15 } },
        { "unequal off axis", Matrix2::Multiply(Matrix2(2, 0, 0, 3, 0, 0), rot30), false, { 10, 5 } },
        { "shear", Matrix2(1, 0, 0.01f, 1, 0, 0), false, { 10, 5 } },
        { "vanishing", Matrix2(0, 0, 0, 0, 0, 0), false, { 10, 5 } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto e = Sized<EllipseShape>(10, 5);
        Matrix2 m = c.m;
        EXPECT_EQ(e->AbsorbScale(m), c.ok);
        ExpectPoint(e->GetSize(), c.half.x, c.half.y);
        if (!c.ok) continue;
        float rotation = 0, shear = 0;
        Point2 t, s;
        m.Decompose(rotation, t, s, shear);
        ExpectPoint(s, 1, 1);
        EXPECT_EQ(m.dx, c.m.dx);
    }
}

TEST(ParametricShapeAbsorb, RoundedRectangleRefusesUnequalScale)
{
    auto r = Sized<RectShape>(10, 5);
    r->CornerRadius = 1;
    Matrix2 m(2, 0, 0, 3, 0, 0);
    EXPECT_FALSE(r->AbsorbScale(m));
    Matrix2 u(2, 0, 0, 2, 0, 0);
    EXPECT_TRUE(r->AbsorbScale(u));
    EXPECT_FLOAT_EQ(r->CornerRadius, 2);
}

TEST(ParametricShapeGeometry, SnapsPreferCornersOverNearestPoints)
{
    auto r = Sized<RectShape>(10, 5);
    SnapList list;
    r->CollectSnapPoints(Point2(10.3f, 5.3f), 1, list, 0);
    ASSERT_EQ(list.size(), 1);
    EXPECT_EQ(list[0].kind, SnapPoint::Vertex);
    r->GetPath();
    list.clear();
    r->CollectSnapPoints(Point2(4, 5.2f), 1, list, 0);
    ASSERT_EQ(list.size(), 1);
    EXPECT_EQ(list[0].kind, SnapPoint::Nearest);
    EXPECT_EQ(list[0].index, 2); // the top edge runs from vertex 2 to 3
    EXPECT_EQ(list[0].shape, r.get());

    auto s = Sized<StarShape>(10, 10);
    const PathShape* path = s->GetPath();
    for (const Vert& v : path->verts()) {
        SnapList l;
        s->CollectSnapPoints(v.pos, 0.1f, l, 0);
        ASSERT_FALSE(l.isEmpty());
        EXPECT_EQ(l[0].kind, SnapPoint::Vertex);
    }
}

TEST(ParametricShapeGeometry, EllipseInAGroupBoundsFollowTheGroup)
{
    GroupShape group;
    auto* e = new EllipseShape;
    e->Rx = 5;
    e->Ry = 3;
    e->Transform.SetTranslation(Point2(1, 0));
    group.AddChild(e, false);
    group.Transform = Matrix2(2, 0, 0, 2, 10, 0);
    e->Flags |= Shape::BoundsDirty | Shape::HullBoundsDirty;
    const Rect2 b = e->GetBounds();
    EXPECT_NEAR(b.x, 2, 1e-3);
    EXPECT_NEAR(b.width, 20, 1e-3);
    EXPECT_NEAR(b.height, 12, 1e-3);
    EXPECT_EQ(e->GetPath()->Transform.dx, 1);
    EXPECT_EQ(e->GetPath()->Transform.m11, 1);
}

TEST(ParametricShapeGeometry, CloneCopiesFieldsAndOutline)
{
    auto d = Sized<DualStarShape>(4, 6);
    d->Ratio2 = 0.5f;
    d->Points = 7;
    d->GetPath();
    std::unique_ptr<Shape> copy(d->Clone(nullptr));
    auto* c = dynamic_cast<DualStarShape*>(copy.get());
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->Ratio2, 0.5f);
    EXPECT_EQ(c->Points, 7);
    EXPECT_EQ(c->Rx, 4);
    ASSERT_NE(c->Outline, nullptr);
    EXPECT_NE(c->Outline, d->Outline);
    EXPECT_EQ(c->Outline->verts().size(), 28);
}
