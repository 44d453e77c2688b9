// Page steps, page setups and shapes moved between pages, on a real project.
#include "core/AppContext.h"
#include "core/LaserEventDelivery.h"
#include "core/LaserEventType.h"
#include "core/ShapeSelection.h"
#include "project/Project.h"
#include "project/ProjectPage.h"
#include "project/undo/ShapesToPage.h"
#include "project/undo/UndoAddPage.h"
#include "project/undo/UndoChangeCncPageOverride.h"
#include "project/undo/UndoChangePage.h"
#include "project/undo/UndoDuplicatePage.h"
#include "project/undo/UndoImportPages.h"
#include "project/undo/UndoMovePage.h"
#include "project/undo/UndoMoveShapesToPage.h"
#include "project/undo/UndoNestToPages.h"
#include "project/undo/UndoRemovePage.h"
#include "project/undo/UndoRenamePage.h"
#include "shapes/ArrayShape.h"
#include "shapes/GroupShape.h"
#include "shapes/Layer.h"
#include "shapes/tests/ShapeTestSupport.h"
#include "shapes/text/TextShape.h"
#include "undo/UndoManager.h"
#include "undo/tests/RecordingSelectionHost.h"

#include <QEvent>
#include <QObject>

#include <algorithm>
#include <vector>

namespace {

using Shapes = QList<Shape*>;
using Events = std::vector<unsigned>;

bool sameList(const Shapes& a, const Shapes& b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin());
}

using Window = RecordingSelectionHost;

// Three pages named A, B and C; page 1 is current.
class PageStepsTest : public RegistryFixture
{
protected:
    void SetUp() override
    {
        RegistryFixture::SetUp();
        project.Page(0)->name = QStringLiteral("A");
        project.AddPage()->name = QStringLiteral("B");
        project.AddPage()->name = QStringLiteral("C");
        project.MakeCurrent();
        project.currentPage = 1;
        theApp.undoManager = &history;
    }
    void TearDown() override
    {
        window.selection.shapes.clear();
        history.Clear();
        theApp.undoManager = &UndoManager::Instance();
        RegistryFixture::TearDown();
    }
    QStringList names() const
    {
        QStringList out;
        for (int i = 0; i < project.PageCount(); ++i)
            out << project.PageStoredName(i);
        return out;
    }
    Shapes page(int index) const
    {
        Shapes out;
        for (MinNode* n = project.Page(index)->shapes.head; n; n = n->next)
            out.append(static_cast<Shape*>(n));
        return out;
    }
    PathShape* addLine(float y)
    {
        PathShape* s = MakePolyline({ { 0, y }, { 10, y } }, false);
        project.AddShape(s, true);
        return s;
    }
    Window window;
    Project project;
    UndoManager history;
};

} // namespace

TEST_F(PageStepsTest, RemovingAPageBeforeTheCurrentOneAndUndoing)
{
    project.currentPage = 2;
    window.SetSelection({});
    history.Push(new UndoRemovePage(1));
    EXPECT_EQ(names(), (QStringList { "A", "C" }));
    EXPECT_EQ(project.currentPage, 1) << "C stays current";
    history.Undo();
    EXPECT_EQ(names(), (QStringList { "A", "B", "C" }));
    EXPECT_EQ(project.currentPage, 2);
    EXPECT_EQ(window.finishedEdits, 1);
}

TEST_F(PageStepsTest, TheLastPageIsNeverRemoved)
{
    Project single;
    single.MakeCurrent();
    PathShape* s = MakePolyline({ { 0, 0 }, { 1, 1 } }, false);
    single.AddShape(s, true);
    window.events.clear();
    history.Push(new UndoRemovePage(0));
    EXPECT_EQ(single.PageCount(), 1);
    EXPECT_TRUE(single.HasShape(s));
    EXPECT_EQ(window.events, (Events { LE_REDRAW, LE_UNDO_CHANGED }))
        << "the step is kept, but changes nothing";
    history.Undo();
    EXPECT_EQ(single.PageCount(), 1);
    history.Clear();
    project.MakeCurrent();
}

TEST_F(PageStepsTest, AddingBeyondTheEndAppendsAndAnUndoneAddKeepsWhatThePageGot)
{
    history.Push(new UndoAddPage(5));
    EXPECT_EQ(project.PageCount(), 4);
    EXPECT_EQ(project.currentPage, 3);
    PathShape* drawn = addLine(1); // drawn on the new page
    history.Push(new UndoAddPage);
    EXPECT_EQ(project.PageCount(), 5);
    history.Undo();
    history.Undo();
    EXPECT_EQ(project.PageCount(), 3);
    EXPECT_EQ(project.currentPage, 1);
    EXPECT_FALSE(project.HasShape(drawn));
    history.Redo();
    EXPECT_TRUE(project.HasShape(drawn)) << "the same page comes back";
    EXPECT_EQ(project.PageOf(drawn), 3);
    history.Undo();
    const int live = Shape::LiveShapeCount();
    history.Push(new UndoChangePage(0)); // discards the undone steps with their pages
    EXPECT_EQ(Shape::LiveShapeCount(), live - 1);
}

