// Outline copies of the user's shapes, the target rectangle, the nesting
// parts and the way moves get back to the source shapes.

#include "nesting/NestData.h"
#include "nesting/NestOutlines.h"
#include "nesting/StripNester.h"

#include "NestingTestShapes.h"

#include "shapes/ShapeContext.h"
#include "undo/UndoSetShapeTransforms.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

using namespace testshapes;

namespace {

struct Message
{
    QString title;
    QString text;
};

// The critical messages shown while it lives.
class MessageLog
{
public:
    MessageLog()
    {
        // The list is static and outlives each log, so a new log starts by emptying it.
        messages().clear();
        // The handler captures nothing and reaches the list through the static function. All logs
        // therefore share one list, and no more than one should live at a time.
        ShapeContext::criticalMessage = [](const QString& title, const QString& text) {
            messages().append({ title, text });
        };
    }
    // The hook is reset to null, not to whatever was set before. Copying is ruled out below, since
    // a copy's destructor would switch off the hook while the original still listens.
    ~MessageLog() { ShapeContext::criticalMessage = nullptr; }
    MessageLog(const MessageLog&) = delete;
    MessageLog& operator=(const MessageLog&) = delete;

    static QList<Message>& messages()
    {
        static QList<Message> list;
        return list;
    }
    QStringList texts() const
    {
        QStringList out;
        for (const Message& m : messages())
            out << m.text;
        return out;
    }
};

// The corners turned by the angle (degrees, counter-clockwise) about (cx, cy).
std::unique_ptr<PathShape> TurnedRect(float cx, float cy, float w, float h, float degrees)
{
    const double a = degrees * std::numbers::pi / 180.0;
    // u and v are offsets from the centre, along the unturned width and height. For a 40 x 20
    // rectangle at (50, 50) turned by 90 degrees, the corner (-20, -10) lands on (60, 30).
    auto at = [&](float u, float v) {
        return Point2(
            float(cx + u * std::cos(a) - v * std::sin(a)), float(cy + u * std::sin(a) + v * std::cos(a)));
    };
    return Polyline({ at(-w / 2, -h / 2), at(w / 2, -h / 2), at(w / 2, h / 2), at(-w / 2, h / 2) }, true);
}

Rect2 WorldBounds(Shape& shape)
{
    // Tests also write to Transform directly, so cached bounds are dropped before they are read.
    shape.InvalidateAll();
    return shape.GetBounds();
}

class NestPartsTest : public ::testing::Test
{
protected:
    // The scope comes first because the reference below binds to its member, and members are
    // initialised in the order they are declared.
    PreferencesScope scope;
    Preferences& prefs = scope.preferences;
    MessageLog shown;
};

} // namespace

TEST_F(NestPartsTest, TwoLoopsGiveTwoCopiesAndTheLaterMoveWins)
{
    // One path with two separate loops, 10 apart: each loop gets its own copy, and both copies
    // lead back to the same source shape.
    auto shape = Rect(0, 0, 10, 10);
    AddRectRun(*shape, 20, 0, 30, 10);
    NestSourceMap map;
    const QList<Shape*> copies = MakeNestOutlines({ shape.get() }, prefs, map);
    ASSERT_EQ(copies.size(), 2);
    EXPECT_EQ(map.value(copies[0]), shape.get());
    EXPECT_EQ(map.value(copies[1]), shape.get());
    EXPECT_EQ(WorldBounds(*copies[1]).x, 20.0f) << "copies in sub-path order";

    PathTree tree;
    tree.Build(copies, false, nullptr, 0, 0);
    QList<Shape*> shapes;
    QList<Matrix2> transforms;
    // Each call appends the source and its new transform to the two lists, so a shape with two
    // copies appears twice. Nothing moves yet.
    ApplyNestMove(
        tree.byShape.value(copies[0]), DMatrix2::Of(Matrix2(Point2(5, 0))), map, shapes, transforms, true);
    ApplyNestMove(
        tree.byShape.value(copies[1]), DMatrix2::Of(Matrix2(Point2(0, 7))), map, shapes, transforms, true);
    ASSERT_EQ(shapes, (QList<Shape*> { shape.get(), shape.get() }));
    // Constructing the step already applies it. The entries run in order and each sets a whole
    // transform, so the result is (0, 7) and not the sum (5, 7).
    UndoSetShapeTransforms step(shapes, transforms, QString());
    EXPECT_EQ(shape->Transform.dx, 0.0f);
    EXPECT_EQ(shape->Transform.dy, 7.0f);
    // The trap is the second entry: if it had noted the transform as it stood after the first,
    // undo would stop at (5, 0).
    step.Undo();
    EXPECT_TRUE(shape->Transform.IsIdentity()) << "undo restores the transform from before both";
    // The tree is keyed by the copies, so it is emptied before they are deleted. The copies
    // themselves belong to the caller.
    tree.Reset();
    qDeleteAll(copies);
}

