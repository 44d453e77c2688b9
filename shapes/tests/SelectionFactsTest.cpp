/*
 * Runs selections of shapes through ShapeSelection::UpdateInfo and checks the facts it leaves in
 * the global theApp.selectionInfo, which say which commands are possible. The fixture owns the
 * shapes and its Facts method does the round trip: set, update, copy the result, empty the
 * selection. The remaining tests call shape helpers directly: circle recognition, runs of arcs,
 * descendant counts and the weld check.
 */
#include "ShapeTestSupport.h"

#include "core/AppContext.h"
#include "core/ShapeSelection.h"
#include "shapes/ArrayShape.h"
#include "shapes/GroupShape.h"
#include "shapes/SelectionFacts.h"
#include "shapes/parametric/EllipseShape.h"
#include "shapes/parametric/PolygonShape.h"
#include "shapes/parametric/RectShape.h"

#include <functional>
#include <memory>
#include <vector>

namespace {

// Kinds the shape model builds elsewhere; only their type matters here.
template<ShapeType T> class KindOf : public PathShape
{
public:
    // The type is fixed at compile time, so code that branches on GetType sees the wanted kind
    // without a real bitmap or model being loaded.
    ShapeType GetType() const override { return T; }
    bool CanWeld() override { return false; }
};
using FakeBitmap = KindOf<ShapeType::Bitmap>;
using FakeModel = KindOf<ShapeType::Model>;

class FakeText : public PathShape
{
public:
    ShapeType GetType() const override { return ShapeType::Text; }
};

// A circle of four quarter arcs about (cx, cy).
PathShape* MakeArcCircle(float cx, float cy, float r)
{
    // A cubic comes close to a quarter circle when its handles are Kappa * r long and follow the
    // tangent. c0 points ahead along the direction of travel and c1 points back, because primitive
    // i runs from vertex i to the next one.
    constexpr float k = SizedShape::Kappa;
    auto* path = new PathShape;
    const Point2 pts[4] = { { cx + r, cy }, { cx, cy + r }, { cx - r, cy }, { cx, cy - r } };
    const Point2 tangents[4] = { { 0, 1 }, { -1, 0 }, { 0, -1 }, { 1, 0 } };
    for (int i = 0; i < 4; ++i) {
        Vert v;
        v.pos = pts[i];
        v.c0 = pts[i] + tangents[i] * (k * r);
        v.c1 = pts[i] - tangents[i] * (k * r);
        path->AddVert(v);
    }
    // The modulo closes the ring: the last primitive runs from vertex 3 back to vertex 0.
    for (int i = 0; i < 4; ++i)
        path->AddPrim(Prim::Bezier, i, (i + 1) % 4);
    return path;
}

EllipseShape* MakeEllipse(float cx, float cy, float rx, float ry)
{
    auto* e = new EllipseShape;
    e->Rx = rx;
    e->Ry = ry;
    e->Transform = Matrix2(Point2(cx, cy));
    // Radii and transform were written straight into the fields, so whatever was derived from them
    // has to be marked stale by hand.
    e->InvalidateAll();
    return e;
}

struct SelectionFacts : testing::Test
{
    // Hands back the pointer it was given, so shapes can be created inside the initializer lists
    // of the table.
    template<typename T> T* Own(T* shape)
    {
        owned.emplace_back(shape);
        return shape;
    }
    PathShape* Closed(float x = 0) { return Own(MakeSquare(x, 0, 10)); }
    PathShape* Open(float x = 0)
    {
        // Three points give two segments, which keeps this path distinct from the single segment
        // of Line.
        return Own(MakePolyline({ { x, 0 }, { x + 5, 5 }, { x + 9, 0 } }, false));
    }
    PathShape* Line() { return Own(MakePolyline({ { 0, 0 }, { 5, 5 } }, false)); }
    Shape* Locked(Shape* s)
    {
        s->SetFlag(Shape::Locked, true);
        return s;
    }
    GroupShape* Group(std::initializer_list<Shape*> children)
    {
        // The group enters owned before the loop below starts, so the vector does not grow while
        // it is being walked.
        auto* g = Own(new GroupShape);
        for (Shape* c : children) {
            // The group owns its members from here on.
            for (auto& p : owned)
                if (p.get() == c) p.release();
            g->AddChild(c, true);
        }
        return g;
    }
    SelectionInfo Facts(const QList<Shape*>& shapes)
    {
        // The selection is local to this call, so cases share nothing but theApp.selectionInfo,
        // which UpdateInfo writes.
        ShapeSelection selection(0);
        selection.Set(shapes);
        selection.UpdateInfo();
        // Taken as a copy because the next call overwrites the global.
        const SelectionInfo info = theApp.selectionInfo;
        // The shapes belong to owned, so the list is emptied before the selection is destroyed.
        selection.shapes.clear();
        return info;
    }

