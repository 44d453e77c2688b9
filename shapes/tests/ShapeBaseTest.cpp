/*
 * Pins down the behaviour shared by all shapes: defaults, properties by id, cached bounds,
 * transforms, cloning and the spread of changes. Several tests clear flags or plant stale values
 * first, so that a later flag or number can only come from the call under test. The
 * ShapeOperations tests add the registry that links shapes to cuts, and check output, modification
 * counts, copying and job bounds through it.
 */
#include "ShapeTestSupport.h"

#include "shapes/GroupShape.h"
#include "shapes/Layer.h"

#include <cmath>

namespace {

// A shape that depends on another (like text on a path) and counts how often
// the change protocol reaches it.
class DependentShape : public PathShape
{
public:
    void MarkModified() override
    {
        // Counted before forwarding; the base call must stay, as it does the real marking.
        ++marks;
        PathShape::MarkModified();
    }
    // Pretends the generated outline is up to date.
    void Rebuilt() { SetFlag(OutlineDirty, false); }
    int marks = 0;
};

// Sets both the pointer and the flag, on the used shape only; changes travel from used to user.
void Link(DependentShape& used, DependentShape& user)
{
    used.UsedBy = &user;
    used.SetFlag(Shape::IsUsedBy, true);
}

} // namespace

TEST(ShapeBase, NewShapeAnswersTheBaseDefaults)
{
    PathShape p;
    EXPECT_EQ(p.GetType(), ShapeType::Path);
    // The raw value is compared so that any change to the default bits shows up here.
    EXPECT_EQ(p.Flags, 0xB0FA);
    EXPECT_EQ(p.Flags2, Shape::Changed);
    EXPECT_EQ(p.GetPropertyCount(), 2);
    // Starts at -1 so that the 0 read back proves the getter wrote it.
    int v = -1;
    EXPECT_TRUE(p.GetIntProperty(1, v));
    EXPECT_EQ(v, 0);
    EXPECT_FALSE(p.IsHidden());
    EXPECT_FALSE(p.IsOutput());
    EXPECT_TRUE(p.CanHaveTabs());
    EXPECT_FALSE(p.HasClosedOutline());
    EXPECT_FALSE(p.IsClosed());
    EXPECT_EQ(p.StartV, -1);
    EXPECT_EQ(p.Direction, 0);
    EXPECT_EQ(p.TreeIndex, -1);
    EXPECT_TRUE(p.Transform.IsIdentity());
}

TEST(ShapeBase, PropertiesByIdAndUnknownIdsChangeNothing)
{
    PathShape p;
    // The lock is stored as on or off, so 5 reads back as 1. Property 0 below keeps its full value
    // of 7.
    EXPECT_TRUE(p.SetIntProperty(1, 5));
    int v = 0;
    EXPECT_TRUE(p.GetIntProperty(1, v));
    EXPECT_EQ(v, 1);
    EXPECT_TRUE(p.IsLocked());

    EXPECT_TRUE(p.SetIntProperty(0, 7));
    EXPECT_TRUE(p.GetIntProperty(0, v));
    EXPECT_EQ(v, 7);

    // A refused id must leave no trace, not even a dirty bit.
    const uint16_t before = p.Flags;
    EXPECT_FALSE(p.SetIntProperty(2, 3));
    EXPECT_FALSE(p.SetFloatProperty(2, 3.0f));
    EXPECT_EQ(p.Flags, before);

    float f = 42.0f;
    EXPECT_TRUE(p.GetFloatProperty(0, f));
    // Id 0 is known, hence the true result, but the call leaves f as it was.
    EXPECT_EQ(f, 42.0f);
    EXPECT_FALSE(p.GetFloatProperty(2, f));

    PropertyInfo info;
    // A value planted to show that the record is reset even when the call returns false.
    info.flags = 9;
    EXPECT_FALSE(p.GetPropertyInfo(0, info));
    EXPECT_EQ(info.id, 0);
    EXPECT_EQ(info.flags, 0);
    ASSERT_TRUE(p.GetPropertyInfo(1, info));
    EXPECT_EQ(info.name, "Locked");
    EXPECT_EQ(info.description, "Prevents movement or other changes to this shape.");
    EXPECT_EQ(info.kind, PropertyInfo::OnOff);
    EXPECT_EQ(info.maximum.i, 1);
}

