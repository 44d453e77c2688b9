#include "CutBuildTestSupport.h"

#include "cnc/Cut_Profile.h"
#include "cnc/ToolKind.h"
#include "core/AppContext.h"
#include "project/Project.h"
#include "undo/UndoDeleteShapes.h"
#include "undo/UndoManager.h"

#include <memory>

namespace {

// A built job's results hold working copies of the shapes; removing a shape
// from the registry clears those results, and the copies' destructors come
// back into the registry. The project, the history and the registry are torn
// down in the main window's order.
class CutResultLifetime : public ::testing::Test
{
protected:
    void SetUp() override
    {
        theApp.cutRegistry = registry.get();
        project = std::make_unique<Project>();
        project->MakeCurrent();
        rect = MakeRect(0, 0, 20, 10);
        circle = MakeCircle(50, 5, 15);
        inside = AddProfile(1, rect);
        outside = AddProfile(2, circle);
        // Added after the assignment, so the operations' use counts include them.
        project->AddShape(rect, true);
        project->AddShape(circle, true);
    }
    void TearDown() override
    {
        history.Clear();
        project.reset();
        theApp.cutRegistry = nullptr;
        registry.reset();
    }

    Cut_Profile* AddProfile(int side, Shape* shape)
    {
        auto* op = new Cut_Profile;
        op->whichSide = side;
        op->ToolDef.type = ToolKind_EndMill;
        op->ToolDef.diameter = 6.0f;
        op->startDepth = 0;
        op->finalDepth = 2;
        op->passDepth = 1;
        op->cutEntryType = 0;
        op->feedRate = 10;
        op->plungeRate = 2;
        op->spindleSpeed = 5000;
        registry->AddCut(op);
        registry->AssignShape(shape, op);
        return op;
    }

    // One build by a builder that is gone again when this returns: the
    // results live on in the operations only.
    void BuildAndDropBuilder()
    {
        CutBuilder builder;
        CNCProjectSetup setup;
        builder.Build(registry.get(), Point2(0, 0), &setup, nullptr, nullptr);
        ASSERT_FALSE(builder.cancelled);
        for (Cut_Profile* op : { inside, outside }) {
            ASSERT_NE(op->result, nullptr);
            ASSERT_FALSE(op->result->workingShapes.isEmpty()) << "the result must own working copies";
            ASSERT_FALSE(op->result->toolpaths.isEmpty());
        }
    }

    std::unique_ptr<CutRegistry> registry = std::make_unique<CutRegistry>();
    std::unique_ptr<Project> project;
    UndoManager history;
    PathShape* rect = nullptr;
    PathShape* circle = nullptr;
    Cut_Profile* inside = nullptr;
    Cut_Profile* outside = nullptr;
};

TEST_F(CutResultLifetime, DeletingABuiltShapeClearsItsResultOnly)
{
    BuildAndDropBuilder();
    history.Push(new UndoDeleteShapes(rect));
    EXPECT_EQ(inside->result, nullptr);
    EXPECT_TRUE(registry->ShapesOf(inside).isEmpty());
    EXPECT_TRUE(registry->IsRegistered(inside));
    EXPECT_NE(outside->result, nullptr) << "an operation without the shape keeps its result";
    EXPECT_EQ(registry->ShapesOf(outside), QList<Shape*> { circle });
}

TEST_F(CutResultLifetime, ClosingTheProjectAfterABuild)
{
    BuildAndDropBuilder();
    project.reset();
    EXPECT_EQ(inside->result, nullptr);
    EXPECT_EQ(outside->result, nullptr);
    EXPECT_TRUE(registry->ShapesOf(inside).isEmpty());
    EXPECT_TRUE(registry->ShapesOf(outside).isEmpty());
}

TEST_F(CutResultLifetime, UndoingADeleteAfterABuildRestoresTheAssignment)
{
    BuildAndDropBuilder();
    history.Push(new UndoDeleteShapes(QList<Shape*> { rect, circle }, false));
    history.Undo();
    EXPECT_EQ(registry->ShapesOf(inside), QList<Shape*> { rect });
    EXPECT_EQ(registry->ShapesOf(outside), QList<Shape*> { circle });
    BuildAndDropBuilder();
    // Redo deletes again over fresh results; dropping the history then
    // deletes the shapes themselves.
    history.Redo();
    EXPECT_EQ(inside->result, nullptr);
    EXPECT_EQ(outside->result, nullptr);
    history.Clear();
    EXPECT_TRUE(registry->ShapesOf(inside).isEmpty());
}

} // namespace
