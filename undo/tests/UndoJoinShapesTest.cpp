/*
 * Joins open lines with JoinShapes on top of a real undo history and checks that a single undo
 * brings back the shapes, the selection and the parent links. Both tests build lines, run the job
 * on them and then walk the history back; the page test also goes forward again. Page, selection
 * and history live in the fixture, so the job's changes and the undo steps act on the same objects
 * the assertions read.
 */
#include "core/ShapeSelection.h"
#include "geometry/JoinShapes.h"
#include "shapes/GroupShape.h"
#include "shapes/PathShape.h"
#include "undo/UndoManager.h"
#include "undo/UndoShapeCommands.h"
#include "undo/tests/UndoTestSupport.h"

#include <gtest/gtest.h>

namespace {

PathShape* Line(Point2 a, Point2 b)
{
    auto* p = new PathShape;
    p->AddVert(a);
    p->AddVert(b);
    // The primitive names its ends by vertex index, so both vertices go in first.
    p->AddPrim(Prim::Line, 0, 1);
    return p;
}

// The main window's selection for the duration of a test.
class FakeSelection : public UndoSelectionHost
{
public:
    FakeSelection() { UndoSelectionHost::SetCurrent(this); }
    ~FakeSelection() override { UndoSelectionHost::SetCurrent(nullptr); }
    ShapeSelection& Selection() override { return selection; }
    void SetSelection(const QList<Shape*>& shapes) override { selection.Set(shapes); }
    ShapeSelection selection { 0 };
};

QList<Shape*> PageShapes(const FakePage& page)
{
    QList<Shape*> out;
    for (MinNode* n = page.list.head; n; n = n->next)
        out.append(static_cast<Shape*>(n));
    return out;
}

class JoinUndoTest : public ::testing::Test
{
protected:
    ~JoinUndoTest() override
    {
        // The destructor body runs before any member is destroyed, so the steps go while page,
        // selection and event recorder still exist.
        history.Clear();
        selection.selection.Clear();
        UndoShapeHost::SetCurrent(nullptr);
    }
    EventRecorder events;
    FakePage page;
    FakeSelection selection;
    UndoManager history;
    // Takes a reference to the history, so it must stay declared after it.
    UndoShapeCommands commands { history };
};

} // namespace

TEST_F(JoinUndoTest, OneUndoBringsBackTheInputsAndTheSelection)
{
    PathShape* a = Line({ 0, 0 }, { 10, 0 });
    // The ends lie 0.01 apart, inside the tolerance of 0.05 set below, so they still count as
    // meeting.
    PathShape* b = Line({ 10.01f, 0 }, { 10, 10 });
    PathShape* other = Line({ 50, 0 }, { 60, 0 });
    for (Shape* s : { a, b, other })
        page.AddShape(s, true);
    selection.SetSelection({ a, b, other });

    JoinShapes job;
    job.undo = &commands;
    job.tolerance = 0.05f;
    job.setShapes({ a, b });
    ASSERT_TRUE(job.Run());

    const QList<Shape*> after = PageShapes(page);
    ASSERT_EQ(after.size(), 2);
    EXPECT_EQ(after[0], other);
    Shape* joined = after[1];
    EXPECT_EQ(joined->GetPath()->prims().size(), 2);
    EXPECT_EQ(selection.selection.shapes, (QList<Shape*> { joined }));
    EXPECT_EQ(history.UndoText(), "Join shapes");

    history.Undo();
    EXPECT_EQ(PageShapes(page).size(), 3);
    EXPECT_TRUE(PageShapes(page).contains(a));
    EXPECT_TRUE(PageShapes(page).contains(b));
    EXPECT_FALSE(PageShapes(page).contains(joined));
    EXPECT_EQ(selection.selection.shapes, (QList<Shape*> { a, b, other }));

    history.Redo();
    // Pointers are compared, so redo has to bring back the very same joined shape and not a new
    // one.
    EXPECT_EQ(PageShapes(page), (QList<Shape*> { other, joined }));
}

TEST_F(JoinUndoTest, JoinedPathsGoBackIntoTheGroupTheyCameFrom)
{
    auto* group = new GroupShape;
    // With a matrix on the group, a result converted to page units would not end at (5, 5).
    group->Transform = Matrix2(2.0f);
    PathShape* a = Line({ 0, 0 }, { 5, 0 });
    PathShape* b = Line({ 5, 0 }, { 5, 5 });
    group->AddChild(a, false);
    group->AddChild(b, false);
    page.AddShape(group, true);

    JoinShapes job;
    job.undo = &commands;
    job.setShapes({ a, b });
    ASSERT_TRUE(job.Run());
    ASSERT_EQ(group->Children.count, 1);
    Shape* joined = static_cast<Shape*>(group->Children.head);
    EXPECT_EQ(joined->Parent, group);
    const PathShape* path = joined->GetPath();
    EXPECT_EQ(path->verts()[path->prims().last().p1].pos, Point2(5, 5)) << "kept in the group's own units";

    history.Undo();
    EXPECT_EQ(group->Children.count, 2);
    EXPECT_EQ(a->Parent, group);
    EXPECT_EQ(joined->Parent, nullptr);
}