    // Freed with the fixture, which is after the test body has ended and its local variables are
    // gone.
    std::vector<std::unique_ptr<Shape>> owned;
};

TEST_F(SelectionFacts, TableOverTheSelectionRules)
{
    ArrayShape arrayA, arrayB;
    PathShape* inA1 = Closed(0);
    PathShape* inA2 = Closed(20);
    PathShape* inB = Closed(40);
    // Only the back pointers are set. The arrays themselves are not told about their sources, so
    // the array facts have to come from OwnerArray.
    inA1->OwnerArray = inA2->OwnerArray = &arrayA;
    inB->OwnerArray = &arrayB;
    auto* textOnPath = Own(new FakeText);
    // The flag alone makes this a text on a path here; no path is linked to it.
    textOnPath->SetFlag(Shape::UsesShape, true);
    auto* rect = Own(new RectShape);
    rect->Rx = rect->Ry = 5;
    auto* text = Own(new FakeText);
    auto* text2 = Own(new FakeText);
    auto* bitmap = Own(new FakeBitmap);
    auto* usedPath = Closed();
    // Stands for a path that already carries a text, which a second text may not take.
    usedPath->SetFlag(Shape::IsUsedBy, true);
    auto* curvedTwoPoints = Own(new PathShape);
    // All four control points lie on y = 0, so the curve looks straight although its primitive is
    // a Bezier.
    AddCurve(*curvedTwoPoints, { 0, 0 }, { 1, 0 }, { 2, 0 }, { 3, 0 });

    // Each row holds its shapes and a check on the resulting facts. The whole table is built
    // before the loop starts, so every shape in it is alive until the fixture goes.
    struct Case
    {
        const char* label;
        QList<Shape*> shapes;
        std::function<void(const SelectionInfo&)> check;
    } cases[] = {
        { "two array sources and a free shape", { inA1, Closed(60), inA2 },
            [](const SelectionInfo& i) {
                // The free shape spoils AllInOneArray but adds nothing to ArrayCount, which counts
                // distinct arrays: inA1 and inA2 together give 1.
                EXPECT_FALSE(i.AllInOneArray);
                EXPECT_EQ(i.ArrayCount, 1);
            } },
        { "the free shape first", { Closed(60), inA1, inA2 },
            [](const SelectionInfo& i) {
                // The same shapes in another order, so the answer must not hang on whether the
                // first shape has an array.
                EXPECT_FALSE(i.AllInOneArray);
                EXPECT_EQ(i.ArrayCount, 1);
            } },
        { "two sources of one array", { inA1, inA2 },
            [](const SelectionInfo& i) {
                EXPECT_TRUE(i.AllInOneArray);
                EXPECT_EQ(i.ArrayCount, 1);
            } },
        { "sources of two arrays", { inA1, inB },
            [](const SelectionInfo& i) {
                EXPECT_FALSE(i.AllInOneArray);
                EXPECT_EQ(i.ArrayCount, 2);
            } },
        { "a text on a path and a locked shape", { textOnPath, Locked(Closed()) },
            [](const SelectionInfo& i) {
                // Each shape is immovable for its own reason, one by UsesShape and the other by
                // its lock. The text carries no lock, which is why AnyUnlocked holds as well.
                EXPECT_TRUE(i.NothingMovable);
                EXPECT_EQ(i.MovableCount, 0);
                EXPECT_TRUE(i.AnyLocked);
                EXPECT_TRUE(i.AnyUnlocked);
            } },
        { "a single bitmap", { bitmap },
            [](const SelectionInfo& i) {
                // The image commands need a selection of bitmaps only; the next case adds one path
                // and RefreshImagePossible is gone.
                EXPECT_TRUE(i.AllBitmaps);
                EXPECT_TRUE(i.AnyBitmap);
                EXPECT_TRUE(i.RefreshImagePossible && i.ReplaceImagePossible && i.ReplaceImageToFitPossible);
                EXPECT_FALSE(i.ConvertToPathPossible);
                EXPECT_FALSE(i.AnyNonBitmap);
                EXPECT_FALSE(i.NoGroupOrBitmap);
                EXPECT_FALSE(i.ShapeMakerPossible);
                EXPECT_FALSE(i.WeldPossible);
            } },
        { "a bitmap and a path", { bitmap, Closed() },
            [](const SelectionInfo& i) {
                EXPECT_FALSE(i.AllBitmaps);
                EXPECT_FALSE(i.RefreshImagePossible);
                EXPECT_FALSE(i.BooleanPossible);
                // One path beside the bitmap is enough for the shape maker, whereas the bitmap
                // alone was refused.
                EXPECT_TRUE(i.ShapeMakerPossible);
            } },
        { "a rectangle, then a text", { rect, text },
            [](const SelectionInfo& i) {
                EXPECT_TRUE(i.ApplyPathToTextPossible);
                EXPECT_TRUE(i.CopyAlongPathPossible);
                // The rectangle is parametric, so there is something to convert; two plain paths
                // further down give false.
                EXPECT_TRUE(i.ConvertToPathPossible);
            } },
        { "a text, then a rectangle", { text, rect },
            [](const SelectionInfo& i) { EXPECT_TRUE(i.ApplyPathToTextPossible); } },
        { "two texts", { text, text2 },
            [](const SelectionInfo& i) { EXPECT_FALSE(i.ApplyPathToTextPossible); } },
        { "a text and a path already used", { text, usedPath },
            [](const SelectionInfo& i) { EXPECT_FALSE(i.ApplyPathToTextPossible); } },
        { "two closed paths", { Closed(), Closed(20) },
            [](const SelectionInfo& i) {
                EXPECT_TRUE(i.BooleanPossible);
                EXPECT_TRUE(i.CutShapesPossible);
                EXPECT_TRUE(i.WeldPossible);
                EXPECT_FALSE(i.AnyOpenPath);
                // Both shapes are paths already, so nothing is left to convert.
                EXPECT_FALSE(i.ConvertToPathPossible);
            } },
        { "a closed path and a group of closed shapes", { Closed(), Group({ Closed(20), Closed(40) }) },
            [](const SelectionInfo& i) {
                // The group qualifies through its closed members.
                EXPECT_TRUE(i.BooleanPossible);
                EXPECT_TRUE(i.UngroupPossible);
                EXPECT_FALSE(i.NoGroupOrBitmap);
                EXPECT_FALSE(i.CutShapesPossible); // a group has no outline of its own
            } },
        { "an open path and a closed path", { Open(), Closed() },
            [](const SelectionInfo& i) {
                // One open path rules out booleans and welding, but the closed path still allows a
                // cut. Joining fails as well, since there is just one open path.
                EXPECT_FALSE(i.BooleanPossible);
                EXPECT_TRUE(i.AnyOpenPath);
                EXPECT_FALSE(i.JoinPossible);
                EXPECT_FALSE(i.WeldPossible);
                EXPECT_TRUE(i.CutShapesPossible);
            } },
        { "two open paths and a locked one", { Open(), Locked(Open(20)), Open(40) },
            [](const SelectionInfo& i) {
                EXPECT_TRUE(i.JoinPossible);
                // This counts all three shapes, locked or not, while MovableCount leaves out the
                // locked one and gives 2.
                EXPECT_TRUE(i.MoreThanTwoSelected);
                EXPECT_EQ(i.MovableCount, 2);
                EXPECT_FALSE(i.CutShapesPossible);
            } },
        { "a locked group", { Locked(Group({ Closed() })) },
            [](const SelectionInfo& i) {
                // The lock sits on the group itself, not on the square inside it, and is enough to
                // prevent ungrouping.
                EXPECT_FALSE(i.UngroupPossible);
                EXPECT_FALSE(i.ShapeMakerPossible);
                EXPECT_TRUE(i.NothingMovable);
            } },
        { "the last shape a straight line", { Closed(), Line() },
            [](const SelectionInfo& i) { EXPECT_TRUE(i.LastIsStraightLine); } },
        { "the line first", { Line(), Closed() },
            [](const SelectionInfo& i) { EXPECT_FALSE(i.LastIsStraightLine); } },
        { "a straight cubic is no line", { curvedTwoPoints },
            [](const SelectionInfo& i) { EXPECT_FALSE(i.LastIsStraightLine); } },
        { "three arc circles",
            { Own(MakeArcCircle(0, 0, 5)), Own(MakeArcCircle(20, 0, 5)), Own(MakeArcCircle(10, 15, 5)) },
            [](const SelectionInfo& i) { EXPECT_TRUE(i.TangentCirclesPossible); } },
        { "three ellipse circles",
            { Own(MakeEllipse(0, 0, 5, 5)), Own(MakeEllipse(20, 0, 5, 5)), Own(MakeEllipse(10, 15, 5, 5)) },
            [](const SelectionInfo& i) { EXPECT_TRUE(i.TangentCirclesPossible); } },
        { "one of them stretched",
            { Own(MakeEllipse(0, 0, 5, 5)), Own(MakeEllipse(20, 0, 5, 6)), Own(MakeEllipse(10, 15, 5, 5)) },
            [](const SelectionInfo& i) { EXPECT_FALSE(i.TangentCirclesPossible); } },
        { "two circles and a square",
            { Own(MakeEllipse(0, 0, 5, 5)), Own(MakeEllipse(20, 0, 5, 5)), Closed() },
            [](const SelectionInfo& i) { EXPECT_FALSE(i.TangentCirclesPossible); } },
        { "four circles",
            { Own(MakeEllipse(0, 0, 5, 5)), Own(MakeEllipse(20, 0, 5, 5)), Own(MakeEllipse(10, 15, 5, 5)),
                Own(MakeEllipse(40, 0, 5, 5)) },
            [](const SelectionInfo& i) { EXPECT_FALSE(i.TangentCirclesPossible); } },
        { "a 3D model", { Own(new FakeModel) },
            [](const SelectionInfo& i) {
                EXPECT_FALSE(i.ConvertToPathPossible);
                EXPECT_FALSE(i.ShapeMakerPossible);
                EXPECT_FALSE(i.WeldPossible);
            } },
    };
    // The trace adds the label to a failure message, because the line number inside a lambda does
    // not show the shapes used.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        c.check(Facts(c.shapes));
    }
    // The arrays live on the stack and die at the end of this body, before the fixture deletes the
    // shapes. The back pointers are cleared so that they do not dangle by then.
    inA1->OwnerArray = inA2->OwnerArray = inB->OwnerArray = nullptr;
}