TEST_F(NestPartsTest, AOneLetterTextNestsAsItsConvexHull)
{
    auto text = Text(QStringLiteral("L"), 20);
    NestSourceMap map;
    const QList<Shape*> copies = MakeNestOutlines({ text.get() }, prefs, map);
    ASSERT_EQ(copies.size(), 1);
    auto* copy = static_cast<PathShape*>(copies[0]);
    EXPECT_EQ(map.value(copy), text.get());
    EXPECT_TRUE(copy->IsClosed());
    // With an identity transform the copy's points are world coordinates, so they can be compared
    // with the bounds of the text directly.
    EXPECT_TRUE(copy->Transform.IsIdentity());
    const Rect2 b = WorldBounds(*text);
    // Inside the L's inner corner: not part of the letter, inside its hull.
    const Point2 corner(b.x + b.width * 0.4f, b.y + b.height * 0.3f);
    std::unique_ptr<PathShape> letter(text->ToWorldPathShape(0.01f, Matrix2::Identity));
    EXPECT_FALSE(letter->ContainsPoint(corner));
    EXPECT_TRUE(copy->ContainsPoint(corner));
    qDeleteAll(copies);
}

TEST_F(NestPartsTest, AShapeInAGroupGetsALocalMoveThatKeepsItInTheGroup)
{
    auto group = std::make_unique<GroupShape>();
    Matrix2 groupTransform;
    groupTransform.Rotate(float(std::numbers::pi / 2)); // a quarter turn, then off to (50, 0)
    groupTransform.Translate(Point2(50, 0));
    group->Transform = groupTransform;
    // Ownership passes to the group with AddChild; the raw pointer remains usable for as long as
    // the group lives.
    PathShape* member = Rect(0, 0, 4, 2).release();
    member->Transform = Matrix2(Point2(10, 0));
    group->AddChild(member, false);
    const Rect2 before = WorldBounds(*member);

    NestSourceMap map;
    const QList<Shape*> copies = MakeShapeOutlines(member, map);
    ASSERT_EQ(copies.size(), 1);
    EXPECT_EQ(WorldBounds(*copies[0]).x, before.x) << "the copy is made in world coordinates";
    PathTree tree;
    tree.Build(copies, false, nullptr, 0, 0);
    QList<Shape*> shapes;
    QList<Matrix2> transforms;
    // The move is given in world coordinates, but the member's transform is relative to its turned
    // group. With a counter-clockwise quarter turn, the world move (-3, 8) is (8, 3) inside the
    // group, so the member's own offset goes from (10, 0) to (18, 3).
    ApplyNestMove(
        tree.byShape.value(copies[0]), DMatrix2::Of(Matrix2(Point2(-3, 8))), map, shapes, transforms, false);
    ASSERT_EQ(shapes.size(), 1);
    // The list holds the complete new local transform, not a step to add to the old one.
    member->SetTransform(transforms[0]);
    EXPECT_EQ(member->Parent, group.get());
    const Rect2 after = WorldBounds(*member);
    // The member lies turned in the world, 2 wide and 4 high. An unchanged width shows that the
    // conversion into the group's frame added no turn of its own.
    EXPECT_NEAR(after.x, before.x - 3, 1e-4);
    EXPECT_NEAR(after.y, before.y + 8, 1e-4);
    EXPECT_NEAR(after.width, before.width, 1e-4);
    tree.Reset();
    qDeleteAll(copies);
}

