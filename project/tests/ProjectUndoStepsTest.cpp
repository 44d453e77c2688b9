/*
 * Runs undo steps that add, import, replace, select, reorder, lock, mirror or change shapes
 * against a real two-page project. The fixture puts four lines on the second page and registers a
 * fake window that holds the selection and records the events it is sent. Some tests push a step
 * onto the history, which then owns it; others build it on the stack and call Undo and Redo
 * themselves, which works because constructing such a step already applies it. After each
 * direction the tests compare page order, selection, links, operations or events.
 */
#include "core/LaserEventDelivery.h"
#include "core/LaserEventType.h"
#include "core/ShapeSelection.h"
#include "project/Project.h"
#include "project/ProjectPage.h"
#include "shapes/GroupShape.h"
#include "shapes/tests/ShapeTestSupport.h"
#include "undo/UndoAddNewShapes.h"
#include "undo/UndoChangeDrawOrder.h"
#include "undo/UndoChangeSelection.h"
#include "undo/UndoChangeShapeLocks.h"
#include "undo/UndoChangeShapeProperties.h"
#include "undo/UndoImportShape.h"
#include "undo/UndoManager.h"
#include "undo/UndoMirrorShapes.h"
#include "undo/UndoReplaceShapes.h"
#include "undo/UndoShapeLEEvents.h"

#include <QEvent>
#include <QObject>

#include <algorithm>
#include <vector>

namespace {

using Shapes = QList<Shape*>;
using Events = std::vector<unsigned>;

// Qt's own comparison hands a null pointer to memcmp for empty lists.
bool sameList(const Shapes& a, const Shapes& b)
{
    // The sizes are compared first because this form of std::equal reads as many elements from b
    // as a holds.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin());
}

// The main window's part: its selection and the events it is sent.
class FakeWindow : public QObject, public UndoSelectionHost
{
public:
    FakeWindow()
    {
        // Events and selection calls reach the window through these two globals, so both must be
        // set before a test builds its first step.
        MainWindowReceiver = this;
        UndoSelectionHost::SetCurrent(this);
    }
    ~FakeWindow() override
    {
        selection.shapes.clear(); // the project owns the shapes
        MainWindowReceiver = nullptr;
    }
    bool event(QEvent* e) override
    {
        // Types 1000 to 1099 are recorded and reported as handled; 1100 and above, or below 1000,
        // take Qt's normal path.
        if (e->type() < 1000 || e->type() >= 1100) return QObject::event(e);
        events.push_back(unsigned(e->type()));
        return true;
    }
    ShapeSelection& Selection() override { return selection; }
    void SetSelection(const QList<Shape*>& shapes) override
    {
        // The list changes before the event goes out, so a receiver already sees the new
        // selection. The event is recorded too, so a test that compares events exactly must not
        // select shapes after its last clear.
        selection.Set(shapes);
        sendLaserEvent(LE_SELECTION_CHANGED);
    }
    ShapeSelection selection { 0 };
    Events events;
};

// A two-page project, the second page current, with history and registry.
class ProjectUndoTest : public RegistryFixture
{
protected:
    void SetUp() override
    {
        RegistryFixture::SetUp();
        project.AddPage();
        project.MakeCurrent();
        // Set before the shapes are added, since AddShape puts them on the current page; page 0
        // stays empty.
        project.currentPage = 1;
        for (int i = 0; i < 4; ++i) {
            PathShape* s = MakePolyline({ { 0, float(i) }, { 10, float(i) } }, false);
            named.append(s);
            project.AddShape(s, true);
        }
        // P, A, B, Q
        P = named[0];
        A = named[1];
        B = named[2];
        Q = named[3];
        // Drops whatever the set-up sent, so a test sees only the events of its own steps.
        window.events.clear();
    }
    void TearDown() override
    {
        // The selection is emptied first because clearing the history can delete shapes it still
        // points to.
        window.selection.shapes.clear();
        history.Clear();
        RegistryFixture::TearDown();
    }
    Shapes page(int index) const
    {
        // Follows the page's linked list from its head, so the result is in draw order: the last
        // entry is the frontmost shape.
        Shapes out;
        for (MinNode* n = project.Page(index)->shapes.head; n; n = n->next)
            out.append(static_cast<Shape*>(n));
        return out;
    }
    // Members are destroyed in reverse order: the history goes first, then the project, and the
    // window last, so it is still there for events they send.
    FakeWindow window;
    Project project;
    UndoManager history;
    Shapes named;
    Shape* P = nullptr;
    Shape* A = nullptr;
    Shape* B = nullptr;
    Shape* Q = nullptr;
};

} // namespace

