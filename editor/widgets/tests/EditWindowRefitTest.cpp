// The refit tool in the design view with a stand-in for its dialog: the
// counts both sides for what is selected, a selection change refitting at
// once, and leaving through the dialog or Escape after the dialog's call has
// returned, with no shape changed.
#include "editor/tests/StandInRefitPanel.h"
#include "editor/widgets/tests/EditWindowTestSupport.h"
#include "editor/widgets/tests/ViewInput.h"

#include "editor/ToolMode.h"
#include "editor/shapetools/RefitShapesTool.h"

#include <QCoreApplication>

#include <cmath>

namespace {

// Counts from the path's own data, independently of the tool. Whatever is not a Bezier counts as a
// line.
RefitCounts CountsOf(const PathShape* path)
{
    RefitCounts c;
    c.points = int(path->verts().size());
    for (const Prim& p : path->prims()) {
        if (p.type == Prim::Bezier)
            ++c.curves;
        else
            ++c.lines;
    }
    return c;
}

RefitCounts operator+(const RefitCounts& a, const RefitCounts& b)
{
    return { a.points + b.points, a.lines + b.lines, a.curves + b.curves };
}

// Owns the panel that the tool shows. The tool gets a plain pointer, so the panel outlives it and
// a test can still read from it that it was disposed of.
class EditWindowRefit : public EditWindowFixture
{
protected:
    void SetUp() override
    {
        EditWindowFixture::SetUp();
        edit->toolFactory = &CreateToolForMode;
        input = ViewInput(edit.get());
        // Runs whenever the tool asks for a dialog and replaces the panel before, so a pointer to
        // an earlier panel must not be kept. The tolerance is set before the tool sees the panel.
        window.makeRefitPanel = [this] {
            panel = std::make_unique<StandInRefitPanel>();
            panel->options.tolerance = 0.05f;
            return panel.get();
        };
        arc = AddArc(40, 20);
    }
    void TearDown() override
    {
        // The tool has to go first, while the panel it points to still exists; after that the
        // panel can be freed and the base can take down the view.
        SetMode(ToolMode_Select);
        window.makeRefitPanel = nullptr;
        panel.reset();
        EditWindowFixture::TearDown();
    }
    // A dense polyline along a half circle of radius 20.
    PathShape* AddArc(float cx, float cy)
    {
        auto* p = new PathShape;
        // Sixty lines of 3 degrees each, so 61 points. With the centre at (40, 20) they run from
        // (60, 20) over (40, 40) to (20, 20).
        const int n = 60;
        for (int i = 0; i <= n; ++i) {
            const float a = float(M_PI) * float(i) / float(n);
            p->AddVert(Point2(cx + 20 * std::cos(a), cy + 20 * std::sin(a)));
            if (i > 0) p->AddPrim(Prim::Line, i - 1, i);
        }
        Add(p);
        return p;
    }
    // What the main window does with the tool's request for another mode
    // once control is back in the event loop.
    void RunEventLoop()
    {
        // Applies just the requests recorded while the events run. One recorded earlier, inside
        // the dialog's or the key's own call, would be passed over and the mode would stay, so the
        // tests also notice a request that comes too soon.
        const int seen = int(window.toolModes.size());
        QCoreApplication::processEvents();
        for (int i = seen; i < window.toolModes.size(); ++i)
            host.SetToolMode(window.toolModes[i]);
    }
    // Null when another tool is active, which the tests assert before using it.
    RefitShapesTool* Tool() const { return dynamic_cast<RefitShapesTool*>(edit->Tool()); }
    // Copies the positions, so they can be compared after the shape has been through the tool.
    QList<Point2> Vertices(const PathShape* p) const
    {
        QList<Point2> out;
        for (const Vert& v : p->verts())
            out.append(v.pos);
        return out;
    }

