// The rule-based selection commands over a fake window: contained shapes,
// smaller shapes, open shapes, the shapes of a layer and the inverted
// selection; each new selection is one step.

#include "DesignCommandsFixture.h"

#include "cnc/Cut_Pocket.h"
#include "cnc/Cut_Profile.h"
#include "shapes/bitmap/BitmapShape.h"
#include "shapes/parametric/RectShape.h"
#include "shapes/text/TextShape.h"

#include <QImage>

namespace {

class SelectionCommands : public DesignCommandsFixture
{
public:
    RectShape* Rectangle(float cx, float cy, float rx, float ry)
    {
        auto* r = new RectShape;
        r->Rx = rx;
        r->Ry = ry;
        r->Transform = Matrix2(Point2(cx, cy));
        r->SetLayer(theApp.layers.value(2));
        r->InvalidateAll();
        return Add(r);
    }
    BitmapShape* Bitmap()
    {
        auto* b = new BitmapShape;
        QImage image(20, 20, QImage::Format_Grayscale8);
        image.fill(100);
        EXPECT_TRUE(b->SetImage(image, false, true));
        b->SetTransform(Matrix2(Point2(50, 50)));
        return Add(b);
    }
};

TEST_F(SelectionCommands, SelectContainedTakesTheContainerOnceAndWhatLiesInside)
{
    RectShape* frame = Rectangle(50, 50, 50, 25);
    Shape* inner = Add(Box(10, 40, 10, 10));
    Shape* crossing = Add(Box(90, 40, 30, 10));
    Shape* outside = Add(Box(200, 40, 10, 10));
    Shape* innerToo = Add(Box(60, 40, 10, 10));
    Select({ frame, outside });
    commands->on_actionSelect_Contained_Shapes_triggered();
    EXPECT_EQ(Selected(), (QList<Shape*> { frame, inner, innerToo }));
    EXPECT_FALSE(Selected().contains(crossing));
    EXPECT_EQ(Steps(), 1);
    // Again from the new selection: the same shapes, the container still once.
    commands->on_actionSelect_Contained_Shapes_triggered();
    EXPECT_EQ(Selected(), (QList<Shape*> { frame, inner, innerToo }));
}

TEST_F(SelectionCommands, SelectContainedNeedsABasicClosedPath)
{
    struct Case
    {
        const char* name;
        std::function<Shape*(SelectionCommands&)> make;
        const char* text;
    };
    const Case cases[] = {
        { "a text",
            [](SelectionCommands& t) {
                auto* text = new TextShape;
                text->SetText(QStringLiteral("O"));
                return static_cast<Shape*>(t.Add(text));
            },
            "The selected object is either a compound shape or an open shape\nYou must select a basic closed "
            "path." },
        { "an open path",
            [](SelectionCommands& t) {
                return static_cast<Shape*>(t.Add(Polyline({ { 0, 0 }, { 9, 9 } })));
            },
            "The selected object is either a compound shape or an open shape\nYou must select a basic closed "
            "path." },
        { "a bitmap", [](SelectionCommands& t) { return static_cast<Shape*>(t.Bitmap()); },
            "The selected object is either a group or bitmap\nYou must select a basic closed path." },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        answers.requests.clear();
        Shape* s = c.make(*this);
        Select({ s });
        const int steps = Steps();
        commands->on_actionSelect_Contained_Shapes_triggered();
        ASSERT_EQ(answers.requests.size(), 1);
        EXPECT_EQ(answers.requests[0].title, QStringLiteral("Not a compatible shape"));
        EXPECT_EQ(answers.requests[0].text, QLatin1String(c.text));
        EXPECT_EQ(Steps(), steps);
    }
}

TEST_F(SelectionCommands, SelectSmallerShapesSkipsHiddenAndLockedAndTakesEqualAreas)
{
    Shape* chosen = Add(Box(0, 0, 10, 10));
    Shape* equal = Add(Box(20, 0, 20, 5));
    Shape* bigger = Add(Box(50, 0, 20, 20));
    Shape* hidden = Add(Box(80, 0, 5, 5));
    hidden->SetLayer(theApp.layers.value(3));
    theApp.layers.value(3)->hide = 1;
    Shape* locked = Add(Box(90, 0, 5, 5));
    locked->SetFlag(Shape::Locked, true);
    auto* group = new GroupShape;
    Shape* member = Box(0, 50, 4, 4);
    group->AddChild(member, false);
    group->RefreshBounds();
    Add(group);
    Select({ chosen });
    commands->on_actionSelect_shapes_smaller_than_selected_triggered();
    theApp.layers.value(3)->hide = 0;
    EXPECT_EQ(Selected(), (QList<Shape*> { chosen, equal, member }));
    EXPECT_FALSE(Selected().contains(bigger));
    // The member was taken out of its group in the same step.
    EXPECT_EQ(member->Parent, nullptr);
    EXPECT_EQ(Steps(), 1);
    EXPECT_EQ(history().UndoText(), QStringLiteral("Select smaller shapes"));
}

TEST_F(SelectionCommands, SelectSmallerShapesAloneReselectsTheOneShapeAsAStep)
{
    Shape* only = Add(Box(0, 0, 10, 10));
    Add(Box(50, 0, 20, 20));
    Select({ only });
    commands->on_actionSelect_shapes_smaller_than_selected_triggered();
    EXPECT_EQ(Selected(), QList<Shape*> { only });
    EXPECT_EQ(Steps(), 1);
}

TEST_F(SelectionCommands, SelectOpenShapesSetToScanTakesOnlyPocketedOpenPaths)
{
    auto* profile = new Cut_Profile;
    auto* pocket = new Cut_Pocket;
    theApp.cutRegistry->AddCut(profile);
    theApp.cutRegistry->AddCut(pocket);
    Shape* profiled = Add(Polyline({ { 0, 0 }, { 10, 10 } }));
    Shape* pocketed = Add(Polyline({ { 20, 0 }, { 30, 10 } }));
    Shape* plain = Add(Polyline({ { 40, 0 }, { 50, 10 } }));
    Shape* closedPocket = Add(Box(60, 0, 10, 10));
    theApp.cutRegistry->AssignShape(profiled, profile);
    theApp.cutRegistry->AssignShape(pocketed, pocket);
    theApp.cutRegistry->AssignShape(closedPocket, pocket);

    commands->on_actionSelect_open_shapes_set_to_scan_triggered();
    EXPECT_EQ(Selected(), QList<Shape*> { pocketed });
    commands->on_actionSelect_open_vectors_triggered();
    EXPECT_EQ(Selected(), (QList<Shape*> { profiled, pocketed, plain }));
    EXPECT_EQ(Steps(), 2);
}

TEST_F(SelectionCommands, InvertWithEverythingSelectedEmptiesAndReturnsToTheSelectionTool)
{
    Shape* a = Add(Box(0, 0, 10, 10));
    Shape* b = Add(Box(20, 0, 10, 10));
    Shape* c = Add(Box(40, 0, 10, 10));
    Select({ a });
    commands->on_actionInvert_Selection_triggered();
    EXPECT_EQ(Selected(), (QList<Shape*> { b, c }));
    Select({ a, b, c });
    host.toolModes.clear();
    commands->on_actionInvert_Selection_triggered();
    EXPECT_TRUE(Selected().isEmpty());
    EXPECT_EQ(host.toolModes, QList<int> { 1 });
    EXPECT_EQ(host.toolCancels, 2) << "the running tool is cancelled first";
    history().Undo();
    EXPECT_EQ(Selected().size(), 3);
}

TEST_F(SelectionCommands, LayerShapesComeFromTheLayersPanelsChoice)
{
    Layer* layer = theApp.layers.value(5);
    Shape* loose = Add(Box(0, 0, 10, 10));
    loose->SetLayer(layer);
    Add(Box(20, 0, 10, 10));
    auto* group = new GroupShape;
    Shape* member = Box(40, 0, 10, 10);
    member->SetLayer(layer);
    group->AddChild(member, false);
    group->RefreshBounds();
    Add(group);

    commands->on_actionSelect_layer_vectors_triggered();
    EXPECT_EQ(Steps(), 0) << "no layer chosen";
    host.panelLayer = layer;
    commands->on_actionSelect_layer_vectors_triggered();
    EXPECT_EQ(Selected(), (QList<Shape*> { loose, member }));
    EXPECT_EQ(member->Parent, nullptr);
    EXPECT_EQ(history().UndoText(), QStringLiteral("Select layer shapes"));
}

} // namespace
