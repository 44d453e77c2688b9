#include "project/Project.h"
#include "project/ProjectPage.h"
#include "shapes/ArrayShape.h"
#include "shapes/tests/ShapeTestSupport.h"
#include "undo/UndoDeleteShapes.h"
#include "undo/UndoEditArray.h"
#include "undo/UndoManager.h"

#include <algorithm>

namespace {

using Shapes = QList<Shape*>;

bool sameList(const Shapes& a, const Shapes& b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin());
}

// One page: P, S (the source of array R), R, Q.
class ArrayUndoTest : public RegistryFixture
{
protected:
    void SetUp() override
    {
        RegistryFixture::SetUp();
        project.MakeCurrent();
        P = MakePolyline({ { 0, 0 }, { 1, 0 } }, false);
        S = MakePolyline({ { 0, 0 }, { 2, 0 } }, false);
        Q = MakePolyline({ { 0, 0 }, { 3, 0 } }, false);
        R = new ArrayShape;
        R->AddSourceShapes({ S });
        for (Shape* s : Shapes { P, S, R, Q })
            project.AddShape(s, true);
    }
    void TearDown() override
    {
        history.Clear();
        RegistryFixture::TearDown();
    }
    Shapes page() const
    {
        Shapes out;
        for (MinNode* n = project.Page(0)->shapes.head; n; n = n->next)
            out.append(static_cast<Shape*>(n));
        return out;
    }
    Project project;
    UndoManager history;
    Shape* P = nullptr;
    Shape* S = nullptr;
    Shape* Q = nullptr;
    ArrayShape* R = nullptr;
};

} // namespace

TEST_F(ArrayUndoTest, DeletingTheOnlySourceTakesTheArrayAlongAndBack)
{
    auto* cut = new TestCut;
    registry.AddCut(cut);
    registry.AssignShape(S, cut);
    history.Push(new UndoDeleteShapes({ S }, false));
    EXPECT_TRUE(sameList(page(), { P, Q }));
    EXPECT_EQ(S->OwnerArray, nullptr);
    history.Undo();
    EXPECT_TRUE(sameList(page(), { P, S, R, Q })) << "both back in place";
    EXPECT_EQ(S->OwnerArray, R);
    EXPECT_TRUE(sameList(R->Sources, { S }));
    EXPECT_TRUE(sameList(registry.ShapesOf(cut), { S }));

    history.Redo();
    const int live = Shape::LiveShapeCount();
    history.Clear();
    EXPECT_EQ(Shape::LiveShapeCount(), live - 2) << "shape and array deleted, once each";
}

TEST_F(ArrayUndoTest, DeletingTheArrayAndItsSourceTogetherDeletesEachOnce)
{
    history.Push(new UndoDeleteShapes({ S, R }, false));
    EXPECT_TRUE(sameList(page(), { P, Q }));
    history.Undo();
    EXPECT_TRUE(sameList(page(), { P, S, R, Q }));
    EXPECT_EQ(S->OwnerArray, R);
    history.Redo();
    const int live = Shape::LiveShapeCount();
    history.Clear();
    EXPECT_EQ(Shape::LiveShapeCount(), live - 2);
}

TEST_F(ArrayUndoTest, DeletingTheArrayFreesItsSources)
{
    history.Push(new UndoDeleteShapes({ R }, false));
    EXPECT_EQ(S->OwnerArray, nullptr);
    EXPECT_TRUE(R->Sources.isEmpty());
    history.Undo();
    EXPECT_EQ(S->OwnerArray, R);
    EXPECT_TRUE(sameList(R->Sources, { S }));
}

