// Operations' use counts through the project's own edits: whatever puts a
// shape on a page or takes it off, and whatever assigns it to an operation,
// in either order, every operation counts the shapes on pages that use it.
#include "core/AppContext.h"
#include "core/ShapeServices.h"
#include "project/Project.h"
#include "project/ProjectPage.h"
#include "project/undo/UndoDuplicatePage.h"
#include "shapes/GroupShape.h"
#include "shapes/Layer.h"
#include "shapes/tests/ShapeTestSupport.h"
#include "undo/UndoChangeCutIndex.h"
#include "undo/UndoDeleteListOfShapes.h"
#include "undo/UndoDeleteShapes.h"
#include "undo/UndoDuplicateShapes.h"
#include "undo/UndoGroupShapes.h"
#include "undo/UndoManager.h"
#include "undo/UndoUngroupShapes.h"
#include "undo/tests/RecordingSelectionHost.h"

#include <functional>
#include <memory>

namespace {

// Gives the application its own layers and history for the length of a test, and recounts the use
// of each operation from the pages for comparison with the stored counts.
class UseCountsTest : public RegistryFixture
{
protected:
    void SetUp() override
    {
        RegistryFixture::SetUp();
        // Kept for TearDown: the replacement layers are members of the fixture, so the application
        // must not point to them after the test.
        savedLayers = theApp.layers;
        theApp.layers.clear();
        for (int i = 0; i < 4; ++i) {
            layers[i].index = i;
            theApp.layers.append(&layers[i]);
        }
        theApp.undoManager = &history;
        project = std::make_unique<Project>();
        project->MakeCurrent();
        profile = new TestCut;
        pocket = new TestCut;
        registry.AddCut(profile);
        registry.AddCut(pocket);
    }
    void TearDown() override
    {
        // Selection, history, project: each may refer to shapes that the next one deletes. The
        // reset does nothing if the test has already closed the project.
        window.selection.shapes.clear();
        history.Clear();
        project.reset();
        // Set back before the fixture's own history is destroyed.
        theApp.undoManager = &UndoManager::Instance();
        theApp.layers = savedLayers;
        RegistryFixture::TearDown();
    }
    PathShape* draw(float x)
    {
        PathShape* s = MakeSquare(x, 0, 10);
        s->SetLayer(&layers[1]);
        project->AddShape(s, true);
        return s;
    }
    // Each operation counts the leaves on pages assigned to it, once each;
    // a leaf counts exactly while it is on a page.
    void ExpectCountsMatchThePages()
    {
        // Built from nothing on each call. A missing entry reads as 0, so an operation that no
        // leaf uses must have a count of 0.
        QHash<CutSetting*, int> expected;
        for (int i = 0; i < project->PageCount(); ++i) {
            for (MinNode* n = project->Page(i)->shapes.head; n; n = n->next) {
                // Groups are opened down to their leaves, so grouping shapes must not change a
                // count.
                for (Shape* leaf : CollectLeafShapes(static_cast<Shape*>(n))) {
                    EXPECT_EQ(leaf->ProjectUses, 1);
                    for (CutSetting* c : registry.CutsOf(leaf, false))
                        ++expected[c];
                }
            }
        }
        for (CutSetting* c : registry.Cuts())
            EXPECT_EQ(c->useCount, expected.value(c)) << (c == profile ? "profile" : "pocket");
    }

    Layer layers[4];
    QList<Layer*> savedLayers;
    RecordingSelectionHost window;
    UndoManager history;
    std::unique_ptr<Project> project;
    TestCut* profile = nullptr;
    TestCut* pocket = nullptr;
    CapturedMessages log;
};

} // namespace

