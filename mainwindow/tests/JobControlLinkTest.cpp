// The job-control dock's link alone, over the small job project and a
// recording window host: the start button and its neighbours follow the
// page's shapes, the operations and the control mode; the device events
// the dock follows; what the dock asks reaches the window.

#include "mainwindow/machine/JobControlLink.h"

#include "machine/tests/JobControlTestSupport.h"

#include "core/LaserEventType.h"
#include "core/LaserEvent_Arg.h"
#include "mainwindow/machine/MachineSession.h"
#include "shapes/text/TextShape.h"

#include <QAction>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <memory>

namespace {

// The session is only there for the frames and device switches; nothing
// here switches a device through it.
class IdleMachineHost : public MachineSessionHost
{
public:
    // Each query answers with null, zero or an empty value and each notification does nothing, so
    // a session can be built on this host without preferences, a project or panels.
    Preferences* machinePreferences() const override { return nullptr; }
    Project* machineProject() const override { return nullptr; }
    const CNCProjectSetup* machineStockSetup() const override { return nullptr; }
    float controlXYSpeed() const override { return 0; }
    QList<Shape*> machineSelection() const override { return {}; }
    Matrix2 machinePrintAndCutTransform() const override { return Matrix2(); }
    void clearMachineStatus() override { }
    void resetPrintAndCut() override { }
    void showNoDevice() override { }
    void restorePanelVisibility() override { }
    void resetOverrides() override { }
    void shareProjectStock() override { }
    void syncUnitControls() override { }
    void shapeForDevice(UserDeviceDef*, Protocol*, const QJsonObject&) override { }
    void updateControlPanel(UserDeviceDef*) override { }
    void finishDeviceSwitch(UserDeviceDef*) override { }
    void updateWindowTitle() override { }
    void restartRestForDevice() override { }
    void deviceSettingsApplied(UserDeviceDef*) override { }
    void showStatusText(const QString&) override { }
    void raiseConsole() override { }
    void showDeviceError(const QString&, const QString&, bool) override { }
    void appendConsoleLine(const QString&, int) override { }
    void queuePrompt(MachinePrompt, const QString&) override { }
    void applyFontScale(float) override { }
    void applyToolButtonSize(int) override { }
    void reloadShxFonts() override { }
    void restartRestForNetworkAccess() override { }
    void requestRestart() override { }
};

// The queries answer from the public fields, which a test sets beforehand, and leave no trace. The
// actions append a short word to calls, with the argument where there is one worth checking, so a
// test can compare what was asked and in which order.
class RecordingWindow : public JobControlLinkHost
{
public:
    bool isControlMode() const override { return controlMode; }
    bool monitorOff() const override { return displayOff; }
    // Flips the field as well as recording the call, because the link reads the mode back through
    // isControlMode when it refreshes the buttons after the toggle.
    void toggleControlOrEditMode() override
    {
        calls << "toggle";
        controlMode = !controlMode;
    }
    bool requestJob(int mode) override
    {
        calls << QStringLiteral("job %1").arg(mode);
        return true;
    }
    void runGCodeFile(QWidget*) override { calls << "runFile"; }
    bool hasSelection() const override { return selection; }
    Project* jobProject() const override { return project; }
    void forgetSizeMismatchQuestion() override { calls << "forgetSizeMismatch"; }
    void updateWindowTitle() override { calls << "title"; }
    void showStatusMessage(const QString& text) override { calls << "status " + text; }
    void raiseControlDock() override { calls << "raise"; }
    // The bool is formatted as a number, so homing on is recorded as "homing 1" and off as "homing
    // 0".
    void setJobPanelHoming(bool homing) override { calls << QStringLiteral("homing %1").arg(homing); }
    void openProbeSettings() override { calls << "probeSettings"; }
    // Fills the out parameter and returns true, while openDeviceSettings returns false. With
    // different answers a test can tell that the link hands back the window's result and not a
    // constant.
    bool openDeviceManager(QWidget*, QString& settingsDevice) override
    {
        calls << "devices";
        settingsDevice = QStringLiteral("Bench mill");
        return true;
    }
    bool openDeviceSettings(QWidget*) override
    {
        calls << "deviceSettings";
        return false;
    }
    void openOperationsExport(QWidget*) override { calls << "operationsExport"; }
    void openCompanionSendWizard(QWidget*) override { calls << "companion"; }
    void foldConsoleNotice() override { calls << "foldNotice"; }