TEST(ShapeBase, PropertyChangeDirtiesOutlineAndBounds)
{
    PathShape p;
    p.Flags = 0;
    p.Flags2 = 0;
    ASSERT_TRUE(p.SetIntProperty(0, 1));
    // Comparing with the whole mask demands all four of its bits; a test for non-zero would pass
    // with one.
    EXPECT_EQ(p.Flags & 0x3A, 0x3A);
    EXPECT_TRUE(p.HasFlag(Shape::OutlineChanged));
    EXPECT_EQ(p.Flags2 & Shape::Changed, Shape::Changed);
    // The transform did not change, so its inverse stays valid.
    EXPECT_FALSE(p.HasFlag(Shape::InverseDirty));
}

TEST(ShapeBase, ControlBoundsAreRecomputedWhileEitherBoundsBitIsSet)
{
    PathShape p;
    // The vertices lie on y = 0 while the handles reach y = 40, so bounds that include the handles
    // are 40 high.
    p.AddVert(Vert(Point2(0, 0), Point2(0, 40), Point2(1, 0)));
    p.AddVert(Vert(Point2(10, 0), Point2(1, 0), Point2(10, 40)));
    p.AddPrim(Prim::Bezier, 0, 1);
    for (uint16_t bit : { uint16_t(Shape::BoundsDirty), uint16_t(Shape::HullBoundsDirty) }) {
        // Brings the cache up to date and clears both bits; otherwise the planted rectangle below
        // would be recomputed at once.
        p.GetControlBounds();
        // A stale cache shows whether the bounds were recomputed.
        p.HullBounds = Rect2();
        EXPECT_FLOAT_EQ(p.GetControlBounds().height, 0.0f);
        p.SetFlag(bit, true);
        EXPECT_FLOAT_EQ(p.GetControlBounds().height, 40.0f) << bit;
        EXPECT_FALSE(p.HasFlag(Shape::BoundsDirty));
        EXPECT_FALSE(p.HasFlag(Shape::HullBoundsDirty));
    }
}

TEST(ShapeBase, TranslateMovesTransformAndCachedBounds)
{
    std::unique_ptr<PathShape> p(MakeSquare(0, 0, 10));
    const Rect2 b = p->GetBounds();
    p->Translate(Point2(3, 4));
    EXPECT_EQ(p->Transform.dx, 3.0f);
    EXPECT_EQ(p->Transform.dy, 4.0f);
    // Read from the field, because GetBounds would recompute while BoundsDirty is set and hide
    // whether Translate shifted the cache.
    EXPECT_EQ(p->Bounds.x, b.x + 3);
    EXPECT_EQ(p->Bounds.y, b.y + 4);
    EXPECT_TRUE(p->HasFlag(Shape::BoundsDirty));
    EXPECT_TRUE(p->HasFlag(Shape::InverseDirty));
    const Rect2 moved = p->GetBounds();
    EXPECT_FLOAT_EQ(moved.x, 3);
    EXPECT_FLOAT_EQ(moved.width, 10);
}

TEST(ShapeBase, TypeNamesCoverTheThirteenTypes)
{
    // The order has to match the numeric type values; 13 and -1 lie just outside the range.
    const char* names[] = { "Path", "Ellipse", "Rect", "Text", "Polygon", "Star", "DualStar", "Bitmap",
        "BarCode", "Braille", "Model", "Group", "VirtualArray" };
    for (int i = 0; i < 13; ++i)
        EXPECT_EQ(Shape::TypeName(i), names[i]) << i;
    EXPECT_EQ(Shape::TypeName(13), QString());
    EXPECT_EQ(Shape::TypeName(-1), QString());
}