TEST_F(NestPartsTest, APointLoopClosesWithoutRepeatingItsFirstPoint)
{
    struct Case
    {
        const char* what;
        QList<Point2> points;
        int vertices; // -1: no path
    };
    // A last point on the first, or within 1e-4 of it, is dropped, so four points give three
    // vertices; keeping it would leave a closing edge of almost no length. A single point makes no
    // path at all.
    const Case cases[] = {
        { "last point is the first", { { 0, 0 }, { 4, 0 }, { 4, 3 }, { 0, 0 } }, 3 },
        { "last point within 1e-4", { { 0, 0 }, { 4, 0 }, { 4, 3 }, { 0.00005f, 0 } }, 3 },
        { "open loop", { { 0, 0 }, { 4, 0 }, { 4, 3 }, { 0, 3 } }, 4 },
        { "one point", { { 1, 1 } }, -1 },
    };
    for (const Case& c : cases) {
        std::unique_ptr<PathShape> path(PathFromPointLoop(c.points));
        if (c.vertices < 0) {
            EXPECT_EQ(path.get(), nullptr) << c.what;
            continue;
        }
        ASSERT_NE(path, nullptr) << c.what;
        EXPECT_EQ(path->verts().size(), c.vertices) << c.what;
        // A closed loop has as many edges as vertices, since the last edge runs back to vertex 0.
        EXPECT_EQ(path->prims().size(), c.vertices) << c.what;
        EXPECT_EQ(path->prims().last().p1, 0) << c.what << ": the loop ends on vertex 0";
        EXPECT_TRUE(path->IsClosed()) << c.what;
    }
}

TEST_F(NestPartsTest, TheLargerRectangleIsTheTargetAndTheSmallerAPart)
{
    auto small = Rect(0, 0, 10, 10);
    auto large = Rect(20, 0, 120, 50);
    auto circle = Circle(5, 30, 4);
    // The small rectangle comes first, so a search that took the first rectangle it met would
    // return the wrong target.
    const QList<Shape*> selection { small.get(), large.get(), circle.get() };
    EXPECT_EQ(FindNestTarget(selection, QuickNestFailureTitle()), large.get());
    const auto data = PrepareNestData(selection, prefs, large.get());
    QList<Shape*> sources;
    // Parts are copies, so they are traced back to their sources for the comparison. The target
    // itself is not among them, and the rest keep the selection order.
    for (Shape* part : std::as_const(data->parts))
        sources << data->sources.value(part);
    EXPECT_EQ(sources, (QList<Shape*> { small.get(), circle.get() }));
    EXPECT_TRUE(shown.texts().isEmpty());
}

TEST_F(NestPartsTest, NoTargetOrATurnedOneIsRefused)
{
    struct Case
    {
        const char* what;
        float degrees; // < 0: no rectangle at all
        QString message;
    };
    const Case cases[] = {
        { "turned by 30 degrees", 30, QStringLiteral("Target rectangle must be axis aligned") },
        { "no rectangle", -1, QStringLiteral("Select a target rectangle to nest into") },
        { "a quarter turn is axis aligned", 90, QString() },
    };
    for (const Case& c : cases) {
        // One log serves the whole test, so each case starts with an empty list. Otherwise the
        // count of one message would fail from the second refusal on.
        MessageLog::messages().clear();
        auto triangle = Polyline({ { 0, 0 }, { 10, 0 }, { 5, 8 } }, true);
        auto rect = TurnedRect(50, 50, 40, 20, c.degrees);
        QList<Shape*> selection { triangle.get() };
        // In the case without a rectangle the turned one is still built, with an angle of -1, but
        // it never enters the selection.
        if (c.degrees >= 0) selection << rect.get();
        Shape* target = FindNestTarget(selection, QuickNestFailureTitle());
        if (c.message.isEmpty()) {
            EXPECT_EQ(target, rect.get()) << c.what;
            EXPECT_TRUE(shown.texts().isEmpty()) << c.what;
            continue;
        }
        EXPECT_EQ(target, nullptr) << c.what;
        // Refusing must tell the user exactly once, and this stops before the list is indexed if
        // no message came.
        ASSERT_EQ(MessageLog::messages().size(), 1) << c.what;
        EXPECT_EQ(MessageLog::messages()[0].title, QStringLiteral("Quick Nest Unsuccessful")) << c.what;
        EXPECT_EQ(MessageLog::messages()[0].text, c.message) << c.what;
    }
}