    ViewInput input { nullptr };
    std::unique_ptr<StandInRefitPanel> panel;
    PathShape* arc = nullptr;
};

// Goes from a selection without paths to one with a path that refits and one that does not, then
// changes the options. The previews run parallel to the sources, with null where the refit changed
// nothing.
TEST_F(EditWindowRefit, TheCountsCoverTheSelectedPathsAndFollowTheSelection)
{
    RectShape* rect = AddRect(120, 40, 20, 10);
    Select({ rect });
    SetMode(ToolMode_RefitShapes);
    ASSERT_NE(Tool(), nullptr);
    ASSERT_TRUE(panel && panel->shown);
    EXPECT_EQ(panel->before, RefitCounts {}) << "no path: zero on the left";
    EXPECT_EQ(panel->after, RefitCounts {}) << "and on the right";
    EXPECT_TRUE(Tool()->Previews().isEmpty());

    // A path of points without primitives has nothing to refit: it counts
    // with its own figures on the right.
    auto* dots = new PathShape;
    for (const Point2& p : { Point2(130, 10), Point2(140, 12), Point2(150, 10) })
        dots->AddVert(p);
    Add(dots);
    Select({ arc, rect, dots });
    edit->NotifyDocumentChanged();
    ASSERT_EQ(Tool()->Sources(), (QList<PathShape*> { arc, dots })) << "paths only, in selection order";
    ASSERT_EQ(Tool()->Previews().size(), 2);
    const PathShape* refitted = Tool()->Previews()[0];
    ASSERT_NE(refitted, nullptr);
    EXPECT_EQ(Tool()->Previews()[1], nullptr) << "the refit left it unchanged";
    EXPECT_EQ(panel->before, CountsOf(arc) + CountsOf(dots));
    // The arc has 61 points and 60 lines, the dots add 3 points and no primitive.
    EXPECT_EQ(panel->before, (RefitCounts { 64, 60, 0 }));
    // A source without a preview enters the right side with its own counts, so both sides cover
    // the same paths.
    EXPECT_EQ(panel->after, CountsOf(refitted) + CountsOf(dots));
    EXPECT_LT(panel->after.points, panel->before.points) << "the arc took fewer points";
    EXPECT_GT(panel->after.curves, 0);

    // New options refit at once; the shapes stay as they are until applied.
    const RefitCounts loose = panel->after;
    panel->options.tolerance = 0.0005f;
    const int updates = panel->countUpdates;
    // Called by hand as the dialog would do it. One change must give exactly one refit.
    panel->optionsChanged();
    EXPECT_EQ(panel->countUpdates, updates + 1);
    EXPECT_GT(panel->after.points, loose.points) << "a finer tolerance keeps more points";
    EXPECT_EQ(CountsOf(arc), (RefitCounts { 61, 60, 0 }));
    EXPECT_EQ(UndoCount(), 0);
    EXPECT_EQ(edit->ToolMode(), ToolMode_RefitShapes);
}

// Both ways out go through the event loop. Changing the mode straight away would destroy the tool
// and its dialog while a call from that dialog is still running.
TEST_F(EditWindowRefit, LeavingReturnsToTheSelectionToolAfterTheCallAndChangesNothing)
{
    const QList<Point2> shape = Vertices(arc);
    // The lambdas look up the panel when they are called, because each round's tool has a panel of
    // its own.
    const struct
    {
        const char* what;
        std::function<void()> leave;
    } ways[] = {
        { "the dialog cancelled", [this] { panel->rejected(); } },
        { "Escape in the view", [this] { EXPECT_TRUE(input.Key(Qt::Key_Escape)); } },
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.what);
        Select({ arc });
        SetMode(ToolMode_RefitShapes);
        ASSERT_NE(Tool(), nullptr);
        // value(0) gives null for an empty list as well, so this covers both a missing preview and
        // an unchanged one.
        ASSERT_NE(Tool()->Previews().value(0), nullptr);
        way.leave();
        EXPECT_EQ(edit->ToolMode(), ToolMode_RefitShapes) << "not inside the call";
        EXPECT_FALSE(panel->disposed);
        RunEventLoop();
        EXPECT_EQ(edit->ToolMode(), ToolMode_Select);
        EXPECT_TRUE(panel->disposed) << "the tool went with its dialog";
        EXPECT_TRUE(project.HasShape(arc));
        EXPECT_TRUE(Vertices(arc) == shape);
        EXPECT_EQ(UndoCount(), 0);
        EXPECT_EQ(PageShapeCount(), 1);
        // The records are emptied so that the next round starts with none of this one's requests.
        window.toolModes.clear();
        host.modes.clear();
    }
}

// With nothing selected there are no sources, so Apply makes no undo step, yet it has to lead back
// to the selection tool like the other ways out.
TEST_F(EditWindowRefit, ApplyWithNothingToRefitStillLeaves)
{
    Select({});
    SetMode(ToolMode_RefitShapes);
    ASSERT_NE(Tool(), nullptr);
    EXPECT_EQ(panel->before, RefitCounts {});
    panel->applyRequested();
    EXPECT_EQ(UndoCount(), 0) << "nothing to apply";
    RunEventLoop();
    EXPECT_EQ(edit->ToolMode(), ToolMode_Select);
    EXPECT_TRUE(project.HasShape(arc));
}

} // namespace
