/*
 * Drives the drawing tools through a test view with presses, moves and releases, then compares the
 * live box or preview, the shape made and the undo history. A drag on empty ground creates a
 * shape, selects it and records one entry, while a click or a press on a scale handle goes to
 * selecting or scaling instead. The tools read the modifier keys from the view, so a test has to
 * set them there before it sends the event. Several tests stop before the release to look at the
 * box or preview, then release and expect the same geometry in the shape.
 */
#include "editor/tests/ToolTestSupport.h"

#include "editor/ToolFactory.h"
#include "editor/ToolMode.h"
#include "editor/shapetools/DualStarTool.h"
#include "editor/shapetools/EllipseTool.h"
#include "editor/shapetools/PolygonTool.h"
#include "editor/shapetools/RectTool.h"
#include "editor/shapetools/StarTool.h"
#include "shapes/parametric/StarShape.h"

#include <QLocale>

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

// 4 pixels per millimetre around (100, 75): the scene from (0, 0) to
// (200, 150) fills the view.
class ShapeToolTest : public ToolFixture
{
protected:
    // The modifiers are stored before the press so that the tool already sees them when it handles
    // it.
    void Press(UITool& tool, const Point2& p, Qt::KeyboardModifiers m = Qt::NoModifier)
    {
        view.modifiers = m;
        tool.MousePress(p);
    }
    // Pressed and moved in steps; released unless asked not to.
    void Drag(UITool& tool, const Point2& from, const Point2& to, Qt::KeyboardModifiers m = Qt::NoModifier,
        bool release = true)
    {
        Press(tool, from, m);
        // The last step has i / 4 = 1 and lands on the end point itself. With equal points nothing
        // moves, which makes the call a click.
        for (int i = 1; i <= 4; ++i)
            tool.MouseMove(Point2::Lerp(from, to, i / 4.0f));
        if (release) tool.MouseRelease(to);
        // Cleared even when the button stays down, so a caller that goes on with a held key has to
        // set it again.
        view.modifiers = Qt::NoModifier;
    }
    QString Status(UITool& tool)
    {
        QString text;
        // Starts as true so that the check below proves the tool set it to false itself.
        bool replace = true;
        EXPECT_TRUE(tool.StatusText(text, replace));
        EXPECT_FALSE(replace);
        return text;
    }
    // Formats with the default locale, so the expected text matches whichever decimal sign the
    // machine uses.
    static QString Mm(float v) { return QLocale().toString(v, 'f', 2); }
};

TEST_F(ShapeToolTest, DragLaysOutTheBoxByModifier)
{
    struct Case
    {
        Qt::KeyboardModifiers modifiers;
        Point2 centre;
        float width, height;
        QString status;
    };
    // The drag covers 6 by 10. Shift takes the larger side and grows from the press point in the
    // drag's direction, so x runs from 10 down to 0 with its centre at 5. Control keeps the press
    // point as the centre and doubles both sides to 12 by 20.
    const Case cases[] = {
        { Qt::NoModifier, { 7, 15 }, 6, 10, QStringLiteral("w: %1,  h: %2").arg(Mm(6), Mm(10)) },
        { Qt::ShiftModifier, { 5, 15 }, 10, 10, QStringLiteral("s: %1").arg(Mm(10)) },
        { Qt::ControlModifier, { 10, 10 }, 12, 20, QStringLiteral("w: %1,  h: %2").arg(Mm(12), Mm(20)) },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.modifiers));
        RectTool tool(&view);
        Drag(tool, Point2(10, 10), Point2(4, 20), c.modifiers, false);
        // Drag has cleared the keys, and the release below must still see the one that shaped the
        // box.
        view.modifiers = c.modifiers;
        EXPECT_NEAR(tool.Box().centre.x, c.centre.x, 1e-4f);
        EXPECT_NEAR(tool.Box().centre.y, c.centre.y, 1e-4f);
        EXPECT_NEAR(tool.Box().width, c.width, 1e-4f);
        EXPECT_NEAR(tool.Box().height, c.height, 1e-4f);
        EXPECT_EQ(Status(tool), c.status);
        tool.MouseRelease(Point2(4, 20));
        view.modifiers = Qt::NoModifier;

        // The rectangle made is the box.
        Shape* made = project.LastShapeOfCurrentPage();
        ASSERT_TRUE(made && made->GetType() == ShapeType::Rect);
        const Rect2 b = made->GetBounds();
        EXPECT_NEAR(b.x + b.width / 2, c.centre.x, 1e-3f);
        EXPECT_NEAR(b.y + b.height / 2, c.centre.y, 1e-3f);
        EXPECT_NEAR(b.width, c.width, 1e-3f);
        EXPECT_NEAR(b.height, c.height, 1e-3f);
        EXPECT_FALSE(tool.IsBusy());
    }
    // One shape for each of the three cases.
    EXPECT_EQ(PageShapeCount(), 3);
}

