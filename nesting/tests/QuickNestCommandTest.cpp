// The Quick Nest command on a project of its own: sheets, pages, the undo
// group, the messages and the events it sends.

#include "nesting/QuickNest.h"

#include "NestCommandFixture.h"

#include "core/CutRegistry.h"
#include "core/LaserEventDelivery.h"
#include "core/LaserEventType.h"
#include "core/ShapeSelection.h"
#include "project/Project.h"
#include "project/ProjectPage.h"
#include "shapes/Layer.h"
#include "shapes/ShapeContext.h"
#include "undo/UndoGroup.h"
#include "undo/UndoManager.h"
#include "undo/UndoShapeHost.h"
#include "undo/tests/RecordingSelectionHost.h"

#include <gtest/gtest.h>

#include <QEvent>
#include <QObject>

#include <algorithm>
#include <cmath>
#include <numbers>

using namespace testshapes;

namespace {

// Invalidates the shape first, so that the bounds are worked out from the transform as it is now
// and not from an earlier state.
Rect2 BoundsOf(Shape* shape)
{
    shape->InvalidateAll();
    return shape->GetBounds();
}

// Adds shape builders, an event count and the command itself to the shared fixture. Run works on
// the fixture's selection, so a test that runs the command more than once clears the selection in
// between.
class QuickNestCommandTest : public NestCommandFixture
{
protected:
    QuickNestCommandTest()
        : NestCommandFixture(QStringLiteral("Quick Nest Unsuccessful"), true)
    {
    }

    Shape* AddSquare(float x, float y, float side) { return Add(Rect(x, y, x + side, y + side)); }
    // Not a rectangle, so never taken for the target.
    Shape* AddTriangle(float x, float y, float side)
    {
        return Add(Polyline({ { x, y }, { x + side, y }, { x + side / 2, y + side } }, true));
    }
    // The event list holds unsigned values, so the type is converted before counting.
    int CountEvents(int type) const
    {
        return int(std::count(window.events.begin(), window.events.end(), unsigned(type)));
    }
    void Run() { QuickNestSelection(selection, prefs, history); }
};

} // namespace

TEST_F(QuickNestCommandTest, PaddingAndEdgeBufferKeepTheShapesInsideAndApart)
{
    // These numbers leave no slack: the edge buffer turns the 20 by 10 sheet into 18 by 8, and two
    // squares of 8 with a gap of 2 need exactly 18.
    prefs.DockPadding = 2;
    prefs.DockEdgeBuffer = 1;
    Add(Rect(0, 0, 20, 10));
    Shape* a = AddSquare(100, 100, 8);
    Shape* b = AddSquare(130, 100, 8);
    Run();
    EXPECT_TRUE(Messages().isEmpty()) << Messages().join('\n').toStdString();
    const Rect2 inner = Rect2::FromCoords(1, 1, 19, 9);
    const Rect2 ra = BoundsOf(a), rb = BoundsOf(b);
    EXPECT_TRUE(inner.ContainsRectNear(ra, 1e-4f));
    EXPECT_TRUE(inner.ContainsRectNear(rb, 1e-4f));
    // Either square may be the left one, so the larger of the two differences is the gap. The
    // usable height of 8 leaves no room to stack them.
    EXPECT_GE(std::max(rb.x - ra.Right(), ra.x - rb.Right()), 2.0f - 1e-4f);
    EXPECT_EQ(CountEvents(LE_PROJECT_REPLACED), 1) << "everything on one sheet: one redraw of the project";
    EXPECT_EQ(project.PageCount(), 1);
    EXPECT_EQ(history.UndoText(), QStringLiteral("Quick Nest")) << "one entry even without pages";
    history.Undo();
    EXPECT_EQ(BoundsOf(a).x, 100.0f);
    EXPECT_EQ(BoundsOf(b).x, 130.0f);
    EXPECT_FALSE(history.CanUndo()) << "one step";
}

