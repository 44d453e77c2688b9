#include "mainwindow/window/SidePanels.h"

#include <QCoreApplication>
#include <QDockWidget>
#include <QLabel>
#include <QMainWindow>
#include <QMap>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// A window with panels under their keys: one on the left, two tabbed on the
// right (the library in front) and the job panel below them.
class SidePanelsTest : public ::testing::Test
{
protected:
    SidePanelsTest()
    {
        window.setCentralWidget(new QLabel(QStringLiteral("view")));
        move = AddDock("DockState_Move", Qt::LeftDockWidgetArea);
        operations = AddDock("DockState_OperationsView", Qt::RightDockWidgetArea);
        library = AddDock("DockState_OperationsLibrary", Qt::RightDockWidgetArea);
        window.tabifyDockWidget(operations, library);
        job = AddDock("DockState_JobControl", Qt::RightDockWidgetArea);
        window.resize(1200, 800);
        window.show();
        library->raise();
        window.resizeDocks({ job }, { 380 }, Qt::Horizontal);
        window.resizeDocks({ move }, { 250 }, Qt::Horizontal);
        QCoreApplication::processEvents();
    }

    QDockWidget* AddDock(const char* key, Qt::DockWidgetArea area)
    {
        auto* dock = new QDockWidget(QLatin1String(key), &window);
        dock->setObjectName(QLatin1String(key));
        dock->setWidget(new QLabel(QLatin1String(key)));
        window.addDockWidget(area, dock);
        docks.insert(QLatin1String(key), dock);
        return dock;
    }

    // The keys of the visible panels, of those in front, and their sizes.
    struct View
    {
        QStringList visible;
        QStringList inFront;
        QMap<QString, QSize> sizes;
    };
    View Look() const
    {
        View view;
        for (auto it = docks.cbegin(); it != docks.cend(); ++it) {
            if (!it.value()->isVisible()) continue;
            view.visible << it.key();
            if (!it.value()->visibleRegion().isEmpty()) {
                view.inFront << it.key();
                view.sizes.insert(it.key(), it.value()->size());
            }
        }
        return view;
    }

    QMainWindow window;
    QMap<QString, QDockWidget*> docks;
    SidePanels panels { window, docks };
    QDockWidget* move = nullptr;
    QDockWidget* operations = nullptr;
    QDockWidget* library = nullptr;
    QDockWidget* job = nullptr;
};

TEST_F(SidePanelsTest, HidesEveryPanelAndBringsThemBackAsTheyWere)
{
    const View before = Look();
    ASSERT_EQ(before.visible.size(), 4);
    ASSERT_FALSE(before.inFront.contains(QStringLiteral("DockState_OperationsView")));

    panels.Show(false);
    QCoreApplication::processEvents();
    EXPECT_TRUE(panels.Hidden());
    EXPECT_TRUE(Look().visible.isEmpty());

    panels.Show(true);
    QCoreApplication::processEvents();
    EXPECT_FALSE(panels.Hidden());
    const View after = Look();
    EXPECT_EQ(after.visible, before.visible);
    EXPECT_EQ(after.inFront, before.inFront);
    for (auto it = before.sizes.cbegin(); it != before.sizes.cend(); ++it)
        EXPECT_EQ(after.sizes.value(it.key()), it.value()) << it.key().toStdString();
}

TEST_F(SidePanelsTest, APanelHiddenByTheUserStaysHiddenAndFloatingOnesComeBack)
{
    job->hide();
    library->setFloating(true);
    library->show();
    QCoreApplication::processEvents();
    panels.Show(false);
    EXPECT_FALSE(library->isVisible());
    panels.Show(true);
    EXPECT_TRUE(library->isVisible());
    EXPECT_TRUE(library->isFloating());
    EXPECT_FALSE(job->isVisible());
}

TEST_F(SidePanelsTest, APanelThatCannotCloseStaysAndANewHideStartsAfresh)
{
    // The job panel while a device is connected: Stop stays at hand.
    job->setFeatures(job->features() & ~QDockWidget::DockWidgetClosable);
    panels.Show(false);
    EXPECT_TRUE(job->isVisible());
    EXPECT_FALSE(move->isVisible());
    panels.Show(true);
    EXPECT_TRUE(move->isVisible());

    // The second round hides only what is visible then.
    move->hide();
    panels.Show(false);
    panels.Show(true);
    EXPECT_FALSE(move->isVisible());
    EXPECT_TRUE(library->isVisible());
}

} // namespace
