// Layer switches, moves to other layers, and the steps that restore a tool's
// own state.
#include "core/AppContext.h"
#include "core/LaserEventType.h"
#include "shapes/GroupShape.h"
#include "shapes/Layer.h"
#include "shapes/PathShape.h"
#include "shapes/bitmap/BitmapShape.h"
#include "shapes/model/ModelShape.h"
#include "undo/UndoChangeCutIndex.h"
#include "undo/UndoChangeDeformPoints.h"
#include "undo/UndoChangeLayer.h"
#include "undo/UndoChangeWarpPoints.h"
#include "undo/UndoGroup.h"
#include "undo/UndoManager.h"
#include "undo/UndoShapeMakerStep.h"
#include "undo/UndoToolState.h"
#include "undo/tests/UndoTestSupport.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// Fills the global layer list with eight layers whose index equals their position, so
// theApp.layers[n] and a shape's GetLayer()->index can be compared as plain numbers.
class Layers
{
public:
    Layers()
    {
        for (int i = 0; i < 8; ++i) {
            auto* layer = new Layer;
            layer->index = i;
            theApp.layers.append(layer);
        }
    }
    ~Layers()
    {
        // qDeleteAll frees the layers but leaves their pointers in the list. Without the clear,
        // the next fixture would append its layers behind eight dangling ones.
        qDeleteAll(theApp.layers);
        theApp.layers.clear();
    }
};

// Returns a bare pointer, so each caller must hand the shape to an owner, here a group or a
// unique_ptr.
PathShape* line(Layer* layer)
{
    auto* p = new PathShape;
    p->AddVert(Vert(Point2(0, 0)));
    p->AddVert(Vert(Point2(1, 0)));
    p->AddPrim(Prim::Line, 0, 1);
    p->SetLayer(layer);
    return p;
}

// Records what the steps hand back to a tool. A state of -1 means that RestoreState has not been
// called yet.
class PointsTool : public UndoToolState
{
public:
    void ApplyPoints(const QList<Point2>& p) override { points = p; }
    void RestoreState(int index) override { state = index; }
    QList<Point2> points;
    int state = -1;
};

// A step of the shape maker's group.
class Counter : public UndoNode
{
public:
    // Keeps a reference, so the counted int must outlive the step. Building a Counter does not
    // change the value; only Undo and Redo do.
    explicit Counter(int& value)
        : value(value)
    {
    }
    QString DisplayName() const override { return QString(); }
    void Undo() override { --value; }
    void Redo() override { ++value; }
    int& value;
};

// Members are destroyed in reverse order, so the history and its steps go before the layers they
// point to, and the recorder goes last.
class LayerStepsTest : public ::testing::Test
{
protected:
    EventRecorder events;
    Layers layers;
    UndoManager history;
};

} // namespace

TEST_F(LayerStepsTest, ShowAndFadeSwitchesUndo)
{
    Layer* layer = theApp.layers[2];
    // Drops whatever was recorded before the first push, so that front() and at(1) below belong to
    // that push.
    events.types.clear();
    // The two steps change the same flag of the same layer and still count as two. The first undo
    // therefore stops at fade 1 and the second reaches 0.
    history.Push(new UndoChangeLayer(layer, UndoChangeLayer::Fade, true));
    history.Push(new UndoChangeLayer(layer, UndoChangeLayer::Fade, false));
    EXPECT_EQ(history.undoList.count, 2);
    EXPECT_EQ(events.types.front(), unsigned(LE_PROJECT_MODIFIED));
    EXPECT_EQ(events.types.at(1), unsigned(LE_LAYER_CHANGED));
    history.Undo();
    EXPECT_EQ(layer->fade, 1);
    history.Undo();
    EXPECT_EQ(layer->fade, 0);
    // This step is never pushed: its constructor alone sets the flag, which is why hide is already
    // 1 on the next line.
    UndoChangeLayer hide(layer, UndoChangeLayer::Hide, true);
    EXPECT_EQ(layer->hide, 1);
    EXPECT_EQ(hide.DisplayName(), QStringLiteral("Set layer hide flag"));
    UndoChangeLayer other(layer, 7, true);
    EXPECT_EQ(other.DisplayName(), QStringLiteral("Set cut ???"));
    other.Undo();
    EXPECT_EQ(layer->hide, 1) << "an unknown kind changes nothing";
}

