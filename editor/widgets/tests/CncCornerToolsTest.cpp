// The fillet and dog-bone tools in the design view, driven by mouse events:
// the corner geometry they insert, the hover states and messages, the
// removal of an existing relief, and their click and band selection.
#include "editor/widgets/tests/EditWindowTestSupport.h"

#include "core/BezierMath.h"
#include "editor/ToolMode.h"
#include "editor/shapetools/DogboneTool.h"
#include "editor/shapetools/FilletTool.h"
#include "editor/shapetools/TboneTool.h"
#include "shapes/bitmap/BitmapShape.h"
#include "undo/UndoNode.h"

#include <cmath>

namespace {

// Puts the real tools behind the shared view fixture and adds helpers that speak in scene
// coordinates. Tests set window.toolOption as the radius, choose a mode, hover so that the tool
// evaluates the corner, and then click and check the path and the undo text.
class CncCornerTools : public EditWindowFixture
{
protected:
    void SetUp() override
    {
        // The base set-up must come first: the next line needs the view in edit.
        EditWindowFixture::SetUp();
        edit->toolFactory = &CreateToolForMode;
    }
    // Qt drops a move to where the pointer already is: come from afar.
    void Hover(float x, float y)
    {
        QTest::mouseMove(edit.get(), Pixel(-90, -40));
        QTest::mouseMove(edit.get(), Pixel(x, y));
    }
    void Click(float x, float y, Qt::KeyboardModifiers m = Qt::NoModifier)
    {
        // The move comes before the press so that the tool has evaluated the place under the
        // pointer by then. The modifiers go with press and release, not with the move.
        QTest::mouseMove(edit.get(), Pixel(x, y));
        QTest::mousePress(edit.get(), Qt::LeftButton, m, Pixel(x, y));
        QTest::mouseRelease(edit.get(), Qt::LeftButton, m, Pixel(x, y));
    }
    // Two 10 mm lines meeting at (10, y) at a right angle.
    PathShape* Corner(float y = 0)
    {
        PathShape* p = AddPolyline({ { 0, y }, { 10, y }, { 10, y + 10 } });
        Select({ p });
        return p;
    }
    // Gives null when the current tool is of another type, which is why tests assert on it before
    // use.
    template<class T> T* Tool() const { return dynamic_cast<T*>(edit->Tool()); }
    // Compares in world coordinates, so it also holds for a path that carries a transform, such as
    // one made from a rectangle.
    static bool HasVertexNear(PathShape* p, const Point2& q, float tolerance = 0.01f)
    {
        const Matrix2 world = p->GetWorldTransform();
        for (const Vert& v : p->verts()) {
            if ((world.Map(v.pos) - q).Length() <= tolerance) return true;
        }
        return false;
    }
    // The shape that took the place of a converted one.
    PathShape* OnlyPathOfPage() const
    {
        // Null unless the page holds exactly one shape and that shape is a path, so a leftover
        // original makes the calling test fail too.
        QList<Shape*> shapes;
        project.ListCurrentPageShapes(shapes, false);
        return shapes.size() == 1 && shapes.first()->GetType() == ShapeType::Path ? shapes.first()->GetPath()
                                                                                  : nullptr;
    }
};

// A step that changes nothing; its name is what lets a test recognise it in the undo or redo list.
class NamedStep : public UndoNode
{
public:
    QString DisplayName() const override { return QStringLiteral("earlier"); }
    void Undo() override { }
    void Redo() override { }
};

// At a right angle the tangent points lie one radius from the corner. Radius 2 puts them at (8, y)
// and (10, y + 2) for both signs, and the sign decides the centre. Radius 11 would need more than
// the 10 mm the lines have.
TEST_F(CncCornerTools, FilletRadiiAtARightAngle)
{
    struct Case
    {
        float radius;
        int state;
        bool inserted;
        Point2 centre;
        float arcRadius;
    } cases[] = {
        { 2, CornerTool::CanApply, true, { 8, 2 }, 2 },
        // Concave: the arc is centred on the corner itself.
        { -2, CornerTool::CanApply, true, { 10, 0 }, 2 },
        { 11, CornerTool::LinesTooShort, false, {}, 0 },
    };
    float y = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.radius);
        // The history is emptied for each case, so that the count of 0 in the refused case speaks
        // for that case alone.
        UndoManager::Instance().Clear();
        window.toolOption = c.radius;
        // Each case gets its own corner 30 higher, at y = 30, 60 and 90, because the earlier paths
        // stay on the page.
        y += 30;
        PathShape* path = Corner(y);
        SetMode(ToolMode_Fillet);
        EXPECT_TRUE(window.toolOptionShown);
        Hover(10, y);
        ASSERT_NE(Tool<FilletTool>(), nullptr);
        EXPECT_EQ(Tool<FilletTool>()->State(), c.state);
        Click(10, y);
        if (!c.inserted) {
            EXPECT_EQ(UndoCount(), 0);
            EXPECT_EQ(path->verts().size(), 3);
            continue;
        }
        EXPECT_EQ(UndoText(), QStringLiteral("Radius corner"));
        EXPECT_TRUE(HasVertexNear(path, { 8, y })) << "tangent 2 from the corner";
        EXPECT_TRUE(HasVertexNear(path, { 10, y + 2 }));
        EXPECT_FALSE(HasVertexNear(path, { 10, y })) << "the corner is gone";
        int arcs = 0;
        for (const Prim& pr : path->prims()) {
            if (pr.type != Prim::Bezier) continue;
            ++arcs;
            const Point2 end = path->verts()[pr.p1].pos;
            EXPECT_NEAR((end - (c.centre + Point2(0, y))).Length(), c.arcRadius, 0.01f);
            // A quarter circle bulges away from its centre in its middle.
            const Point2 mid = BezierPoint(
                path->verts()[pr.p0].pos, path->verts()[pr.p0].c0, path->verts()[pr.p1].c1, end, 0.5f);
            // The ends alone do not show which way the arc bends. An arc of radius 2 bent the
            // wrong way would have its middle about 0.83 from this centre instead of 2.
            EXPECT_NEAR((mid - (c.centre + Point2(0, y))).Length(), c.arcRadius, 0.01f);
        }
        EXPECT_EQ(arcs, 1) << "a quarter turn is one segment";
    }
    SetMode(ToolMode_Select);
    EXPECT_FALSE(window.toolOptionShown) << "the field goes with the tool";
}

