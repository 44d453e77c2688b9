// The selection as the history moves: whatever an undo or a redo takes off
// the page leaves the selection too, also when the selection changed since
// without a step, so that no command reaches a shape its step now owns.
#include "core/ShapeSelection.h"
#include "shapes/parametric/RectShape.h"
#include "undo/UndoImportShape.h"
#include "undo/UndoManager.h"
#include "undo/UndoNode.h"
#include "undo/tests/RecordingSelectionHost.h"
#include "undo/tests/UndoTestSupport.h"

#include <gtest/gtest.h>

namespace {

// Takes a shape off the page as it is made and on redo, and knows nothing
// of the selection.
class TakeOff : public UndoNode
{
public:
    TakeOff(UndoShapeHost& page, Shape* shape)
        : page(page)
        , shape(shape)
    {
        Redo();
    }
    ~TakeOff() override
    {
        if (!page.HasShape(shape)) delete shape;
    }
    QString DisplayName() const override { return QStringLiteral("Take off"); }
    void Undo() override { page.AddShape(shape, true); }
    void Redo() override { page.RemoveShape(shape, true); }

    UndoShapeHost& page;
    Shape* shape;
};

class SelectionThroughHistoryTest : public ::testing::Test
{
protected:
    void SetUp() override { history.Clear(); }
    void TearDown() override
    {
        host.selection.Set({});
        history.Clear();
    }
    Shape* Make()
    {
        auto* r = new RectShape;
        r->Rx = r->Ry = 5.0f;
        return r;
    }
    Shape* Add()
    {
        Shape* s = Make();
        page.AddShape(s, true);
        return s;
    }
    QList<Shape*> Selected() const { return host.selection.shapes; }

    FakePage page;
    RecordingSelectionHost host;
    UndoManager& history = UndoManager::Instance();
};

} // namespace

TEST_F(SelectionThroughHistoryTest, AnUndoneImportLeavesASelectionMadeWithoutAStep)
{
    Shape* kept = Add();
    Shape* imported = Make();
    history.Push(new UndoImportShape(imported, QStringLiteral("Import"), false));
    host.SetSelection({ imported, kept });
    const int sets = host.sets;

    history.Undo();
    EXPECT_FALSE(page.HasShape(imported));
    EXPECT_EQ(Selected(), QList<Shape*> { kept });
    EXPECT_EQ(host.sets, sets + 1) << "the change is announced once";

    history.Redo();
    EXPECT_TRUE(page.HasShape(imported));
    EXPECT_EQ(Selected(), QList<Shape*> { kept }) << "a redo selects only what its step selects";
    EXPECT_EQ(host.sets, sets + 1) << "nothing left the page: no new selection";
}

TEST_F(SelectionThroughHistoryTest, ARedoThatTakesAShapeOffLeavesTheSelection)
{
    Shape* kept = Add();
    Shape* taken = Add();
    history.Push(new TakeOff(page, taken));
    history.Undo();
    ASSERT_TRUE(page.HasShape(taken));
    host.SetSelection({ kept, taken });

    history.Redo();
    EXPECT_FALSE(page.HasShape(taken));
    EXPECT_EQ(Selected(), QList<Shape*> { kept });
    history.Undo();
    EXPECT_EQ(Selected(), QList<Shape*> { kept }) << "an undo selects nothing of its own";
}