TEST_F(ArrayUndoTest, RemovingAllSourcesTakesTheArrayOut)
{
    history.Push(new UndoEditArray(R, { S }, true));
    EXPECT_EQ(history.UndoText(), "Remove Array Shapes");
    EXPECT_TRUE(sameList(page(), { P, S, Q }));
    history.Undo();
    EXPECT_TRUE(sameList(page(), { P, S, Q, R })) << "back at the end of the page";
    EXPECT_EQ(S->OwnerArray, R);
    history.Redo();
    const int live = Shape::LiveShapeCount();
    history.Clear();
    EXPECT_EQ(Shape::LiveShapeCount(), live - 1) << "the emptied array went with the step";
    EXPECT_EQ(S->OwnerArray, nullptr);
}

TEST_F(ArrayUndoTest, AddingKeepsOtherArraysSources)
{
    auto* other = new ArrayShape;
    other->AddSourceShapes({ Q });
    project.AddShape(other, true);
    history.Push(new UndoEditArray(R, { P, Q }, false));
    EXPECT_TRUE(sameList(R->Sources, { S, P }));
    EXPECT_EQ(Q->OwnerArray, other);
    history.Undo();
    EXPECT_TRUE(sameList(R->Sources, { S }));
    EXPECT_EQ(P->OwnerArray, nullptr);
    EXPECT_EQ(Q->OwnerArray, other) << "undo leaves the other array's source alone";
    EXPECT_TRUE(sameList(other->Sources, { Q }));
}

TEST_F(ArrayUndoTest, ParametersAndCreationRoundTrip)
{
    ArrayParams wider = R->Params;
    wider.Columns = 4;
    history.Push(new UndoEditArray(R, wider));
    EXPECT_EQ(R->Params.Columns, 4);
    history.Undo();
    EXPECT_EQ(R->Params.Columns, 1);

    auto* made = new ArrayShape;
    made->AddSourceShapes({ P });
    history.Push(new UndoEditArray(made));
    EXPECT_EQ(page().last(), made);
    history.Undo();
    EXPECT_EQ(P->OwnerArray, nullptr);
    EXPECT_TRUE(project.HasShape(P));
    EXPECT_FALSE(project.HasShape(made));
    history.Redo();
    EXPECT_EQ(P->OwnerArray, made);
}

#include "undo/UndoAddNewShapes.h"
#include "undo/UndoReplaceShapes.h"

TEST_F(ArrayUndoTest, AddedShapesJoinAndLeaveTheGivenArray)
{
    PathShape* n = MakePolyline({ { 0, 0 }, { 4, 0 } }, false);
    history.Push(new UndoAddNewShapes(n, R, false));
    EXPECT_TRUE(sameList(R->Sources, { S, n }));
    EXPECT_EQ(n->OwnerArray, R);
    history.Undo();
    EXPECT_TRUE(sameList(R->Sources, { S }));
    EXPECT_EQ(n->OwnerArray, nullptr);
    history.Redo();
    EXPECT_EQ(n->OwnerArray, R);
}

TEST_F(ArrayUndoTest, AnAddedSourceReturnsToItsOwnArray)
{
    // A shape out of the project that still names its array, as an undone
    // add leaves it.
    project.RemoveShape(S, false);
    R->RemoveSourceShape(S, true);
    ASSERT_EQ(S->OwnerArray, R);
    history.Push(new UndoAddNewShapes(S, nullptr, false));
    EXPECT_TRUE(sameList(R->Sources, { S }));
    EXPECT_EQ(page().last(), S);
    history.Undo();
    EXPECT_TRUE(R->Sources.isEmpty());
    EXPECT_EQ(S->OwnerArray, R) << "kept for redo";
    history.Redo();
    EXPECT_TRUE(sameList(R->Sources, { S }));
}

TEST_F(ArrayUndoTest, ReplacedSourceHandsItsArrayOver)
{
    PathShape* n = MakePolyline({ { 0, 0 }, { 5, 0 } }, false);
    history.Push(new UndoReplaceShapes({ S }, { n }, "Close paths"));
    EXPECT_TRUE(sameList(page(), { P, n, R, Q }));
    EXPECT_TRUE(sameList(R->Sources, { n }));
    EXPECT_EQ(n->OwnerArray, R);
    EXPECT_EQ(S->OwnerArray, nullptr);
    history.Undo();
    EXPECT_TRUE(sameList(R->Sources, { S }));
    EXPECT_EQ(S->OwnerArray, R);
    EXPECT_TRUE(sameList(page(), { P, S, R, Q }));
}