// A vertex between two collinear lines has no corner to round, and empty space has no vertex at
// all. Both must leave the paths as they were, but they report different states.
TEST_F(CncCornerTools, FilletFindsNothingToRoundOnStraightsAndCurves)
{
    window.toolOption = 2;
    PathShape* straight = AddPolyline({ { 0, 0 }, { 10, 0 }, { 20, 0 } });
    auto* curve = new PathShape;
    curve->AddVert(Point2(0, 30));
    // The arguments are the position, the control point leaving the vertex and the one arriving at
    // it. The side next to a straight line takes no part in a curve.
    curve->AddVert(Vert(Point2(10, 30), Point2(12, 34), Point2(1, 0)));
    curve->AddVert(Vert(Point2(20, 40), Point2(1, 0), Point2(18, 35)));
    curve->AddPrim(Prim::Line, 0, 1);
    curve->AddPrim(Prim::Bezier, 1, 2);
    Add(curve);
    Select({ straight, curve });
    SetMode(ToolMode_Fillet);
    struct Case
    {
        const char* what;
        Point2 at;
        int state;
    } cases[] = {
        // The straight-line test finds nothing, the general one no centre.
        { "straight continuation", { 10, 0 }, CornerTool::LinesTooShort },
        { "away from every vertex", { 60, 60 }, CornerTool::NothingToDo },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Selected anew for each case, because the click of the case before may have changed the
        // selection.
        Select({ straight, curve });
        Hover(c.at.x, c.at.y);
        EXPECT_EQ(Tool<FilletTool>()->State(), c.state);
        Click(c.at.x, c.at.y);
        EXPECT_EQ(straight->prims().size(), 2);
        EXPECT_EQ(curve->prims().size(), 2);
    }
}

