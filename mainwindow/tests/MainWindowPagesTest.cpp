// The page tabs, their menu and buttons, and the lazily rendered page
// thumbnails. Run with QM_SCREENSHOT_DIR set (under a real X server) to save
// a picture of the tab row with its thumbnails.

#include "mainwindow/MainWindow.h"

#include "app/Preferences.h"
#include "core/AppContext.h"
#include "project/Project.h"
#include "project/ProjectPage.h"
#include "shapes/Layer.h"
#include "shapes/PathShape.h"
#include "testsupport/RecordingMessageBoxResponder.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QInputDialog>
#include <QMenu>
#include <QSignalSpy>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

// Builds a closed square from its corner (x, y) towards larger x and y; the last line joins vertex
// 3 to vertex 0.
PathShape* Square(float x, float y, float side)
{
    auto* p = new PathShape;
    p->AddVert(Point2 { x, y });
    p->AddVert(Point2 { x + side, y });
    p->AddVert(Point2 { x + side, y + side });
    p->AddVert(Point2 { x, y + side });
    for (int i = 0; i < 4; ++i)
        p->AddPrim(Prim::Line, i, (i + 1) % 4);
    p->SetLayer(theApp.layers.value(2));
    return p;
}

// Brings icons to one size and pixel format, because comparing two QImages of different size or
// format reports a difference even when they show the same picture.
QImage IconImage(const QIcon& icon)
{
    return icon.pixmap(QSize(64, 64)).toImage().convertToFormat(QImage::Format_ARGB32);
}

// Bytes that do not decode leave a null image, and converting that gives a null image again, so
// callers can test the result with isNull().
QImage PngImage(const QByteArray& png)
{
    QImage image;
    image.loadFromData(png, "PNG");
    return image.convertToFormat(QImage::Format_ARGB32);
}

class MainWindowPagesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure here makes googletest skip the test body, yet TearDown still runs.
        ASSERT_TRUE(settings.isValid());
        // The settings folder and the message box responder are in place before the window is
        // built, so its constructor already works with the temporary folder and cannot stop at a
        // real message box.
        theApp.settingsDir = settings.path();
        SetMessageBoxResponder(&answers);
        window = std::make_unique<MainWindow>();
        tabs = window->findChild<QTabBar*>(QStringLiteral("tbPages"));
        ASSERT_NE(tabs, nullptr);
    }
    void TearDown() override
    {
        // The window goes first, while the responder and the folder it may use are still set. The
        // responder is then unhooked because it points at a member of this fixture, which is about
        // to be destroyed.
        window.reset();
        SetMessageBoxResponder(nullptr);
        theApp.settingsDir.clear();
    }

    Project& project() const { return *window->project(); }
    QToolButton* button(const char* name) const
    {
        return window->findChild<QToolButton*>(QLatin1String(name));
    }

    // Pages named by the given names, the first one current.
    void MakePages(const QStringList& names)
    {
        // Pages are added until there are enough; surplus ones are not removed, so this is meant
        // for a window that has no more pages than names.
        while (project().PageCount() < names.size())
            window->on_btnAddPage_clicked();
        for (int i = 0; i < names.size(); ++i)
            project().SetPageName(i, names[i]);
        // Adding a page makes it current, so the first tab has to be chosen again. The names were
        // set on the project behind the tabs' back, and the rebuild that follows brings them into
        // the labels.
        tabs->setCurrentIndex(0);
        window->RebuildPageTabs();
        ASSERT_EQ(project().currentPage, 0);
    }
    void AddToPage(int page, Shape* shape)
    {
        project().InsertShapeOnPage(shape, true, page, false, nullptr);
        // Marks the page's thumbnail as stale, which the thumbnail tests count on.
        project().MarkPageModified(page);
    }
    // Gives the names as stored, which may be empty. The tab of such a page shows a default name
    // instead, so this list and TabTexts() can differ.
    QStringList PageNames() const
    {
        QStringList names;
        for (int i = 0; i < project().PageCount(); ++i)
            names << project().PageStoredName(i);
        return names;
    }
    QStringList TabTexts() const
    {
        QStringList texts;
        for (int i = 0; i < tabs->count(); ++i)
            texts << tabs->tabText(i);
        return texts;
    }
    // Finds an entry by its exact text and returns null when there is none; the callers use the
    // result without a check.
    QAction* MenuAction(QMenu* menu, const QString& text) const
    {
        for (QAction* a : menu->actions())
            if (a->text() == text) return a;
        return nullptr;
    }
    int StalePages() const
    {
        int n = 0;
        for (int i = 0; i < project().PageCount(); ++i)
            n += project().Page(i)->thumbnailStale ? 1 : 0;
        return n;
    }
    void RenderAllThumbnails()
    {
        // One pass of the event loop renders one page, so 20 passes are ample for the few pages
        // used here. The limit turns a thumbnail that stays stale into a failed check instead of
        // an endless loop.
        for (int i = 0; i < 20 && StalePages() > 0; ++i)
            QCoreApplication::processEvents();
        ASSERT_EQ(StalePages(), 0);
    }

    QTemporaryDir settings;
    RecordingMessageBoxResponder answers;
    std::unique_ptr<MainWindow> window;
    // Belongs to the window and dangles once the window has been reset.
    QTabBar* tabs = nullptr;
};

