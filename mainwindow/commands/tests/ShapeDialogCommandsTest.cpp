#include "ArrangeFixture.h"

#include "mainwindow/commands/ShapeDialogCommands.h"

#include "app/Preferences.h"
#include "shapes/ArrayShape.h"
#include "shapes/Layer.h"
#include "shapes/bitmap/BitmapShape.h"

#include <gtest/gtest.h>

namespace {

class ShapeDialogCommandsTest : public ArrangeFixture
{
protected:
    QList<Shape*> PageShapes() const
    {
        QList<Shape*> list;
        for (MinNode* n = project->CurrentPage()->shapes.head; n; n = n->next)
            list << static_cast<Shape*>(n);
        return list;
    }
    // A new empty project, with nothing in the history or the selection.
    void Fresh()
    {
        history().Clear();
        host.selection.shapes.clear();
        project = std::make_unique<Project>();
        project->MakeCurrent();
    }
    Layer layer;
};

float Width(Shape* s)
{
    return s->GetBounds().width;
}

TEST_F(ShapeDialogCommandsTest, OffsetBothWaysGivesInwardThenOutwardInOneUndoStep)
{
    PathShape* box = AddBox(10, 10, 40, 20);
    Select({ box });
    OffsetSettings settings;
    settings.direction = 2;
    settings.distance = 2.0f;
    ASSERT_TRUE(OffsetShapes(sel().shapes, settings, &layer));

    // One step: the group of a single import is that import.
    EXPECT_EQ(Steps(), 1);
    EXPECT_EQ(NewestStep(), QStringLiteral("Offset"));
    const QList<Shape*> shapes = PageShapes();
    ASSERT_EQ(shapes.size(), 3);
    EXPECT_NEAR(Width(shapes[1]), 36.0f, 0.05f);
    EXPECT_NEAR(Width(shapes[2]), 44.0f, 0.05f);
    EXPECT_EQ(shapes[1]->GetLayer(), &layer);
    EXPECT_EQ(shapes[2]->GetLayer(), &layer);
    // Neither is selected without the select option.
    EXPECT_EQ(sel().shapes, QList<Shape*> { box });

    history().Undo();
    EXPECT_EQ(PageShapes(), QList<Shape*> { box });
}

TEST_F(ShapeDialogCommandsTest, OffsetDirectionsAndCornersTable)
{
    struct Case
    {
        int direction;
        int corners;
        std::vector<float> widths;
    };
    const Case cases[] = {
        { 0, 0, { 44.0f } },
        { 1, 0, { 36.0f } },
        { 0, 1, { 44.0f } },
        { 1, 2, { 36.0f } },
        { 2, 2, { 36.0f, 44.0f } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "direction " << c.direction << " corners " << c.corners);
        Fresh();
        PathShape* box = AddBox(10, 10, 40, 20);
        Select({ box });
        OffsetSettings settings;
        settings.direction = c.direction;
        settings.corners = c.corners;
        settings.distance = 2.0f;
        ASSERT_TRUE(OffsetShapes(sel().shapes, settings, &layer));
        const QList<Shape*> shapes = PageShapes();
        ASSERT_EQ(shapes.size(), int(c.widths.size()) + 1);
        for (size_t i = 0; i < c.widths.size(); ++i)
            EXPECT_NEAR(Width(shapes[int(i) + 1]), c.widths[i], 0.05f);
    }
}

TEST_F(ShapeDialogCommandsTest, OuterOnlyReachesBothPasses)
{
    for (bool outerOnly : { false, true }) {
        SCOPED_TRACE(outerOnly ? "outer only" : "all outlines");
        Fresh();
        // A frame: the inner box lies inside the outer one.
        PathShape* outer = AddBox(0, 0, 60, 60);
        PathShape* inner = AddBox(20, 20, 20, 20);
        Select({ outer, inner });
        OffsetSettings settings;
        settings.direction = 2;
        settings.distance = 1.0f;
        settings.outerOnly = outerOnly;
        ASSERT_TRUE(OffsetShapes(sel().shapes, settings, &layer));
        const QList<Shape*> shapes = PageShapes();
        ASSERT_EQ(shapes.size(), 4);
        // Outer only keeps one outline in each pass; otherwise the hole
        // comes along as a second path of a group.
        for (Shape* result : { shapes[2], shapes[3] })
            EXPECT_EQ(result->GetType(), outerOnly ? ShapeType::Path : ShapeType::Group);
        EXPECT_NEAR(Width(shapes[2]), 58.0f, 0.05f);
        EXPECT_NEAR(Width(shapes[3]), 62.0f, 0.05f);
    }
}

TEST_F(ShapeDialogCommandsTest, OffsetOptionsDeleteAndSelect)
{
    PathShape* box = AddBox(10, 10, 40, 20);
    Select({ box });
    OffsetSettings settings;
    settings.distance = 1.0f;
    settings.deleteOriginals = true;
    settings.selectOutput = true;
    ASSERT_TRUE(OffsetShapes(sel().shapes, settings, &layer));
    EXPECT_EQ(Steps(), 1);
    EXPECT_EQ(NewestStep(), QStringLiteral("Offset shapes"));
    const QList<Shape*> shapes = PageShapes();
    ASSERT_EQ(shapes.size(), 1);
    EXPECT_NE(shapes.first(), box);
    EXPECT_EQ(sel().shapes, shapes);

    history().Undo();
    EXPECT_EQ(PageShapes(), QList<Shape*> { box });
}

TEST_F(ShapeDialogCommandsTest, OffsetRestoresSelectionOnlyForShapesOfOneArray)
{
    struct Case
    {
        const char* name;
        int arrays; // 0 none, 1 both shapes of one array, 2 one each
        bool resultsSelected;
    };
    for (const Case& c :
        { Case { "no array", 0, false }, Case { "one array", 1, true }, Case { "two arrays", 2, false } }) {
        SCOPED_TRACE(c.name);
        Fresh();
        PathShape* a = AddBox(0, 0, 10, 10);
        PathShape* b = AddBox(50, 0, 10, 10);
        ArrayShape first;
        ArrayShape second;
        if (c.arrays >= 1) a->OwnerArray = b->OwnerArray = &first;
        if (c.arrays == 2) b->OwnerArray = &second;
        Select({ a, b });
        OffsetSettings settings;
        settings.distance = 1.0f;
        ASSERT_TRUE(OffsetShapes(sel().shapes, settings, &layer));
        const QList<Shape*> shapes = PageShapes();
        ASSERT_EQ(shapes.size(), 3);
        EXPECT_EQ(sel().shapes.contains(shapes[2]), c.resultsSelected);
        history().Undo();
        EXPECT_EQ(sel().shapes, (QList<Shape*> { a, b }));
        a->OwnerArray = b->OwnerArray = nullptr;
    }
}

TEST_F(ShapeDialogCommandsTest, OffsetOfNothingRecordsNothing)
{
    OffsetSettings settings;
    EXPECT_FALSE(OffsetShapes({}, settings, &layer));
    // An open line vanishes when shrunk.
    auto* line = Add(new PathShape);
    line->AddVert(Point2 { 0, 0 });
    line->AddVert(Point2 { 10, 0 });
    line->AddPrim(Prim::Line, 0, 1);
    settings.direction = 1;
    EXPECT_FALSE(OffsetShapes({ line }, settings, &layer));
    EXPECT_EQ(Steps(), 0);
}

TEST_F(ShapeDialogCommandsTest, OffsetSettingsRoundTripThroughThePreferences)
{
    Preferences prefs;
    OffsetSettings s;
    s.direction = 2;
    s.corners = 1;
    s.distance = 3.5f;
    s.outerOnly = s.selectOutput = s.deleteOriginals = s.optimizeOutput = true;
    s.StoreTo(prefs);
    EXPECT_EQ(prefs.OffsetDirection, 2);
    EXPECT_EQ(prefs.OffsetCorners, 1);
    EXPECT_FLOAT_EQ(prefs.OffsetDistance, 3.5f);
    EXPECT_EQ(OffsetSettings::FromPreferences(prefs), s);
}

TEST_F(ShapeDialogCommandsTest, CircularArrayLeavesTheCentreOutOfTheSelection)
{
    PathShape* a = AddBox(0, 0, 10, 10);
    PathShape* centre = AddBox(50, 50, 2, 2);
    // The dialog's preview copies are in the project already.
    QList<Shape*> copies { AddBox(100, 0, 10, 10), AddBox(0, 100, 10, 10) };
    const QList<Shape*> made = copies;
    Select({ a, centre });
    RecordCircularArray(copies, { a, centre }, true, true, false);

    EXPECT_TRUE(copies.isEmpty());
    EXPECT_EQ(Steps(), 1);
    EXPECT_EQ(NewestStep(), QStringLiteral("Create Circular Array"));
    EXPECT_EQ(sel().shapes, (QList<Shape*> { a, made[0], made[1] }));
    EXPECT_EQ(PageShapes().size(), 4);
    history().Undo();
    EXPECT_EQ(PageShapes(), (QList<Shape*> { a, centre }));
}

TEST_F(ShapeDialogCommandsTest, CircularArrayGroupsWhenAsked)
{
    PathShape* a = AddBox(0, 0, 10, 10);
    QList<Shape*> copies { AddBox(100, 0, 10, 10) };
    RecordCircularArray(copies, { a }, false, false, true);
    const QList<Shape*> shapes = PageShapes();
    ASSERT_EQ(shapes.size(), 1);
    EXPECT_EQ(shapes.first()->GetType(), ShapeType::Group);
    EXPECT_EQ(Steps(), 1);
}

TEST_F(ShapeDialogCommandsTest, CopyAlongPathSelectsInTheSameStep)
{
    PathShape* copied = AddBox(0, 0, 5, 5);
    PathShape* path = AddBox(20, 20, 50, 50);
    Select({ copied, path });
    const QList<Shape*> copies { Box(20, 20, 5, 5), Box(70, 20, 5, 5) };
    RecordCopyAlongPath(copies, copied, true);
    EXPECT_EQ(Steps(), 1);
    EXPECT_EQ(NewestStep(), QStringLiteral("Copy along path"));
    EXPECT_EQ(sel().shapes, (QList<Shape*> { copied, copies[0], copies[1] }));
    history().Undo();
    EXPECT_EQ(PageShapes(), (QList<Shape*> { copied, path }));
    EXPECT_EQ(sel().shapes, (QList<Shape*> { copied, path }));
}

TEST(TracePixelTransform, PixelCornersLandOnTheImageCorners)
{
    struct Case
    {
        const char* name;
        Matrix2 bitmap;
    };
    const Case cases[] = {
        { "identity", Matrix2() },
        { "moved", Matrix2(1, 0, 0, 1, 30, -12) },
        { "turned a quarter", Matrix2(0, 1, -1, 0, 5, 7) },
        { "turned and stretched", Matrix2(0, 2, -0.5f, 0, 5, 7) },
    };
    // 20 x 10 mm from 100 x 25 pixels: the pixels are not square.
    const float x0 = 10.0f, y0 = 5.0f;
    const int pw = 100, ph = 25;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Matrix2 m = TracePixelTransform(c.bitmap, x0, y0, pw, ph);
        for (const auto& [pixel, local] : { std::pair { Point2(0, 0), Point2(-x0, -y0) },
                 std::pair { Point2(float(pw), 0), Point2(x0, -y0) },
                 std::pair { Point2(0, float(ph)), Point2(-x0, y0) },
                 std::pair { Point2(float(pw), float(ph)), Point2(x0, y0) } }) {
            const Point2 got = m.Map(pixel);
            const Point2 want = c.bitmap.Map(local);
            EXPECT_NEAR(got.x, want.x, 1e-4f) << pixel.x << "," << pixel.y;
            EXPECT_NEAR(got.y, want.y, 1e-4f) << pixel.x << "," << pixel.y;
        }
    }
}

