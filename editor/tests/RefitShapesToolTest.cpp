// The refit tool: the preview and counts follow the dialog's options and the
// selection; apply replaces the refitted paths in one step; leaving changes
// nothing.
#include "editor/tests/StandInRefitPanel.h"
#include "editor/tests/ToolTestSupport.h"

#include "editor/shapetools/RefitShapesTool.h"
#include "shapes/ArrayShape.h"

#include <QCoreApplication>

#include <cmath>

namespace {

class RefitShapesToolTest : public ToolFixture
{
protected:
    void SetUp() override
    {
        ToolFixture::SetUp();
        // Runs when a tool is built, so panel stays null until then. The tolerance is set before
        // the tool gets the panel, and the first preview already uses it.
        window.makeRefitPanel = [this] {
            panel = new StandInRefitPanel;
            panel->disposedFlag = &disposed;
            panel->options.tolerance = 0.05f;
            return panel;
        };
    }
    void TearDown() override
    {
        // The fixture owns the panel, not the tool. Deleting null is harmless when a test has
        // already dropped it.
        delete panel;
        ToolFixture::TearDown();
    }
    // A dense polyline along a half circle of radius 20.
    PathShape* AddArc(float cx, float cy)
    {
        auto* p = new PathShape;
        // 60 steps give 61 points and 60 lines, since the first point has no line before it. The
        // lines refer to points by number, counted from 0 in the order added.
        const int n = 60;
        for (int i = 0; i <= n; ++i) {
            const float a = float(M_PI) * float(i) / float(n);
            p->AddVert(Point2(cx + 20 * std::cos(a), cy + 20 * std::sin(a)));
            if (i > 0) p->AddPrim(Prim::Line, i - 1, i);
        }
        Add(p, 1);
        return p;
    }
    // Delivers queued events, among them the tool change that apply and cancel leave for later.
    void Settle() { QCoreApplication::processEvents(); }

    StandInRefitPanel* panel = nullptr;
    bool disposed = false;
};

TEST_F(RefitShapesToolTest, ThePreviewFollowsTheOptionsAndTheSelection)
{
    PathShape* arc = AddArc(100, 75);
    RectShape* rect = AddRect(40, 40, 10, 10);
    Select({ arc, rect });
    // On the heap, so that the test can end the tool before it checks the disposed flag.
    auto* tool = new RefitShapesTool(&view);
    EXPECT_STREQ(tool->ToolName(), "RefitShapes");
    ASSERT_TRUE(panel && panel->shown);
    ASSERT_EQ(tool->Sources(), QList<PathShape*> { arc }) << "only paths are refitted";
    EXPECT_EQ(panel->before, (RefitCounts { 61, 60, 0 }));
    ASSERT_TRUE(tool->Previews().first());
    EXPECT_LT(panel->after.points, 20);
    EXPECT_GT(panel->after.curves, 0);
    // A copy, since the next preview overwrites panel->after.
    const RefitCounts loose = panel->after;
    panel->options.tolerance = 0.0005f;
    // Writing the option alone tells the tool nothing; this callback makes it refit.
    panel->optionsChanged();
    EXPECT_GT(panel->after.points, loose.points) << "a finer tolerance keeps more points";
    EXPECT_EQ(RefitCountsText(panel->before, { 3, 1, 2 }),
        QStringLiteral("61 points, 60 lines, 0 curves  \u2192  3 points, 1 lines, 2 curves"));

    Select({ rect });
    tool->DocumentChanged();
    EXPECT_TRUE(tool->Sources().isEmpty());
    EXPECT_EQ(panel->before, RefitCounts {});
    EXPECT_EQ(panel->after, RefitCounts {});
    panel->applyRequested();
    EXPECT_EQ(UndoCount(), 0) << "nothing to apply";
    Settle();
    EXPECT_EQ(window.toolModes, QList<int> { 1 }) << "apply leaves even with nothing done";
    delete tool;
    EXPECT_TRUE(disposed);
}

TEST_F(RefitShapesToolTest, ApplyReplacesTheRefittedPathsInOneStepAndKeepsArraySources)
{
    PathShape* loose = AddArc(100, 75);
    PathShape* source = AddArc(60, 30);
    auto* array = new ArrayShape;
    array->AddSourceShapes({ source });
    Add(array, 1);
    Select({ loose, source });
    {
        // The tool ends with this block, before Settle, so the queued tool change has to outlive
        // the tool that asked for it.
        RefitShapesTool tool(&view);
        panel->applyRequested();
        EXPECT_EQ(window.toolModes, QList<int> {}) << "not inside the dialog's own call";
        EXPECT_EQ(UndoText(), QStringLiteral("Optimize shapes"));
        EXPECT_EQ(UndoCount(), 1);
        EXPECT_FALSE(project.HasShape(loose));
        EXPECT_FALSE(project.HasShape(source));
        ASSERT_EQ(window.selection.shapes.size(), 2);
        for (Shape* s : window.selection.shapes)
            EXPECT_LT(s->GetPath()->verts().size(), 20);
        ASSERT_EQ(array->Sources.size(), 1);
        // The array must follow the replacement: its one source is now the refitted path, which is
        // selected and names the array as its owner.
        EXPECT_NE(array->Sources.first(), source);
        EXPECT_TRUE(window.selection.shapes.contains(array->Sources.first()));
        EXPECT_EQ(array->Sources.first()->OwnerArray, array);
    }
    Settle();
    EXPECT_EQ(window.toolModes, QList<int> { 1 });
    UndoManager::Instance().Undo();
    EXPECT_TRUE(project.HasShape(loose));
    EXPECT_TRUE(project.HasShape(source));
    // Compared by pointer: undo brings back the original object, not an equal copy.
    EXPECT_EQ(array->Sources, QList<Shape*> { source });
}

TEST_F(RefitShapesToolTest, CancelOrClosingTheDialogChangesNothing)
{
    PathShape* arc = AddArc(100, 75);
    Select({ arc });
    for (const bool escape : { true, false }) {
        SCOPED_TRACE(escape ? "Escape" : "the dialog closed");
        window.toolModes.clear();
        {
            RefitShapesTool tool(&view);
            if (escape) {
                EXPECT_TRUE(tool.Cancel());
            } else {
                panel->rejected();
            }
            // Settles while the tool still exists, unlike the apply test.
            Settle();
        }
        EXPECT_EQ(window.toolModes, QList<int> { 1 });
        EXPECT_EQ(UndoCount(), 0);
        EXPECT_TRUE(project.HasShape(arc));
        EXPECT_EQ(arc->verts().size(), 61);
        // The next round's tool makes a new panel and overwrites the pointer, so this one is
        // deleted here. The null keeps TearDown from deleting it twice after the last round.
        delete panel;
        panel = nullptr;
    }
}

} // namespace