TEST_F(MainWindowPagesTest, TheTabsFollowThePagesAndOnePageCannotBeRemoved)
{
    EXPECT_TRUE(tabs->isMovable());
    EXPECT_EQ(tabs->contextMenuPolicy(), Qt::CustomContextMenu);
    EXPECT_EQ(tabs->iconSize().width(), QFontMetrics(tabs->font()).height());
    ASSERT_EQ(tabs->count(), 1);
    EXPECT_FALSE(button("btnRemovePage")->isEnabled());
    // Made without a parent, so the test owns the menu and the unique_ptr deletes it.
    std::unique_ptr<QMenu> menu(window->MakePageTabMenu(0, nullptr));
    EXPECT_FALSE(MenuAction(menu.get(), QStringLiteral("Remove Page"))->isEnabled());
    // Calling the slot directly gets past the disabled button, so the slot itself has to refuse
    // the last page. The menu entry is disabled, and triggering it does nothing. Neither may even
    // ask, hence no requests.
    window->on_btnRemovePage_clicked();
    MenuAction(menu.get(), QStringLiteral("Remove Page"))->trigger();
    EXPECT_TRUE(answers.requests.isEmpty());
    EXPECT_EQ(project().PageCount(), 1);

    button("btnAddPage")->click();
    EXPECT_EQ(project().PageCount(), 2);
    EXPECT_EQ(tabs->count(), 2);
    EXPECT_EQ(tabs->currentIndex(), 1);
    EXPECT_TRUE(button("btnRemovePage")->isEnabled());

    // Removing asks first; No keeps the page.
    answers.reply = 1;
    button("btnRemovePage")->click();
    ASSERT_EQ(answers.requests.size(), 1);
    EXPECT_EQ(answers.requests[0].title, QStringLiteral("Delete Page"));
    EXPECT_EQ(project().PageCount(), 2);
    // Reply 0 is the yes to the same question, and now the page does go.
    answers.reply = 0;
    button("btnRemovePage")->click();
    EXPECT_EQ(project().PageCount(), 1);
    EXPECT_EQ(tabs->count(), 1);
    EXPECT_FALSE(button("btnRemovePage")->isEnabled());
}

TEST_F(MainWindowPagesTest, TheMenuInsertsAfterTheCurrentPageAndDuplicatesTheClickedOne)
{
    MakePages({ QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C") });
    AddToPage(2, Square(0, 0, 10));

    std::unique_ptr<QMenu> menu(window->MakePageTabMenu(2, nullptr));
    // The menu belongs to tab 2, but page 0 is current, so the new page lands at index 1 and not
    // at 3.
    MenuAction(menu.get(), QStringLiteral("Insert Page"))->trigger();
    QStringList names = PageNames();
    ASSERT_EQ(names.size(), 4);
    // The stored name of the new page is blanked before comparing, so the test checks the order
    // alone. The label is compared with the project's own name for the page on its own line.
    names[1].clear();
    EXPECT_EQ(names, (QStringList { "A", "", "B", "C" }));
    EXPECT_EQ(TabTexts().at(1), project().PageName(1));
    EXPECT_EQ(project().currentPage, 1);

    // The insertion has moved C from index 2 to 3, so a new menu is made for that tab. Its copy
    // follows directly, at index 4, and must hold a shape like C does.
    menu.reset(window->MakePageTabMenu(3, nullptr));
    MenuAction(menu.get(), QStringLiteral("Duplicate Page"))->trigger();
    ASSERT_EQ(project().PageCount(), 5);
    EXPECT_EQ(project().currentPage, 4);
    EXPECT_NE(project().Page(4)->shapes.head, nullptr);
    EXPECT_EQ(tabs->count(), 5);

    // The button duplicates the current page.
    tabs->setCurrentIndex(0);
    button("btnDuplicatePage")->click();
    EXPECT_EQ(project().PageCount(), 6);
    EXPECT_EQ(project().currentPage, 1);
    // Page 0 is empty, so an empty page 1 shows that the current page was copied and not C, which
    // has a shape.
    EXPECT_EQ(project().Page(1)->shapes.head, nullptr);
}

TEST_F(MainWindowPagesTest, ARenameToBlankShowsTheDefaultName)
{
    MakePages({ QStringLiteral("A"), QStringLiteral("B") });
    struct Case
    {
        QString typed;
        bool accept;
        QString stored;
        QString shown;
    };
    // The cases build on each other and must stay in order: "Lid" is stored trimmed, the cancelled
    // "Base" leaves it alone, and blanks clear it, so that index 1 shows as "Page 2".
    const QList<Case> cases {
        { QStringLiteral("  Lid  "), true, QStringLiteral("Lid"), QStringLiteral("Lid") },
        { QStringLiteral("Base"), false, QStringLiteral("Lid"), QStringLiteral("Lid") },
        { QStringLiteral("   "), true, QString(), QStringLiteral("Page 2") },
    };
    for (const Case& c : cases) {
        QString label;
        // Queued before the call below, since that call opens a modal dialog and does not return
        // until it is closed. The timer fires inside the dialog's own event loop, types the text
        // and ends it.
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<QInputDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            label = dialog->labelText();
            dialog->setTextValue(c.typed);
            c.accept ? dialog->accept() : dialog->reject();
        });
        window->OnPageTabDoubleClicked(1);
        // Also fails when no dialog was found, because the label then stays empty.
        EXPECT_EQ(label, QStringLiteral("Page name (leave blank for default \"Page 2\"):"));
        EXPECT_EQ(project().PageStoredName(1), c.stored) << c.typed.toStdString();
        EXPECT_EQ(tabs->tabText(1), c.shown) << c.typed.toStdString();
    }
}

