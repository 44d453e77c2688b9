#include "core/ShapeSelection.h"
#include "project/Project.h"
#include "project/ProjectPage.h"
#include "shapes/ShapeBreakApart.h"
#include "shapes/tests/ShapeTestSupport.h"
#include "undo/UndoManager.h"
#include "undo/UndoShapeCommands.h"
#include "undo/UndoShapeHost.h"

namespace {

class CommandSelection : public UndoSelectionHost
{
public:
    CommandSelection() { UndoSelectionHost::SetCurrent(this); }
    ~CommandSelection() override
    {
        selection.shapes.clear();
        UndoSelectionHost::SetCurrent(nullptr);
    }
    ShapeSelection& Selection() override { return selection; }
    void SetSelection(const QList<Shape*>& shapes) override { selection.Set(shapes); }
    ShapeSelection selection { 0 };
};

class ShapeCommandsUndoTest : public RegistryFixture
{
protected:
    void SetUp() override
    {
        RegistryFixture::SetUp();
        project.MakeCurrent();
        square = MakeSquare(0, 0, 10);
        project.AddShape(square, true);
        host.selection.Set({ square });
    }
    void TearDown() override
    {
        host.selection.shapes.clear();
        history.Clear();
        RegistryFixture::TearDown();
    }
    QList<Shape*> page() const
    {
        QList<Shape*> out;
        for (MinNode* n = project.Page(0)->shapes.head; n; n = n->next)
            out.append(static_cast<Shape*>(n));
        return out;
    }
    CommandSelection host;
    Project project;
    UndoManager history;
    Shape* square = nullptr;
};

} // namespace

// The command only describes the change; the pushed steps carry it out, so
// one undo must bring back the square and one redo the four lines.
TEST_F(ShapeCommandsUndoTest, BreakApartIsOneUndoableStepOnTheRealHistory)
{
    UndoShapeCommands undo(history);
    BreakApart(host.selection, undo);

    const QList<Shape*> pieces = page();
    ASSERT_EQ(pieces.size(), 4);
    EXPECT_FALSE(project.HasShape(square));
    EXPECT_EQ(host.selection.shapes.size(), 4);
    EXPECT_EQ(history.UndoText(), "Break apart");

    history.Undo();
    EXPECT_EQ(page(), QList<Shape*> { square });
    EXPECT_FALSE(history.CanUndo());
    EXPECT_EQ(host.selection.shapes.size(), 1);

    history.Redo();
    EXPECT_EQ(page().size(), 4);
    EXPECT_FALSE(project.HasShape(square));
}