TEST_F(ShapeToolTest, ShiftPressedDuringTheDragSquaresTheBox)
{
    EllipseTool tool(&view);
    Drag(tool, Point2(50, 50), Point2(58, 54), Qt::NoModifier, false);
    EXPECT_NEAR(tool.Box().height, 4, 1e-4f);
    view.modifiers = Qt::ShiftModifier;
    // No move follows the key press, so this call alone has to lay out the box again. The height
    // grows from 4 to the width of 8, and the centre moves from y = 52 to 54.
    tool.ModifiersChanged();
    EXPECT_NEAR(tool.Box().height, 8, 1e-4f);
    EXPECT_NEAR(tool.Box().centre.y, 54, 1e-4f);
    tool.MouseRelease(Point2(58, 54));
    auto* ellipse = static_cast<EllipseShape*>(project.LastShapeOfCurrentPage());
    ASSERT_EQ(ellipse->GetType(), ShapeType::Ellipse);
    EXPECT_NEAR(ellipse->Rx, 4, 1e-4f);
    EXPECT_NEAR(ellipse->Ry, 4, 1e-4f);
}

TEST_F(ShapeToolTest, CreateRectIsOneEntryWhoseUndoRestoresTheSelection)
{
    RectShape* before = AddRect(150, 100, 20, 10);
    Select({ before });
    // Picks the layer the new shape should land on, checked below against layers[3].
    theApp.currentLayerIndex = 3;
    RectTool tool(&view);
    tool.DocumentChanged();
    Drag(tool, Point2(20, 20), Point2(40, 30));
    EXPECT_EQ(UndoCount(), 1);
    EXPECT_EQ(UndoText(), QStringLiteral("Create Rect"));
    ASSERT_EQ(PageShapeCount(), 2);
    auto* made = static_cast<RectShape*>(project.LastShapeOfCurrentPage());
    ASSERT_EQ(made->GetType(), ShapeType::Rect);
    EXPECT_EQ(made->GetLayer(), &layers[3]);
    EXPECT_FLOAT_EQ(made->CornerRadius, 0.0f);
    EXPECT_EQ(window.selection.shapes, QList<Shape*>({ made })) << "the new shape is selected";
    EXPECT_FALSE(tool.Handles().isEmpty()) << "and shows its handles";

    // One undo has to take back both the creation and the change of selection, as the history
    // holds a single entry.
    UndoManager::Instance().Undo();
    EXPECT_EQ(PageShapeCount(), 1);
    EXPECT_EQ(window.selection.shapes, QList<Shape*>({ before }));
    UndoManager::Instance().Redo();
    EXPECT_EQ(PageShapeCount(), 2);
    // The redo brings back the same object, so the entry must keep the shape alive while it is
    // undone.
    EXPECT_EQ(window.selection.shapes, QList<Shape*>({ made }));
}

TEST_F(ShapeToolTest, EachModeMakesItsToolAndItsShape)
{
    struct Case
    {
        int mode;
        const char* name;
        ShapeType type;
        const char* entry;
        // Zero means the number of sides is not checked, as for shapes other than polygons.
        int sides;
    };
    const Case cases[] = {
        { ToolMode_Rect, "Rectangle", ShapeType::Rect, "Create Rect", 0 },
        { ToolMode_Ellipse, "Ellipse", ShapeType::Ellipse, "Create Ellipse", 0 },
        { ToolMode_Polygon3, "Polygon", ShapeType::Polygon, "Create Polygon", 3 },
        { ToolMode_Polygon5, "Polygon", ShapeType::Polygon, "Create Polygon", 5 },
        { ToolMode_Polygon6, "Polygon", ShapeType::Polygon, "Create Polygon", 6 },
        { ToolMode_Polygon8, "Polygon", ShapeType::Polygon, "Create Polygon", 8 },
        { ToolMode_Star, "Star", ShapeType::Star, "Create Star", 0 },
        { ToolMode_DualStar, "Dual-Star", ShapeType::DualStar, "Create Star", 0 },
    };
    float x = 10;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        std::unique_ptr<UITool> tool(CreateToolForMode(c.mode, &view));
        ASSERT_TRUE(tool);
        EXPECT_STREQ(tool->ToolName(), c.name);
        Drag(*tool, Point2(x, 20), Point2(x + 15, 40));
        // Boxes are 15 wide and start 20 apart, so a press never falls inside the shape made
        // before, which is still selected. The last one ends at 10 + 140 + 15 = 165, within the
        // view's 200.
        x += 20;
        EXPECT_EQ(UndoText(), QString::fromLatin1(c.entry));
        Shape* made = project.LastShapeOfCurrentPage();
        ASSERT_TRUE(made);
        // Star and dual star share the entry text "Create Star", so only the type tells them
        // apart.
        EXPECT_EQ(made->GetType(), c.type);
        if (c.sides) {
            EXPECT_EQ(static_cast<PolygonShape*>(made)->Sides, c.sides);
        }
        if (c.type == ShapeType::Star) {
            auto* star = static_cast<StarShape*>(made);
            EXPECT_EQ(star->Points, 5);
            EXPECT_FLOAT_EQ(star->Ratio, 0.4f);
        }
    }
    EXPECT_EQ(UndoCount(), 8);

    struct Named
    {
        int mode;
        const char* name;
    };
    for (const Named& n : { Named { ToolMode_Select, "Selection" }, Named { ToolMode_Text, "Text" },
             Named { ToolMode_BarCode, "BarCode" }, Named { ToolMode_Braille, "Braille" } }) {
        std::unique_ptr<UITool> tool(CreateToolForMode(n.mode, &view));
        ASSERT_TRUE(tool) << n.mode;
        EXPECT_STREQ(tool->ToolName(), n.name);
    }
    // Modes without a tool must give null rather than some default tool.
    for (int mode : { 0, int(ToolMode_NoTool), int(ToolMode_None), 38 })
        EXPECT_EQ(CreateToolForMode(mode, &view), nullptr) << mode;
}