TEST_F(ProjectUndoTest, AddNewShapesRoundTripOnTheCurrentPage)
{
    PathShape* n = MakePolyline({ { 0, 0 }, { 1, 1 } }, false);
    history.Push(new UndoAddNewShapes(n, nullptr, true));
    EXPECT_EQ(page(1).last(), n);
    EXPECT_TRUE(page(0).isEmpty()) << "other page untouched";
    // The whole vector is compared, so an extra, missing or reordered event fails the test.
    EXPECT_EQ(window.events, (Events { LE_PROJECT_MODIFIED, LE_LAYERS_CHANGED, LE_REDRAW, LE_UNDO_CHANGED }));
    history.Undo();
    EXPECT_FALSE(project.HasShape(n));
    // The same shape object comes back, so the step must keep it alive while it is undone.
    history.Redo();
    EXPECT_TRUE(project.HasShape(n));
    EXPECT_EQ(history.UndoText(), "Add new shapes");
}

TEST_F(ProjectUndoTest, DiscardedUndoneAddDeletesItsShapesClearingAppliedDoesNot)
{
    // Counted before the new shape exists: adding it makes live + 1, and dropping its undone step
    // must bring the count back to live.
    const int live = Shape::LiveShapeCount();
    history.Push(
        new UndoAddNewShapes(Shapes { MakePolyline({ { 0, 0 }, { 1, 1 } }, false) }, nullptr, false));
    history.Undo();
    // Pushing any new step discards the undone ones; this one carries no shapes that would disturb
    // the count.
    history.Push(new UndoShapeLEEvents);
    EXPECT_EQ(Shape::LiveShapeCount(), live) << "the undone shape went with its step";

    PathShape* kept = MakePolyline({ { 0, 0 }, { 1, 1 } }, false);
    history.Push(new UndoAddNewShapes(kept, nullptr, false));
    history.Clear();
    EXPECT_TRUE(project.HasShape(kept));
    EXPECT_EQ(Shape::LiveShapeCount(), live + 1);
}

TEST_F(ProjectUndoTest, ImportSelectsAndRestoresTheSelectionAndLinks)
{
    window.SetSelection({ P });
    auto* group = new GroupShape;
    PathShape* inner = MakePolyline({ { 0, 0 }, { 1, 1 } }, false);
    group->AddChild(inner, false);
    // Flag and pointer are set together by hand; the link is made before the group enters the
    // project.
    inner->SetFlag(Shape::IsUsedBy, true);
    inner->UsedBy = Q; // the shape that follows it
    // The false round only builds a step without shapes and deletes it unpushed; its selection
    // behaviour has a test of its own.
    for (bool select : { true, false }) {
        SCOPED_TRACE(select);
        window.SetSelection({ P });
        auto* step = new UndoImportShape(select ? Shapes { group } : Shapes {}, "Import", select);
        if (!select) {
            delete step;
            continue;
        }
        history.Push(step);
        EXPECT_EQ(window.selection.shapes, Shapes { group });
        EXPECT_EQ(project.LinkedShape(inner), Q);
        history.Undo();
        EXPECT_EQ(window.selection.shapes, Shapes { P });
        // The link spans the imported group and a shape that stays, so undo has to cut it and redo
        // has to join it again; the last lookup starts from Q to check the other end.
        EXPECT_EQ(project.LinkedShape(inner), nullptr);
        EXPECT_FALSE(project.HasShape(inner));
        history.Redo();
        EXPECT_EQ(project.LinkedShape(Q), inner);
        EXPECT_EQ(history.UndoText(), "Import");
    }
}

