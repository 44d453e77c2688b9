#include "mainwindow/MainWindow.h"

#include "JobWindowFixture.h"

#include "machine/JobDispatcher.h"
#include "machine/tests/JobDispatchTestSupport.h"
#include "testsupport/RecordingMessageBoxResponder.h"
#include "ui/preview/widgets/GCodeLineItemDelegate.h"
#include "ui/preview/widgets/PreviewDialog.h"
#include "ui/preview/widgets/SimulationWidget.h"
#include "ui/preview/widgets/StaticSimulationWidget.h"

#include <QAction>
#include <QListView>
#include <QSplitter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace {

class MainWindowPreviewTest : public JobWindowFixture
{
protected:
    void AddOutline(const QString& name, float x, float y)
    {
        PathShape* rect = MakeRect(x, y, 20, 20);
        rect->SetLayer(theApp.layers.value(0));
        window->project()->AddShape(rect, false);
        auto* op = new Cut_Profile;
        op->name = name;
        op->whichSide = 2;
        op->startDepth = 0;
        op->finalDepth = 2;
        op->passDepth = 1;
        op->feedRate = 20;
        op->spindleSpeed = 12000;
        op->ToolDef.type = ToolKind_EndMill;
        op->ToolDef.diameter = 3.0f;
        theApp.cutRegistry->AddCut(op);
        theApp.cutRegistry->AssignShape(rect, op);
    }
};

} // namespace

TEST_F(MainWindowPreviewTest, PreviewModeOpensTheDialogOverTheBuiltJob)
{
    AddOutline("Outline", 20, 20);
    int opened = 0;
    window->runPreviewDialog = [&](PreviewDialog& dialog) {
        ++opened;
        EXPECT_EQ(dialog.parentWidget(), window.get());
        EXPECT_TRUE(dialog.windowFlags().testFlag(Qt::Window));
        EXPECT_GT(dialog.maxTicks, 1);
        EXPECT_GT(dialog.simulation()->cutDistance, 0.0f);
        dialog.done(QDialog::Accepted);
    };
    EXPECT_TRUE(window->RequestJob(JOB_PREVIEW, nullptr));
    EXPECT_EQ(opened, 1);
    // The Preview command takes the same road.
    window->findChild<QAction*>(QStringLiteral("actionPreview"))->trigger();
    EXPECT_EQ(opened, 2);
    // The preview never generates or sends G-code.
    EXPECT_TRUE(protocol.sent.isEmpty());
    EXPECT_TRUE(answers.requests.isEmpty()) << qPrintable(answers.requests.value(0).text);
}

TEST_F(MainWindowPreviewTest, ControlModeShowsTheJobBesideTheGCodeList)
{
    AddOutline("Outline", 20, 20);
    protocol.output = "G90\n(Outline @ 1)\nG1 X20 Y20 F600\nG1 X40\n";
    window->show();
    auto* view = window->findChild<StaticSimulationWidget*>(QStringLiteral("simulationPreview"));
    ASSERT_NE(view, nullptr);
    auto* splitter = window->findChild<QSplitter*>(QStringLiteral("splitterGandP"));
    auto* list = window->findChild<QListView*>(QStringLiteral("listOperations"));
    EXPECT_EQ(view->parentWidget(), splitter);
    EXPECT_EQ(splitter->indexOf(view), splitter->indexOf(list) + 1);
    EXPECT_FALSE(view->isVisible());

    window->ToggleControlOrEditMode();
    ASSERT_TRUE(window->ControlMode());
    EXPECT_TRUE(view->isVisible());
    ASSERT_NE(list->model(), nullptr);
    EXPECT_EQ(list->model()->rowCount(), 5);
    EXPECT_EQ(view->coordinates.size(), 5);
    EXPECT_FLOAT_EQ(view->coordinates[2].feed, 600.0f);
    EXPECT_FALSE(view->paths.isEmpty());
    EXPECT_NE(qobject_cast<GCodeLineItemDelegate*>(list->itemDelegate()), nullptr);

    // Choosing a line moves the view's cursor there.
    list->setCurrentIndex(list->model()->index(3, 0));
    EXPECT_EQ(view->cursorLine, 3);

    window->ToggleControlOrEditMode();
    EXPECT_FALSE(window->ControlMode());
    EXPECT_FALSE(view->isVisible());
    EXPECT_TRUE(view->paths.isEmpty());
    EXPECT_TRUE(answers.requests.isEmpty()) << qPrintable(answers.requests.value(0).text);
}