// The line runs along y = 30 and the curve leaves (20, 30) upwards toward (24, 36). The simple
// evaluation refuses such a corner, and the hover then finds a fillet by the general method, which
// SimpleFillet tells apart.
TEST_F(CncCornerTools, ALineMeetingACurveGetsTheGeneralFillet)
{
    window.toolOption = 2;
    auto* curve = new PathShape;
    curve->AddVert(Point2(0, 30));
    curve->AddVert(Vert(Point2(20, 30), Point2(24, 36), Point2(1, 0)));
    curve->AddVert(Vert(Point2(30, 60), Point2(1, 0), Point2(28, 50)));
    curve->AddPrim(Prim::Line, 0, 1);
    curve->AddPrim(Prim::Bezier, 1, 2);
    Add(curve);
    Select({ curve });
    SetMode(ToolMode_Fillet);
    FilletTool* tool = Tool<FilletTool>();
    EXPECT_EQ(tool->EvaluateVertexFillet(curve, 1, 2), CornerTool::CurveAtCorner);
    Hover(20, 30);
    ASSERT_EQ(tool->State(), CornerTool::CanApply);
    EXPECT_FALSE(tool->SimpleFillet());
    // The centre lies 2 inside the turn from the line.
    EXPECT_NEAR(tool->PreviewCentre().y, 32, 0.05f);
    Click(20, 30);
    // The general method has its own undo text, unlike the "Radius corner" of the line-to-line
    // case.
    EXPECT_EQ(UndoText(), QStringLiteral("Round Corner"));
    QList<Shape*> shapes;
    project.ListCurrentPageShapes(shapes, false);
    ASSERT_EQ(shapes.size(), 1);
    PathShape* rounded = shapes.first()->GetPath();
    ASSERT_NE(rounded, nullptr);
    // The general fillet puts a new shape on the page and does not edit the old one.
    EXPECT_NE(rounded, curve);
    EXPECT_FALSE(HasVertexNear(rounded, { 20, 30 }, 0.05f)) << "the corner is rounded off";
    EXPECT_TRUE(HasVertexNear(rounded, { 0, 30 })) << "the far ends stay";
    EXPECT_TRUE(HasVertexNear(rounded, { 30, 60 }));
    // The arc's ends lie 2 from its centre: where it leaves the line.
    EXPECT_TRUE(HasVertexNear(rounded, { tool->PreviewCentre().x, 30 }, 0.05f));
    UndoManager::Instance().Undo();
    shapes.clear();
    project.ListCurrentPageShapes(shapes, false);
    // Compares pointers: undo brings back the original object itself, not a copy of it.
    EXPECT_EQ(shapes, QList<Shape*>({ curve }));
}

TEST_F(CncCornerTools, ClickingAFilletsArcRestoresTheCorner)
{
    window.toolOption = 2;
    PathShape* path = Corner();
    SetMode(ToolMode_Fillet);
    Click(10, 0);
    ASSERT_EQ(UndoText(), QStringLiteral("Radius corner"));
    // (9, 1) lies 0.59 from the arc and 1.4 from its ends.
    Hover(9, 1);
    EXPECT_TRUE(Tool<FilletTool>()->ExistingFillet());
    Click(9, 1);
    EXPECT_EQ(UndoText(), QStringLiteral("Remove Radiused Corner"));
    // The fillet had made four vertices, (0, 0), (8, 0), (10, 2) and (10, 10). Removing it puts
    // the corner in place of the two tangent points, which gives three again.
    EXPECT_EQ(path->verts().size(), 3);
    EXPECT_TRUE(HasVertexNear(path, { 10, 0 }));
    for (const Prim& pr : path->prims())
        EXPECT_EQ(pr.type, Prim::Line);
}

// A rectangle has no vertices to edit, so it is converted to a path on the way. The sides are 20
// about (20, 20), which puts the clicked corner at (30, 30). Conversion and rounding together must
// form one step.
TEST_F(CncCornerTools, ARectangleCornerIsOneStepAndOneUndo)
{
    window.toolOption = 2;
    RectShape* rect = AddRect(20, 20, 20, 20);
    Select({ rect });
    SetMode(ToolMode_Fillet);
    Click(30, 30);
    EXPECT_EQ(UndoCount(), 1);
    // The combined step bears the name of the conversion, not that of the fillet.
    EXPECT_EQ(UndoText(), QStringLiteral("Convert to Path"));
    PathShape* path = OnlyPathOfPage();
    ASSERT_NE(path, nullptr);
    EXPECT_TRUE(HasVertexNear(path, { 28, 30 }));
    EXPECT_TRUE(HasVertexNear(path, { 30, 28 }));
    UndoManager::Instance().Undo();
    QList<Shape*> shapes;
    project.ListCurrentPageShapes(shapes, false);
    ASSERT_EQ(shapes.size(), 1);
    // The same rectangle object returns, so pointers held elsewhere to it are good again.
    EXPECT_EQ(shapes.first(), rect);
}