// The corners of the created polygon in scene coordinates.
QList<QPointF> ShapeCorners(Shape* shape)
{
    QList<QPointF> corners;
    // The path holds local coordinates, while the previews are in scene coordinates, so each
    // vertex is mapped first.
    const Matrix2 world = shape->GetWorldTransform();
    for (const Vert& v : shape->GetPath()->verts()) {
        const Point2 p = world.Map(v.pos);
        corners.append(QPointF(p.x, p.y));
    }
    return corners;
}

// Compares without regard to order, since the preview and the path may start at different corners.
// Each match is erased from b, so two equal corners in a need two partners. The lists come by
// value, which leaves the caller's untouched.
bool SameCorners(QList<QPointF> a, QList<QPointF> b)
{
    if (a.size() != b.size()) return false;
    for (const QPointF& p : a) {
        auto match = std::find_if(
            b.begin(), b.end(), [&](const QPointF& q) { return QLineF(p, q).length() < 1e-3; });
        if (match == b.end()) return false;
        b.erase(match);
    }
    return true;
}

TEST_F(ShapeToolTest, TrianglePreviewStandsOnAHorizontalEdgeAsTheShapeWill)
{
    for (bool mirrorY : { false, true }) {
        SCOPED_TRACE(mirrorY);
        prefs.mirrorY = mirrorY;
        PolygonTool tool(&view, 3);
        Drag(tool, Point2(40, 40), Point2(70, 70), Qt::NoModifier, false);
        const QPolygonF corners = tool.PreviewPolygon();
        ASSERT_EQ(corners.size(), 3);
        // Two corners share the lowest (mirrored: highest) y, the third is
        // the apex above (below) the middle of that edge.
        QList<QPointF> sorted(corners.begin(), corners.end());
        // Sorting by y puts the apex at one end. The two base corners are almost level, and either
        // order of them will do.
        std::sort(
            sorted.begin(), sorted.end(), [](const QPointF& a, const QPointF& b) { return a.y() < b.y(); });
        const QPointF apex = mirrorY ? sorted.first() : sorted.last();
        const QPointF e0 = mirrorY ? sorted[1] : sorted[0];
        const QPointF e1 = mirrorY ? sorted[2] : sorted[1];
        EXPECT_NEAR(e0.y(), e1.y(), 1e-4);
        EXPECT_NEAR(apex.x(), 55.0, 1e-4);
        EXPECT_NEAR(apex.y(), mirrorY ? 40.0 : 70.0, 1e-4) << "the apex touches the box";

        // The preview is painted in the current layer's colour.
        const QImage image = view.Render(&tool, &project);
        // Samples the middle of the base edge, away from the corners. The loop below also looks
        // one pixel above and below, because mapping and rounding can miss a thin line.
        const QPointF edgeMiddle = view.MapFromScene(Point2(55, float(e0.y())));
        bool painted = false;
        for (int dy = -1; dy <= 1; ++dy)
            painted |= image.pixelColor(edgeMiddle.toPoint() + QPoint(0, dy)) != QColor(Qt::white);
        EXPECT_TRUE(painted);

        tool.MouseRelease(Point2(70, 70));
        Shape* made = project.LastShapeOfCurrentPage();
        ASSERT_EQ(made->GetType(), ShapeType::Polygon);
        EXPECT_TRUE(SameCorners(QList<QPointF>(corners.begin(), corners.end()), ShapeCorners(made)))
            << "the shape made has the corners previewed";
    }
}