TEST(ShapeBase, WorldTransformAppliesOwnTransformThenParents)
{
    GroupShape group;
    group.Transform = Matrix2(2.0f);
    auto* child = MakeSquare(0, 0, 1);
    child->Transform = Matrix2(Point2(1, 0));
    group.AddChild(child, true);
    const Point2 q = child->GetWorldTransform().Map(Point2(0, 0));
    EXPECT_FLOAT_EQ(q.x, 2.0f); // moved by 1, then scaled by 2
    EXPECT_EQ(child->TopLevelShape(), &group);
    EXPECT_EQ(group.CountPrimitives(), 4);
    // The child's bounds include the group's transform: 0 to 1 is moved to 1 to 2 and then scaled
    // to 2 to 4.
    const Rect2 b = child->GetBounds();
    EXPECT_FLOAT_EQ(b.x, 2.0f);
    EXPECT_FLOAT_EQ(b.width, 2.0f);
}

TEST(ShapeBase, InverseTransformIsTheLocalOne)
{
    PathShape p;
    // Scale first, then shift: (1, 1) becomes (2, 2) and then (6, 2), which the inverse must take
    // back.
    Matrix2 m(2.0f);
    m.Translate(Point2(4, 0));
    p.SetTransform(m);
    const Point2 back = p.GetInverseTransform().Map(Point2(6, 2));
    EXPECT_FLOAT_EQ(back.x, 1.0f);
    EXPECT_FLOAT_EQ(back.y, 1.0f);
    EXPECT_FALSE(p.HasFlag(Shape::InverseDirty));
}

TEST(ShapeBase, ChangingAUsedShapeMarksItsUserOnce)
{
    DependentShape path, text;
    Link(path, text);
    // A user that is already dirty is skipped, so it has to look up to date for the change to
    // reach it.
    text.Rebuilt();
    ASSERT_TRUE(path.SetIntProperty(0, 1));
    EXPECT_TRUE(text.HasFlag(Shape::OutlineDirty));
    EXPECT_EQ(text.marks, 2); // the property step and the full invalidation
    const int after = text.marks;
    path.InvalidateAll(); // text is already dirty: not visited again
    EXPECT_EQ(text.marks, after);
}

TEST(ShapeBase, PropagationAroundACycleOfDependentsEnds)
{
    DependentShape a, b, c;
    Link(a, b);
    Link(b, c);
    Link(c, a);
    // All three start out clean, so it is the dirty flag set along the way that ends the round
    // trip.
    a.Rebuilt();
    b.Rebuilt();
    c.Rebuilt();
    a.SetTransform(Matrix2(Point2(1, 1)));
    EXPECT_TRUE(b.HasFlag(Shape::OutlineDirty));
    EXPECT_TRUE(c.HasFlag(Shape::OutlineDirty));
    EXPECT_EQ(b.marks, 2);
    EXPECT_EQ(c.marks, 2);
    // a started the change; the cycle reaches it once and stops there.
    EXPECT_EQ(a.marks, 3);
}

TEST(ShapeBase, ChangingAnArraySourceInvalidatesTheArray)
{
    DependentShape source, array;
    source.OwnerArray = &array;
    // With every flag cleared, the invalidation bits found below must come from moving the source.
    array.Flags = 0;
    source.Translate(Point2(1, 0));
    EXPECT_EQ(array.Flags & Shape::FullInvalidation, Shape::FullInvalidation);
    EXPECT_EQ(array.marks, 1);
}

