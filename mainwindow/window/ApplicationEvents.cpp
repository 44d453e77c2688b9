// The application events: what the main window refreshes for each type that
// tools, panels, undo steps and the device code send it.

#include "mainwindow/window/ApplicationEvents.h"

#include "app/UserDeviceDef.h"
#include "core/AppContext.h"
#include "core/AxisPosition.h"
#include "core/LaserEventType.h"
#include "core/LaserEvent_Arg.h"
#include "net/rest/AppApiManager.h"

#include <QEvent>

namespace {

const QString JobCompletedSound = QStringLiteral(":/res/audio/JobCompleted.wav");

} // namespace

bool ApplicationEventRouter::IsApplicationEvent(unsigned type)
{
    return type >= LE_REDRAW && type <= LE_CONTROL_UNITS_CHANGED;
}

void ApplicationEventRouter::Activated()
{
    host.CheckClipboard();
    // The instance used last holds the application API's port.
    if (theApp.appApiManager) theApp.appApiManager->scheduleAcquire();
}

bool ApplicationEventRouter::Route(QEvent* event)
{
    const unsigned type = unsigned(event->type());
    if (!IsApplicationEvent(type)) return false;
    // The operations list, the design docks and the job-control dock see the
    // event first; the rows below are the window's own.
    host.ForwardToPanels(event);
    if (host.RouteJobControlEvent(event)) return true;
    switch (type) {
    case LE_REDRAW:
        host.RedrawView();
        return true;
    case LE_REDRAW2:
        host.FollowDeviceOrigin();
        host.RedrawView();
        return true;
    case LE_VIEW_OPTIONS:
        host.ResetViewOptions();
        return true;
    case LE_UNITS_CHANGED:
        host.SyncUnitControls();
        host.StorePreferences();
        host.UpdateWindowTitle();
        host.UpdatePageTabsVisibility();
        return true;
    case LE_TOOL_NOTIFY:
        host.NotifyModifiersChanged();
        return true;
    case LE_SHAPES_EDITED:
        host.NotifyDocumentChanged();
        return true;
    case LE_UNDO_CHANGED:
        host.UpdateUndoRedoTexts();
        return true;
    case LE_UNDO_APPLIED:
        host.NotifyUndoApplied();
        host.UpdateUndoRedoTexts();
        return true;
    case LE_PROJECT_REPLACED:
        host.ProjectReplaced();
        return true;
    case LE_PROJECT_MODIFIED:
    case LE_PROJECT_MODIFIED_NOREDRAW:
        // The shape maker's last arrangement is stale once the project changed.
        host.ArrangementChanged(type);
        host.MarkProjectModified(true);
        host.UpdateWindowTitle();
        host.StartAutoSaveTimer();
        host.UpdateSelectionInfo();
        host.ValidatePrintAndCut();
        return true;
    case LE_SELECTION_CHANGED:
        host.NotifyDocumentChanged();
        host.UpdateSelectionActions();
        host.UpdateSelectionInfo();
        host.RefreshTextOptions();
        return true;
    case LE_SHAPES_CHANGED:
        host.MarkProjectModified(true);
        host.UpdateWindowTitle();
        host.StartAutoSaveTimer();
        host.UpdateSelectionInfo();
        host.UpdateSelectionActions();
        host.NotifyDocumentChanged();
        return true;
    case LE_PROJECT_MODIFIED_QUIET:
        host.MarkProjectModified(false);
        host.UpdateWindowTitle();
        host.StartAutoSaveTimer();
        return true;
    case LE_FOCUS_VIEW:
        host.FocusView();
        return true;
    case LE_SELECT_TOOL:
        host.SelectTool();
        return true;
    case LE_JOB_COMPLETED:
        if (theApp.currentDevice
            && theApp.currentDevice->Settings.value(QLatin1String("PlayCompletionSound")).toBool())
            host.PlaySound(JobCompletedSound);
        return true;
    case LE_SAVE_PREFS:
        host.StorePreferences();
        return true;
    case LE_PREFS_RELOAD:
        // The settings window changed the record itself: nothing to read.
        host.ReloadPreferences();
        return true;
    case LE_FIT_WORKAREA:
        host.ZoomToFit();
        return true;
    case LE_SELECT_LAYER_SHAPES:
        host.SelectLayerShapes();
        return true;
    case LE_LAYER_SELECTED:
        host.RefreshSelectLayerAction();
        return true;
    case LE_OPEN_TROUBLESHOOTER:
        host.OpenTroubleshooterLater();
        return true;
    case LE_MACHINE_MOVED:
        host.RestartToolIdleTimer();
        return true;
    case LE_TOOL_SETTINGS_CHANGED: {
        // Sent with the changing object by the tool model, without one by the
        // others; then every panel refreshes every field. A plain event of
        // this type carries no sender either.
        const auto* withArg = dynamic_cast<const LaserEvent_Arg*>(event);
        void* sender = withArg ? withArg->arg : nullptr;
        theApp.toolModel.NotifyListeners(sender);
        if (theApp.currentDevice) theApp.toolModel.settings().SaveToDevice(theApp.currentDevice->Settings);
        return true;
    }
    case LE_TOOL_STATE_CHANGED: {
        const AxisPosition p = theApp.toolModel.state().GetPosition(2);
        host.SetMachinePosition(p.x.hasValue ? p.x.value : 0.0f, p.y.hasValue ? p.y.value : 0.0f);
        return true;
    }
    case LE_CONTROL_UNITS_CHANGED:
        host.SyncUnitControls();
        host.RefreshControlUnitLabels();
        return true;
    // Rows the panels answer themselves (the layers panel through its event
    // filter, the operations list and the job-control dock above); 1018,
    // 1021 and the feeder's row ask nothing of the window.
    case LE_LAYERS_CHANGED:
    case LE_OPERATION_CHANGED:
    case LE_DEVICES_CHANGED:
    case LE_LAYER_CHANGED:
    case LE_FEEDER:
    case LE_RESET_DEVICE:
    case LE_OPERATIONS_RELOAD:
    case LE_OPERATION_ADDED:
    case LE_OPERATION_REMOVED:
    case LE_PORT_CHANGED:
        return true;
    default:
        return false;
    }
}
