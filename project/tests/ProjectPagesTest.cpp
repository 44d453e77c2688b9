#include "project/Project.h"
#include "project/ProjectPage.h"
#include "shapes/GroupShape.h"
#include "shapes/tests/ShapeTestSupport.h"

#include <QStringList>

#include <memory>

namespace {

class PagesTest : public RegistryFixture
{
protected:
    // Pages named by the letters, each holding one square so that moves can
    // be followed by content as well as by name.
    void MakePages(const QStringList& names)
    {
        project.SetPageName(0, names.value(0));
        for (int i = 1; i < names.size(); ++i)
            project.SetPageName(project.AppendPage(), names.at(i));
        for (int i = 0; i < names.size(); ++i)
            project.InsertShapeOnPage(MakeSquare(float(i), 0, 1), true, i, false, nullptr);
    }
    QStringList Names() const
    {
        QStringList out;
        for (int i = 0; i < project.PageCount(); ++i)
            out << project.PageName(i);
        return out;
    }
    static PageSetup Stock(float w, float h, float t)
    {
        PageSetup s;
        s.width = w;
        s.height = h;
        s.thickness = t;
        s.safeZ = 99; // never takes effect from a page
        return s;
    }
    Project project;
};

struct MoveCase
{
    int from, to, current;
    const char* order;
    int currentAfter;
};

TEST_F(PagesTest, MovePageKeepsTheCurrentPageCurrent)
{
    const MoveCase cases[] = {
        { 0, 2, 2, "B C A", 1 },
        { 2, 0, 0, "C A B", 1 },
        { 0, 2, 0, "B C A", 2 },
        { 0, 2, 1, "B C A", 0 },
        { 1, 9, 1, "A C B", 2 },
        { 2, -4, 1, "C A B", 2 },
        { 1, 1, 1, "A B C", 1 },
        { 5, 0, 1, "A B C", 1 },
    };
    for (const MoveCase& c : cases) {
        Project p;
        p.SetPageName(0, "A");
        p.SetPageName(p.AppendPage(), "B");
        p.SetPageName(p.AppendPage(), "C");
        p.currentPage = c.current;
        const ProjectPage* current = p.Page(c.current);
        p.MovePage(c.from, c.to);
        QStringList names;
        for (int i = 0; i < p.PageCount(); ++i)
            names << p.PageName(i);
        EXPECT_EQ(names.join(' '), QString(c.order)) << c.from << "->" << c.to;
        EXPECT_EQ(p.currentPage, c.currentAfter) << c.from << "->" << c.to;
        EXPECT_EQ(p.CurrentPage(), current);
    }
}

TEST_F(PagesTest, PageSetupInheritsFromTheNearestEarlierOwnSetup)
{
    MakePages({ "0", "1", "2" });
    PageSetup base;
    base.safeZ = 33;
    base.retractZ = 4;
    project.SetBaseSetup(base);
    project.SetPageSetupAt(0, Stock(300, 200, 18));
    project.SetPageSetupAt(2, Stock(500, 500, 12));

    const PageSetup one = project.GetPageSetup(1);
    EXPECT_EQ(one.width, 300);
    EXPECT_EQ(one.height, 200);
    EXPECT_EQ(one.thickness, 18);
    EXPECT_EQ(one.safeZ, 33);
    EXPECT_EQ(one.retractZ, 4);
    EXPECT_FALSE(project.PageHasOwnSetup(1));

    EXPECT_EQ(project.GetPageSetup(7), project.GetPageSetup(2));
    EXPECT_EQ(project.GetPageSetup(7).width, 500);
    EXPECT_EQ(project.GetPageSetup(2).safeZ, 33);

    project.ResetPageSetup(0);
    EXPECT_EQ(project.GetPageSetup(1), base);
    EXPECT_EQ(project.GetPageSetup(-1), base);
}

TEST_F(PagesTest, SwitchingPagesLoadsTheirSetupAndRemembersTheView)
{
    MakePages({ "A", "B" });
    project.MakeCurrent();
    QList<PageSetup> applied;
    project.applyPageSetup = [&](const PageSetup& s) { applied << s; };
    QRectF visible(1, 2, 30, 40);
    QList<QRectF> shown;
    project.visibleSceneRect = [&] { return visible; };
    project.showViewRect = [&](const QRectF& r) { shown << r; };
    project.SetPageSetupAt(1, Stock(250, 120, 6));
    applied.clear();

    project.SetCurrentPage(99);
    EXPECT_EQ(project.currentPage, 1);
    ASSERT_EQ(applied.size(), 1);
    EXPECT_EQ(applied.last().width, 250);
    EXPECT_EQ(theApp.workArea.stockSize.width, 250);
    EXPECT_TRUE(project.Page(0)->viewSaved);
    EXPECT_EQ(project.Page(0)->viewRect, QRectF(1, 2, 30, 40));
    EXPECT_TRUE(shown.isEmpty());

    // A repeated call with the same page costs nothing.
    project.SetCurrentPage(1);
    EXPECT_EQ(applied.size(), 1);
    EXPECT_FALSE(project.Page(1)->viewSaved);

    visible = QRectF(5, 5, 0, 10); // an empty view is never stored
    project.SetCurrentPage(-5);
    EXPECT_EQ(project.currentPage, 0);
    EXPECT_FALSE(project.Page(1)->viewSaved);
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown.last(), QRectF(1, 2, 30, 40));
    EXPECT_EQ(applied.last().width, 100);
    theApp.project = nullptr;
}

