// Shapes in the project without a step of their own (previews, a new text
// being typed): the selection never takes a preview, and a shape that goes
// without a step leaves the selection and every selection a step restores.
#include "undo/ShapesOutsideHistory.h"
#include "core/ShapeSelection.h"
#include "shapes/GroupShape.h"
#include "shapes/parametric/RectShape.h"
#include "undo/UndoChangeSelection.h"
#include "undo/UndoGroup.h"
#include "undo/UndoImportShape.h"
#include "undo/UndoManager.h"
#include "undo/tests/RecordingSelectionHost.h"
#include "undo/tests/UndoTestSupport.h"

#include <gtest/gtest.h>

namespace {

class ShapesOutsideHistoryTest : public ::testing::Test
{
protected:
    void SetUp() override { history.Clear(); }
    void TearDown() override
    {
        while (history.openGroups.head)
            history.EndGroup();
        host.selection.Set({});
        history.Clear();
    }
    Shape* Add()
    {
        auto* r = new RectShape;
        r->Rx = r->Ry = 5.0f;
        page.AddShape(r, true);
        return r;
    }
    QList<Shape*> Selected() const { return host.selection.shapes; }

    FakePage page;
    RecordingSelectionHost host;
    UndoManager& history = UndoManager::Instance();
};

} // namespace

TEST_F(ShapesOutsideHistoryTest, APreviewIsNeverSelectedAndNoSelectionStepKeepsIt)
{
    Shape* a = Add();
    auto* group = new GroupShape;
    Shape* member = new RectShape;
    group->AddChild(member, true);
    page.AddShape(group, true);
    MarkPreviewShapes({ group }, true);
    EXPECT_TRUE(group->IsPreview());
    EXPECT_TRUE(member->IsPreview()) << "what a preview holds is one too";

    ShapeSelection& selection = host.selection;
    selection.Set({ group, a, member });
    EXPECT_EQ(Selected(), QList<Shape*> { a });
    EXPECT_FALSE(selection.Add(group));
    EXPECT_FALSE(selection.InsertAt(0, member));
    EXPECT_FALSE(group->IsSelected());
    EXPECT_EQ(Selected(), QList<Shape*> { a });

    // The clipboard is no selection: it owns copies, never previews.
    {
        ShapeSelection clipboard(1);
        auto* copy = new RectShape;
        copy->SetPreview(true);
        EXPECT_TRUE(clipboard.Add(copy));
    }

    history.Push(new UndoChangeSelection(QList<Shape*> { group, a }));
    auto* step = static_cast<UndoChangeSelection*>(history.undoList.head);
    EXPECT_EQ(step->newSelection, QList<Shape*> { a });

    // Handed to a real step, it is a shape like any other.
    MarkPreviewShapes({ group }, false);
    EXPECT_FALSE(member->IsPreview());
    EXPECT_TRUE(selection.Add(group));

    // A new text being typed is none of the user's shapes yet either.
    auto* typed = new RectShape;
    page.AddShape(typed, true);
    typed->SetNewText(true);
    EXPECT_TRUE(typed->IsOutsideHistory());
    EXPECT_FALSE(typed->IsPreview()) << "it is written as it stands";
    EXPECT_FALSE(selection.Add(typed));
    typed->SetNewText(false);
    EXPECT_TRUE(selection.Add(typed));
}

TEST_F(ShapesOutsideHistoryTest, AShapeGoneWithoutAStepLeavesEverySelectionTheHistoryRestores)
{
    Shape* a = Add();
    Shape* b = Add();
    Shape* c = Add();
    page.RemoveShape(c, true);
    // Applied: a selection step and a group of another one and an import
    // that selects what it adds.
    history.Push(new UndoChangeSelection(QList<Shape*> { a, b }));
    auto* first = static_cast<UndoChangeSelection*>(history.undoList.head);
    history.BeginGroup();
    history.Push(new UndoChangeSelection(QList<Shape*> { a }));
    history.Push(new UndoImportShape(c, QStringLiteral("Import"), true));
    history.EndGroup();
    auto* group = static_cast<UndoGroup*>(history.undoList.head);
    auto* inGroup = static_cast<UndoChangeSelection*>(group->children.tail);
    auto* import = static_cast<UndoImportShape*>(group->children.head);
    // Undone: one more, in the redo list once the open group below is there.
    history.Push(new UndoChangeSelection(QList<Shape*> { b, a }));
    auto* undone = static_cast<UndoChangeSelection*>(history.undoList.head);
    // Still open: a group with a selection of its own.
    history.BeginGroup();
    history.Push(new UndoChangeSelection(QList<Shape*> { a, c }));
    auto* open
        = static_cast<UndoChangeSelection*>(static_cast<UndoGroup*>(history.openGroups.head)->children.head);
    history.Undo();
    ASSERT_EQ(history.redoList.head, undone);
    ASSERT_EQ(Selected(), (QList<Shape*> { c }));

    host.SetSelection({ a, c });
    const int sets = host.sets;
    DiscardShapesOutsideHistory({ a });
    EXPECT_FALSE(page.HasShape(a));
    EXPECT_EQ(Selected(), QList<Shape*> { c }) << "out of the selection at once";
    EXPECT_EQ(host.sets, sets + 1) << "and the change is announced";
    EXPECT_EQ(first->newSelection, QList<Shape*> { b });
    EXPECT_TRUE(first->oldSelection.isEmpty());
    EXPECT_TRUE(inGroup->newSelection.isEmpty());
    EXPECT_EQ(inGroup->oldSelection, QList<Shape*> { b });
    EXPECT_TRUE(import->previousSelection.isEmpty());
    EXPECT_EQ(undone->newSelection, QList<Shape*> { b });
    EXPECT_EQ(open->newSelection, QList<Shape*> { c });
    EXPECT_EQ(open->oldSelection, QList<Shape*> { b });

    // Back and forth through the whole history: the freed shape never comes back.
    history.EndGroup();
    while (history.CanUndo()) {
        history.Undo();
        for (const Shape* s : Selected())
            EXPECT_TRUE(page.HasShape(s));
    }
    while (history.CanRedo()) {
        history.Redo();
        for (const Shape* s : Selected())
            EXPECT_TRUE(page.HasShape(s));
    }
}

TEST_F(ShapesOutsideHistoryTest, ForgettingWhatIsNotSelectedAnnouncesNothing)
{
    Shape* a = Add();
    Shape* b = Add();
    host.SetSelection({ a });
    const int sets = host.sets;
    ForgetShapesOutsideHistory({ b });
    EXPECT_EQ(host.sets, sets);
    EXPECT_EQ(Selected(), QList<Shape*> { a });
    ForgetShapesOutsideHistory({});
    EXPECT_EQ(Selected(), QList<Shape*> { a });
}
