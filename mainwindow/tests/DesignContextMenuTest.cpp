// The design view's context menu and its Move to Page submenu over a fake
// window: the entries follow the selection, the menu opens only in the
// selection tool, and a paste from it places where it was opened.

#include "DesignCommandsFixture.h"

#include "mainwindow/MoveToPageMenu.h"
#include "project/undo/ShapesToPage.h"
#include "shapes/bitmap/BitmapShape.h"
#include "shapes/text/TextShape.h"

#include <QApplication>
#include <QClipboard>
#include <QCursor>
#include <QImage>
#include <QMenu>

namespace {

// Supplies what the context menu draws on: named actions on the form and the selection tool as the
// current mode. The tests open the menu through MenuAt and read back its entries as text.
class DesignContextMenu : public DesignCommandsFixture
{
public:
    void SetUp() override
    {
        DesignCommandsFixture::SetUp();
        // The form's actions the menu takes in.
        for (const char* name : { "actEditBraille", "actionAdd_To_Array", "actionApply_Crop_Path_to_Image",
                 "actionApply_Path_to_Text", "actionConvert_to_Bitmap", "actionConvert_to_Path", "actionCopy",
                 "actionCut", "actionDelete", "actionDuplicate", "actionDuplicate_Array", "actionEdit_Array",
                 "actionEdit_BarCode", "actionEdit_Model_3D", "actionEdit_Text", "actionExit_Array",
                 "actionFlatten_Array", "actionFlatten_Image_Crop", "actionGenerate_Model_Outline",
                 "actionGroup", "actionLock_Selected_Shapes", "actionPaste", "actionPaste_in_place",
                 "actionPreview", "actionRemove_Backup_Path", "actionRemove_Crop_from_Image",
                 "actionRemove_From_Array", "actionSelect_All", "actionShow_Properties", "actionTrace_Image",
                 "actionUngroup", "actionUnlock_Selected_Shapes" }) {
            // The object name is the key by which the tests recognise an entry, so it must match
            // exactly. The form owns the actions.
            auto* action = new QAction(&form);
            action->setObjectName(QLatin1String(name));
        }
        // The menu opens only in mode 1, so without this line each test would get "<no menu>".
        host.setDesignToolMode(1);
    }
    void TearDown() override
    {
        // The clipboard belongs to the whole application. A copy left on it could change what a
        // later test finds there.
        QApplication::clipboard()->clear();
        DesignCommandsFixture::TearDown();
    }
    BitmapShape* Bitmap()
    {
        auto* b = new BitmapShape;
        QImage image(20, 20, QImage::Format_Grayscale8);
        image.fill(100);
        EXPECT_TRUE(b->SetImage(image, false, true));
        b->SetTransform(Matrix2(Point2(50, 50)));
        return Add(b);
    }
    // The entries of the context menu opened over the view: action object
    // names, "-" for separators, submenus by title.
    QStringList MenuAt(const std::function<void(QMenu*)>& whileOpen = nullptr)
    {
        QStringList entries;
        bool shown = false;
        // Runs in place of showing the menu, while RunContextMenu is still on the stack. It
        // captures locals by reference, so it must be taken off the host again before this method
        // returns.
        host.contextMenu = [&](QMenu& menu, const QPoint&) {
            shown = true;
            for (QAction* a : menu.actions()) {
                // The order of the checks matters: separators and submenus are told apart first,
                // and just the plain entries are listed by object name.
                if (a->isSeparator())
                    entries << QStringLiteral("-");
                else if (a->menu())
                    entries << a->menu()->title();
                else
                    entries << a->objectName();
            }
            // Lets a test act as if the user were choosing an entry, before the menu counts as
            // closed.
            if (whileOpen) whileOpen(&menu);
        };
        QCursor::setPos(QPoint(400, 300));
        commands->RunContextMenu(QPoint(400, 300));
        host.contextMenu = nullptr;
        // Keeps a menu that never opened apart from one that opened without entries, which would
        // give an empty list.
        if (!shown) return { QStringLiteral("<no menu>") };
        return entries;
    }
};

TEST_F(DesignContextMenu, ItOpensOnlyInTheSelectionTool)
{
    host.setDesignToolMode(2);
    EXPECT_EQ(MenuAt(), QStringList { QStringLiteral("<no menu>") });
    host.setDesignToolMode(1);
    EXPECT_NE(MenuAt(), QStringList { QStringLiteral("<no menu>") });
    // The tool is the right one again at this point, so the missing project alone keeps the menu
    // shut.
    host.project = nullptr;
    EXPECT_EQ(MenuAt(), QStringList { QStringLiteral("<no menu>") }) << "no project";
}

TEST_F(DesignContextMenu, ItFollowsTheSelection)
{
    const QStringList textEntries
        = { "actionEdit_Text", "actionApply_Path_to_Text", "actionRemove_Backup_Path", "actionEdit_BarCode" };
    BitmapShape* bitmap = Bitmap();
    Select({ bitmap });
    QStringList menu = MenuAt();
    EXPECT_TRUE(menu.contains("actionTrace_Image"));
    EXPECT_TRUE(menu.contains("actionConvert_to_Bitmap"));
    EXPECT_TRUE(menu.contains("actionConvert_to_Path"));
    EXPECT_TRUE(menu.contains("actionLock_Selected_Shapes"));
    EXPECT_FALSE(menu.contains("actionUnlock_Selected_Shapes"));
    for (const QString& entry : textEntries)
        EXPECT_FALSE(menu.contains(entry)) << entry.toStdString();
    EXPECT_EQ(menu.first(), QStringLiteral("actionCut"));
    EXPECT_EQ(menu.last(), QStringLiteral("actionShow_Properties"));

    auto* text = new TextShape;
    text->SetText(QStringLiteral("A"));
    Add(text);
    Select({ text });
    menu = MenuAt();
    EXPECT_TRUE(menu.contains("actionEdit_Text"));
    EXPECT_FALSE(menu.contains("actionTrace_Image"));

    // A locked shape and an unlocked one offer both lock entries.
    Shape* box = Add(Box(0, 0, 10, 10));
    box->SetFlag(Shape::Locked, true);
    // Each lock entry depends on finding at least one shape it can act on. The bitmap brings in
    // the lock entry and the box the unlock entry, so a mixed selection shows both.
    Select({ box, bitmap });
    menu = MenuAt();
    EXPECT_TRUE(menu.contains("actionLock_Selected_Shapes"));
    EXPECT_TRUE(menu.contains("actionUnlock_Selected_Shapes"));
    EXPECT_FALSE(menu.contains("Move to Page")) << "one page only";
}

TEST_F(DesignContextMenu, MoveToPageListsTheOtherPagesWithAmpersandsDoubled)
{
    const int second = project().AppendPage();
    project().SetPageName(second, QStringLiteral("Lid & Base"));
    Shape* box = Add(Box(0, 0, 10, 10));
    Select({ box });
    QStringList pages;
    // The submenu's own entries are read while the menu is open, since MenuAt returns just its
    // title.
    const QStringList menu = MenuAt([&](QMenu* m) {
        for (QAction* a : m->actions())
            if (a->menu())
                for (QAction* p : a->menu()->actions())
                    pages << p->text();
    });
    EXPECT_TRUE(menu.contains("Move to Page"));
    // Qt takes a single ampersand in an action's text as the mark of a shortcut letter, so a page
    // name needs it doubled to show one. The current page isn't listed.
    EXPECT_EQ(pages, QStringList { QStringLiteral("Lid && Base") });
}

TEST_F(DesignContextMenu, APasteFromItPlacesAtThePointWhereItOpened)
{
    Shape* box = Add(Box(0, 0, 10, 10));
    Select({ box });
    commands->on_actionCopy_triggered();
    Point2 target;
    MenuAt([&](QMenu*) {
        EXPECT_TRUE(commands->ContextMenuRunning());
        bool inView = false;
        target = host.designScenePoint(commands->ContextMenuPoint(), inView);
        EXPECT_TRUE(inView);
        // The pointer has moved on by the time the entry is chosen.
        QCursor::setPos(QPoint(5, 5));
        commands->on_actionPaste_triggered();
    });
    EXPECT_FALSE(commands->ContextMenuRunning());
    ASSERT_EQ(Selected().size(), 1);
    // After a paste the new copy is selected in place of the original. This must hold, or the
    // bounds below would be those of the box.
    ASSERT_NE(Selected().first(), box);
    const Rect2 b = Selected().first()->GetBounds();
    // It is the centre of the pasted shape that goes to the point, not its corner.
    EXPECT_NEAR(b.x + b.width / 2, target.x, 0.05f);
    EXPECT_NEAR(b.y + b.height / 2, target.y, 0.05f);
    EXPECT_NEAR(target.x, 400.0f, 0.05f);
}

// ---- The Move to Page submenu on its own.

class MoveToPageMenu : public DesignCommandsFixture
{
protected:
    void SetUp() override
    {
        DesignCommandsFixture::SetUp();
        project().Page(0)->name = QStringLiteral("Top & Bottom");
        project().AddPage()->name = QStringLiteral("Lid");
        project().AddPage()->name = QStringLiteral("Base");
        project().currentPage = 1;
    }
    PathShape* addLine()
    {
        auto* p = new PathShape;
        p->AddVert(Point2 { 0, 0 });
        p->AddVert(Point2 { 1, 0 });
        p->AddPrim(Prim::Line, 0, 1);
        // The shape goes to the current page, index 1, which the tests below take as its starting
        // place.
        project().AddShape(p, false);
        return p;
    }
    void AddMenu(QMenu& menu)
    {
        // The callback takes the place of a message box, so a refusal can be read as text.
        AddMoveToPageMenu(&menu, [this](const QString& text) { refusals << text; });
    }
    QStringList refusals;
};

TEST_F(MoveToPageMenu, OneActionForEveryOtherPageMovesTheSelection)
{
    PathShape* shape = addLine();
    Select({ shape });
    QMenu menu;
    AddMenu(menu);
    ASSERT_EQ(menu.actions().size(), 1);
    QMenu* pages = menu.actions().first()->menu();
    ASSERT_NE(pages, nullptr);
    EXPECT_EQ(menu.actions().first()->text(), QStringLiteral("Move to Page"));
    ASSERT_EQ(pages->actions().size(), 2);
    EXPECT_EQ(pages->actions().at(0)->text(), QStringLiteral("Top && Bottom"));
    EXPECT_EQ(pages->actions().at(1)->text(), QStringLiteral("Base"));
    // The submenu skips the current page, so an entry's position isn't a page index: entry 1
    // stands for page 2, "Base".
    pages->actions().at(1)->trigger();
    EXPECT_EQ(project().PageOf(shape), 2);
    EXPECT_EQ(history().UndoText(), QStringLiteral("Move to Page"));
    history().Undo();
    EXPECT_EQ(project().PageOf(shape), 1);
    EXPECT_TRUE(refusals.isEmpty());
}

TEST_F(MoveToPageMenu, ALockedSelectionIsRefusedWithAMessage)
{
    PathShape* shape = addLine();
    shape->SetFlag(Shape::Locked, true);
    Select({ shape });
    QMenu menu;
    AddMenu(menu);
    menu.actions().first()->menu()->actions().first()->trigger();
    EXPECT_EQ(project().PageOf(shape), 1);
    // A refused move leaves no step behind, so there is nothing to undo.
    EXPECT_FALSE(history().CanUndo());
    ASSERT_EQ(refusals.size(), 1);
    EXPECT_TRUE(refusals.first().startsWith(QStringLiteral("Can't move")));
}

TEST_F(MoveToPageMenu, NoSubmenuWithoutASelectionOrASecondPage)
{
    QMenu menu;
    AddMenu(menu);
    EXPECT_TRUE(menu.actions().isEmpty()) << "nothing selected";
    Select({ addLine() });
    // TakePage hands the page over, so the caller deletes it. The higher index goes first, because
    // taking page 0 moves the later pages down by one.
    delete project().TakePage(2);
    delete project().TakePage(0);
    // The page that is left, with the selected line on it, has moved from index 1 to 0, and the
    // current page has to follow.
    project().currentPage = 0;
    AddMenu(menu);
    EXPECT_TRUE(menu.actions().isEmpty()) << "one page";
}

} // namespace