// Drives a relief that is found on hover but fails when applied, and checks that neither the shape
// nor the history shows a trace of the attempt.
TEST_F(CncCornerTools, AFailedReliefOnARectangleLeavesTheHistoryAlone)
{
    window.toolOption = 0;
    RectShape* rect = AddRect(20, 20, 20, 20);
    // Pushing and undoing leaves one entry in the redo list. A new push would drop it, so it
    // reveals an attempt that pushed a conversion and then took it back, which the undo count of 0
    // alone would not show.
    UndoManager::Instance().Push(new NamedStep);
    UndoManager::Instance().Undo();
    Select({ rect });
    for (int mode : { int(ToolMode_Fillet), int(ToolMode_Dogbone) }) {
        SCOPED_TRACE(mode);
        SetMode(mode);
        // With no radius the hover finds nothing, so press the apply path
        // through a hover that did find the corner.
        window.toolOption = 2;
        Hover(30, 30);
        window.toolOption = 0;
        QTest::mousePress(edit.get(), Qt::LeftButton, Qt::NoModifier, Pixel(30, 30));
        if (mode == int(ToolMode_Dogbone)) {
            // The dog-bone tool evaluates again on the press.
            window.toolOption = 2;
            QTest::mouseMove(edit.get(), Pixel(30, 30));
            window.toolOption = 0;
        }
        // In both modes the release comes with the radius at 0, while the last evaluation was made
        // with 2.
        QTest::mouseRelease(edit.get(), Qt::LeftButton, Qt::NoModifier, Pixel(30, 30));
        EXPECT_EQ(UndoCount(), 0);
        EXPECT_EQ(UndoManager::Instance().RedoText(), QStringLiteral("earlier")) << "the redo list is kept";
        QList<Shape*> shapes;
        project.ListCurrentPageShapes(shapes, false);
        ASSERT_EQ(shapes.size(), 1);
        EXPECT_EQ(shapes.first(), rect);
    }
}

// The squares span 5 to 35 and 45 to 75 in x, both 5 to 35 in y. Clicks on the middle of a top
// edge, such as (20, 35), are therefore as far from the corners as an edge allows and act on the
// selection.
TEST_F(CncCornerTools, ClickAndBandSelection)
{
    window.toolOption = 2;
    // Edges 15 mm from the corners: clicks on them pick, not round.
    RectShape* a = AddRect(20, 20, 30, 30);
    RectShape* b = AddRect(60, 20, 30, 30);
    auto* ellipse = new EllipseShape;
    ellipse->Rx = ellipse->Ry = 5;
    ellipse->Transform = Matrix2(Point2(100, 20));
    Add(ellipse);
    auto* bitmap = new BitmapShape;
    QImage pixels(20, 20, QImage::Format_ARGB32);
    // A new QImage holds uninitialised pixels, so it is filled to give the bitmap a known content.
    pixels.fill(Qt::black);
    bitmap->SetImage(pixels, false, false);
    bitmap->Transform = Matrix2(Point2(130, 20));
    Add(bitmap);
    SetMode(ToolMode_Fillet);
    Select({ a });
    // Taken after the tool and the selection are set, so that the comparison below counts the
    // clicks alone.
    const int changes = window.selectionChanges;

    Click(150, 120);
    EXPECT_EQ(window.Selection().shapes, QList<Shape*>({ a })) << "empty space keeps the selection";
    Click(100, 25);
    EXPECT_EQ(window.Selection().shapes, QList<Shape*>({ a })) << "an ellipse has no corners";
    Click(130, 20);
    EXPECT_EQ(window.Selection().shapes, QList<Shape*>({ a })) << "nor has a bitmap";
    Click(20, 35, Qt::ControlModifier);
    EXPECT_EQ(window.Selection().shapes, QList<Shape*>({ a })) << "Ctrl on the only selected shape";
    // The four clicks so far must not even announce a change, beyond leaving the same shapes
    // selected.
    EXPECT_EQ(window.selectionChanges, changes);
    // A plain click on an unselected rectangle replaces the selection, it does not add to it.
    Click(60, 35);
    EXPECT_EQ(window.Selection().shapes, QList<Shape*>({ b }));

    // A band over all three picks the two rectangles.
    QTest::mouseMove(edit.get(), Pixel(0, 45));
    QTest::mousePress(edit.get(), Qt::LeftButton, Qt::NoModifier, Pixel(0, 45));
    // A stop on the way makes the movement a drag before the end point is reached. The whole band
    // spans 0 to 160 in x and -5 to 45 in y.
    QTest::mouseMove(edit.get(), Pixel(60, 20));
    QTest::mouseMove(edit.get(), Pixel(160, -5));
    QTest::mouseRelease(edit.get(), Qt::LeftButton, Qt::NoModifier, Pixel(160, -5));
    EXPECT_EQ(window.Selection().shapes, QList<Shape*>({ a, b }));
}