    // Not owned: the fixture points it at its own project in SetUp, and a test sets it to null to
    // stand for a window without a project.
    Project* project = nullptr;
    bool controlMode = false;
    bool displayOff = false;
    bool selection = false;
    QStringList calls;
};

// Builds the link between the dock and project of DockFixture and the two hosts of this file. The
// link holds on to objects of the base fixture, so it is created after the base SetUp and
// destroyed before the base TearDown.
class JobControlLinkTest : public DockFixture
{
public:
    void SetUp() override
    {
        // The base goes first because the project and the dock used in the next lines come from
        // it.
        DockFixture::SetUp();
        window.project = project.get();
        session = std::make_unique<MachineSession>(machineHost);
        // The link takes the session by reference, so the session has to exist before this line
        // and must not be replaced while the link lives.
        link = std::make_unique<JobControlLink>(window, *session, *dock, saveCutFile);
        link->Setup();
    }
    void TearDown() override
    {
        // Reverse order of SetUp: the link goes while the session and the dock still exist, since
        // its end also changes the dock's host.
        link.reset();
        session.reset();
        DockFixture::TearDown();
    }
    // A page shape cut by one operation: the job has something to run.
    void AddJob() { AddProfile(QStringLiteral("Outline"), { AddRect(10, 10) }); }

    // The hosts and the action are declared ahead of the session and the link that refer to them.
    // Members are destroyed in reverse order, so they outlive both even if TearDown did not run.
    IdleMachineHost machineHost;
    RecordingWindow window;
    QAction saveCutFile;
    std::unique_ptr<MachineSession> session;
    std::unique_ptr<JobControlLink> link;
};

} // namespace

TEST_F(JobControlLinkTest, TheDockTakesTheLinkAsItsHostUntilTheLinkGoes)
{
    EXPECT_EQ(dock->Host(), link.get());
    // Once the link is gone the dock must not keep a pointer to it, but it must not be left with
    // null either: the dock falls back to a host that can still be asked. The assertion after this
    // protects the call that follows it.
    link.reset();
    ASSERT_NE(dock->Host(), nullptr);
    EXPECT_FALSE(dock->Host()->RequestJob(1)) << "the idle host runs nothing";
}

