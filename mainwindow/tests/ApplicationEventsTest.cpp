// The routing table of the application events over a recording window.

#include "mainwindow/window/ApplicationEvents.h"

#include "app/UserDeviceDef.h"
#include "core/AppContext.h"
#include "core/AxisPosition.h"
#include "core/LaserEvent.h"
#include "core/LaserEventType.h"
#include "core/LaserEvent_Arg.h"
#include "core/ToolModel.h"
#include "core/ToolSettingsListener.h"

#include <QStringList>

#include <gtest/gtest.h>

namespace {

// Records each reaction the router asks for, by name, in order.
class RecordingEventHost : public ApplicationEventHost
{
public:
    // Keeps the type number and not the pointer, since the event Send builds is gone once it
    // returns. The list is separate from calls, so a table row names just the window's reactions.
    void ForwardToPanels(QEvent* event) override { forwarded << unsigned(event->type()); }
    // Claims the single type a test puts in jobControlClaims. The default 0 is QEvent::None, which
    // no test sends, so the dock claims nothing unless told to.
    bool RouteJobControlEvent(QEvent* event) override { return unsigned(event->type()) == jobControlClaims; }
    void RedrawView() override { calls << "RedrawView"; }
    void FollowDeviceOrigin() override { calls << "FollowDeviceOrigin"; }
    void ResetViewOptions() override { calls << "ResetViewOptions"; }
    void NotifyModifiersChanged() override { calls << "NotifyModifiersChanged"; }
    void NotifyDocumentChanged() override { calls << "NotifyDocumentChanged"; }
    void NotifyUndoApplied() override { calls << "NotifyUndoApplied"; }
    void FocusView() override { calls << "FocusView"; }
    void ZoomToFit() override { calls << "ZoomToFit"; }
    void SetMachinePosition(float x, float y) override
    {
        // QString::arg writes the numbers in their shortest form, so 12.5 and 7.0 read "12.5 7"
        // and a zero position reads "0 0".
        calls << QStringLiteral("SetMachinePosition %1 %2").arg(x).arg(y);
    }
    void SelectTool() override { calls << "SelectTool"; }
    void SyncUnitControls() override { calls << "SyncUnitControls"; }
    void RefreshControlUnitLabels() override { calls << "RefreshControlUnitLabels"; }
    void UpdateWindowTitle() override { calls << "UpdateWindowTitle"; }
    void UpdatePageTabsVisibility() override { calls << "UpdatePageTabsVisibility"; }
    void UpdateUndoRedoTexts() override { calls << "UpdateUndoRedoTexts"; }
    void UpdateSelectionInfo() override { calls << "UpdateSelectionInfo"; }
    void UpdateSelectionActions() override { calls << "UpdateSelectionActions"; }
    void RefreshTextOptions() override { calls << "RefreshTextOptions"; }
    void RefreshSelectLayerAction() override { calls << "RefreshSelectLayerAction"; }
    void SelectLayerShapes() override { calls << "SelectLayerShapes"; }
    void OpenTroubleshooterLater() override { calls << "OpenTroubleshooterLater"; }
    void RestartToolIdleTimer() override { calls << "RestartToolIdleTimer"; }
    void PlaySound(const QString& resource) override { calls << "PlaySound " + resource; }
    void ProjectReplaced() override { calls << "ProjectReplaced"; }
    void MarkProjectModified(bool markPage) override
    {
        // The flag becomes part of the recorded text, which lets the table tell the quiet
        // modification, without the page, from the ones that mark it.
        calls << (markPage ? "MarkProjectModified page" : "MarkProjectModified");
    }
    void ArrangementChanged(unsigned type) override
    {
        calls << QStringLiteral("ArrangementChanged %1").arg(type);
    }
    void StartAutoSaveTimer() override { calls << "StartAutoSaveTimer"; }
    void ValidatePrintAndCut() override { calls << "ValidatePrintAndCut"; }
    void StorePreferences() override { calls << "StorePreferences"; }
    void ReloadPreferences() override { calls << "ReloadPreferences"; }
    void CheckClipboard() override { calls << "CheckClipboard"; }

    QStringList calls;
    QList<unsigned> forwarded;
    unsigned jobControlClaims = 0;
};

// Counts the tool model's notifications and the sender they name.
class SenderListener : public ToolSettingsListener
{
public:
    void ToolSettingsChanged(void* sender) override
    {
        ++notified;
        lastSender = sender;
    }
    int notified = 0;
    // Starts as an address that is neither null nor a real sender, and is only compared, never
    // followed. A null here can therefore only come from a notification.
    void* lastSender = reinterpret_cast<void*>(1);
};

class ApplicationEventsTest : public ::testing::Test
{
protected:
    // theApp is shared by all tests in the process. A device set by a test is a local that is
    // already gone here, and a tool position left behind would break the "SetMachinePosition 0 0"
    // row of the table whenever that test ran later.
    void TearDown() override
    {
        theApp.currentDevice = nullptr;
        theApp.toolModel.Reset();
    }
    bool Send(unsigned type)
    {
        LaserEvent event(type);
        return router.Route(&event);
    }