TEST_F(LayerStepsTest, GroupMembersMoveOneByOneAndComeBackToTheirOwnLayers)
{
    // Makes itself the current selection host, through which the step reports layer changes. It
    // records the last index, and -1 means none was reported.
    struct Window : UndoSelectionHost
    {
        Window() { UndoSelectionHost::SetCurrent(this); }
        ShapeSelection& Selection() override { return selection; }
        void SetSelection(const QList<Shape*>&) override { }
        void SetCurrentLayer(int index) override { layer = index; }
        ShapeSelection selection { 0 };
        int layer = -1;
    } window;
    GroupShape group;
    group.SetLayer(theApp.layers[0]);
    for (int i : { 1, 2, 3 })
        group.AddChild(line(theApp.layers[i]), false);
    std::unique_ptr<PathShape> locked(line(theApp.layers[4]));
    locked->SetFlag(Shape::Locked, true);
    // Starts above zero so that the loss of one user shows as 5 to 4. Layer 5 starts unused and
    // gains the three children, not the group or the locked path.
    theApp.layers[2]->useCount = 5;
    // The first two numbers are the current layer before and after the move: the window gets 5
    // when the step is built and 1 when it is undone.
    UndoChangeCutIndex step(1, 5, { &group, locked.get() }, false);
    EXPECT_EQ(window.layer, 5);
    for (MinNode* n = group.Children.head; n; n = n->next)
        EXPECT_EQ(static_cast<Shape*>(n)->GetLayer()->index, 5);
    EXPECT_EQ(group.GetLayer()->index, 0) << "the group keeps its own layer";
    EXPECT_EQ(locked->GetLayer()->index, 4);
    EXPECT_EQ(theApp.layers[2]->useCount, 4);
    EXPECT_EQ(theApp.layers[5]->useCount, 3);
    step.Undo();
    EXPECT_EQ(window.layer, 1);
    // The children must return to layers 1, 2 and 3 in turn. Putting them all on the step's old
    // layer 1 would pass for the first child only.
    int expected = 1;
    for (MinNode* n = group.Children.head; n; n = n->next)
        EXPECT_EQ(static_cast<Shape*>(n)->GetLayer()->index, expected++);
    EXPECT_EQ(theApp.layers[2]->useCount, 5);
    EXPECT_EQ(theApp.layers[5]->useCount, 0);
}

TEST_F(LayerStepsTest, BitmapsAndModelsKeepTheirLayerOnlyWhenAskedTo)
{
    struct Window : UndoSelectionHost
    {
        Window() { UndoSelectionHost::SetCurrent(this); }
        ShapeSelection& Selection() override { return selection; }
        void SetSelection(const QList<Shape*>&) override { }
        ShapeSelection selection { 0 };
    } window;
    GroupShape group;
    auto* bitmap = new BitmapShape;
    bitmap->SetLayer(theApp.layers[1]);
    auto* model = new ModelShape;
    model->SetLayer(theApp.layers[2]);
    group.AddChild(bitmap, false);
    group.AddChild(model, false);
    group.AddChild(line(theApp.layers[3]), false);
    // The line was added last, so the tail of the child list is the path that sits behind the
    // bitmap and the model.
    auto* path = static_cast<Shape*>(group.Children.tail);
    // Both rounds use the same group, which works because the undo at the end of the first puts
    // the layers back to 1, 2 and 3.
    for (const bool keep : { true, false }) {
        SCOPED_TRACE(keep);
        UndoChangeCutIndex step(0, 6, { &group }, keep);
        EXPECT_EQ(bitmap->GetLayer()->index, keep ? 1 : 6);
        EXPECT_EQ(model->GetLayer()->index, keep ? 2 : 6);
        EXPECT_EQ(path->GetLayer()->index, 6);
        // The kept shapes still take their place in the saved list: the
        // path behind them gets its own layer back.
        ASSERT_EQ(step.savedLayers.size(), 3);
        step.Undo();
        EXPECT_EQ(bitmap->GetLayer()->index, 1);
        EXPECT_EQ(model->GetLayer()->index, 2);
        EXPECT_EQ(path->GetLayer()->index, 3);
    }
}

TEST_F(LayerStepsTest, PointStepsOutliveTheirTool)
{
    auto tool = std::make_unique<PointsTool>();
    const QList<Point2> before { { 0, 0 }, { 1, 0 }, { 1, 1 }, { 0, 1 } };
    const QList<Point2> after { { 0, 0 }, { 2, 0 }, { 1, 1 }, { 0, 1 } };
    history.Push(new UndoChangeWarpPoints(*tool, before, after));
    history.Push(new UndoChangeWarpPoints(*tool, after, before));
    history.Push(new UndoChangeDeformPoints(*tool, before, after));
    EXPECT_EQ(history.undoList.count, 3);
    // Takes back the deform step, the newest one, so the tool receives that step's first list.
    history.Undo();
    EXPECT_EQ(tool->points, before);
    // The tool discards only the newest steps of its kind as it goes; the
    // older ones stay in the history and must not reach the dead tool.
    tool.reset();
    // The two undos empty the undo list and the redo brings one step back, which gives the count
    // of 1 below. No points can be applied any more, but the history still has to move.
    history.Undo();
    history.Undo();
    history.Redo();
    EXPECT_EQ(history.undoList.count, 1);
}

TEST_F(LayerStepsTest, TheShapeMakerStepReplaysItsShapesAndTheToolsState)
{
    int shapes = 0;
    auto* group = new UndoGroup(QStringLiteral("Shape Maker"));
    group->children.InsertAfter(nullptr, new Counter(shapes));
    auto tool = std::make_unique<PointsTool>();
    // Neither the push nor the step's constructor runs Counter::Redo, so the count has to be 1
    // beforehand for the undo to bring it to 0.
    ++shapes; // the tool made the change itself
    // The step gets the tool's id instead of a pointer to it. With state 3, undo restores the
    // state before it, 2, and redo restores 3.
    history.Push(new UndoShapeMakerStep(group, tool->ToolId(), 3));
    EXPECT_EQ(history.UndoText(), QStringLiteral("Shape Maker"));
    history.Undo();
    EXPECT_EQ(shapes, 0);
    EXPECT_EQ(tool->state, 2);
    history.Redo();
    EXPECT_EQ(tool->state, 3);
    // The redo above raised shapes to 1 again, so the final 0 shows that the group's undo still
    // ran with the tool gone.
    tool.reset();
    history.Undo();
    EXPECT_EQ(shapes, 0) << "the shapes follow without the tool";
}
