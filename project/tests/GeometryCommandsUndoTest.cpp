// The geometry commands on a project with the real history: each is one
// named undo group that one undo takes back and one redo repeats.

#include "core/ShapeSelection.h"
#include "geometry/ShapeCloser.h"
#include "geometry/ShapeCutter.h"
#include "geometry/ShapeSmoother.h"
#include "geometry/SlotFinder.h"
#include "geometry/TrimSearch.h"
#include "project/Project.h"
#include "project/ProjectPage.h"
#include "shapes/GroupShape.h"
#include "shapes/tests/ShapeTestSupport.h"
#include "undo/UndoManager.h"
#include "undo/UndoShapeCommands.h"
#include "undo/UndoShapeHost.h"

namespace {

class FixtureSelection : public UndoSelectionHost
{
public:
    FixtureSelection() { UndoSelectionHost::SetCurrent(this); }
    ~FixtureSelection() override
    {
        selection.shapes.clear();
        UndoSelectionHost::SetCurrent(nullptr);
    }
    ShapeSelection& Selection() override { return selection; }
    void SetSelection(const QList<Shape*>& shapes) override { selection.Set(shapes); }
    ShapeSelection selection { 0 };
};

PathShape* Polyline(std::initializer_list<Point2> pts, bool closed)
{
    auto* p = new PathShape;
    for (const Point2& q : pts)
        p->AddVert(q);
    const int n = int(pts.size());
    for (int i = 0; i + 1 < n; ++i)
        p->AddPrim(Prim::Line, i, i + 1);
    if (closed) p->AddPrim(Prim::Line, n - 1, 0);
    return p;
}

class GeometryCommandsTest : public RegistryFixture
{
protected:
    void SetUp() override
    {
        RegistryFixture::SetUp();
        project.MakeCurrent();
    }
    void TearDown() override
    {
        host.selection.shapes.clear();
        history.Clear();
        RegistryFixture::TearDown();
    }
    Shape* Add(Shape* s)
    {
        project.AddShape(s, true);
        return s;
    }
    QList<Shape*> page() const
    {
        QList<Shape*> out;
        for (MinNode* n = project.Page(0)->shapes.head; n; n = n->next)
            out.append(static_cast<Shape*>(n));
        return out;
    }
    // One undo restores the page as it was, one redo the page after.
    void ExpectOneStep(const QString& name, const QList<Shape*>& before)
    {
        EXPECT_EQ(history.UndoText(), name);
        const QList<Shape*> after = page();
        history.Undo();
        EXPECT_EQ(page(), before);
        history.Redo();
        EXPECT_EQ(page(), after);
    }
    FixtureSelection host;
    Project project;
    UndoManager history;
};

} // namespace

TEST_F(GeometryCommandsTest, TrimPath)
{
    Shape* line = Add(Polyline({ { 0, 0 }, { 10, 0 } }, false));
    Add(Polyline({ { 3, -2 }, { 3, 2 } }, false));
    Add(Polyline({ { 7, -2 }, { 7, 2 } }, false));
    const QList<Shape*> before = page();
    TrimSearch search;
    search.shapesInRect = [this](const Rect2& r) {
        QList<Shape*> out;
        project.ShapesCrossingRect(r, out, false);
        return out;
    };
    ASSERT_TRUE(search.Find(line, 0, 0.5f));
    UndoShapeCommands undo(history);
    search.Apply(false, false, undo, page(), nullptr, {});
    EXPECT_FALSE(project.HasShape(line));
    EXPECT_EQ(page().size(), 4);
    ExpectOneStep("Trim Path", before);
}

TEST_F(GeometryCommandsTest, SmoothAndClose)
{
    Shape* gap = Add(Polyline({ { 0, 0 }, { 10, 0 }, { 10, 10 }, { 0.01f, 0.01f } }, false));
    const QList<Shape*> before = page();
    UndoShapeCommands undo(history);
    ShapeCloser closer;
    closer.sources = { gap };
    ASSERT_TRUE(closer.Apply(0.1f, 1, undo));
    ASSERT_EQ(page().size(), 1);
    EXPECT_TRUE(page()[0]->IsClosed());
    ExpectOneStep("Close Shapes", before);

    const QList<Shape*> closedPage = page();
    ShapeSmoother smoother;
    smoother.sources = closedPage;
    ASSERT_TRUE(smoother.Apply(1.0f, 0.0f, 0.0f, undo));
    EXPECT_EQ(page(), smoother.results);
    ExpectOneStep("Smooth / Optimize shapes", closedPage);
}