TEST_F(MainWindowPagesTest, ADraggedTabKeepsItsIconAndTheTabsAreRelabelled)
{
    MakePages({ QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C") });
    AddToPage(2, Square(0, 0, 10));
    project().MarkPageModified(2);
    window->ScheduleThumbnailRefresh();
    RenderAllThumbnails();
    const QImage pageC = PngImage(project().PageThumbnail(2));
    ASSERT_FALSE(pageC.isNull());
    // Without a visible difference between the empty page A and page C, the icon comparisons after
    // the move would prove nothing.
    ASSERT_NE(PngImage(project().PageThumbnail(0)), pageC);
    // The cache key identifies the icon's data. The same key at the new place means the icon
    // travelled with its tab and was not made again.
    const qint64 iconOfC = tabs->tabIcon(2).cacheKey();

    tabs->moveTab(2, 0);
    EXPECT_EQ(PageNames(), (QStringList { "C", "A", "B" }));
    EXPECT_EQ(TabTexts(), (QStringList { "C", "A", "B" }));
    EXPECT_EQ(tabs->tabIcon(0).cacheKey(), iconOfC);
    EXPECT_EQ(IconImage(tabs->tabIcon(0)), IconImage(QIcon(QPixmap::fromImage(pageC))));
    EXPECT_NE(IconImage(tabs->tabIcon(1)), IconImage(tabs->tabIcon(0)));
}

TEST_F(MainWindowPagesTest, ThumbnailsRenderOnePerEventLoopPass)
{
    MakePages({ QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C") });
    // Clears the work left over from making the pages, so the passes counted below belong to the
    // three marks set here.
    RenderAllThumbnails();
    for (int i = 0; i < 3; ++i) {
        AddToPage(i, Square(float(i) * 5, 0, 10));
        project().MarkPageModified(i);
    }
    QSignalSpy rendered(window.get(), &MainWindow::pageThumbnailChanged);
    window->ScheduleThumbnailRefresh();
    // The second request must not add a second render per pass: after pass 1 there are still 2
    // stale pages, then 1, then 0.
    window->ScheduleThumbnailRefresh();
    for (int pass = 1; pass <= 3; ++pass) {
        QCoreApplication::processEvents();
        EXPECT_EQ(StalePages(), 3 - pass) << pass;
        ASSERT_EQ(rendered.size(), pass);
        // The signal carries the page index, so the pages are rendered in order: 0, 1, 2.
        EXPECT_EQ(rendered.last().at(0).toInt(), pass - 1);
    }
    QCoreApplication::processEvents();
    EXPECT_EQ(rendered.size(), 3);
    EXPECT_FALSE(tabs->tabIcon(1).isNull());

    // Leaving a page whose thumbnail is stale renders it after the switch.
    project().MarkPageModified(0);
    tabs->setCurrentIndex(1);
    EXPECT_EQ(project().currentPage, 1);
    // Still stale right after the switch: the render waits for the event loop and does not hold up
    // the change of page.
    EXPECT_TRUE(project().Page(0)->thumbnailStale);
    QCoreApplication::processEvents();
    EXPECT_FALSE(project().Page(0)->thumbnailStale);
}

TEST_F(MainWindowPagesTest, TurningThePageTabsOffHidesTheRowAndAsksForThePanel)
{
    auto* row = window->findChild<QWidget*>(QStringLiteral("pageTabsContainer"));
    ASSERT_NE(row, nullptr);
    QSignalSpy panel(window.get(), &MainWindow::pagesPanelRequested);
    theApp.preferences->ShowPageTabs = false;
    // Changing the preference alone does not touch the row; this call applies it.
    window->UpdatePageTabsVisibility();
    EXPECT_TRUE(row->isHidden());
    EXPECT_EQ(panel.size(), 1);

    // Pages added meanwhile show once the row is back.
    window->on_btnAddPage_clicked();
    theApp.preferences->ShowPageTabs = true;
    window->UpdatePageTabsVisibility();
    EXPECT_FALSE(row->isHidden());
    EXPECT_EQ(tabs->count(), 2);
    // The signal belongs to turning the tabs off, so the count stays at 1 when they come back.
    EXPECT_EQ(panel.size(), 1);
}

TEST_F(MainWindowPagesTest, ClickingATabSwitchesThePageAndKeepsTheTabs)
{
    window->resize(1000, 600);
    window->show();
    window->on_btnAddPage_clicked();
    QCoreApplication::processEvents();
    ASSERT_EQ(project().currentPage, 1);
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(0).center());
    QCoreApplication::processEvents();
    // Extra passes let work queued by the switch run, such as a thumbnail render, before the tabs
    // are checked for having survived it.
    for (int i = 0; i < 10; ++i)
        QCoreApplication::processEvents();
    EXPECT_EQ(project().currentPage, 0);
    ASSERT_EQ(tabs->count(), 2);
    EXPECT_EQ(tabs->currentIndex(), 0);
    // The second tab has to lie wholly inside the bar, otherwise the click on its centre further
    // down could miss it.
    EXPECT_TRUE(tabs->rect().contains(tabs->tabRect(1)));
    EXPECT_GE(tabs->width(), tabs->tabRect(1).right());
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(1).center());
    QCoreApplication::processEvents();
    EXPECT_EQ(project().currentPage, 1);
    EXPECT_EQ(tabs->count(), 2);
}

TEST_F(MainWindowPagesTest, TheTabMenuRunsOnTheClickedTab)
{
    window->resize(1000, 600);
    window->show();
    window->on_btnAddPage_clicked();
    tabs->setCurrentIndex(0);
    QCoreApplication::processEvents();
    // The context menu call blocks while the menu is open, so the choice is made from a timer that
    // fires during that time.
    QTimer::singleShot(50, [] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        ASSERT_NE(menu, nullptr);
        for (QAction* a : menu->actions())
            if (a->text() == QStringLiteral("Insert Page")) a->trigger();
        // Triggering an action from code does not close the popup, and the call below returns only
        // when it is closed.
        menu->close();
    });
    window->OnPageTabContextMenu(tabs->tabRect(1).center());
    for (int i = 0; i < 10; ++i)
        QCoreApplication::processEvents();
    EXPECT_EQ(project().PageCount(), 3);
    // Tab 1 was clicked while page 0 was current. Landing at 1 shows that the insertion goes by
    // the current page; going by the clicked tab would give 2.
    EXPECT_EQ(project().currentPage, 1);
    ASSERT_EQ(tabs->count(), 3);
    EXPECT_EQ(tabs->currentIndex(), 1);
    EXPECT_FALSE(tabs->isHidden());
}

TEST_F(MainWindowPagesTest, ScreenshotOfTheTabRow)
{
    const QString folder = qEnvironmentVariable("QM_SCREENSHOT_DIR");
    if (folder.isEmpty()) GTEST_SKIP() << "QM_SCREENSHOT_DIR not set";
    MakePages({ QStringLiteral("Lid"), QString(), QStringLiteral("Base") });
    AddToPage(0, Square(0, 0, 200));
    AddToPage(2, Square(50, 50, 100));
    AddToPage(2, Square(300, 100, 150));
    for (int i = 0; i < 3; ++i)
        project().MarkPageModified(i);
    window->resize(1200, 700);
    window->show();
    window->ScheduleThumbnailRefresh();
    RenderAllThumbnails();
    QCoreApplication::processEvents();
    auto* row = window->findChild<QWidget*>(QStringLiteral("pageTabsContainer"));
    // The folder must exist already, since saving a pixmap does not create it, and the check fails
    // if it does not.
    EXPECT_TRUE(row->grab().save(QDir(folder).filePath(QStringLiteral("page_tabs.png"))));
}

} // namespace