TEST_F(ProjectUndoTest, ImportWithoutSelectLeavesTheSelectionAlone)
{
    window.SetSelection({ A });
    PathShape* n = MakePolyline({ { 0, 0 }, { 1, 1 } }, false);
    history.Push(new UndoImportShape(n, "Trace", false));
    history.Undo();
    history.Redo();
    EXPECT_EQ(window.selection.shapes, Shapes { A });
}

TEST_F(ProjectUndoTest, ReplacedFirstShapeStaysFirstWithOperationsAndSelection)
{
    auto* cut = new TestCut;
    registry.AddCut(cut);
    registry.AssignShape(P, cut);
    // P is first on the page but second in the selection, so the two orders differ and a
    // replacement put in the wrong slot shows up in one of them.
    window.SetSelection({ A, P });
    PathShape* np = MakePolyline({ { 5, 5 }, { 6, 6 } }, false);
    history.Push(new UndoReplaceShapes({ P }, { np }, "Close paths"));
    // P has no predecessor, so np cannot be placed after a neighbour and must become the head of
    // the page.
    EXPECT_EQ(page(1), (Shapes { np, A, B, Q }));
    EXPECT_EQ(window.selection.shapes, (Shapes { A, np })) << "same slot";
    EXPECT_TRUE(np->IsSelected());
    EXPECT_EQ(registry.ShapesOf(cut), Shapes { np });
    history.Undo();
    EXPECT_EQ(page(1), (Shapes { P, A, B, Q }));
    EXPECT_EQ(window.selection.shapes, (Shapes { A, P }));
    EXPECT_EQ(registry.ShapesOf(cut), Shapes { P });
    history.Redo();
    EXPECT_EQ(page(1).first(), np);
    // P points to a deleted shape from here on and must not be used again.
    history.Clear(); // an applied replace deletes the old shape only
    EXPECT_TRUE(project.HasShape(np));
}

TEST_F(ProjectUndoTest, SelectionStepNamesAndRestoresTheOldList)
{
    struct Case
    {
        Shapes select;
        const char* name;
    };
    const Case cases[]
        = { { {}, "Clear selection" }, { { B }, "Select object" }, { { A, Q }, "Select objects" } };
    for (const Case& c : cases) {
        // Q before P is the reverse of the page order, so an undo that rebuilt the selection from
        // the page would fail.
        window.SetSelection({ Q, P });
        // Constructing the step already selects the new shapes; no history is involved.
        UndoChangeSelection step(c.select);
        EXPECT_EQ(step.DisplayName(), c.name);
        EXPECT_TRUE(sameList(window.selection.shapes, c.select));
        step.Undo();
        EXPECT_EQ(window.selection.shapes, (Shapes { Q, P })) << "in its order";
        step.Redo();
        EXPECT_TRUE(sameList(window.selection.shapes, c.select));
    }
}