TEST(ShapeBase, CloneCopiesBaseStateButNotLinksOrManualMode)
{
    GroupShape parent;
    Layer layer;
    auto* p = MakeSquare(0, 0, 10);
    parent.AddChild(p, false);
    p->SetLayer(&layer);
    p->SetIntProperty(1, 1);
    p->CutOrder = 4;
    p->PowerScale = 0.5f;
    p->LoadIndex = 9;
    p->OpIndex = 3;
    p->ProjectUses = 1; // on a page
    p->SetFlag(Shape::Selected, true);
    // Added before manual mode is switched on, so this tab goes to the automatic list; the one
    // after the switch goes to the manual list. Both lists then have content to compare.
    p->AddTabs(Point2(5, 0), true);
    p->SetTabMode(true, true);
    p->AddTabs(Point2(10, 5), true);
    // Cleared on the source, so the flag found on the copy cannot simply have been copied.
    p->SetFlag(Shape::ManualTabsSet, false);

    std::unique_ptr<Shape> copy(p->Clone(nullptr));
    EXPECT_EQ(copy->Parent, nullptr);
    EXPECT_EQ(copy->GetLayer(), &layer);
    EXPECT_TRUE(copy->IsLocked());
    EXPECT_EQ(copy->CutOrder, 4);
    EXPECT_EQ(copy->PowerScale, 0.5f);
    EXPECT_EQ(copy->LoadIndex, 9);
    // OpIndex starts afresh at -1, unlike LoadIndex, which is carried over.
    EXPECT_EQ(copy->OpIndex, -1);
    EXPECT_EQ(copy->ProjectUses, 0) << "a copy lies on no page yet";
    EXPECT_FALSE(copy->IsSelected());
    EXPECT_FALSE(copy->HasFlag(Shape::ManualTabMode));
    EXPECT_EQ(copy->AutoTabs, p->AutoTabs);
    EXPECT_EQ(copy->ManualTabs, p->ManualTabs);
    // The copy continues in automatic mode: its manual list counts as set
    // when the automatic list was.
    EXPECT_TRUE(copy->HasFlag(Shape::ManualTabsSet));
}

TEST(ShapeBase, CloneGivesAPrivateLayerRecordItsOwnCopy)
{
    Layer layer;
    layer.index = 3;
    layer.privateCopy = 1;
    layer.name = "Private";
    PathShape p;
    p.SetLayer(&layer);
    std::unique_ptr<Shape> copy(p.Clone(nullptr));
    // An assertion, because the delete at the end must not be given the layer on the stack.
    ASSERT_NE(copy->GetLayer(), &layer);
    EXPECT_EQ(copy->GetLayer()->index, 3);
    EXPECT_EQ(copy->GetLayer()->name, "Private");
    delete copy->GetLayer();
}

TEST(ShapeBase, LiveCountsFollowShapesAndWorldCopies)
{
    // Counts are compared with a baseline, as other shapes may be alive in the process.
    const int shapes = Shape::LiveShapeCount();
    const int copies = Shape::LiveWorldCopyCount();
    {
        PathShape a;
        a.SetWorldCopy(true);
        std::unique_ptr<Shape> b(a.Clone(nullptr));
        EXPECT_EQ(Shape::LiveShapeCount(), shapes + 2);
        // The clone of a world copy is one too, so both counts rise by two.
        EXPECT_EQ(Shape::LiveWorldCopyCount(), copies + 2);
    }
    EXPECT_EQ(Shape::LiveShapeCount(), shapes);
    EXPECT_EQ(Shape::LiveWorldCopyCount(), copies);
}

TEST(ShapeBase, HiddenLayerHidesTheShape)
{
    Layer layer;
    layer.hide = 1;
    std::unique_ptr<PathShape> p(MakeSquare(0, 0, 1));
    p->SetLayer(&layer);
    EXPECT_TRUE(p->IsHidden());
    // The point is the middle of the square's left edge, so hiding is the only reason for a miss;
    // the last argument lets hidden shapes be hit.
    EXPECT_FALSE(p->HitTest(Point2(0, 0.5f), 0.1f, nullptr, false));
    EXPECT_TRUE(p->HitTest(Point2(0, 0.5f), 0.1f, nullptr, true));
}

TEST(ShapeBase, SimpleOutlineTypes)
{
    PathShape p;
    GroupShape g;
    EXPECT_TRUE(p.IsSimpleOutline());
    EXPECT_FALSE(g.IsSimpleOutline());
}

class ShapeOperations : public RegistryFixture
{
};