// The circle must pass through the corner, so its centre lies one radius from it along the
// bisector, h = 1.415 in x and in y. The radius works out as 2.001 for an option of 2.
TEST_F(CncCornerTools, DogboneAtARightAngle)
{
    window.toolOption = 2;
    PathShape* path = Corner();
    SetMode(ToolMode_Dogbone);
    Hover(10, 0);
    DogboneTool* tool = Tool<DogboneTool>();
    ASSERT_NE(tool, nullptr);
    ASSERT_EQ(tool->State(), CornerTool::CanApply);
    const float h = 2.001f / std::sqrt(2.0f);
    EXPECT_NEAR(tool->ArcCentre().x, 10 - h, 1e-3f);
    EXPECT_NEAR(tool->ArcCentre().y, h, 1e-3f);
    Click(10, 0);
    EXPECT_EQ(UndoText(), QStringLiteral("Radius corner"));
    // The circle cuts each line at twice the radius times cos 45 degrees: 2 * 2.001 * 0.7071 =
    // 2.83 from the corner. The two cuts, (7.17, 0) and (10, 2.83), are a full diameter apart, so
    // the relief is a half circle with the corner at its middle.
    const float along = 2 * 2.001f * std::sqrt(0.5f);
    EXPECT_NEAR(along, 2.83f, 0.01f);
    EXPECT_TRUE(HasVertexNear(path, { 10 - along, 0 }, 0.01f));
    EXPECT_TRUE(HasVertexNear(path, { 10, along }, 0.01f));
    // The relief reaches the corner: the cutter clears it.
    EXPECT_TRUE(HasVertexNear(path, { 10, 0 }, 0.01f));
}

// Three ways to be refused, with the state and the message of each. The short lines are 2 long,
// while radius 2 needs 2.83 of each line at a right angle.
TEST_F(CncCornerTools, DogboneTooShortAndCurvedCorners)
{
    window.toolOption = 2;
    PathShape* shortLines = AddPolyline({ { 8, 0 }, { 10, 0 }, { 10, 2 } });
    // Builds two cubics that meet at (10, y). The first arrives horizontally, from the control
    // point (7, y), so outControl alone decides whether the vertex is a corner.
    const auto cubicCorner = [&](float y, const Point2& outControl) {
        auto* p = new PathShape;
        p->AddVert(Vert(Point2(0, y), Point2(3, y), Point2(1, 0)));
        p->AddVert(Vert(Point2(10, y), outControl, Point2(7, y)));
        p->AddVert(Vert(Point2(20, y + 10), Point2(1, 0), Point2(18, y + 5)));
        p->AddPrim(Prim::Bezier, 0, 1);
        p->AddPrim(Prim::Bezier, 1, 2);
        Add(p);
        return p;
    };
    // The outgoing control continues the arriving direction, so there is no corner here. The
    // kinked path leaves its vertex vertically and does have one.
    PathShape* smooth = cubicCorner(40, Point2(13, 40));
    PathShape* kinked = cubicCorner(80, Point2(10, 43));
    Select({ shortLines, smooth, kinked });
    SetMode(ToolMode_Dogbone);
    // The tool before goes later and clears the hint as it goes.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    struct Case
    {
        const char* what;
        Point2 at;
        int state;
        QString message;
    } cases[] = {
        { "lines of length 2", { 10, 0 }, CornerTool::LinesTooShort,
            QStringLiteral("At least one line is not long enough to insert the curve") },
        { "continuous cubics", { 10, 40 }, CornerTool::NothingToDo, QString() },
        { "kinked cubics", { 10, 80 }, CornerTool::CurveAtCorner,
            QStringLiteral("Cannot insert a dog-bone corner into curved shapes") },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Select({ shortLines, smooth, kinked });
        Hover(c.at.x, c.at.y);
        EXPECT_EQ(Tool<DogboneTool>()->State(), c.state);
        // Compared as std::string so that a failure prints readable text. The case with nothing to
        // do expects the hint to be empty.
        EXPECT_EQ(window.hint.toStdString(), c.message.toStdString());
        Click(c.at.x, c.at.y);
        // Whatever the reason for the refusal, the click must leave each path with its two
        // primitives.
        for (PathShape* p : { shortLines, smooth, kinked })
            EXPECT_EQ(p->prims().size(), 2);
    }
}