TEST_F(PagesTest, DuplicatePageNumbersTheCopyAndCopiesShapesAndSetup)
{
    MakePages({ "Top (2)", "Page 2", "Page 2 (1)" });
    project.SetPageSetupAt(0, Stock(10, 20, 3));

    EXPECT_EQ(project.DuplicatePage(0), 1);
    EXPECT_EQ(project.PageName(1), "Top (1)");
    EXPECT_EQ(project.DuplicatePage(1), 2);
    EXPECT_EQ(project.PageName(2), "Top (3)");
    ProjectPage* copy = project.Page(1);
    ASSERT_EQ(copy->shapes.count, 1);
    EXPECT_NE(copy->shapes.head, project.Page(0)->shapes.head);
    EXPECT_TRUE(copy->hasOwnSetup);
    EXPECT_EQ(project.GetPageSetup(1).width, 10);
    EXPECT_TRUE(copy->thumbnailStale);

    // "Page 2" while "Page 2 (1)" exists.
    const int page2 = int(Names().indexOf("Page 2"));
    EXPECT_EQ(project.PageName(project.DuplicatePage(page2)), "Page 2 (2)");
    EXPECT_EQ(project.DuplicatePage(-1), -1);
    EXPECT_EQ(project.DuplicatePage(99), -1);
}

TEST_F(PagesTest, PageNamesAndUniqueness)
{
    project.SetPageName(0, "");
    EXPECT_EQ(project.PageName(0), "Page 1");
    EXPECT_EQ(project.PageStoredName(0), "");
    EXPECT_EQ(project.UniquePageName("Page 1"), "Page 1 (1)");
    EXPECT_EQ(project.UniquePageName("Other"), "Other");
    EXPECT_EQ(project.PageName(3), "");

    project.modified = false;
    project.SetPageName(0, "");
    EXPECT_FALSE(project.modified);
    project.SetPageName(5, "x");
    EXPECT_FALSE(project.modified);

    // A new page never repeats an existing display name.
    project.SetPageName(0, "Page 2");
    EXPECT_EQ(project.PageName(project.AppendPage()), "Page 2 (1)");
    EXPECT_EQ(project.PageName(project.InsertNewPage(-3)), "Page 1");
}

TEST_F(PagesTest, RemoveTakeAndInsertKeepTheCurrentPage)
{
    project.RemovePage(0);
    EXPECT_EQ(project.PageCount(), 1);

    MakePages({ "A", "B", "C" });
    project.currentPage = 2;
    ProjectPage* taken = project.TakePage(0);
    ASSERT_NE(taken, nullptr);
    EXPECT_EQ(project.currentPage, 1);
    EXPECT_EQ(project.TakePage(7), nullptr);
    project.InsertPage(0, taken);
    EXPECT_EQ(project.currentPage, 2);
    EXPECT_EQ(Names().join(' '), "A B C");
    project.InsertPage(0, nullptr);
    EXPECT_EQ(project.PageCount(), 3);

    project.RemovePage(2);
    EXPECT_EQ(project.currentPage, 1);
    EXPECT_EQ(Names().join(' '), "A B");
}

TEST_F(PagesTest, StaleThumbnailsAreFoundFromTheStartPageOn)
{
    MakePages({ "A", "B", "C" });
    for (ProjectPage* p : project.pages)
        p->thumbnailStale = false;
    EXPECT_EQ(project.NextStaleThumbnailPage(0), -1);
    project.MarkPageModified(0);
    EXPECT_EQ(project.NextStaleThumbnailPage(1), 0);
    project.InsertShapeOnPage(MakeSquare(0, 0, 1), true, 2, false, nullptr);
    EXPECT_EQ(project.NextStaleThumbnailPage(1), 2);
    EXPECT_EQ(project.NextStaleThumbnailPage(-4), 0);
    EXPECT_TRUE(project.PageThumbnail(9).isEmpty());
}

TEST_F(PagesTest, SyncGivesOwnSetupsTheProjectHeights)
{
    MakePages({ "A", "B" });
    project.SetPageSetupAt(1, Stock(1, 2, 3));
    PageSetup base;
    base.device = "Mill";
    base.safeZ = 7;
    base.units = 0;
    project.baseSetup = base;
    project.SyncPageSetupsWithBase();
    EXPECT_EQ(project.Page(1)->safeZ, 7);
    EXPECT_EQ(project.Page(1)->device, "Mill");
    EXPECT_EQ(project.Page(1)->units, 0);
    EXPECT_EQ(project.Page(1)->width, 1);
    EXPECT_EQ(project.Page(0)->safeZ, 20); // no own setup: untouched
}

} // namespace

// What a selection keeps once the history moved: the shapes on any page, at
// top level or inside a group, in their order; nothing else.
TEST_F(PagesTest, KeepShapesInProjectFindsShapesOnEveryPageAndInGroups)
{
    MakePages({ "A", "B" });
    Shape* onFirst = project.FirstShapeOfCurrentPage();
    auto* group = new GroupShape;
    Shape* inGroup = MakeSquare(5, 0, 1);
    group->AddChild(inGroup, true);
    project.InsertShapeOnPage(group, true, 1, false, nullptr);
    auto* onSecond = static_cast<Shape*>(project.Page(1)->shapes.head);
    ASSERT_NE(onSecond, group) << "the page's own square comes first";
    std::unique_ptr<Shape> gone(MakeSquare(9, 0, 1));

    QList<Shape*> shapes { inGroup, gone.get(), onSecond, onFirst };
    project.KeepShapesInProject(shapes);
    EXPECT_EQ(shapes, (QList<Shape*> { inGroup, onSecond, onFirst }));

    QList<Shape*> none { gone.get() };
    project.KeepShapesInProject(none);
    EXPECT_TRUE(none.isEmpty());
    QList<Shape*> empty;
    project.KeepShapesInProject(empty);
    EXPECT_TRUE(empty.isEmpty());
}