#include "core/ShapeSelection.h"
#include "undo/UndoDuplicateArray.h"
#include "undo/UndoDuplicateShapes.h"
#include "undo/UndoPasteShapes.h"

namespace {
class CopySelection : public UndoSelectionHost
{
public:
    CopySelection() { UndoSelectionHost::SetCurrent(this); }
    ~CopySelection() override { selection.shapes.clear(); }
    ShapeSelection& Selection() override { return selection; }
    void SetSelection(const QList<Shape*>& shapes) override { selection.Set(shapes); }
    ShapeSelection selection { 0 };
};
} // namespace

TEST_F(ArrayUndoTest, DuplicateAndPasteCopiesAreUnlockedAndSelected)
{
    CopySelection window;
    P->SetFlag(Shape::Locked, true);
    struct Case
    {
        const char* label;
        bool paste;
    };
    for (const Case& c : { Case { "duplicate", false }, Case { "paste", true } }) {
        SCOPED_TRACE(c.label);
        window.SetSelection({ Q });
        const float offset[2] = { 5, 0 };
        UndoNode* step = c.paste ? static_cast<UndoNode*>(new UndoPasteShapes({ P, S, R }, offset))
                                 : new UndoDuplicateShapes({ P, S, R }, nullptr);
        history.Push(step);
        const Shapes copies = c.paste ? static_cast<UndoPasteShapes*>(step)->copier.Copies
                                      : static_cast<UndoDuplicateShapes*>(step)->copier.Copies;
        ASSERT_EQ(copies.size(), 3);
        EXPECT_EQ(page().size(), 7);
        EXPECT_FALSE(copies.at(0)->IsLocked());
        EXPECT_EQ(copies.at(2)->GetType(), ShapeType::VirtualArray);
        EXPECT_TRUE(sameList(window.selection.shapes, { copies.at(0), copies.at(1) })) << "arrays not selected";
        EXPECT_EQ(copies.at(1)->OwnerArray, copies.at(2)) << "the copied array uses the copied source";
        EXPECT_FLOAT_EQ(copies.at(0)->Transform.dx, c.paste ? 5 : 0);
        history.Undo();
        EXPECT_EQ(page().size(), 4);
        const Shapes before = c.paste ? Shapes { Q } : Shapes { P, S };
        EXPECT_TRUE(sameList(window.selection.shapes, before));
        history.Redo();
        history.Undo();
        history.ClearRedo(); // deletes the copies with the undone step
        EXPECT_TRUE(sameList(R->Sources, { S }));
    }
}

TEST_F(ArrayUndoTest, DuplicateArrayRoundTrip)
{
    CopySelection window;
    const int live = Shape::LiveShapeCount();
    auto* step = new UndoDuplicateArray(R);
    history.Push(step);
    EXPECT_EQ(Shape::LiveShapeCount(), live + 2);
    ArrayShape* copy = step->newArray;
    ASSERT_EQ(copy->Sources.size(), 1);
    Shape* source = copy->Sources.first();
    EXPECT_NE(source, S);
    EXPECT_EQ(source->OwnerArray, copy);
    EXPECT_EQ(page().last(), copy);
    history.Undo();
    EXPECT_EQ(page().size(), 4);
    EXPECT_EQ(source->OwnerArray, nullptr);
    history.Redo();
    EXPECT_EQ(source->OwnerArray, copy);
    EXPECT_TRUE(project.HasShape(source));
    history.Undo();
    history.ClearRedo();
    EXPECT_EQ(Shape::LiveShapeCount(), live);
}