TEST_F(UseCountsTest, EveryStepKeepsTheCountsAtTheShapesOnPagesUntilTheProjectCloses)
{
    PathShape* a = draw(0);
    PathShape* b = draw(20);
    PathShape* c = draw(40);
    // New operations take shapes that are on the page already.
    registry.AssignShapes({ a, b }, profile);
    registry.AssignShapes({ b, c }, pocket);
    // Shape b uses both operations, so a and b make 2 for profile, and b and c make 2 for pocket.
    ASSERT_EQ(profile->useCount, 2);
    ASSERT_EQ(pocket->useCount, 2);

    CopyShapeOperations withOperations;
    // No real count is negative, so this value marks steps that are checked against the pages
    // alone.
    constexpr int asThePagesSay = -1;
    struct Step
    {
        const char* what;
        // A callable, because its arguments must be read when the step runs: a->Parent is null
        // while the table is built and set only after the grouping step.
        std::function<void()> apply;
        int profile, pocket;
    };
    // The numbers are the counts expected after each step. Deleting b and c leaves profile with a
    // alone, 1, and pocket with none, 0; duplicating the group and c doubles 2 and 2 to 4 and 4.
    const Step steps[] = {
        { "delete a", [&] { history.Push(new UndoDeleteShapes(a)); }, 1, 2 },
        { "undo", [&] { history.Undo(); }, 2, 2 },
        { "redo", [&] { history.Redo(); }, 1, 2 },
        { "undo", [&] { history.Undo(); }, 2, 2 },
        { "delete b and c as a list",
            [&] {
                history.Push(new UndoDeleteListOfShapes({ b, c }, true));
            },
            1, 0 },
        { "undo", [&] { history.Undo(); }, 2, 2 },
        { "group a and b",
            [&] {
                history.Push(new UndoGroupShapes({ a, b }));
            },
            2, 2 },
        { "ungroup", [&] { history.Push(new UndoUngroupShapes({ a->Parent }, true)); }, 2, 2 },
        { "undo the ungrouping", [&] { history.Undo(); }, 2, 2 },
        { "duplicate the group and c",
            [&] {
                window.selection.shapes.clear();
                history.Push(new UndoDuplicateShapes({ a->Parent, c }, &withOperations));
            },
            4, 4 },
        { "undo", [&] { history.Undo(); }, 2, 2 },
        { "move every shape to layer 3",
            [&] {
                history.Push(new UndoChangeCutIndex(1, 3, { a->Parent, c }, false));
            },
            2, 2 },
        // The copies of a page count as the page's own shapes do.
        { "duplicate the page", [&] { history.Push(new UndoDuplicatePage(0)); }, asThePagesSay,
            asThePagesSay },
        { "undo", [&] { history.Undo(); }, 2, 2 },
        { "redo", [&] { history.Redo(); }, asThePagesSay, asThePagesSay },
    };
    // The steps run on one project and one history, each starting where the last one ended, so
    // they cannot be reordered or skipped.
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        // As a build leaves them; only an operation no shape uses loses its place.
        profile->buildIndex = 0;
        pocket->buildIndex = 1;
        step.apply();
        if (step.profile != asThePagesSay) {
            EXPECT_EQ(profile->useCount, step.profile);
        }
        if (step.pocket != asThePagesSay) {
            EXPECT_EQ(pocket->useCount, step.pocket);
        }
        ExpectCountsMatchThePages();
        // Checked only while the operation has users, since one whose count drops to 0, such as
        // pocket after the list deletion, may lose its index.
        if (profile->useCount > 0) {
            EXPECT_EQ(profile->buildIndex, 0) << "shapes still use it";
        }
        if (pocket->useCount > 0) {
            EXPECT_EQ(pocket->buildIndex, 1) << "shapes still use it";
        }
    }

    // Closing, as the window does: the history goes, then the project.
    window.selection.shapes.clear();
    history.Clear();
    // The page duplicate is still applied here, so closing must release the shapes of both pages.
    project.reset();
    EXPECT_EQ(profile->useCount, 0);
    EXPECT_EQ(pocket->useCount, 0);
    // An operation without shapes holds no build place, which is stored as -1.
    EXPECT_EQ(profile->buildIndex, -1);
    // The shapes were drawn on layer 1 and moved to layer 3, so both the old and the new layer
    // must end unused.
    EXPECT_EQ(layers[1].useCount, 0);
    EXPECT_EQ(layers[3].useCount, 0);
    // Catches a release too many that the final zeros would not show; on failure the captured log
    // is printed.
    EXPECT_FALSE(log.Contains("RefCount < 0")) << log.Text().toStdString();
}