TEST_F(ProjectUndoTest, DrawOrderMovesAndUndoRestoresTheOrder)
{
    struct Case
    {
        const char* label;
        Shapes move;
        bool forward;
        bool toEnd;
        Shapes after;
        int kept;
    };
    // Shapes move one after another in the order given. For "back all the way" B goes first,
    // giving B, P, A, Q, and then Q, giving Q, B, P, A. A shape already at the end it is sent to
    // is dropped from the step, hence the kept count of 0.
    const Case cases[] = {
        { "front all the way", { A, B }, true, true, { P, Q, A, B }, 2 },
        { "forward one place", { A }, true, false, { P, B, A, Q }, 1 },
        { "back one place", { B }, false, false, { P, B, A, Q }, 1 },
        { "back all the way", { B, Q }, false, true, { Q, B, P, A }, 2 },
        { "last forward drops", { Q }, true, false, { P, A, B, Q }, 0 },
        { "first back drops", { P }, false, true, { P, A, B, Q }, 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        UndoChangeDrawOrder step(c.move, c.forward, c.toEnd);
        EXPECT_EQ(step.shapes.size(), c.kept);
        EXPECT_EQ(page(1), c.after);
        step.Undo();
        EXPECT_EQ(page(1), (Shapes { P, A, B, Q }));
        step.Redo();
        EXPECT_EQ(page(1), c.after);
        // The cases share one page, so each must leave it as P, A, B, Q for the next.
        step.Undo();
    }
}

TEST_F(ProjectUndoTest, LocksRecordOnlyChangedShapes)
{
    B->SetFlag(Shape::Locked, true);
    UndoChangeShapeLocks lock({ A, B }, true);
    EXPECT_EQ(lock.shapes, Shapes { A });
    EXPECT_TRUE(A->IsLocked());
    // B was locked before the step, so it is not recorded and undo must not unlock it.
    lock.Undo();
    EXPECT_FALSE(A->IsLocked());
    EXPECT_TRUE(B->IsLocked());
    UndoChangeShapeLocks none({ B }, true);
    EXPECT_TRUE(none.shapes.isEmpty());
    EXPECT_EQ(none.DisplayName(), "Lock Shapes");
}

TEST_F(ProjectUndoTest, PropertyOnNestedGroupsRestoresEachOwnValue)
{
    auto* outer = new GroupShape;
    auto* nested = new GroupShape;
    PathShape* c1 = MakePolyline({ { 0, 0 }, { 1, 1 } }, false);
    PathShape* c2 = MakePolyline({ { 0, 0 }, { 1, 1 } }, false);
    outer->AddChild(c1, false);
    outer->AddChild(nested, false);
    nested->AddChild(c2, false);
    project.AddShape(outer, true);
    // Two different values, so an undo that wrote one shared value back to the whole group would
    // be caught.
    c1->CutOrder = 3;
    c2->CutOrder = 7;
    window.events.clear();
    for (bool notify : { true, false }) {
        SCOPED_TRACE(notify);
        window.events.clear();
        UndoChangeShapeProperties step(outer, 0, UndoChangeShapeProperties::IntValue(9), notify);
        // Groups are opened depth first, each group ahead of its children, and the groups
        // themselves take the value too.
        EXPECT_EQ(step.shapes, (Shapes { outer, c1, nested, c2 }));
        EXPECT_EQ(c2->CutOrder, 9);
        EXPECT_EQ(nested->CutOrder, 9);
        step.Undo();
        EXPECT_EQ(c1->CutOrder, 3);
        EXPECT_EQ(c2->CutOrder, 7);
        step.Redo();
        step.Undo();
        // Covers construction, two undos and a redo: some event with notify, none at all without
        // it.
        EXPECT_EQ(window.events.empty(), !notify);
    }
}

TEST_F(ProjectUndoTest, MirrorCopiesJoinTheCurrentPage)
{
    // The matrix negates x. The original stays and its mirrored copy is added, so the page goes
    // from 4 shapes to 5.
    history.Push(new UndoMirrorShapes({ A }, Matrix2(-1, 0, 0, 1, 0, 0)));
    EXPECT_EQ(page(1).size(), 5);
    history.Undo();
    EXPECT_EQ(page(1).size(), 4);
}

TEST_F(ProjectUndoTest, ShapeEventsStepSendsBothWays)
{
    UndoShapeLEEvents step;
    step.Undo();
    step.Redo();
    // Three equal pairs: one from the constructor, one from Undo and one from Redo.
    EXPECT_EQ(window.events,
        (Events { LE_SHAPES_CHANGED, LE_PROJECT_MODIFIED, LE_SHAPES_CHANGED, LE_PROJECT_MODIFIED,
            LE_SHAPES_CHANGED, LE_PROJECT_MODIFIED }));
}
