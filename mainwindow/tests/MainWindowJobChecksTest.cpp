// The design view's job checks and the layers dock as the main window
// reaches them.
#include "mainwindow/MainWindow.h"

#include "core/AppContext.h"
#include "editor/ToolMode.h"
#include "editor/UITool.h"
#include "editor/previewtools/TroubleShooterTool.h"
#include "editor/widgets/EditWindow.h"
#include "mainwindow/DockPanels.h"
#include "project/Project.h"
#include "shapes/parametric/RectShape.h"
#include "testsupport/RecordingMessageBoxResponder.h"
#include "ui/assistants/TabWizardDialog.h"
#include "ui/assistants/TroubleshooterDialog.h"
#include "ui/layers/LayersPanel.h"
#include "ui/widgets/OperationsLibrary.h"

#include <QAction>
#include <QCoreApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <utility>

namespace {

// The window is built on a temporary settings directory and shown, because the tests check the
// visibility of dialogs and the mode of the design view.
class MainWindowJobChecks : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(settings.isValid());
        theApp.settingsDir = settings.path();
        SetMessageBoxResponder(&answers);
        window = std::make_unique<MainWindow>();
        window->show();
    }
    void TearDown() override
    {
        window.reset();
        // theApp is shared by all tests in the process, so no protocol may stay behind in it.
        theApp.protocol = nullptr;
        SetMessageBoxResponder(nullptr);
        theApp.settingsDir.clear();
    }
    // Gives an empty string when no tool is active, so EXPECT_STREQ always has text to compare and
    // to print.
    const char* ToolName() const
    {
        UITool* tool = window->editWindow()->Tool();
        return tool ? tool->ToolName() : "";
    }

    QTemporaryDir settings;
    RecordingMessageBoxResponder answers;
    std::unique_ptr<MainWindow> window;
};

} // namespace

TEST_F(MainWindowJobChecks, TheLayersDockIsTabbedWithTheLibrary)
{
    LayersPanel* panel = window->layersPanel();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->objectName(), QStringLiteral("LayersPanel"));
    // The global map finds the dock by "DockState_" followed by its object name.
    EXPECT_EQ(dockPanels.value(QStringLiteral("DockState_LayersPanel")), panel);
    // Qt lists the other docks of the same tab group here, so the panel must be among the
    // library's neighbours.
    EXPECT_TRUE(window->tabifiedDockWidgets(window->operationsLibraryDock()).contains(panel));
    EXPECT_EQ(panel->SelectedLayer(), nullptr);
}

TEST_F(MainWindowJobChecks, ThePreviewAndTheTroubleshooterModes)
{
    window->StartToolpathPreview();
    EXPECT_EQ(window->ToolMode(), ToolMode_ToolpathViewer);
    EXPECT_STREQ(ToolName(), "ToolpathViewer");
    EXPECT_EQ(window->SelectedOperation(), nullptr) << "no operations list installed";

    // Starts straight from the preview, without going back to the selection tool: the new mode
    // must replace the old one and its tool.
    window->StartTroubleshooter();
    EXPECT_EQ(window->ToolMode(), ToolMode_TroubleShooter);
    EXPECT_STREQ(ToolName(), "Troubleshooter");
    auto* dialog = qobject_cast<TroubleshooterDialog*>(window->ModelessTool());
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->isVisible());
    auto* tool = dynamic_cast<TroubleShooterTool*>(window->editWindow()->Tool());
    ASSERT_NE(tool, nullptr);
    // Dialog and tool point at each other; both directions are checked, since either may be used
    // to reach the other.
    EXPECT_EQ(tool->Dialog(), dialog);
    EXPECT_EQ(dialog->Tool(), tool);

    // OK returns to the selection tool once the window has let go of it.
    dialog->accept();
    // The change of mode is not complete when accept() returns; it needs the queued events to run.
    QCoreApplication::processEvents();
    EXPECT_EQ(window->ToolMode(), ToolMode_Select);
    EXPECT_FALSE(window->ModelessToolOpen());
}

TEST_F(MainWindowJobChecks, ChoosingAnotherModeClosesTheTroubleshooterAndKeepsThatMode)
{
    window->StartTroubleshooter();
    ASSERT_NE(qobject_cast<TroubleshooterDialog*>(window->ModelessTool()), nullptr);
    window->SetToolMode(ToolMode_Rect);
    // Closing the troubleshooter normally leads back to the selection tool. Running the queued
    // events here would reveal a late switch that overwrites the rectangle mode.
    QCoreApplication::processEvents();
    EXPECT_EQ(window->ToolMode(), ToolMode_Rect);
    EXPECT_FALSE(window->ModelessToolOpen());
}

TEST_F(MainWindowJobChecks, TheTabWizardOpensOnTheSelection)
{
    Project* project = window->project();
    ASSERT_NE(project, nullptr);
    auto* rect = new RectShape;
    rect->Rx = 20;
    rect->Ry = 10;
    // The project takes the shape; the test keeps the pointer for the selection and the
    // comparisons.
    project->AddShape(rect, true);
    QAction* entry = window->findChild<QAction*>(QStringLiteral("actionTab_Wizard"));
    ASSERT_NE(entry, nullptr);
    // The operations list's button and the CNC Tools menu entry.
    const std::pair<const char*, std::function<void()>> ways[] = {
        { "the operations list", [this] { window->StartTabWizard(); } },
        { "CNC Tools > Tab Wizard", [entry] { entry->trigger(); } },
    };
    // Both ways run in the same window, so each round must leave no wizard open and no selection
    // for the next.
    for (const auto& [name, open] : ways) {
        SCOPED_TRACE(name);
        window->SetSelection({ rect });
        // The menu entry follows the selection only after events have run, here and at the end of
        // the round.
        QCoreApplication::processEvents();
        EXPECT_TRUE(entry->isEnabled());
        open();
        auto* wizard = qobject_cast<TabWizardDialog*>(window->ModelessTool());
        ASSERT_NE(wizard, nullptr);
        // The wizard must hold exactly the selected shape and nothing else from the page.
        EXPECT_EQ(wizard->Shapes(), QList<Shape*> { rect });
        wizard->reject();
        // Unlike the troubleshooter, the wizard is gone as soon as reject() returns, with no
        // events run in between.
        EXPECT_FALSE(window->ModelessToolOpen());
        // Cancelling must not leave the shape switched to manual tabs.
        EXPECT_FALSE(rect->HasFlag(Shape::ManualTabMode));
        window->SetSelection({});
        QCoreApplication::processEvents();
        EXPECT_FALSE(entry->isEnabled());
    }
}