TEST_F(ShapeOperations, OutputAndModifiedFollowTheFirstOperation)
{
    std::unique_ptr<PathShape> p(MakeSquare(0, 0, 1));
    auto* cut = new TestCut;
    AttachShapeToOperation(p.get(), cut);
    // Attaching no operation must leave the first one in place.
    AttachShapeToOperation(p.get(), nullptr);
    EXPECT_EQ(p->GetFirstOperation(), cut);
    EXPECT_TRUE(p->IsOutput());
    cut->doOutput = false;
    EXPECT_FALSE(p->IsOutput());

    // Reset so that the single MarkModified call is seen as exactly 1; ClearModified then takes it
    // back to 0.
    cut->ShapesModified = 0;
    p->MarkModified();
    EXPECT_EQ(cut->ShapesModified, 1);
    p->ClearModified();
    EXPECT_EQ(cut->ShapesModified, 0);
    EXPECT_FALSE(p->HasFlag(Shape::OutlineChanged));
}

TEST_F(ShapeOperations, DestroyingAShapeRemovesItsAssignments)
{
    auto* cut = new TestCut;
    auto* p = MakeSquare(0, 0, 1);
    registry.AssignShape(p, cut);
    ASSERT_EQ(registry.ShapesOf(cut).size(), 1);
    // Deleting the shape must drop it from the cut's list, while the cut stays registered with an
    // empty one.
    delete p;
    EXPECT_TRUE(registry.ShapesOf(cut).isEmpty());
    EXPECT_TRUE(registry.IsRegistered(cut));
}

TEST_F(ShapeOperations, CopyCallbackAssignsTheCopyToTheSourcesOperations)
{
    auto* a = new TestCut;
    auto* b = new TestCut;
    std::unique_ptr<PathShape> p(MakeSquare(0, 0, 1));
    registry.AssignShape(p.get(), a);
    registry.AssignShape(p.get(), b);
    // Clone runs this callback for the copy, which must end up in both cuts of its source.
    CopyShapeOperations callback;
    std::unique_ptr<Shape> copy(p->Clone(&callback));
    EXPECT_EQ(registry.CutsOf(copy.get()).size(), 2);
    EXPECT_TRUE(registry.ShapesOf(a).contains(copy.get()));
    EXPECT_TRUE(registry.ShapesOf(b).contains(copy.get()));

    std::unique_ptr<PathShape> unassigned(MakeSquare(0, 0, 1));
    std::unique_ptr<Shape> plain(unassigned->Clone(&callback));
    EXPECT_TRUE(registry.CutsOf(plain.get()).isEmpty());
    // Still the source and its first copy: cloning the unassigned shape added nothing.
    EXPECT_EQ(registry.ShapesOf(a).size(), 2);
}

TEST_F(ShapeOperations, JobBoundsNeedAnOperationThatIsOutputAndActive)
{
    std::unique_ptr<PathShape> p(MakeSquare(1, 1, 2));
    // The flag tells whether the rectangle holds anything yet; it stays false as long as no shape
    // contributes.
    Rect2 r;
    bool have = false;
    p->AddJobBounds(Matrix2(), r, have, false, false);
    EXPECT_FALSE(have);

    auto* cut = new TestCut;
    registry.AssignShape(p.get(), cut);
    cut->Active = false;
    p->AddJobBounds(Matrix2(), r, have, false, false);
    EXPECT_FALSE(have);
    // The last argument admits a cut that is not active. The matrix shifts the square by 10, so
    // its left edge goes from 1 to 11.
    p->AddJobBounds(Matrix2(Point2(10, 0)), r, have, false, true);
    ASSERT_TRUE(have);
    EXPECT_FLOAT_EQ(r.x, 11);
    EXPECT_FLOAT_EQ(r.width, 2);

    cut->Active = true;
    cut->doOutput = false;
    // Fresh results, since the flag from the previous step is already true.
    Rect2 r2;
    bool have2 = false;
    p->AddJobBounds(Matrix2(), r2, have2, false, false);
    EXPECT_FALSE(have2);
    // The fourth argument admits a cut whose output is switched off.
    p->AddJobBounds(Matrix2(), r2, have2, true, false);
    EXPECT_TRUE(have2);
}