TEST_F(NestPartsTest, InnerOutlinesArePartsOnlyWithoutLockInner)
{
    auto target = Rect(0, 0, 200, 200);
    auto outer = Rect(0, 0, 50, 50);
    auto hole = Rect(10, 10, 40, 40);
    // Three levels deep: the island lies in the hole, which lies in the outer rectangle. With lock
    // inner the outer one carries both along.
    auto island = Rect(20, 20, 30, 30);
    const QList<Shape*> selection { target.get(), outer.get(), hole.get(), island.get() };
    for (const bool lockInner : { true, false }) {
        prefs.DockLockInner = lockInner;
        const auto data = PrepareNestData(selection, prefs, target.get());
        // The target is not counted: one part for the outermost outline, or three when each
        // outline nests by itself.
        EXPECT_EQ(data->parts.size(), lockInner ? 1 : 3) << lockInner;
        const QList<Shape*> sources = SourcesOfParts(data->parts, *data, lockInner);
        EXPECT_EQ(sources, (QList<Shape*> { outer.get(), hole.get(), island.get() }))
            << "inner shapes follow their outline with lock inner, or are parts themselves";
    }
}

TEST_F(NestPartsTest, AGroupOfTwoOutlinesIsOnePart)
{
    auto target = Rect(0, 0, 200, 200);
    auto group = std::make_unique<GroupShape>();
    // The two outlines lie 20 apart and neither contains the other, so nothing but the group ties
    // them together.
    group->AddChild(Rect(0, 0, 10, 10).release(), false);
    group->AddChild(Rect(30, 0, 35, 5).release(), false);
    for (const bool lockInner : { true, false }) {
        prefs.DockLockInner = lockInner;
        const auto data = PrepareNestData({ target.get(), group.get() }, prefs, target.get());
        ASSERT_EQ(data->parts.size(), 1);
        // The part leads back to the group and not to a child, so a layout moves the group as a
        // whole.
        EXPECT_EQ(data->sources.value(data->parts[0]), group.get());
        // The span is from 0 to 35, including the gap between the children, which are just 10 and
        // 5 wide.
        const Rect2 b = WorldBounds(*data->parts[0]);
        EXPECT_NEAR(b.width, 35, 1e-3) << "the part spans both outlines";
    }
}

TEST_F(NestPartsTest, OrientedBoundingRectangles)
{
    struct Case
    {
        const char* what;
        float degrees;
        float w, h;
    };
    const Case cases[] = {
        { "axis aligned", 0, 40, 10 },
        { "turned 30 degrees", 30, 40, 10 },
        { "turned -70 degrees", -70, 30, 12 },
    };
    for (const Case& c : cases) {
        auto rect = TurnedRect(100, 50, c.w, c.h, c.degrees);
        const OrientedRect r = OrientedBoundingRect(rect.get(), prefs);
        // The areas are compared because the width and height may come out swapped, depending on
        // which side the frame's first axis follows.
        EXPECT_NEAR(double(r.w) * r.h, double(c.w) * c.h, 0.05) << c.what;
        // The frame's axes run along the sides: the angle is the turn up to
        // a multiple of a quarter turn.
        const double quarter = std::numbers::pi / 2;
        // remainder rounds to the nearest quarter turn, so a tiny error on either side stays tiny.
        // For the turn of -70 degrees, a frame at 20 degrees is just as good: the difference of 90
        // leaves 0.
        const double off = std::remainder(r.phi - c.degrees * std::numbers::pi / 180.0, quarter);
        EXPECT_NEAR(off, 0.0, 1e-4) << c.what;
    }
    // Two points in the same place have no direction to align a frame with; the result must be a
    // rectangle of zero size.
    auto point = Polyline({ { 3, 4 }, { 3, 4 } }, false);
    const OrientedRect r = OrientedBoundingRect(point.get(), prefs);
    EXPECT_EQ(r.w, 0.0f);
    EXPECT_EQ(r.h, 0.0f);
}