    RecordingEventHost host;
    // Declared after host, which it is built from: members are destroyed in reverse order, so the
    // router never outlives its host.
    ApplicationEventRouter router { host };
};

// One event type and the complete list of reactions it must cause. An empty list still means the
// type is handled: Route returns true and merely asks nothing of the window.
struct RouteRow
{
    unsigned type;
    QStringList calls;
};

// The rows hold for a fresh state: with no current device a completed job plays no sound, and an
// untouched tool state gives position 0 0. Both cases have tests of their own further down with a
// device and a position set.
TEST_F(ApplicationEventsTest, EachRowAsksForItsReactionsInOrder)
{
    const QString modified = QStringLiteral("MarkProjectModified page");
    const RouteRow rows[] = {
        { LE_REDRAW, { "RedrawView" } },
        { LE_REDRAW2, { "FollowDeviceOrigin", "RedrawView" } },
        { LE_VIEW_OPTIONS, { "ResetViewOptions" } },
        { LE_UNITS_CHANGED,
            { "SyncUnitControls", "StorePreferences", "UpdateWindowTitle", "UpdatePageTabsVisibility" } },
        { LE_TOOL_NOTIFY, { "NotifyModifiersChanged" } },
        { LE_SHAPES_EDITED, { "NotifyDocumentChanged" } },
        { LE_UNDO_CHANGED, { "UpdateUndoRedoTexts" } },
        { LE_UNDO_APPLIED, { "NotifyUndoApplied", "UpdateUndoRedoTexts" } },
        { LE_PROJECT_REPLACED, { "ProjectReplaced" } },
        { LE_PROJECT_MODIFIED,
            { "ArrangementChanged 1010", modified, "UpdateWindowTitle", "StartAutoSaveTimer",
                "UpdateSelectionInfo", "ValidatePrintAndCut" } },
        { LE_PROJECT_MODIFIED_NOREDRAW,
            { "ArrangementChanged 1012", modified, "UpdateWindowTitle", "StartAutoSaveTimer",
                "UpdateSelectionInfo", "ValidatePrintAndCut" } },
        { LE_SELECTION_CHANGED,
            { "NotifyDocumentChanged", "UpdateSelectionActions", "UpdateSelectionInfo",
                "RefreshTextOptions" } },
        { LE_SHAPES_CHANGED,
            { modified, "UpdateWindowTitle", "StartAutoSaveTimer", "UpdateSelectionInfo",
                "UpdateSelectionActions", "NotifyDocumentChanged" } },
        { LE_PROJECT_MODIFIED_QUIET, { "MarkProjectModified", "UpdateWindowTitle", "StartAutoSaveTimer" } },
        { LE_FOCUS_VIEW, { "FocusView" } },
        { LE_SELECT_TOOL, { "SelectTool" } },
        { LE_JOB_COMPLETED, {} },
        { LE_SAVE_PREFS, { "StorePreferences" } },
        { LE_PREFS_RELOAD, { "ReloadPreferences" } },
        { LE_FIT_WORKAREA, { "ZoomToFit" } },
        { LE_SELECT_LAYER_SHAPES, { "SelectLayerShapes" } },
        { LE_LAYER_SELECTED, { "RefreshSelectLayerAction" } },
        { LE_OPEN_TROUBLESHOOTER, { "OpenTroubleshooterLater" } },
        { LE_MACHINE_MOVED, { "RestartToolIdleTimer" } },
        { LE_TOOL_SETTINGS_CHANGED, {} },
        { LE_TOOL_STATE_CHANGED, { "SetMachinePosition 0 0" } },
        { LE_CONTROL_UNITS_CHANGED, { "SyncUnitControls", "RefreshControlUnitLabels" } },
        // The panels' own rows ask nothing of the window.
        { LE_LAYERS_CHANGED, {} },
        { LE_OPERATION_CHANGED, {} },
        { LE_DEVICES_CHANGED, {} },
        { LE_LAYER_CHANGED, {} },
        { LE_FEEDER, {} },
        { LE_RESET_DEVICE, {} },
        { LE_OPERATIONS_RELOAD, {} },
        { LE_OPERATION_ADDED, {} },
        { LE_OPERATION_REMOVED, {} },
        { LE_PORT_CHANGED, {} },
    };
    for (const RouteRow& row : rows) {
        // Names the type number in a failure, as every row runs through the same lines.
        SCOPED_TRACE(row.type);
        // One host serves all the rows, so what the previous row recorded has to go before the
        // lists are compared.
        host.calls.clear();
        host.forwarded.clear();
        EXPECT_TRUE(Send(row.type));
        // Comparing whole lists catches a missing reaction, an additional one and a changed order
        // alike. The order matters in rows such as LE_REDRAW2, where the origin is followed before
        // the view is redrawn.
        EXPECT_EQ(host.calls, row.calls);
        EXPECT_EQ(host.forwarded, QList<unsigned> { row.type }) << "the panels see every event first";
    }
}

TEST_F(ApplicationEventsTest, TypesWithoutARowAreNotHandled)
{
    // Qt leaves the numbers from QEvent::User, 1000, upwards to programs. These lie among the
    // program's own types but have no row, while Paint is one of Qt's own. A type that gains a row
    // must move from here to the table above.
    const unsigned withoutRow[] = { 1000, 1004, 1011, 1016, 1018, 1021, 1022, 1032, 1034, 1035, 1037, 1038,
        1040, 1041, 1042, 1043, 1053, unsigned(QEvent::Paint) };
    for (unsigned type : withoutRow) {
        EXPECT_FALSE(Send(type)) << type;
    }
    // The list is not cleared inside the loop, so this one check covers every type sent.
    EXPECT_TRUE(host.calls.isEmpty());
    EXPECT_FALSE(ApplicationEventRouter::IsApplicationEvent(QEvent::Paint));
    EXPECT_TRUE(ApplicationEventRouter::IsApplicationEvent(LE_REDRAW));
    EXPECT_TRUE(ApplicationEventRouter::IsApplicationEvent(LE_CONTROL_UNITS_CHANGED));
}

// An event the job-control dock takes goes no further.
TEST_F(ApplicationEventsTest, TheJobControlDocksRowsAreItsOwn)
{
    // Unclaimed, this type would ask for RedrawView. The empty list below shows that the dock is
    // asked before the row is applied, and Route still reports the event as handled. The panels
    // get it even so.
    host.jobControlClaims = LE_REDRAW;
    EXPECT_TRUE(Send(LE_REDRAW));
    EXPECT_TRUE(host.calls.isEmpty());
    EXPECT_EQ(host.forwarded, QList<unsigned> { LE_REDRAW });
}

TEST_F(ApplicationEventsTest, AJobCompletedPlaysTheSoundOnlyWhenTheDeviceAsksForIt)
{
    UserDeviceDef device;
    theApp.currentDevice = &device;
    // The device has no PlayCompletionSound entry yet, and a missing entry counts as off.
    EXPECT_TRUE(Send(LE_JOB_COMPLETED));
    EXPECT_TRUE(host.calls.isEmpty());
    // The setting is read when the event arrives, so changing it on the same device takes effect
    // with the next completed job.
    device.Settings.insert(QStringLiteral("PlayCompletionSound"), true);
    EXPECT_TRUE(Send(LE_JOB_COMPLETED));
    EXPECT_EQ(host.calls, QStringList { "PlaySound :/res/audio/JobCompleted.wav" });
}

// The tool model hears the sender an event carries; a plain event names none.
TEST_F(ApplicationEventsTest, ToolSettingsReachTheListenersWithTheirSender)
{
    SenderListener listener;
    theApp.toolModel.AddListener(&listener);
    // Only the address of this variable matters; its value is never read.
    int sender = 0;
    LaserEvent_Arg withArg(LE_TOOL_SETTINGS_CHANGED, &sender);
    EXPECT_TRUE(router.Route(&withArg));
    EXPECT_EQ(listener.lastSender, &sender);
    // The same type without an argument must overwrite the sender from before with null, not leave
    // &sender standing.
    EXPECT_TRUE(Send(LE_TOOL_SETTINGS_CHANGED));
    EXPECT_EQ(listener.lastSender, nullptr);
    EXPECT_EQ(listener.notified, 2);
    // The listener is a local and the model is global. TearDown would be too late to remove it, as
    // it runs after the test body's locals are destroyed.
    theApp.toolModel.RemoveListener(&listener);
}

TEST_F(ApplicationEventsTest, TheMachinePositionIsTheToolStates)
{
    // The event sent below carries no position: the router takes it from the tool model, so the
    // state has to be set first.
    theApp.toolModel.state().UpdatePosition(AxisPosition(12.5f, 7.0f), 2, nullptr);
    EXPECT_TRUE(Send(LE_TOOL_STATE_CHANGED));
    EXPECT_EQ(host.calls, QStringList { "SetMachinePosition 12.5 7" });
}

TEST_F(ApplicationEventsTest, ActivationChecksTheClipboard)
{
    // Activation has a method of its own instead of an event type, so it does not pass through
    // Route or the table.
    router.Activated();
    EXPECT_EQ(host.calls, QStringList { "CheckClipboard" });
}

} // namespace
