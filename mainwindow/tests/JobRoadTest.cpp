// The job road alone: the dispatcher's hooks reach the window's host, and
// the dialogs answer for the dispatcher.

#include "mainwindow/machine/JobRoad.h"

#include "core/Rect2.h"
#include "machine/JobDispatcher.h"

#include <QStringList>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

// The two queries answer from the flags and are not recorded; the other hooks each add a word to
// calls, which keeps their order.
class RecordingRoadHost : public JobRoadHost
{
public:
    void commitEdits() override { calls << "commit"; }
    void setLongOperation(bool on) override { calls << QStringLiteral("long %1").arg(on); }
    void refreshVariableText() override { calls << "variableText"; }
    bool autoSaveRunning() const override { return autoSaving; }
    void stopAutoSave() override { calls << "stopAutoSave"; }
    void startAutoSave() override { calls << "startAutoSave"; }
    bool gcodeViewVisible() const override { return viewVisible; }
    void showGCodeView() override { calls << "showGCode"; }
    void refreshOperationWarnings() override { calls << "warnings"; }

    bool autoSaving = false;
    bool viewVisible = false;
    QStringList calls;
};

} // namespace

TEST(JobRoad, TheDispatchersHooksReachTheHost)
{
    RecordingRoadHost host;
    QWidget parent;
    JobRoad road(host, &parent);
    JobDispatcher& jobs = road.Dispatcher();

    // The hooks are callable members of the dispatcher, filled by the time the road is built.
    // Calling them directly tests the wiring without running a job.
    jobs.commitEdits();
    jobs.generatingChanged(true);
    jobs.generatingChanged(false);
    jobs.refreshVariableText();
    jobs.stopAutoSave();
    jobs.startAutoSave();
    jobs.gcodeViewReady();
    jobs.refreshOperationWarnings();
    EXPECT_EQ(host.calls,
        (QStringList { "commit", "long 1", "long 0", "variableText", "stopAutoSave", "startAutoSave",
            "showGCode", "warnings" }));

    // Asked before and after the flags change: the hooks have to ask the host each time, not keep
    // the answer from when the road was built.
    EXPECT_FALSE(jobs.autoSaveRunning());
    EXPECT_FALSE(jobs.gcodeViewVisible());
    host.autoSaving = true;
    host.viewVisible = true;
    EXPECT_TRUE(jobs.autoSaveRunning());
    EXPECT_TRUE(jobs.gcodeViewVisible());
}

TEST(JobRoad, SentNamesCountOnAndBoundsKeepWithoutAnOperation)
{
    RecordingRoadHost host;
    JobRoad road(host, nullptr);
    JobDispatcher& jobs = road.Dispatcher();
    EXPECT_EQ(jobs.incrementSendName("part009"), QByteArray("part010"));
    Rect2 bounds;
    bounds.x = 1;
    bounds.y = 2;
    bounds.width = 30;
    bounds.height = 40;
    // Without an operation there is no tool to offset for, so the bounds must come back as they
    // went in.
    jobs.applyToolOffset(bounds, nullptr);
    EXPECT_FLOAT_EQ(bounds.x, 1);
    EXPECT_FLOAT_EQ(bounds.width, 30);
    // Neither the name counter nor the offset goes through the host.
    EXPECT_TRUE(host.calls.isEmpty());
}

TEST(JobRoad, TheDialogsAnswerForTheDispatcher)
{
    RecordingRoadHost host;
    QWidget parent;
    JobRoad road(host, &parent);
    // The dialog hooks are only checked for being set. None is called, so the test opens no
    // dialog.
    const JobDispatcher& jobs = road.Dispatcher();
    EXPECT_EQ(jobs.dialogParent, &parent);
    EXPECT_TRUE(jobs.showCritical);
    EXPECT_TRUE(jobs.askWarning);
    EXPECT_TRUE(jobs.chooseFiles);
    EXPECT_NE(jobs.reporter, nullptr);
}
