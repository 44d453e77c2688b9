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
        EXPECT_TRUE(sameList(window.selection.shapes, { copies.at(0), copies.at(1) }))
            << "arrays not selected";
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

#include "shapes/Layer.h"
#include "shapes/ShapeCopier.h"
#include "shapes/bitmap/BitmapShape.h"
#include "shapes/text/TextShape.h"

#include <QImage>

namespace {
void Link(Project& project, Shape* user, Shape* used)
{
    user->SetLinkedShape(used);
    user->SetFlag(Shape::UsesShape, true);
    used->UsedBy = user;
    used->SetFlag(Shape::IsUsedBy, true);
    project.LinkShapes(user, used);
}
} // namespace

// The copies of a text on a path and of a cropped bitmap are in the project's
// link table exactly while the copies are in the project; the originals keep
// their links and the layer counts come back to where they were.
TEST_F(ArrayUndoTest, CopiedTextsOnPathsAndCroppedBitmapsAreLinkedOnlyWhileInTheProject)
{
    CopySelection window;
    Layer layer;
    auto* text = new TextShape;
    PathShape* path = MakePolyline({ { 0, 0 }, { 9, 0 } }, false);
    auto* bitmap = new BitmapShape;
    QImage pixels(4, 4, QImage::Format_ARGB32);
    pixels.fill(Qt::gray);
    bitmap->SetImage(pixels, false, true);
    PathShape* crop = MakeSquare(0, 0, 3);
    for (Shape* s : Shapes { path, text, crop, bitmap }) {
        s->SetLayer(&layer);
        project.AddShape(s, true);
    }
    Link(project, text, path);
    Link(project, bitmap, crop);
    const int uses = layer.useCount;
    const int live = Shape::LiveShapeCount();

    for (const bool paste : { false, true }) {
        SCOPED_TRACE(paste ? "paste" : "duplicate");
        const float offset[2] = { 5, 0 };
        UndoNode* step = paste ? static_cast<UndoNode*>(new UndoPasteShapes({ text, bitmap }, offset))
                               : new UndoDuplicateShapes({ text, bitmap }, nullptr);
        history.Push(step);
        ShapeCopier& copier = paste ? static_cast<UndoPasteShapes*>(step)->copier
                                    : static_cast<UndoDuplicateShapes*>(step)->copier;
        const Shapes users = copier.LinkUsers;
        const Shapes used = copier.LinkUsed;
        ASSERT_EQ(users.size(), 2) << "the partners came along";
        ASSERT_EQ(used.size(), 2);
        const auto expectLinked = [&](bool linked) {
            for (int i = 0; i < 2; ++i) {
                EXPECT_EQ(project.LinkedShape(users[i]), linked ? used[i] : nullptr) << i;
                EXPECT_EQ(project.LinkedShape(used[i]), linked ? users[i] : nullptr) << i;
            }
            EXPECT_EQ(project.LinkedShape(text), path);
            EXPECT_EQ(project.LinkedShape(crop), bitmap);
            EXPECT_EQ(layer.useCount, linked ? uses + 4 : uses);
        };
        expectLinked(true);
        history.Undo();
        expectLinked(false);
        history.Redo();
        expectLinked(true);
        history.Undo();
        expectLinked(false);
        history.ClearRedo(); // the undone step deletes its copies
        EXPECT_EQ(Shape::LiveShapeCount(), live);
        EXPECT_EQ(layer.useCount, uses);
    }
    // The project deletes the originals after this layer is gone.
    for (Shape* s : Shapes { path, text, crop, bitmap }) {
        project.RemoveShape(s, true);
        s->SetLayer(nullptr);
        project.AddShape(s, true);
    }
    EXPECT_EQ(layer.useCount, 0);
}

// Copies still in the project leave it, with their links and counts, before
// they are deleted.
TEST_F(ArrayUndoTest, DeletingCopiesInTheProjectTakesThemOutFirst)
{
    Layer layer;
    auto* text = new TextShape;
    PathShape* path = MakePolyline({ { 0, 0 }, { 9, 0 } }, false);
    for (Shape* s : Shapes { path, text }) {
        s->SetLayer(&layer);
        project.AddShape(s, true);
    }
    Link(project, text, path);
    const Shapes before = page();
    const int live = Shape::LiveShapeCount();

    ShapeCopier copier;
    copier.project = &project;
    copier.Copy({ text }, 0);
    copier.RelinkPaths();
    for (Shape* copy : copier.Copies)
        project.AddShape(copy, true);
    copier.CopyResources();
    ASSERT_EQ(copier.LinkUsers.size(), 1);
    Shape* textCopy = copier.LinkUsers.first();
    EXPECT_EQ(project.LinkedShape(textCopy), copier.LinkUsed.first());
    EXPECT_EQ(layer.useCount, 4);

    copier.UnlinkUsers();
    EXPECT_EQ(project.LinkedShape(textCopy), nullptr);
    copier.CopyResources();
    copier.DeleteCopies(true);
    EXPECT_TRUE(copier.Copies.isEmpty());
    EXPECT_TRUE(copier.LinkUsers.isEmpty());
    EXPECT_TRUE(copier.LinkUsed.isEmpty());
    EXPECT_TRUE(sameList(page(), before));
    EXPECT_EQ(Shape::LiveShapeCount(), live);
    EXPECT_EQ(layer.useCount, 2);
    EXPECT_EQ(project.LinkedShape(text), path);

    for (Shape* s : Shapes { path, text }) {
        project.RemoveShape(s, true);
        s->SetLayer(nullptr);
        project.AddShape(s, true);
    }
}