// A strip layout moves the source shapes: entry i is part i, followed by the
// origin; unplaced entries and entries without a part move nothing.
TEST_F(NestPartsTest, StripLayoutTransformsForTheSources)
{
    auto target = Rect(0, 0, 200, 200);
    auto outer = Rect(300, 0, 340, 40);
    auto hole = Rect(310, 10, 320, 20);
    auto other = Rect(400, 0, 410, 10);
    const QList<Shape*> selection { target.get(), outer.get(), hole.get(), other.get() };
    const Point2 origin(5, 7);
    for (const bool lockInner : { true, false }) {
        prefs.DockLockInner = lockInner;
        const auto data = PrepareNestData(selection, prefs, target.get());
        const QList<Shape*> parts = data->parts;
        ASSERT_EQ(parts.size(), lockInner ? 2 : 3);
        // The position of a part is looked up through its source, since the number of parts before
        // and after it depends on lock inner.
        const qsizetype outerPart = parts.indexOf(data->sources.key(outer.get()));
        ASSERT_GE(outerPart, 0);
        StripNestResult result;
        result.transforms.resize(parts.size() + 1);
        // The outline goes to (1, 2), its inner shape along with lock inner.
        result.transforms[outerPart] = { Matrix2(Point2(-300 + 1, 2)), true };
        // One entry beyond the parts, placed: ignored. The rest stay unplaced.
        result.transforms.back() = { Matrix2(Point2(1, 1)), true };
        QList<Shape*> shapes;
        QList<Matrix2> transforms;
        TransformsForResult(result, parts, *data, origin, lockInner, shapes, transforms);
        // Without lock inner the hole is a part of its own, whose entry stays unplaced, so the
        // outer rectangle moves alone.
        const QList<Shape*> expected
            = lockInner ? QList<Shape*> { outer.get(), hole.get() } : QList<Shape*> { outer.get() };
        EXPECT_EQ(shapes, expected) << lockInner;
        ASSERT_EQ(transforms.size(), shapes.size());
        for (qsizetype i = 0; i < shapes.size(); ++i) {
            const Point2 corner
                = transforms[i].Map(shapes[i] == outer.get() ? Point2(300, 0) : Point2(310, 10));
            // The inner corner starts 10 right of and 10 above the outer one and keeps that
            // distance: (16, 19) against (6, 9).
            const Point2 want = shapes[i] == outer.get() ? Point2(6, 9) : Point2(16, 19);
            EXPECT_NEAR(corner.x, want.x, 1e-4f) << lockInner << " " << i;
            EXPECT_NEAR(corner.y, want.y, 1e-4f) << lockInner << " " << i;
        }
    }
}