TEST_F(ShapeDialogCommandsTest, TraceGroupsTheShapesOverTheBitmapAndMayDeleteIt)
{
    for (bool deleteBitmap : { false, true }) {
        SCOPED_TRACE(deleteBitmap ? "delete" : "keep");
        Fresh();
        auto* bitmap = Add(new BitmapShape);
        bitmap->HalfWidth = 10;
        bitmap->HalfHeight = 5;
        bitmap->Transform = Matrix2(Point2(50, 50));
        // A pixel box from (0, 0) to (100, 50) of a 100 x 50 image.
        Shape* group = RecordTrace(bitmap, { Box(0, 0, 100, 50) }, 100, 50, deleteBitmap, &layer);
        ASSERT_NE(group, nullptr);
        EXPECT_EQ(Steps(), 1);
        EXPECT_EQ(NewestStep(), QStringLiteral("Trace Bitmap"));
        EXPECT_EQ(group->GetLayer(), &layer);
        EXPECT_TRUE(BoundsAre(group, 40, 45, 20, 10));
        EXPECT_EQ(sel().shapes, QList<Shape*> { group });
        EXPECT_EQ(PageShapes().contains(bitmap), !deleteBitmap);
        history().Undo();
        EXPECT_EQ(PageShapes(), QList<Shape*> { bitmap });
    }
    EXPECT_EQ(RecordTrace(nullptr, {}, 1, 1, false, &layer), nullptr);
}

} // namespace