TEST_F(CncCornerTools, DogboneSlotInAnAcuteCornerAndItsRemoval)
{
    window.toolOption = 2;
    // A 60-degree corner at (0, 0), both lines 30 long, symmetric about x.
    const float c = 30 * std::cos(float(M_PI) / 6), s = 30 * std::sin(float(M_PI) / 6);
    PathShape* path = AddPolyline({ { c, s }, { 0, 0 }, { c, -s } });
    Select({ path });
    const QList<Vert> before = path->verts();
    SetMode(ToolMode_Dogbone);
    Hover(0, 0);
    ASSERT_EQ(Tool<DogboneTool>()->State(), CornerTool::CanApply);
    // A sharp corner gets a slot: an arc joined to the lines by two parallel sides.
    EXPECT_TRUE(Tool<DogboneTool>()->IsSlot());
    Click(0, 0);
    EXPECT_EQ(UndoText(), QStringLiteral("Dogbone corner"));
    // The slot's sides run along the bisector (the x axis) 2.001 either side.
    int onSides = 0;
    const Matrix2 world = path->GetWorldTransform();
    for (const Vert& v : path->verts()) {
        const Point2 p = world.Map(v.pos);
        // The absolute value folds both sides onto one test. The lines themselves reach y = 2.001
        // at x = 2.001 / tan 30 = 3.47, which is where the sides begin.
        if (std::fabs(std::fabs(p.y) - 2.001f) < 0.01f) ++onSides;
    }
    EXPECT_GE(onSides, 4) << "two points on each side of the slot";

    // The arc's far end lies beyond the corner at about (-0.0, 0) +- radius.
    float minX = 1e9f;
    // The leftmost vertex is searched for, so the test does not depend on how far the slot reaches
    // past the corner.
    for (const Vert& v : path->verts())
        minX = std::min(minX, world.Map(v.pos).x);
    // A hover just inside the far end finds the existing relief. CanApply then stands for its
    // removal, as the undo text after the click shows.
    Hover(minX + 0.3f, 0);
    ASSERT_EQ(Tool<DogboneTool>()->State(), CornerTool::CanApply);
    Click(minX + 0.3f, 0);
    EXPECT_EQ(UndoText(), QStringLiteral("Remove Radiused Corner"));
    // The count returns to three: a removal that took out the arc alone would leave the ends of
    // the sides behind.
    EXPECT_EQ(path->verts().size(), before.size()) << "the sides went with the arc";
    EXPECT_TRUE(HasVertexNear(path, { 0, 0 }, 0.01f));
}