TEST_F(SelectionFacts, EmptySelectionGivesTheDefaultsWhateverCameBefore)
{
    // Fills the global with facts that differ from the defaults, so the empty selection below has
    // to reset them.
    Facts({ Closed(), Open() });
    const SelectionInfo empty = Facts({});
    EXPECT_EQ(empty, SelectionInfo());
    // Facts about all shapes hold trivially when there are none. Code that reads WeldPossible or
    // AllBitmaps on its own therefore gets true for an empty selection; AnySelected tells the two
    // situations apart.
    EXPECT_TRUE(empty.NothingMovable && empty.AllBitmaps && empty.WeldPossible && empty.AllInOneArray);
    EXPECT_FALSE(empty.NoGroupOrBitmap || empty.AnySelected || empty.BooleanPossible);
    EXPECT_EQ(empty.MovableCount + empty.ArrayCount + empty.SelectedNodeCount, 0);
}

TEST_F(SelectionFacts, ValidNodeReferencesKeepEditableNodesOfPaths)
{
    PathShape* path = Closed();
    PathShape* locked = Closed(20);
    locked->SetFlag(Shape::Locked, true);
    auto* rect = Own(new RectShape);
    const auto ref = [](Shape* s, int vertex, int parts) {
        NodeRef n;
        n.shape = s;
        n.vertex = vertex;
        n.parts = parts;
        return n;
    };
    ShapeSelection selection(0);
    selection.Set({ path });
    // Eight references, of which two survive: vertex 0 as a whole and vertex 3 by its position.
    // Dropped are vertex 4, one past the square's last, vertex -1, a reference to a control point
    // alone, and those to a locked path, to a rectangle and to no shape.
    selection.nodeSelections = { ref(path, 0, NodeRef::WholeVertex), ref(path, 3, NodeRef::Position),
        ref(path, 4, NodeRef::WholeVertex), ref(path, -1, NodeRef::WholeVertex),
        ref(path, 1, NodeRef::FirstControl), ref(locked, 0, NodeRef::WholeVertex),
        ref(rect, 0, NodeRef::WholeVertex), ref(nullptr, 0, NodeRef::WholeVertex) };
    const NodeSelection valid = ValidNodeReferences(selection);
    // An assertion, since the lines below index the list.
    ASSERT_EQ(valid.size(), 2);
    EXPECT_EQ(valid[0].vertex, 0);
    EXPECT_EQ(valid[1].vertex, 3);
    selection.UpdateInfo();
    // UpdateInfo must count the filtered references, not the eight that are stored.
    EXPECT_EQ(theApp.selectionInfo.SelectedNodeCount, 2);
    selection.shapes.clear();
}

