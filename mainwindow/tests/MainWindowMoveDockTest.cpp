/*
 * Builds a MainWindow on a temporary settings directory and checks that it brings up the global
 * TheMachineControl and a right-hand dock, then that destroying the window nulls the global again.
 * The settings path and message box responder are set before the window is constructed and cleared
 * after it is gone.
 */
#include "mainwindow/MainWindow.h"

#include "core/AppContext.h"
#include "machine/Core_MachineControl.h"
#include "machine/widgets/CNCControlDock.h"
#include "machine/widgets/CNCControlWidget.h"
#include "machine/widgets/CNCJogWidget.h"
#include "testsupport/RecordingMessageBoxResponder.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace {

TEST(MainWindowMoveDock, TheWindowMakesTheMachineControlAndItsMoveDock)
{
    QTemporaryDir settings;
    ASSERT_TRUE(settings.isValid());
    theApp.settingsDir = settings.path();
    RecordingMessageBoxResponder answers;
    SetMessageBoxResponder(&answers);
    auto window = std::make_unique<MainWindow>();

    ASSERT_NE(TheMachineControl, nullptr);
    EXPECT_EQ(TheMachineControl->parent(), window.get());
    // The lookup matches the object name, which is separate from the window title checked below.
    auto* dock = window->findChild<CNCControlDock*>(QStringLiteral("Move"));
    ASSERT_NE(dock, nullptr);
    EXPECT_EQ(window->controlDock(), dock);
    EXPECT_EQ(window->dockWidgetArea(dock), Qt::RightDockWidgetArea);
    EXPECT_EQ(dock->windowTitle(), "Move");
    EXPECT_EQ(dock->allowedAreas(), Qt::AllDockWidgetAreas);
    EXPECT_TRUE(dock->features().testFlag(QDockWidget::DockWidgetClosable));
    EXPECT_TRUE(dock->features().testFlag(QDockWidget::DockWidgetMovable));
    EXPECT_TRUE(dock->features().testFlag(QDockWidget::DockWidgetFloatable));
    // No device yet: the machine sections wait for one.
    ASSERT_EQ(theApp.currentDevice, nullptr);
    EXPECT_FALSE(dock->controlWidget()->jogWidget()->isEnabled());

    // Destroyed explicitly so the null check runs after the destructor, while the responder is
    // still registered.
    window.reset();
    EXPECT_EQ(TheMachineControl, nullptr);
    SetMessageBoxResponder(nullptr);
    theApp.settingsDir.clear();
}

} // namespace