TEST_F(GeometryCommandsTest, CutShapes)
{
    Shape* line = Add(Polyline({ { -10, 5 }, { 20, 5 } }, false));
    Shape* cutter = Add(Polyline({ { 0, 0 }, { 10, 0 }, { 10, 10 }, { 0, 10 } }, true));
    const QList<Shape*> before = page();
    UndoShapeCommands undo(history);
    ASSERT_TRUE(CutShapesCommand({ line, cutter }, undo, nullptr, {}));
    EXPECT_EQ(page().size(), 2); // the "Outside" and "Inside" groups
    EXPECT_FALSE(project.HasShape(cutter));
    ExpectOneStep("Cut Shapes", before);
}

TEST_F(GeometryCommandsTest, ResizeSlotsNotchOfThreeBecomesFourCentred)
{
    Shape* notched = Add(Polyline({ { 0, 0 }, { 20, 0 }, { 20, 20 }, { 11.5f, 20 }, { 11.5f, 15 },
                                      { 8.5f, 15 }, { 8.5f, 20 }, { 0, 20 } },
        true));
    const QList<Shape*> before = page();
    SlotFinder finder;
    finder.oldSize = 3.0f;
    finder.newSize = 4.0f;
    finder.tolerance = 0.1f;
    finder.BuildSelectionTree({ notched }, nullptr, 0, 100);
    finder.Search();
    ASSERT_EQ(finder.slotRecords.size(), 1);
    UndoShapeCommands undo(history);
    ASSERT_TRUE(finder.ApplyAndRecord(undo));
    ASSERT_EQ(page().size(), 1);
    const QList<Vert>& V = page()[0]->GetPath()->verts();
    EXPECT_NEAR(V[3].pos.x, 12.0f, 1e-4);
    EXPECT_NEAR(V[6].pos.x, 8.0f, 1e-4);
    ExpectOneStep("Resize Slots", before);
}

// Pocket shapes straddling the cutter are cut by booleans, one per
// operation: two on one pocket give one piece on each side, two on
// different pockets two each. Every piece stays on its pocket.
class CutPocketsTest : public GeometryCommandsTest, public ::testing::WithParamInterface<bool>
{
};

TEST_P(CutPocketsTest, OneBooleanPerOperation)
{
    const bool samePocket = GetParam();
    auto* first = new TestCut(1);
    auto* second = new TestCut(1);
    registry.AddCut(first);
    registry.AddCut(second);
    Shape* a = Add(MakeSquare(-5, 1, 8));
    Shape* b = Add(MakeSquare(-5, 12, 8));
    registry.AssignShape(a, first);
    registry.AssignShape(b, samePocket ? first : second);
    Shape* cutter = Add(MakeSquare(0, 0, 30));
    UndoShapeCommands undo(history);
    ASSERT_TRUE(CutShapesCommand({ a, b, cutter }, undo, nullptr, {}));
    const QList<Shape*> groups = page();
    ASSERT_EQ(groups.size(), 2);
    for (Shape* g : groups) {
        int pieces = 0;
        for (MinNode* n = static_cast<GroupShape*>(g)->Children.head; n; n = n->next) {
            ++pieces;
            auto* piece = static_cast<Shape*>(n);
            if (piece->GetType() == ShapeType::Group) {
                for (MinNode* m = static_cast<GroupShape*>(piece)->Children.head; m; m = m->next)
                    EXPECT_NE(static_cast<Shape*>(m)->GetFirstOperation(), nullptr);
            } else {
                EXPECT_NE(piece->GetFirstOperation(), nullptr);
            }
        }
        EXPECT_EQ(pieces, samePocket ? 1 : 2);
    }
    history.Undo();
    EXPECT_EQ(page(), QList<Shape*>({ a, b, cutter }));
}

INSTANTIATE_TEST_SUITE_P(SameAndDifferentPockets, CutPocketsTest, ::testing::Bool());