TEST_F(QuickNestCommandTest, FurtherSheetsBecomePagesThatOneUndoRemoves)
{
    prefs.NestMultisheet = true;
    auto sheet = Rect(0, 0, 10, 10);
    // The target gets a known layer so that its copies on the further pages can be checked for it.
    sheet->SetLayer(&layer);
    Shape* target = Add(std::move(sheet));
    // Two squares of side 9 cannot share a sheet of side 10, so three parts need three sheets: the
    // drawn one and two new pages.
    Shape* parts[] = { AddSquare(50, 0, 9), AddSquare(70, 0, 9), AddSquare(90, 0, 9) };
    Run();
    EXPECT_TRUE(Messages().isEmpty()) << Messages().join('\n').toStdString();
    ASSERT_EQ(project.PageCount(), 3);
    for (int page = 1; page < 3; ++page) {
        const QList<Shape*> shapes = PageShapes(page);
        ASSERT_EQ(shapes.size(), 2) << "a copy of the target and one part, page " << page;
        // A different pointer proves that the page has its own copy and does not share the target.
        EXPECT_NE(shapes[0], target);
        EXPECT_EQ(shapes[0]->GetLayer(), &layer);
        EXPECT_EQ(BoundsOf(shapes[0]).width, 10.0f);
        EXPECT_TRUE(Rect2::FromCoords(0, 0, 10, 10).ContainsRectNear(BoundsOf(shapes[1]), 1e-4f));
    }
    EXPECT_EQ(PageShapes(0).size(), 2) << "the target and the first sheet's part";
    EXPECT_EQ(history.UndoText(), QStringLiteral("Quick Nest"));
    QStringList steps;
    // The newest undo entry is at the head of the list and is a group here. Walking its children
    // shows the steps that one undo takes back together.
    for (MinNode* n = static_cast<UndoGroup*>(history.undoList.head)->children.head; n; n = n->next)
        steps << static_cast<UndoNode*>(n)->DisplayName();
    EXPECT_EQ(steps.size(), 2);
    EXPECT_TRUE(steps.contains(QStringLiteral("Quick Nest Tranforms"))) << steps.join(", ").toStdString();
    history.Undo();
    EXPECT_EQ(project.PageCount(), 1);
    // The target and all three parts are on the first page again, including those that had gone to
    // the removed pages.
    EXPECT_EQ(PageShapes(0).size(), 4);
    EXPECT_EQ(BoundsOf(parts[0]).x, 50.0f);
    EXPECT_EQ(BoundsOf(parts[2]).x, 90.0f);
    EXPECT_FALSE(history.CanUndo());
    // Redo has to bring back the pages as well as the moves.
    history.Redo();
    EXPECT_EQ(project.PageCount(), 3);
}

TEST_F(QuickNestCommandTest, LockRotationTurnsNothing)
{
    prefs.DockPadding = 1;
    for (const bool lock : { true, false }) {
        SCOPED_TRACE(lock);
        prefs.DockQuickNestLockRotation = lock;
        // Shapes of the first round stay in the project; clearing the selection keeps them out of
        // the second.
        selection.clear();
        Add(Rect(0, 0, 200, 200));
        // A 40 x 10 bar drawn at 30 degrees.
        const double a = 30 * std::numbers::pi / 180;
        // Maps a point of the unturned bar, u along it and v across, to its place after a 30
        // degree turn and a shift of 300 in x. The slant is in the points themselves, so the
        // transform shows only what the command does.
        auto at = [&](float u, float v) {
            return Point2(
                float(300 + u * std::cos(a) - v * std::sin(a)), float(u * std::sin(a) + v * std::cos(a)));
        };
        Shape* bar = Add(Polyline({ at(0, 0), at(40, 0), at(40, 10), at(0, 10) }, true));
        Run();
        const Matrix2& m = bar->Transform;
        const Rect2 b = BoundsOf(bar);
        EXPECT_TRUE(Rect2::FromCoords(0, 0, 200, 200).ContainsRectNear(b, 1e-3f));
        if (lock) {
            // With both off-diagonal terms exactly zero the bar has not been turned by any slanted
            // angle.
            EXPECT_EQ(m.m12, 0.0f);
            EXPECT_EQ(m.m21, 0.0f);
        } else {
            // On the axes the box is 40 by 10, an area of 400. Left at 30 degrees it would be
            // about 39.6 by 28.7, or some 1136, so the check tells the two apart clearly.
            EXPECT_NEAR(double(b.width) * b.height, 400.0, 1.0) << "turned onto the axes";
        }
    }
}