TEST_F(PageStepsTest, DuplicatingAPageCountsItsCopies)
{
    Layer layer;
    PathShape* s = addLine(3);
    s->SetLayer(&layer);
    layer.useCount = 1;
    history.Push(new UndoDuplicatePage(1));
    ASSERT_EQ(project.PageCount(), 4);
    EXPECT_EQ(project.currentPage, 2);
    EXPECT_EQ(project.PageName(2), QStringLiteral("B (1)"));
    EXPECT_EQ(layer.useCount, 2);
    history.Undo();
    EXPECT_EQ(project.PageCount(), 3);
    EXPECT_EQ(layer.useCount, 1);
    EXPECT_EQ(project.currentPage, 1);
    history.Redo();
    EXPECT_EQ(layer.useCount, 2);
    history.Undo();
    history.Clear();
    s->SetLayer(nullptr);
}

TEST_F(PageStepsTest, ImportingIntoAnEmptyPageReplacesIt)
{
    QList<ProjectPage*> imported;
    for (const char* name : { "X", "Y", "Z" }) {
        imported << new ProjectPage;
        imported.last()->name = QString::fromLatin1(name);
    }
    PathShape* kept = MakePolyline({ { 0, 0 }, { 1, 1 } }, false);
    imported.first()->shapes.InsertAfter(nullptr, kept);
    history.Push(new UndoImportPages(imported));
    EXPECT_EQ(names(), (QStringList { "A", "X", "Y", "Z", "C" })) << "the empty page B made way";
    EXPECT_EQ(project.currentPage, 1);
    history.Undo();
    EXPECT_EQ(names(), (QStringList { "A", "B", "C" }));
    history.Redo();
    EXPECT_TRUE(project.HasShape(kept));

    addLine(2); // page X is no longer empty: a second import appends
    QList<ProjectPage*> more { new ProjectPage };
    more.first()->name = QStringLiteral("W");
    history.Push(new UndoImportPages(more));
    EXPECT_EQ(names().last(), QStringLiteral("W"));
    EXPECT_EQ(project.currentPage, 5);
}

TEST_F(PageStepsTest, PageMovesOfOneDragMerge)
{
    project.AddPage()->name = QStringLiteral("D");
    project.AddPage()->name = QStringLiteral("E");
    history.Push(new UndoMovePage(0, 2));
    history.Push(new UndoMovePage(2, 4));
    EXPECT_EQ(history.undoList.count, 1);
    EXPECT_EQ(names(), (QStringList { "B", "C", "D", "E", "A" }));
    history.Push(new UndoMovePage(1, 0));
    EXPECT_EQ(history.undoList.count, 2) << "a move from elsewhere is its own step";
    history.Undo();
    history.Undo();
    EXPECT_EQ(names(), (QStringList { "A", "B", "C", "D", "E" }));
}

TEST_F(PageStepsTest, RenamingAPageWithoutAStoredName)
{
    project.Page(2)->name.clear();
    history.Push(new UndoRenamePage(2, QStringLiteral("Lid")));
    EXPECT_EQ(project.PageName(2), QStringLiteral("Lid"));
    history.Undo();
    EXPECT_TRUE(project.PageStoredName(2).isEmpty());
    EXPECT_EQ(project.PageName(2), QStringLiteral("Page 3"));
    window.events.clear();
    UndoRenamePage outside(9, QStringLiteral("x"));
    EXPECT_TRUE(window.events.empty());
}

TEST_F(PageStepsTest, ChangingPagesRestoresTheSelectionWithoutAModifiedEvent)
{
    PathShape* s = addLine(0);
    window.SetSelection({ s });
    window.events.clear();
    history.Push(new UndoChangePage(2));
    EXPECT_EQ(project.currentPage, 2);
    EXPECT_TRUE(window.selection.shapes.isEmpty());
    EXPECT_EQ(std::count(window.events.begin(), window.events.end(), unsigned(LE_PROJECT_REPLACED)), 1);
    EXPECT_EQ(std::count(window.events.begin(), window.events.end(), unsigned(LE_PROJECT_MODIFIED)), 0);
    history.Undo();
    EXPECT_EQ(project.currentPage, 1);
    EXPECT_TRUE(sameList(window.selection.shapes, { s }));
}

TEST_F(PageStepsTest, UndoingAnOverrideRemovalGivesThePageItsSetupBack)
{
    PageSetup own;
    own.width = 300;
    own.thickness = 18;
    project.SetPageSetupAt(2, own);
    project.ResetPageSetup(2); // what the dialog did
    history.Push(new UndoChangeCncPageOverride(2, true, own, false, PageSetup()));
    EXPECT_FALSE(project.PageHasOwnSetup(2));
    history.Undo();
    EXPECT_TRUE(project.PageHasOwnSetup(2));
    EXPECT_FLOAT_EQ(project.GetPageSetup(2).width, 300);
    EXPECT_FLOAT_EQ(project.GetPageSetup(2).thickness, 18);
    history.Redo();
    EXPECT_FALSE(project.PageHasOwnSetup(2));
}

