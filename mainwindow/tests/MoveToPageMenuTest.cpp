/*
 * Fills a bare QMenu with AddMoveToPageMenu over a real MainWindow and triggers the entries,
 * checking the shape's page, the undo step and the status text. The fixture makes three pages with
 * the middle one current, so the submenu offers pages 0 and 2. Settings folder, undo manager and
 * message box responder are global, so TearDown resets them.
 */
#include "mainwindow/MoveToPageMenu.h"

#include "core/AppContext.h"
#include "mainwindow/MainWindow.h"
#include "project/Project.h"
#include "project/ProjectPage.h"
#include "shapes/PathShape.h"
#include "testsupport/RecordingMessageBoxResponder.h"
#include "undo/UndoManager.h"

#include <QLabel>
#include <QMenu>
#include <QStatusBar>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

class MoveToPageMenuTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(settings.isValid());
        // Set before the window is built, so that its construction already sees the temporary
        // folder.
        theApp.settingsDir = settings.path();
        SetMessageBoxResponder(&answers);
        main = std::make_unique<MainWindow>();
        project = main->project();
        // The ampersand tests escaping: in a menu text a single one would mark a mnemonic, so the
        // entry has to read "Top && Bottom".
        project->Page(0)->name = QStringLiteral("Top & Bottom");
        project->AddPage()->name = QStringLiteral("Lid");
        project->AddPage()->name = QStringLiteral("Base");
        project->currentPage = 1;
    }
    void TearDown() override
    {
        theApp.undoManager->Clear();
        main.reset();
        // The responder is a member of the fixture, so its pointer must not stay registered after
        // the test.
        SetMessageBoxResponder(nullptr);
        theApp.settingsDir.clear();
    }
    // Puts a single segment from (0,0) to (1,0) on the current page, 1, which is where an undo has
    // to bring it back.
    PathShape* addLine()
    {
        auto* p = new PathShape;
        p->AddVert(Point2 { 0, 0 });
        p->AddVert(Point2 { 1, 0 });
        p->AddPrim(Prim::Line, 0, 1);
        project->AddShape(p, false);
        return p;
    }
    QTemporaryDir settings;
    RecordingMessageBoxResponder answers;
    std::unique_ptr<MainWindow> main;
    Project* project = nullptr;
};

} // namespace

TEST_F(MoveToPageMenuTest, OneActionForEveryOtherPageMovesTheSelection)
{
    PathShape* shape = addLine();
    main->SetSelection({ shape });
    QMenu menu;
    AddMoveToPageMenu(&menu);
    ASSERT_EQ(menu.actions().size(), 1);
    QMenu* pages = menu.actions().first()->menu();
    ASSERT_NE(pages, nullptr);
    EXPECT_EQ(menu.actions().first()->text(), QStringLiteral("Move to Page"));
    ASSERT_EQ(pages->actions().size(), 2);
    EXPECT_EQ(pages->actions().at(0)->text(), QStringLiteral("Top && Bottom"));
    EXPECT_EQ(pages->actions().at(1)->text(), QStringLiteral("Base"));
    // Positions in the submenu are not page indices: page 1 is left out, so entry 1 is "Base",
    // page 2.
    pages->actions().at(1)->trigger();
    EXPECT_EQ(project->PageOf(shape), 2);
    EXPECT_EQ(theApp.undoManager->UndoText(), QStringLiteral("Move to Page"));
    theApp.undoManager->Undo();
    EXPECT_EQ(project->PageOf(shape), 1);
}

TEST_F(MoveToPageMenuTest, ALockedSelectionIsRefusedWithAMessage)
{
    PathShape* shape = addLine();
    shape->SetFlag(Shape::Locked, true);
    main->SetSelection({ shape });
    QMenu menu;
    AddMoveToPageMenu(&menu);
    menu.actions().first()->menu()->actions().first()->trigger();
    EXPECT_EQ(project->PageOf(shape), 1);
    // A refused move leaves no undo step behind.
    EXPECT_FALSE(theApp.undoManager->CanUndo());
    EXPECT_TRUE(main->StatusLabel()->text().startsWith(QStringLiteral("Can't move")));
}

TEST_F(MoveToPageMenuTest, NoSubmenuWithoutASelectionOrASecondPage)
{
    QMenu menu;
    AddMoveToPageMenu(&menu);
    EXPECT_TRUE(menu.actions().isEmpty()) << "nothing selected";
    main->SetSelection({ addLine() });
    // The higher index goes first, because taking page 0 would shift the others down and leave no
    // page 2. "Lid" then moves from index 1 to 0, hence the new currentPage.
    delete project->TakePage(2);
    delete project->TakePage(0);
    project->currentPage = 0;
    // The menu is still empty from the first call, so an entry found now could only come from this
    // one.
    AddMoveToPageMenu(&menu);
    EXPECT_TRUE(menu.actions().isEmpty()) << "one page";
}