TEST_F(JobControlLinkTest, TheButtonsFollowTheJobTheModeAndTheDevicesSetting)
{
    // One row is one state of job, mode and device setting with the expected buttons. A null
    // startText means that the caption must stay as it was. In design mode a device that requires
    // the control mode still leaves the button enabled, only with "Process" in place of "Start".
    struct Case
    {
        const char* name;
        bool job;
        bool controlMode;
        bool requireControlMode;
        bool enabled;
        const char* startText;
    };
    const Case cases[] = {
        { "nothing to run", false, true, true, false, nullptr },
        { "control mode", true, true, true, true, "Start" },
        { "design mode, control mode required", true, false, true, true, "Process" },
        { "design mode, not required", true, false, false, true, "Start" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every row starts with nothing to run, so a job exists only if the row adds one and
        // shapes do not pile up from row to row.
        registry.Clear();
        if (c.job) AddJob();
        window.controlMode = c.controlMode;
        // Inserting under the same key replaces the value of the row before, so no setting is
        // carried over.
        device.Settings.insert(QStringLiteral("RequireControlModeForSend"), c.requireControlMode);
        // A marker text that the link never writes itself. It shows in the first row that the
        // caption was left alone, and in the others that it really was set.
        form().pbStart->setText(QStringLiteral("unchanged"));
        link->UpdateStartButton();
        EXPECT_EQ(form().pbStart->isEnabled(), c.enabled);
        EXPECT_EQ(form().pbStart->text(), c.startText ? QString::fromLatin1(c.startText) : "unchanged");
        // The casts give the braced list a single element type, which the loop needs to deduce the
        // list.
        for (QAbstractButton* b : { static_cast<QAbstractButton*>(form().pbSendFile),
                 static_cast<QAbstractButton*>(form().pbSaveToUFile),
                 static_cast<QAbstractButton*>(form().pbFrame),
                 static_cast<QAbstractButton*>(form().pbOFrame) })
            EXPECT_EQ(b->isEnabled(), c.enabled) << b->objectName().toStdString();
        EXPECT_EQ(saveCutFile.isEnabled(), c.enabled);
        // These two follow the mode and the setting in every row, so they are right even in the
        // row without a job, where the buttons are disabled.
        EXPECT_EQ(form().pbOperationsVsEditMode->isChecked(), c.controlMode);
        EXPECT_EQ(form().cbRequireControlMode->isChecked(), c.requireControlMode);
    }
}

// The box shows whether an upload asks for the target name, also while
// there is no job to send: Run G-code uploads without one.
TEST_F(JobControlLinkTest, TheSentNameQuestionShowsTheProjectsChoiceWithOrWithoutAJob)
{
    // The order matters: nothing is cleared between the rounds, so the round without a job has to
    // come before the one that adds it.
    for (const bool job : { false, true }) {
        SCOPED_TRACE(job);
        if (job) AddJob();
        for (const bool ask : { false, true }) {
            project->askForSendName = ask;
            // The box is first put to the opposite of the expected value, so only
            // UpdateStartButton can make the check pass.
            form().cbAskForSentName->setChecked(!ask);
            link->UpdateStartButton();
            EXPECT_EQ(form().cbAskForSentName->isChecked(), ask);
        }
    }
}

TEST_F(JobControlLinkTest, WithoutAProjectOrADeviceNothingRunsAndNothingBreaks)
{
    // With a job present, the disabled buttons can only be due to the missing project and device.
    AddJob();
    window.project = nullptr;
    theApp.currentDevice = nullptr;
    link->UpdateStartButton();
    EXPECT_FALSE(form().pbStart->isEnabled());
    EXPECT_FALSE(saveCutFile.isEnabled());
}

TEST_F(JobControlLinkTest, TheModeButtonTogglesTheLayoutAndTheStartTextFollows)
{
    AddJob();
    link->UpdateStartButton();
    // This test inserts no RequireControlModeForSend, so "Process" shows what holds when the
    // setting is left as the fixture has it. It also fixes the starting state, without which the
    // change to "Start" would prove nothing.
    ASSERT_EQ(form().pbStart->text(), "Process");
    // A click runs its handlers before it returns, so the results can be read at once. The count
    // of one shows that setting the button's checked state afterwards does not toggle the mode a
    // second time.
    form().pbOperationsVsEditMode->click();
    EXPECT_EQ(window.calls.count("toggle"), 1);
    EXPECT_TRUE(window.controlMode);
    EXPECT_EQ(form().pbStart->text(), "Start");
    EXPECT_TRUE(form().pbOperationsVsEditMode->isChecked());
}

TEST_F(JobControlLinkTest, DeviceEventsAreTheDocksAndProjectChangesAlsoReachTheWindow)
{
    // The field consumed is the expected result of RouteEvent: true ends the event at the dock,
    // false lets it go on to the window. The field updatesStart tells whether the event must
    // refresh the start button on its way.
    struct Case
    {
        unsigned type;
        bool consumed;
        bool updatesStart;
    };
    const Case cases[] = {
        { LE_DEVICES_CHANGED, true, false },
        { LE_SHAPES_CHANGED, false, true },
        { LE_PROJECT_REPLACED, false, true },
        { LE_UNDO_APPLIED, false, true },
        { LE_OPERATIONS_RELOAD, false, true },
        { LE_REDRAW, false, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        // The button is refreshed while there is no job, and the job is added afterwards without a
        // refresh. It can then be enabled only if the event itself caused one; the LE_REDRAW row
        // confirms that AddJob alone does not.
        registry.Clear();
        link->UpdateStartButton();
        ASSERT_FALSE(form().pbStart->isEnabled());
        AddJob();
        LaserEvent event(c.type);
        EXPECT_EQ(link->RouteEvent(&event), c.consumed);
        EXPECT_EQ(form().pbStart->isEnabled(), c.updatesStart);
    }
    // This event is built with its argument class, here with a null argument, and is consumed like
    // the device change.
    LaserEvent_Arg port(LE_PORT_CHANGED, nullptr);
    EXPECT_TRUE(link->RouteEvent(&port));
}

TEST_F(JobControlLinkTest, WhatTheDockAsksReachesTheWindow)
{
    // The default is false, so a true answer must come from the window.
    window.selection = true;
    EXPECT_TRUE(link->HasSelection());
    EXPECT_TRUE(link->RequestJob(2));
    link->RunGCodeFile(nullptr);
    link->ShowStatusMessage(QStringLiteral("Ready"));
    link->RaiseControlDock();
    // The only call here whose record has another name: the window sees it as the panel being told
    // that homing is on.
    link->HomeXY();
    link->OpenProbeSettings();
    QString settingsDevice;
    EXPECT_TRUE(link->OpenDeviceManager(nullptr, settingsDevice));
    EXPECT_EQ(settingsDevice, "Bench mill");
    EXPECT_FALSE(link->OpenDeviceSettings(nullptr));
    link->OpenOperationsExport(nullptr);
    link->OpenCompanionSendWizard(nullptr);
    link->FoldConsoleNotice();
    // The whole list is compared, so a missing, doubled or reordered call fails too. HasSelection
    // is a query and has no entry.
    EXPECT_EQ(window.calls,
        (QStringList { "job 2", "runFile", "status Ready", "raise", "homing 1", "probeSettings", "devices",
            "deviceSettings", "operationsExport", "companion", "foldNotice" }));
}

TEST_F(JobControlLinkTest, ChoosingADeviceMarksTheProjectAndLeavingOneForgetsTheSizeQuestion)
{
    // Cleared first, so the flag found afterwards was set by DeviceChosen.
    project->modified = false;
    link->DeviceChosen();
    EXPECT_TRUE(project->modified);
    link->LeavingDevice();
    // Checked after both calls: together they update the title once and forget the question once,
    // in that order.
    EXPECT_EQ(window.calls, (QStringList { "title", "forgetSizeMismatch" }));
}

TEST_F(JobControlLinkTest, TheVariableTextOutputIsOnOnlyForTheFramesCollection)
{
    // EvaluateVariableText is global and outlives the test, so its value is kept and put back for
    // the tests that follow. The EXPECT checks do not leave the function, so the last line is
    // reached even when one fails.
    const bool saved = EvaluateVariableText;
    link->SetVariableTextOutput(true);
    EXPECT_TRUE(EvaluateVariableText);
    link->SetVariableTextOutput(false);
    EXPECT_FALSE(EvaluateVariableText);
    EvaluateVariableText = saved;
}