TEST_F(PageStepsTest, MovedShapesComeBackInTheirOrder)
{
    Shapes s;
    for (int i = 0; i < 5; ++i)
        s << addLine(float(i));
    struct Case
    {
        const char* label;
        Shapes moved;
    };
    const Case cases[] = {
        { "shapes 2 and 4", { s[1], s[3] } },
        { "the first shape", { s[0] } },
        { "all of them", s },
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.label);
        window.SetSelection(k.moved);
        ASSERT_TRUE(MoveSelectionToPage(0));
        EXPECT_TRUE(sameList(page(0), k.moved));
        EXPECT_EQ(project.currentPage, 1) << "the current page stays";
        history.Undo();
        EXPECT_TRUE(sameList(page(1), s));
        EXPECT_TRUE(page(0).isEmpty());
        EXPECT_TRUE(sameList(window.selection.shapes, k.moved));
    }
}

TEST_F(PageStepsTest, LinkedShapesMoveTogetherOrNotAtAll)
{
    PathShape* path = addLine(0);
    auto* text = new TextShape;
    project.AddShape(text, true);
    text->SetLinkedShape(path);
    text->SetFlag(Shape::UsesShape, true);
    path->UsedBy = text;
    path->SetFlag(Shape::IsUsedBy, true);
    PathShape* locked = addLine(5);
    locked->SetFlag(Shape::Locked, true);

    window.SetSelection({ text });
    EXPECT_FALSE(MoveSelectionToPage(2)) << "the text's path stays behind";
    EXPECT_FALSE(history.CanUndo());
    window.SetSelection({ text, path, locked });
    EXPECT_TRUE(MoveSelectionToPage(2));
    EXPECT_TRUE(sameList(page(2), { path, text }));
    EXPECT_TRUE(sameList(page(1), { locked }));
}

TEST_F(PageStepsTest, AnArraySourceTakesItsArrayAlong)
{
    PathShape* source = addLine(0);
    auto* array = new ArrayShape;
    project.AddShape(array, true);
    array->AddSourceShapes({ source });
    window.SetSelection({ source });
    EXPECT_EQ(CollectMovableShapes({ source }), (QSet<Shape*> { source, array }));
    EXPECT_TRUE(CanMoveShapesToPage({ source }));
    array->SetFlag(Shape::Locked, true);
    EXPECT_FALSE(CanMoveShapesToPage({ source }));
    array->SetFlag(Shape::Locked, false);
    EXPECT_TRUE(MoveSelectionToPage(0));
    EXPECT_TRUE(sameList(page(0), { source, array }));
    history.Undo();
    EXPECT_TRUE(sameList(page(1), { source, array }));
}

TEST_F(PageStepsTest, NestingSpreadsShapesOverNewPagesAndUndoBringsThemBack)
{
    PathShape* before = addLine(0);
    PathShape* a = addLine(1);
    PathShape* b = addLine(2);
    std::vector<NestPageEntry> entries(2);
    entries[0].sheet.reset(MakeSquare(0, 0, 100));
    entries[0].shapes = { a };
    entries[0].name = QStringLiteral("C"); // taken
    entries[1].sheet.reset(MakeSquare(0, 0, 100));
    entries[1].shapes = { b };
    history.Push(new UndoNestToPages(std::move(entries)));
    ASSERT_EQ(project.PageCount(), 5);
    EXPECT_EQ(project.PageName(3), QStringLiteral("C (1)"));
    EXPECT_EQ(page(3).size(), 2) << "the sheet and the nested shape";
    EXPECT_EQ(page(3).last(), a);
    EXPECT_EQ(page(4).last(), b);
    EXPECT_TRUE(sameList(page(1), { before }));
    EXPECT_EQ(project.currentPage, 1);
    history.Undo();
    EXPECT_EQ(project.PageCount(), 3);
    EXPECT_TRUE(sameList(page(1), { before, b, a }));
    history.Redo();
    EXPECT_EQ(project.PageCount(), 5);
    history.Undo();
    const int live = Shape::LiveShapeCount();
    history.Clear();
    EXPECT_EQ(Shape::LiveShapeCount(), live - 2) << "the undone step held the two sheets";
}

TEST_F(PageStepsTest, TheUniqueShapesOfAListAreItsOutermostShapes)
{
    auto* group = new GroupShape;
    PathShape* inner = MakePolyline({ { 0, 0 }, { 1, 1 } }, false);
    group->AddChild(inner, false);
    project.AddShape(group, true);
    PathShape* alone = addLine(4);
    EXPECT_TRUE(sameList(CollectUniqueShapes({ inner, alone, group, inner }), { group, alone }));
}