// Calls EvaluateCorner directly with a primitive and a position t along it, so nothing is inserted
// and the cases cannot affect each other. The angle, the radius and the line length give the share
// N of the line in which a T-bone is offered at either end.
TEST_F(CncCornerTools, TboneStatesAlongTheChosenLine)
{
    PathShape* square = AddPolyline({ { 0, 0 }, { 10, 0 }, { 10, 10 }, { 0, 10 } }, true);
    // The corner at (60, 0) measures 45 degrees and its line is 20 long: N = 2 * 0.7071 * 2 / 20 =
    // 0.14. The tested t = 0.9 is 0.1 from the end, so it falls within the share.
    PathShape* triangle = AddPolyline({ { 40, 0 }, { 60, 0 }, { 40, 20 } }, true);
    auto* curve = new PathShape;
    curve->AddVert(Vert(Point2(80, 0), Point2(83, 3), Point2(1, 0)));
    curve->AddVert(Vert(Point2(90, 0), Point2(1, 0), Point2(87, 3)));
    curve->AddVert(Point2(90, 10));
    curve->AddPrim(Prim::Bezier, 0, 1);
    curve->AddPrim(Prim::Line, 1, 2);
    Add(curve);
    Select({ square, triangle, curve });
    SetMode(ToolMode_Tbone);
    TboneTool* tool = Tool<TboneTool>();
    ASSERT_NE(tool, nullptr);
    EXPECT_STREQ(tool->ToolName(), "Dogbone");
    // Before the first hover there is nothing to apply.
    EXPECT_EQ(tool->State(), CornerTool::NothingToDo);
    struct Case
    {
        const char* what;
        Shape* shape;
        int primitive;
        float t;
        float radius;
        int state;
        bool returnLine;
    } cases[] = {
        // N = 2 sin(90) 2 / 10 = 0.4 of the line at either end.
        { "at the start", square, 0, 0.0f, 2, CornerTool::CanApply, false },
        { "0.4 from the start", square, 0, 0.4f, 2, CornerTool::CanApply, false },
        { "beyond the share", square, 0, 0.45f, 2, CornerTool::NothingToDo, false },
        { "beyond the share at the end", square, 0, 0.55f, 2, CornerTool::NothingToDo, false },
        { "0.4 from the end", square, 0, 0.6f, 2, CornerTool::CanApply, false },
        { "N = 1", square, 0, 0.2f, 5, CornerTool::LinesTooShort, false },
        { "a 45-degree corner", triangle, 0, 0.9f, 2, CornerTool::CanApply, true },
        { "a cubic", curve, 0, 0.9f, 2, CornerTool::CurveAtCorner, false },
        { "no radius", square, 0, 0.1f, 0, CornerTool::NothingToDo, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(tool->EvaluateCorner(c.shape, c.primitive, c.t, c.radius), c.state);
        // The return line has a meaning for a relief that can be made, so it is compared in those
        // cases alone.
        if (c.state == CornerTool::CanApply) {
            EXPECT_EQ(tool->HasReturnLine(), c.returnLine);
        }
    }
}

// The place of the hover chooses the line as well as the corner: (2, 0) is on the bottom edge at t
// = 0.2, within the 0.4 share of the corner (0, 0). The relief therefore bulges out through the
// bottom edge and not through the left one.
TEST_F(CncCornerTools, TboneInsertedAcrossTheChosenLineAndRemoved)
{
    window.toolOption = 2;
    PathShape* square = AddPolyline({ { 0, 0 }, { 10, 0 }, { 10, 10 }, { 0, 10 } }, true);
    Select({ square });
    SetMode(ToolMode_Tbone);
    Hover(2, 0);
    ASSERT_EQ(Tool<TboneTool>()->State(), CornerTool::CanApply);
    Click(2, 0);
    EXPECT_EQ(UndoText(), QStringLiteral("T-bone corner"));
    // The circle about (2, 0) touches the left edge at the corner and cuts
    // the bottom edge 4 from it, reaching 2 below it.
    EXPECT_TRUE(HasVertexNear(square, { 4, 0 }));
    EXPECT_TRUE(HasVertexNear(square, { 2, -2 }));
    // The new pieces must join up, or the square would no longer be a closed outline.
    EXPECT_TRUE(square->IsClosed());

    // (2, -2) is the lowest point of the relief, as far from the original outline as it gets, so
    // the hover can only mean the relief itself.
    Hover(2, -2);
    ASSERT_EQ(Tool<TboneTool>()->State(), CornerTool::CanApply);
    EXPECT_GT(Tool<TboneTool>()->ReliefCount(), 0);
    Click(2, -2);
    EXPECT_EQ(UndoText(), QStringLiteral("Remove Radiused Corner"));
    // Back to the four corners: the cut at (4, 0) and the points of the arc are gone.
    EXPECT_EQ(square->verts().size(), 4);
    EXPECT_TRUE(HasVertexNear(square, { 0, 0 }));
}

} // namespace
