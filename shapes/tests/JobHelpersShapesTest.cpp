#include "ShapeTestSupport.h"

#include "shapes/GroupShape.h"

#include <memory>

TEST(ContainsClosedShapeTest, NestedGroupsAreSearchedNotTested)
{
    struct Case
    {
        const char* name;
        std::function<GroupShape*()> make;
        bool closed;
    };
    const Case cases[] = {
        { "a group holding a group holding one closed path",
            [] {
                auto* inner = new GroupShape;
                inner->AddChild(MakeSquare(0, 0, 1), false);
                auto* outer = new GroupShape;
                outer->AddChild(inner, false);
                return outer;
            },
            true },
        { "open paths only",
            [] {
                auto* group = new GroupShape;
                group->AddChild(MakePolyline({ { 0, 0 }, { 1, 0 } }, false), false);
                group->AddChild(MakePolyline({ { 0, 1 }, { 1, 1 }, { 1, 2 } }, false), false);
                return group;
            },
            false },
        // The nested group is not closed as a whole, yet it holds a closed member.
        { "a nested group of one open and one closed path",
            [] {
                auto* inner = new GroupShape;
                inner->AddChild(MakePolyline({ { 0, 0 }, { 1, 0 } }, false), false);
                inner->AddChild(MakeSquare(3, 3, 1), false);
                auto* outer = new GroupShape;
                outer->AddChild(MakePolyline({ { 5, 5 }, { 6, 5 } }, false), false);
                outer->AddChild(inner, false);
                return outer;
            },
            true },
        { "an empty group", [] { return new GroupShape; }, false },
        { "a group holding only an empty group",
            [] {
                auto* outer = new GroupShape;
                outer->AddChild(new GroupShape, false);
                return outer;
            },
            false },
    };
    for (const Case& c : cases) {
        std::unique_ptr<GroupShape> group(c.make());
        EXPECT_EQ(GroupShape::ContainsClosedShape(group.get()), c.closed) << c.name;
    }
    EXPECT_FALSE(GroupShape::ContainsClosedShape(nullptr));
}

class CutRegistryWorkingCopyTest : public RegistryFixture
{
};

TEST_F(CutRegistryWorkingCopyTest, ACopyLeavesShapesOutWithoutTouchingTheSource)
{
    std::unique_ptr<Shape> a(MakeSquare(0, 0, 1));
    std::unique_ptr<Shape> b(MakeSquare(2, 0, 1));
    auto* first = new TestCut;
    auto* second = new TestCut;
    registry.AssignShapes({ a.get(), b.get() }, first);
    registry.AssignShape(b.get(), second);
    {
        std::unique_ptr<CutRegistry> copy = CutRegistry::WorkingCopy(registry);
        EXPECT_EQ(copy->Cuts(), registry.Cuts());
        copy->RemoveShape(b.get());
        EXPECT_EQ(copy->ShapesOf(first), QList<Shape*>({ a.get() }));
        EXPECT_TRUE(copy->ShapesOf(second).isEmpty());
        EXPECT_TRUE(copy->CutsOf(b.get(), false).isEmpty());
    }
    // Destroying the copy left the operations alive and the source whole.
    EXPECT_EQ(registry.Cuts(), (QList<CutSetting*> { first, second }));
    EXPECT_EQ(registry.ShapesOf(first).size(), 2);
    EXPECT_EQ(registry.CutsOf(b.get(), false).size(), 2);
    first->doOutput = false; // still a live object
    EXPECT_FALSE(first->doOutput);
}