TEST_F(ShapeToolTest, StarPreviewsPointUpwards)
{
    StarTool star(&view);
    Drag(star, Point2(40, 40), Point2(60, 60), Qt::NoModifier, false);
    const QPolygonF s = star.PreviewPolygon();
    // Five points give ten corners, tips and notches in turn. The box is 20 wide, so tips lie 10
    // from the centre and notches 10 * 0.4 = 4.
    ASSERT_EQ(s.size(), 10);
    EXPECT_NEAR(s[0].x(), 50, 1e-4);
    EXPECT_NEAR(s[0].y(), 60, 1e-4) << "the first point on top";
    const QPointF centre(50, 50);
    EXPECT_NEAR(QLineF(centre, s[1]).length(), 4, 1e-3);
    EXPECT_NEAR(QLineF(centre, s[2]).length(), 10, 1e-3);
    star.MouseRelease(Point2(60, 60));
    EXPECT_TRUE(
        SameCorners(QList<QPointF>(s.begin(), s.end()), ShapeCorners(project.LastShapeOfCurrentPage())))
        << "the star made has the corners previewed";

    DualStarTool dual(&view);
    Drag(dual, Point2(100, 40), Point2(120, 60), Qt::NoModifier, false);
    const QPolygonF d = dual.PreviewPolygon();
    // Here the pattern repeats every four corners: a long tip at 10, a notch at 4, a short tip at
    // 7, another notch. Five rounds make 20, and d[4] is the next long tip.
    ASSERT_EQ(d.size(), 20);
    const QPointF c(110, 50);
    EXPECT_NEAR(QLineF(c, d[0]).length(), 10, 1e-3);
    EXPECT_NEAR(QLineF(c, d[1]).length(), 4, 1e-3);
    EXPECT_NEAR(QLineF(c, d[2]).length(), 7, 1e-3);
    EXPECT_NEAR(QLineF(c, d[4]).length(), 10, 1e-3);
    dual.MouseRelease(Point2(120, 60));
    EXPECT_EQ(UndoCount(), 2);
}

TEST_F(ShapeToolTest, APressOnAScaleHandleScalesAndCreatesNothing)
{
    RectShape* rect = AddRect(50, 50, 20, 10);
    Select({ rect });
    EllipseTool tool(&view);
    tool.DocumentChanged();
    const HandleMarker* corner = nullptr;
    for (const HandleMarker& h : tool.Handles())
        if (h.kind == HandleMarker::Scale && h.corner == (HandleMarker::MaxX | HandleMarker::MaxY))
            corner = &h;
    ASSERT_TRUE(corner);
    // Copied before the drag, because scaling the rectangle can change the handles the pointer
    // leads to.
    const Point2 from = corner->position;
    Drag(tool, from, from + Point2(10, 5));
    EXPECT_EQ(PageShapeCount(), 1);
    EXPECT_EQ(UndoCount(), 1);
    EXPECT_NE(UndoText(), QStringLiteral("Create Ellipse"));
    // From the opposite corner, 10 more on a width of 20 gives about 30. The limit of 25 leaves
    // room for where exactly the handle sits.
    EXPECT_GT(rect->GetBounds().width, 25.0f);
}

TEST_F(ShapeToolTest, AClickSelectsAndCreatesNothing)
{
    RectShape* rect = AddRect(50, 50, 20, 10);
    RectTool tool(&view);
    // The rectangle is centred on (50, 50) and 20 wide, so this point lies on its left side.
    Drag(tool, Point2(40, 50), Point2(40, 50));
    EXPECT_EQ(PageShapeCount(), 1);
    EXPECT_EQ(window.selection.shapes, QList<Shape*>({ rect }));
    // Selecting by a click is an undo entry of its own.
    EXPECT_EQ(UndoText(), QStringLiteral("Select object"));

    // A drag that starts on a shape draws instead of moving it.
    Drag(tool, Point2(40, 50), Point2(30, 30));
    EXPECT_EQ(PageShapeCount(), 2);
    EXPECT_EQ(UndoText(), QStringLiteral("Create Rect"));
    const Rect2 b = rect->GetBounds();
    // The left side is still at 50 - 20 / 2 = 40, so the old rectangle did not follow the drag.
    EXPECT_NEAR(b.x, 40, 1e-3f);
}

} // namespace