TEST_F(QuickNestCommandTest, PiecesCutFromTheSheetFillItWhereverTheyAreDrawn)
{
    // 30 x 20 cut into 18 x 20, 12 x 8, 7 x 12 and 5 x 12: boxes that fill
    // their gaps exactly, so a box grown by a rounding error fits nowhere.
    // Turning a copy a quarter turn at thousands of units from the origin
    // is where such errors came from.
    prefs.DockQuickNestLockRotation = false;
    // The areas are 360, 96, 84 and 60, together the 600 of the sheet, so every piece has to sit
    // exactly in its gap.
    const Point2 pieces[] = { { 18, 20 }, { 12, 8 }, { 7, 12 }, { 5, 12 } };
    struct Case
    {
        const char* what;
        Point2 at;
        bool onSides;
    };
    const Case cases[] = {
        { "near the sheet", { 40, 0 }, false },
        { "near the sheet, on their sides", { 40, 0 }, true },
        { "far away", { 5000, 3000 }, false },
        { "far away, on their sides", { 5000, 3000 }, true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The rounds share one fixture, so history, messages and selection are emptied to keep one
        // case from showing up in the checks of the next.
        history.Clear();
        Messages().clear();
        selection.clear();
        const Rect2 sheet = Rect2::FromCoords(0, 0, 30, 20);
        Add(Rect(0, 0, 30, 20));
        QList<Shape*> parts;
        float x = c.at.x;
        for (const Point2& p : pieces) {
            // On its side a piece is drawn with width and height swapped, so the command has to
            // turn it back to fill the sheet.
            const float w = c.onSides ? p.y : p.x, h = c.onSides ? p.x : p.y;
            parts.append(Add(Rect(x, c.at.y, x + w, c.at.y + h)));
            x += w + 10;
        }
        Run();
        EXPECT_TRUE(Messages().isEmpty()) << Messages().join('\n').toStdString();
        double area = 0;
        for (qsizetype i = 0; i < parts.size(); ++i) {
            const Rect2 a = BoundsOf(parts[i]);
            area += double(a.width) * a.height;
            EXPECT_TRUE(sheet.ContainsRectNear(a, 1e-5f)) << "piece " << i;
            for (qsizetype j = i + 1; j < parts.size(); ++j) {
                const Rect2 b = BoundsOf(parts[j]);
                // The overlap along an axis is negative when the pieces are apart and about zero
                // when they touch. Pieces collide only if it is positive on both axes, so one axis
                // within the tolerance is enough.
                const float overlapX = std::min(a.Right(), b.Right()) - std::max(a.x, b.x);
                const float overlapY = std::min(a.Bottom(), b.Bottom()) - std::max(a.y, b.y);
                EXPECT_TRUE(overlapX <= 1e-5f || overlapY <= 1e-5f) << "pieces " << i << " and " << j;
            }
        }
        // Pieces that lie inside the sheet, do not overlap and still total 600 must cover it
        // completely. The sum also shows that none was resized.
        EXPECT_NEAR(area, 600.0, 1e-3);
    }
}

TEST_F(QuickNestCommandTest, FailuresAndLeftovers)
{
    // A secondSide of 0 means there is no second part, and movedParts of 0 means that the first
    // one is made too large.
    struct Case
    {
        const char* what;
        bool multisheet;
        float secondSide;
        QString message;
        int movedParts;
        int pages;
    };
    // The last row has multisheet on yet expects one page: a part that no sheet can hold must not
    // open an empty one.
    const Case cases[] = {
        { "first sheet places nothing", false, 0, QStringLiteral("Optimization yielded zero bounding box"), 0,
            1 },
        { "a part left with multisheet off", false, 9, QStringLiteral("Some objects remain un-nested"), 1,
            1 },
        { "a part too large with multisheet on", true, 20, QStringLiteral("Some objects remain un-nested"), 1,
            1 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        history.Clear();
        Messages().clear();
        window.events.clear();
        selection.clear();
        prefs.NestMultisheet = c.multisheet;
        Add(Rect(0, 0, 10, 10));
        // A first part too large for the sheet when nothing must be placed.
        Shape* first = AddTriangle(100, 100, c.movedParts == 0 ? 11 : 9);
        Shape* second = c.secondSide > 0 ? AddTriangle(200, 100, c.secondSide) : nullptr;
        Run();
        // Comparing the complete list also fails on a second message.
        EXPECT_EQ(Messages(), QStringList { c.message });
        EXPECT_EQ(project.PageCount(), c.pages);
        if (c.movedParts == 0) {
            EXPECT_FALSE(history.CanUndo()) << "nothing changes";
            EXPECT_EQ(BoundsOf(first).x, 100.0f);
            // This row has no second part, so the checks below would dereference a null pointer.
            continue;
        }
        EXPECT_TRUE(history.CanUndo()) << "the placed part moves";
        // The part was drawn at x = 100, so a right edge of at most 10 means it has reached the
        // sheet.
        EXPECT_LE(BoundsOf(first).Right(), 10.0f);
        EXPECT_EQ(BoundsOf(second).x, 200.0f) << "the part left over does not move";
        EXPECT_TRUE(second->Transform.IsIdentity());
    }
}

TEST_F(QuickNestCommandTest, NoTargetChangesNothing)
{
    // The selection holds triangles only, so no shape can serve as the target rectangle.
    Shape* triangle = Add(Polyline({ { 0, 0 }, { 10, 0 }, { 5, 8 } }, true));
    Add(Polyline({ { 20, 0 }, { 30, 0 }, { 25, 8 } }, true));
    Run();
    EXPECT_EQ(Messages(), QStringList { QStringLiteral("Select a target rectangle to nest into") });
    // The command must leave no undo entry when it gives up, not even an empty group.
    EXPECT_FALSE(history.CanUndo());
    EXPECT_TRUE(triangle->Transform.IsIdentity());
}

// A panel drawn as high as the sheet is as high as the sheet wherever both
// are drawn: the placer fits boxes exactly, and far from the origin the
// floats of a drawn rectangle's corners stand a float step of where they lie
// nearer or farther apart (a 48 in panel with its foot at y 3000.7 came out
// 2.4e-4 higher, a sheet at y 9000.7 7.3e-4 lower), so that the panel fitted
// no sheet. With rotation free the panel may be turned on the way and back.
TEST_F(QuickNestCommandTest, APanelAsHighAsTheSheetFitsItWhereverBothAreDrawn)
{
    // 1219.2 mm, computed once as a float so that sheet and panel get the identical height.
    const float inches48 = 48 * 25.4f;
    struct Case
    {
        const char* what;
        Point2 sheetFoot;
        Point2 panelFoot;
        bool lockRotation;
    };
    const Case cases[] = {
        { "a panel at y 3000.7, the sheet at y 9000.7", { -2500.9f, 9000.7f }, { 4000, 3000.7f }, true },
        { "a panel at y 3000.7, the sheet at the origin", { 0, 0 }, { 4000, 3000.7f }, true },
        { "a panel at the origin, the sheet at y 9000.7", { 6000.9f, 9000.7f }, { 0, 0 }, true },
        { "a panel at y 3000.7, the sheet at y 9000.7, rotation free", { -2500.9f, 9000.7f },
            { 4000, 3000.7f }, false },
        { "control: both at the origin", { 0, 0 }, { 4000, 0 }, true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        history.Clear();
        Messages().clear();
        selection.clear();
        prefs.DockQuickNestLockRotation = c.lockRotation;
        // Gives up the unique_ptr and passes the raw pointer to the project and the selection, so
        // the test can still measure the shape after the run.
        const auto add = [&](std::unique_ptr<RectShape> shape) {
            Shape* s = shape.release();
            s->SetLayer(&layer);
            project.AddShape(s, true);
            selection.append(s);
            return s;
        };
        auto sheet = Drawn(c.sheetFoot.x, c.sheetFoot.y, 3048, inches48);
        // The corner is the centre from the transform less half the size, taken in double so that
        // the subtraction adds no float rounding of its own. It must be read before the sheet is
        // moved into add.
        const double left = double(sheet->Transform.dx) - sheet->Rx;
        const double bottom = double(sheet->Transform.dy) - sheet->Ry;
        add(std::move(sheet));
        Shape* panel = add(Drawn(c.panelFoot.x, c.panelFoot.y, 79.375f, inches48));
        Shape* small = add(Drawn(c.panelFoot.x + 200, 0, 100, 100));
        Run();
        EXPECT_TRUE(Messages().isEmpty()) << Messages().join('\n').toStdString();
        // On the sheet as drawn within a float step of where it lies.
        const float farthest = std::max(std::fabs(float(bottom)) + inches48, std::fabs(float(left)) + 3048);
        const double slack = std::nextafter(farthest, 1e30f) - farthest;
        for (Shape* part : { panel, small }) {
            const Rect2 b = BoundsOf(part);
            // The far edges are added up in double, since a float sum could round away the very
            // difference being tested.
            EXPECT_TRUE(b.x >= left - slack && b.y >= bottom - slack
                && double(b.x) + b.width <= left + 3048 + slack
                && double(b.y) + b.height <= bottom + inches48 + slack)
                << b.x << ", " << b.y << " to " << b.Right() << ", " << b.Bottom();
        }
        // Lying down, the panel would be only 79.375 high, so this also proves that it ended
        // upright in the case with rotation free.
        EXPECT_NEAR(BoundsOf(panel).height, inches48, 1e-3f) << "standing";
    }
}