// A copy is what the nesters see of a shape: a straight-edged shape lies on
// its copy, a curve bulges out of its copy's chords by no more than the
// allowance the copy carries.
TEST_F(NestPartsTest, EachCopyCarriesHowFarItsShapeMayLieOutsideIt)
{
    auto ellipse = std::make_unique<EllipseShape>();
    // Unequal radii and a slanted turn, so that a mix-up of the two axes or of the turn shows up
    // in the reach below.
    ellipse->Rx = 15;
    ellipse->Ry = 11;

    Matrix2 turn;
    turn.Rotate(float(37 * std::numbers::pi / 180));
    turn.Translate(Point2(40, 30));
    ellipse->Transform = turn;
    auto square = Rect(0, 0, 50, 50);
    auto turned = TurnedRect(100, 0, 30, 20, 23);
    auto group = std::make_unique<GroupShape>();
    group->AddChild(Rect(0, 0, 10, 10).release(), false);
    group->AddChild(Rect(20, 0, 30, 10).release(), false);
    auto text = Text(QStringLiteral("O"), 20);

    NestSourceMap map;
    NestAllowanceMap allowances;
    const QList<Shape*> copies = MakeNestOutlines(
        { square.get(), turned.get(), group.get(), ellipse.get(), text.get() }, prefs, map, &allowances);
    // One copy for each shape in the order given, the group of two squares included. The indices
    // below rely on that order.
    ASSERT_EQ(copies.size(), 5);
    for (qsizetype i = 0; i < 3; ++i)
        EXPECT_EQ(allowances.value(copies[i], -1.0f), 0.0f) << i << ": straight edges lie on their copy";
    // The fallback values are chosen so that a missing entry fails: -1 where 0 is expected above,
    // and 0 where something larger is expected here.
    EXPECT_GT(allowances.value(copies[4], 0.0f), 0.0f) << "a letter's hull";

    // The ellipse's own reach in each direction against its copy's.
    const float allowance = allowances.value(copies[3], 0.0f);
    EXPECT_GT(allowance, 0.0f);
    EXPECT_LT(allowance, 0.1f) << "a small fraction of a millimetre";
    auto* copy = static_cast<PathShape*>(copies[3]);
    // The ellipse's long axis in the world. Subtracting the mapped origin removes the shift to
    // (40, 30) and leaves just the direction.
    const Point2 axis = turn.Map(Point2(1, 0)) - turn.Map(Point2(0, 0));
    float worst = 0;
    for (int degree = 0; degree < 360; ++degree) {
        const double a = degree * std::numbers::pi / 180;
        const double ux = std::cos(a), uy = std::sin(a);
        const double along = ux * axis.x + uy * axis.y;
        const double across = -ux * axis.y + uy * axis.x;
        // How far the ellipse extends in the direction (ux, uy): its centre along that direction
        // plus the length of the radii scaled by the direction's share on each axis. At 0 degrees
        // this is 40 + hypot(15 * 0.799, 11 * 0.602), about 53.69.
        const double reach = 40 * ux + 30 * uy + std::hypot(15 * along, 11 * across);
        double copyReach = -1e9;
        // A polygon reaches farthest at one of its vertices, so its edges need no look.
        for (const Vert& v : copy->verts())
            copyReach = std::max(copyReach, v.pos.x * ux + v.pos.y * uy);
        worst = std::max(worst, float(reach - copyReach));
        EXPECT_LE(reach, copyReach + allowance) << degree << " degrees";
    }
    // Guards the test itself: if the copy lay on or outside the curve everywhere, the comparison
    // above would pass without proving that the allowance is needed.
    EXPECT_GT(worst, 0.001f) << "the chords do cut inside the curve";
    qDeleteAll(copies);
}

