// The art library and shape properties docks in the window: the Window
// menu, "Show Properties", the selection events and the graphics that go
// from a library into the design.

#include "ShapeCommandFixture.h"

#include "mainwindow/DockPanels.h"
#include "project/ArtLibraries.h"
#include "project/ArtLibrary.h"
#include "shapes/parametric/RectShape.h"
#include "ui/widgets/docks/ArtBrowser.h"
#include "ui/widgets/docks/ShapePropertiesWidget.h"

#include <QClipboard>
#include <QCursor>
#include <QDropEvent>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QTreeWidget>

namespace {

class MainWindowDesignDocksTest : public ShapeCommandTest
{
public:
    void TearDown() override
    {
        ArtLibraries::closeAll();
        ShapeCommandTest::TearDown();
    }
    QAction* WindowMenuEntry(const QString& text) const
    {
        auto* menu = window->findChild<QMenu*>(QStringLiteral("menuWindow"));
        for (QAction* a : menu->actions())
            if (a->text() == text) return a;
        return nullptr;
    }
    // A library holding one square graphic named "Square", open and selected.
    void OpenSquareLibrary()
    {
        const QString path = QDir(files.path()).filePath(QStringLiteral("Squares.kxart"));
        ArtLibrary writer;
        ASSERT_TRUE(writer.Create(path));
        std::unique_ptr<Shape> square(Box(0, 0, 10, 10));
        ASSERT_TRUE(writer.AddShapes({ square.get() }, QStringLiteral("Square")));
        ASSERT_TRUE(writer.Save());
        ASSERT_TRUE(ArtLibraries::open(path));
        ASSERT_TRUE(window->artBrowser()->AddLibraryItem(ArtLibraries::at(0), true));
        list()->setCurrentRow(0);
    }
    QListWidget* list() const
    {
        return window->artBrowser()->findChild<QListWidget*>(QStringLiteral("lwContent"));
    }
    QTemporaryDir files;
};

} // namespace

TEST_F(MainWindowDesignDocksTest, BothDocksOpenFromTheWindowMenuAndShowPropertiesRaisesOne)
{
    ArtBrowser* browser = window->artBrowser();
    ShapePropertiesWidget* properties = window->shapePropertiesDock();
    ASSERT_TRUE(browser && properties);
    EXPECT_EQ(browser->objectName(), QStringLiteral("ArtBrowser"));
    EXPECT_EQ(properties->objectName(), QStringLiteral("ShapePropertiesWidget"));
    // Registered under their keys, whose visibility a restart restores.
    EXPECT_EQ(dockPanels.value(QStringLiteral("DockState_ArtBrowser")), browser);
    EXPECT_EQ(dockPanels.value(QStringLiteral("DockState_ShapeProperties")), properties);
    EXPECT_FALSE(dockPanelDefaults.value(QStringLiteral("DockState_ArtBrowser"), true));
    for (QDockWidget* dock : { static_cast<QDockWidget*>(browser), static_cast<QDockWidget*>(properties) }) {
        QAction* entry = WindowMenuEntry(dock->windowTitle());
        ASSERT_TRUE(entry) << dock->windowTitle().toStdString();
        if (dock->isVisible()) entry->trigger();
        EXPECT_FALSE(dock->isVisible());
        entry->trigger();
        EXPECT_TRUE(dock->isVisible());
    }
    properties->hide();
    Action("actionShow_Properties")->trigger();
    EXPECT_TRUE(properties->isVisible());
}

TEST_F(MainWindowDesignDocksTest, TheSelectionReachesThePropertiesDockAndTheLibraryButton)
{
    Action("actionShow_Properties")->trigger();
    auto* rect = new RectShape;
    rect->SetSize(Point2(5, 5));
    Add(rect);
    Select({ rect });
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    QStringList labels;
    for (const auto& row : window->shapePropertiesDock()->rows())
        labels << row.label->text();
    EXPECT_EQ(labels, (QStringList { "Locked", "Width", "Height", "Corner Radius" }));

    OpenSquareLibrary();
    auto* addSelection = window->artBrowser()->findChild<QPushButton*>(QStringLiteral("pbImportFromProject"));
    EXPECT_TRUE(addSelection->isEnabled());
    Select({});
    QCoreApplication::sendPostedEvents();
    EXPECT_FALSE(addSelection->isEnabled());
}

TEST_F(MainWindowDesignDocksTest, AGraphicGoesIntoThePageAtTheViewCentreOrTheDropPoint)
{
    OpenSquareLibrary();
    const int before = Steps();
    window->artBrowser()->findChild<QPushButton*>(QStringLiteral("pbAddToProject"))->click();
    ASSERT_EQ(PageShapes().size(), 1);
    EXPECT_EQ(Steps(), before + 1);
    const Point2 centre = view()->MapToScene(QPointF(view()->rect().center()));
    const Rect2 placed = PageShapes().first()->GetBounds();
    EXPECT_NEAR(placed.x + placed.width / 2, centre.x, 0.01);
    EXPECT_NEAR(placed.y + placed.height / 2, centre.y, 0.01);

    // Dragged from the list onto the design view: centred on the drop point.
    window->artBrowser()->dragSource = [this](const QDropEvent*) { return static_cast<QObject*>(list()); };
    std::unique_ptr<QMimeData> data(list()->model()->mimeData({ list()->model()->index(0, 0) }));
    const QPoint inView(view()->width() / 4, view()->height() / 4);
    const QPoint at = view()->mapTo(window.get(), inView);
    QDragEnterEvent enter(at, Qt::CopyAction | Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(window.get(), &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(at, Qt::CopyAction | Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    drop.setDropAction(Qt::MoveAction);
    QCoreApplication::sendEvent(window.get(), &drop);
    EXPECT_EQ(drop.dropAction(), Qt::CopyAction) << "the list keeps its item";
    ASSERT_EQ(PageShapes().size(), 2);
    EXPECT_EQ(Steps(), before + 2);
    const Point2 target = view()->MapToScene(QPointF(inView));
    const Rect2 dropped = PageShapes().last()->GetBounds();
    EXPECT_NEAR(dropped.x + dropped.width / 2, target.x, 0.01);
    EXPECT_NEAR(dropped.y + dropped.height / 2, target.y, 0.01);
    EXPECT_EQ(list()->count(), 1);
}

TEST_F(MainWindowDesignDocksTest, ARowCopiedFromTheLibraryPastesItsGraphicAtTheCursor)
{
    OpenSquareLibrary();
    theApp.preferences->UseSystemClipboard = true;
    QApplication::clipboard()->setMimeData(list()->model()->mimeData({ list()->model()->index(0, 0) }));
    const QPoint inView(view()->width() / 3, view()->height() / 3);
    QCursor::setPos(view()->mapToGlobal(inView));
    window->on_actionPaste_triggered();
    QApplication::clipboard()->clear();
    ASSERT_EQ(PageShapes().size(), 1);
    const Point2 target = view()->MapToScene(QPointF(inView));
    const Rect2 pasted = PageShapes().first()->GetBounds();
    EXPECT_NEAR(pasted.x + pasted.width / 2, target.x, 0.01);
    EXPECT_NEAR(pasted.y + pasted.height / 2, target.y, 0.01);
    EXPECT_NEAR(pasted.width, 10, 0.01);
}