TEST(CircleTests, EllipsesArePlainCirclesOnlyUnderEqualScales)
{
    // The radii are judged together with the transform. Scaling by 2 both ways turns 5 and 5 into
    // 10 and 10, still a circle; scaling x alone gives 10 and 5. Mirroring keeps lengths, while
    // the shear stretches one axis to about 1.118. Radii 0.000004 apart pass and radii 0.001 apart
    // do not.
    struct Case
    {
        const char* label;
        float rx, ry;
        Matrix2 m;
        bool circle;
    } cases[] = {
        { "plain", 5, 5, Matrix2(), true },
        { "scaled by 2 both ways", 5, 5, Matrix2(2, 0, 0, 2, 10, 0), true },
        { "scaled by 2 in x only", 5, 5, Matrix2(2, 0, 0, 1, 0, 0), false },
        { "mirrored", 5, 5, Matrix2(-1, 0, 0, 1, 0, 0), true },
        { "unequal radii", 5, 5.001f, Matrix2(), false },
        { "radii within 1e-5", 5, 5.000004f, Matrix2(), true },
        { "sheared", 5, 5, Matrix2(1, 0, 0.5f, 1, 0, 0), false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // No InvalidateAll follows the assignments, so IsCircle has to answer from the current
        // radii and transform.
        EllipseShape e;
        e.Rx = c.rx;
        e.Ry = c.ry;
        e.Transform = c.m;
        EXPECT_EQ(e.IsCircle(), c.circle);
    }
}

TEST(CircleTests, PathsAreCirclesOfArcsOrOfShortSides)
{
    // Places the corners at equal angle steps on an ellipse; with rx equal to ry this is a regular
    // polygon. At radius 5 a side measures about 0.98 for 32 sides, 1.95 for 16 and 2.59 for 12,
    // so the limit tested below lies between the last two.
    const auto polygon = [](int sides, float rx, float ry) {
        QList<Point2> pts;
        for (int i = 0; i < sides; ++i) {
            const double a = 2 * M_PI * i / sides;
            pts.append(Point2(float(rx * std::cos(a)), float(ry * std::sin(a))));
        }
        auto* p = new PathShape;
        for (const Point2& q : pts)
            p->AddVert(q);
        for (int i = 0; i < sides; ++i)
            p->AddPrim(Prim::Line, i, (i + 1) % sides);
        return p;
    };
    struct Case
    {
        // The factory delays construction, so each path is made and deleted within its own turn of
        // the loop.
        const char* label;
        std::function<PathShape*()> make;
        bool circle;
    } cases[] = {
        { "four quarter arcs", [] { return MakeArcCircle(30, 50, 50); }, true },
        { "arcs moved by the transform",
            [] {
                // The vertices stay centred on the origin and only the transform moves them, which
                // must not affect the answer.
                PathShape* p = MakeArcCircle(0, 0, 5);
                p->Transform = Matrix2(Point2(100, -40));
                return p;
            },
            true },
        { "32 sides", [&] { return polygon(32, 5, 5); }, true },
        { "16 sides", [&] { return polygon(16, 5, 5); }, true },
        { "12 sides", [&] { return polygon(12, 5, 5); }, false },
        { "an oval of 32 sides", [&] { return polygon(32, 5, 6); }, false },
        { "a half circle closed by its diameter",
            [] {
                // Every corner lies on or close to the circle of radius 5, so the distance from
                // the centre would not give this away. The closing side does: it is 10 long, a
                // full diameter.
                return MakePolyline({ { 5, 0 }, { 3.5f, 3.5f }, { 0, 5 }, { -3.5f, 3.5f }, { -5, 0 } }, true);
            },
            false },
        { "arcs and a line",
            [] {
                PathShape* p = MakeArcCircle(0, 0, 5);
                // All four arcs are still there, but the added line crosses the ring from vertex 0
                // to vertex 2, and one foreign primitive is enough to refuse.
                p->AddPrim(Prim::Line, 0, 2);
                return p;
            },
            false },
        { "a straight cubic",
            [] {
                auto* p = new PathShape;
                AddCurve(*p, { 0, 0 }, { 1, 0 }, { 2, 0 }, { 3, 0 });
                return p;
            },
            false },
        { "no primitives", [] { return new PathShape; }, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        std::unique_ptr<PathShape> p(c.make());
        p->InvalidateAll();
        // The member and the free function must give the same answer for a path.
        EXPECT_EQ(p->IsCircle(), c.circle);
        EXPECT_EQ(IsCircleShape(*p), c.circle);
    }
}

TEST(CircleTests, ParametricShapesAnswerThroughTheirKind)
{
    // A polygon with enough sides counts as a circle, here also under an even scale by 2. The next
    // one keeps its default number of sides, which is too few.
    PolygonShape many;
    many.Rx = many.Ry = 5;
    many.Sides = 20;
    many.Transform = Matrix2(2, 0, 0, 2, 50, 50);
    many.InvalidateAll();
    EXPECT_TRUE(IsCircleShape(many));
    PolygonShape hexagon;
    hexagon.Rx = hexagon.Ry = 5;
    hexagon.InvalidateAll();
    EXPECT_FALSE(IsCircleShape(hexagon));
    // Equal radii do not make a circle by themselves: the kind of shape decides how they are read.
    RectShape square;
    square.Rx = square.Ry = 5;
    EXPECT_FALSE(IsCircleShape(square));
    std::unique_ptr<EllipseShape> e(MakeEllipse(3, 4, 5, 5));
    EXPECT_TRUE(IsCircleShape(*e));
}

TEST(CircleTests, ArcRunsFollowTheCircleAndWrapRound)
{
    // Two quarter arcs of one circle, a line, then an arc of another radius,
    // then a quarter arc of the first circle again: runs wrap round the list.
    auto* raw = new PathShape;
    std::unique_ptr<PathShape> p(raw);
    // Handle length for a quarter arc of radius 10.
    const float k = SizedShape::Kappa * 10;
    AddCurve(*p, { 10, 0 }, { 10, k }, { k, 10 }, { 0, 10 });
    AddCurve(*p, { 0, 10 }, { -k, 10 }, { -10, k }, { -10, 0 });
    // Each AddCurve brings two vertices of its own, so vertex 3 is the end of the second arc and
    // vertex 0 the start of the first. The line becomes primitive 2.
    p->AddPrim(Prim::Line, 3, 0);
    AddCurve(*p, { -10, 0 }, { -10, -0.5f * k }, { -0.5f * k, -5 }, { 0, -5 });
    AddCurve(*p, { 0, -10 }, { k, -10 }, { 10, -k }, { 10, 0 });
    int first = -1, count = 0;
    Point2 centre;
    float radius = 0;
    // The run is made of primitives 4, 0 and 1: primitive 4 ends at (10, 0), where primitive 0
    // begins. It therefore starts at 4 with a count of 3, and a caller has to step through it
    // modulo the primitive count.
    ASSERT_TRUE(FindArcRun(*p, 0, first, count, centre, radius));
    EXPECT_EQ(first, 4);
    EXPECT_EQ(count, 3);
    EXPECT_NEAR(centre.x, 0, 1e-3);
    EXPECT_NEAR(centre.y, 0, 1e-3);
    EXPECT_NEAR(radius, 10, 1e-3);
    // Asking from another member of the run gives the same start and count.
    ASSERT_TRUE(FindArcRun(*p, 1, first, count, centre, radius));
    EXPECT_EQ(first, 4);
    EXPECT_EQ(count, 3);
    EXPECT_FALSE(FindArcRun(*p, 2, first, count, centre, radius)); // the line
    // The path has five primitives, so index 9 is out of range and is answered with false.
    EXPECT_FALSE(FindArcRun(*p, 9, first, count, centre, radius));

    // A whole ring counts each arc once.
    std::unique_ptr<PathShape> ring(MakeArcCircle(0, 0, 5));
    // A closed ring has no natural first arc, so the search must stop after one lap. The start is
    // left unchecked for the same reason.
    ASSERT_TRUE(FindArcRun(*ring, 2, first, count, centre, radius));
    EXPECT_EQ(count, 4);
}

TEST(ShapeHelpers, CountDescendantsCountsNestedMembersButNotArrays)
{
    GroupShape empty;
    EXPECT_EQ(empty.CountDescendants(), 0);

    GroupShape outer;
    auto* inner = new GroupShape;
    for (int i = 0; i < 3; ++i)
        inner->AddChild(MakeSquare(float(i) * 20, 0, 5), true);
    outer.AddChild(MakeSquare(0, 50, 5), true);
    outer.AddChild(MakeSquare(20, 50, 5), true);
    outer.AddChild(inner, true);
    // Two squares, the inner group itself and its three squares: 2 + 1 + 3 = 6.
    EXPECT_EQ(outer.CountDescendants(), 6);

    GroupShape withArray;
    auto* array = new ArrayShape;
    withArray.AddChild(array, true);
    // The array counts as a single member of the group.
    EXPECT_EQ(withArray.CountDescendants(), 1);
}

TEST(ShapeHelpers, WeldTakesClosedAndParametricShapesAndGroupsOfThem)
{
    std::unique_ptr<PathShape> closed(MakeSquare(0, 0, 5));
    std::unique_ptr<PathShape> open(MakePolyline({ { 0, 0 }, { 5, 5 } }, false));
    EXPECT_TRUE(closed->CanWeld());
    EXPECT_FALSE(open->CanWeld());
    RectShape rect;
    EXPECT_TRUE(rect.CanWeld());
    GroupShape group;
    group.AddChild(MakeSquare(0, 0, 5), true);
    EXPECT_TRUE(group.CanWeld());
    // A single open member is enough to make the whole group unfit for welding, whatever the
    // others are.
    group.AddChild(MakePolyline({ { 0, 0 }, { 5, 5 } }, false), true);
    EXPECT_FALSE(group.CanWeld());
    ArrayShape array;
    EXPECT_FALSE(array.CanWeld());
}

} // namespace