// A shape moves once, by its outer ring: a path of an outline and a hole
// (with an island in the hole) is one part, lock inner on or off, and the
// layout moves it once; a path of loops side by side is one part too, the
// hull of its loops, however the layout places it.
TEST_F(NestPartsTest, APathOfSeveralRingsIsOnePart)
{
    auto target = Rect(0, 0, 2000, 2000);
    auto frame = Rect(300, 0, 600, 300);
    // The frame is made of nested squares: the outer ring, a hole 50 in from it and an island 50
    // further in. The separate shape lies in the strip between hole and island.
    AddRectRun(*frame, 350, 50, 550, 250);
    AddRectRun(*frame, 400, 100, 500, 200);
    auto inside = Rect(360, 60, 380, 80); // another shape in the hole
    auto pair = Rect(1000, 0, 1100, 100);
    AddRectRun(*pair, 1200, 0, 1300, 200);
    const QList<Shape*> selection { target.get(), frame.get(), inside.get(), pair.get() };
    for (const bool lockInner : { true, false }) {
        SCOPED_TRACE(lockInner ? "lock inner" : "inner shapes loose");
        prefs.DockLockInner = lockInner;
        const auto data = PrepareNestData(selection, prefs, target.get(), true);
        QList<Shape*> sources;
        for (Shape* part : std::as_const(data->parts))
            sources << data->sources.value(part);
        EXPECT_EQ(sources,
            lockInner ? (QList<Shape*> { frame.get(), pair.get() })
                      : (QList<Shape*> { frame.get(), inside.get(), pair.get() }));
        // The frame's part is its outer ring; the pair's spans both loops.
        const qsizetype framePart = sources.indexOf(frame.get()), pairPart = sources.indexOf(pair.get());
        // A width of 300 belongs to the outer ring alone; the hole is 200 wide and the island 100.
        const DRect2 f = data->OwnBounds(data->parts[framePart]);
        EXPECT_EQ(f.width, 300.0);
        // The loops cover 1000 to 1100 and 1200 to 1300, so a width of 300 and the height of the
        // taller loop show that the part takes in both.
        const DRect2 p = data->OwnBounds(data->parts[pairPart]);
        EXPECT_EQ(p.x, 1000.0);
        EXPECT_EQ(p.width, 300.0);
        EXPECT_EQ(p.height, 200.0);

        StripNestResult result;
        result.transforms.resize(data->parts.size());
        // Each part gets a different upward move, 500, 1000 and so on, so the final offset of a
        // shape tells which part's entry moved it.
        for (qsizetype i = 0; i < data->parts.size(); ++i)
            result.transforms[i] = { Matrix2(Point2(-1000, 500 + 500 * float(i))), true };
        QList<Shape*> shapes;
        QList<Matrix2> transforms;
        TransformsForResult(result, data->parts, *data, Point2(0, 0), lockInner, shapes, transforms);
        // Two entries for the frame would mean its hole or island had been treated as another part
        // with a move of its own.
        EXPECT_EQ(shapes.count(frame.get()), 1) << "moved once, by its outer ring";
        EXPECT_EQ(shapes.count(pair.get()), 1);
        EXPECT_EQ(transforms[shapes.indexOf(frame.get())].dy, 500.0f + 500 * float(framePart));
    }
}

// The check before a layout is applied: a part's outline must lie on the
// sheet by its tolerances, share no area with a part kept before it deeper
// than the larger tolerance, and move no shape another kept part moves.
TEST_F(NestPartsTest, ALayoutIsAppliedOnlyWherePartsLieOnTheSheetApart)
{
    auto target = Rect(0, 0, 1000, 500);
    auto a = Rect(2000, 0, 2100, 100);
    auto b = Rect(2200, 0, 2300, 100);
    auto frame = Rect(2400, 0, 2700, 300);
    auto inner = Rect(2450, 50, 2500, 100);
    const QList<Shape*> selection { target.get(), a.get(), b.get(), frame.get(), inner.get() };
    // Cases list their moves in this order; each placement finds its copy through the source,
    // whatever the order of the parts.
    const QList<Shape*> order { a.get(), b.get(), frame.get(), inner.get() };
    DRect2 sheet;
    sheet.width = 1000;
    sheet.height = 500;
    const auto at = [](double x, double y) { return DMatrix2(1, 0, 0, 1, x, y); };
    const double tolerance = 0.0001;
    struct Case
    {
        const char* what;
        std::vector<DMatrix2> moves; // of a, b, frame and inner, in turn
        std::vector<char> kept;
    };
    // In the first case the shapes end up at x 0 to 100, 100 to 200, 200 to 500 and 600 to 650.
    // Shared edges have no area in common, so all four are kept.
    const Case cases[] = {
        { "side by side, touching", { at(-2000, 0), at(-2100, 0), at(-2200, 0), at(-1850, -50) },
            { 1, 1, 1, 1 } },
        { "the inner shape back inside the frame's outline",
            { at(-2000, 0), at(-2100, 0), at(-2200, 0), at(-2150, 0) }, { 1, 1, 1, 0 } },
        { "b less than its tolerance over a",
            { at(-2000, 0), at(-2100 - 0.00006, 0), at(-2000, 200), at(-1850, -50) }, { 1, 1, 1, 1 } },
        { "b 50 over a", { at(-2000, 0), at(-2150, 0), at(-2000, 200), at(-1850, -50) }, { 1, 0, 1, 1 } },
        { "the frame 50 off the sheet", { at(-2000, 0), at(-2100, 0), at(-2450, 0), at(-1850, -50) },
            { 1, 1, 0, 1 } },
        { "a past the sheet's end by half its tolerance",
            { at(-1100 + 0.00005, 0), at(-2100, 0), at(-2200, 0), at(-1850, -50) }, { 1, 1, 1, 1 } },
        { "a past the sheet's end by twice that",
            { at(-1100 + 0.0002, 0), at(-2100, 0), at(-2200, 0), at(-1850, -50) }, { 0, 1, 1, 1 } },
    };
    // Each of the four shapes has to be a part of its own here, so that the inner one can be
    // placed apart from the frame.
    prefs.DockLockInner = false;
    const auto data = PrepareNestData(selection, prefs, target.get(), true);
    ASSERT_EQ(data->parts.size(), 4);
    for (const Case& c : cases) {
        // The order of placements decides who stays: a part is compared with those kept before it,
        // so with b 50 over a it is b that goes, and a dropped part takes no room from later ones.
        std::vector<NestPlacement> placements;
        for (std::size_t i = 0; i < c.moves.size(); ++i)
            placements.push_back(
                { data->sources.key(order[qsizetype(i)]), c.moves[i], tolerance, tolerance });
        EXPECT_EQ(ApplicablePlacements(*data, placements, sheet, false), c.kept) << c.what;
    }
    // With lock inner the inner shape rides with the frame: a second
    // placement of the frame would move both twice.
    prefs.DockLockInner = true;
    // The inner shape is no longer a part, which leaves a, b and the frame.
    const auto locked = PrepareNestData(selection, prefs, target.get(), true);
    ASSERT_EQ(locked->parts.size(), 3);
    Shape* framePart = locked->sources.key(frame.get());
    const std::vector<NestPlacement> twice { { framePart, at(-2400, 0), tolerance, tolerance },
        { framePart, at(-2400, 200), tolerance, tolerance } };
    EXPECT_EQ(ApplicablePlacements(*locked, twice, sheet, true), (std::vector<char> { 1, 0 }));
}

// A sheet turned a quarter by the rotate command stands a hair off the axes
// (a float right angle's cosine is -4.4e-8): a 4 x 8 ft or 4 x 12 ft sheet
// so turned, at the origin or far out, is still the target; one turned by a
// hundredth of a degree is not.
TEST_F(NestPartsTest, ALongSheetTurnedAQuarterIsAxisAligned)
{
    struct Case
    {
        const char* what;
        float x, length, degrees;
        bool aligned;
    };
    // Over 2438.4 mm, a cosine of -4.4e-8 shifts a corner by about 0.0001 mm, while a hundredth of
    // a degree shifts it by about 0.43 mm. The alignment test has to accept the first and refuse
    // the second.
    const Case cases[] = {
        { "4 x 8 ft turned 90 degrees", 0, 2438.4f, 90, true },
        { "4 x 12 ft turned -90 degrees", 0, 3657.6f, -90, true },
        { "4 x 8 ft turned 90 degrees 10 m out", 10000.37f, 2438.4f, 90, true },
        { "4 x 8 ft turned 270 degrees", 0, 2438.4f, 270, true },
        { "4 x 8 ft turned 90.01 degrees", 0, 2438.4f, 90.01f, false },
        { "4 x 8 ft turned 0.01 degrees", 0, 2438.4f, 0.01f, false },
    };
    for (const Case& c : cases) {
        MessageLog::messages().clear();
        auto sheet = Drawn(c.x, 0, c.length, 1219.2f, c.degrees);
        // This part is an axis-aligned rectangle too, but smaller. When the sheet is refused, the
        // search must report that and not fall back on the part as target.
        auto part = Rect(5000, 0, 5100, 100);
        Shape* target = FindNestTarget({ sheet.get(), part.get() }, PackWiseFailureTitle());
        EXPECT_EQ(target, c.aligned ? sheet.get() : nullptr) << c.what;
        EXPECT_EQ(shown.texts(),
            c.aligned ? QStringList() : QStringList { "Target rectangle must be axis aligned" })
            << c.what;
    }
}
