// The application events: what the main window refreshes for each type that
// tools, panels, undo steps and the device code send it.

#include "mainwindow/MainWindow.h"

#include "ui_MainWindow.h"

#include "app/DebugLog.h"
#include "app/Preferences.h"
#include "app/UserDeviceDef.h"
#include "core/AppContext.h"
#include "core/LaserEventType.h"
#include "core/LaserEvent_Arg.h"
#include "editor/ToolMode.h"
#include "editor/widgets/EditWindow.h"
#include "geometry/arrangement/PlanarArrangementCache.h"
#include "machine/PrintCutState.h"
#include "machine/widgets/CNCControlDock.h"
#include "machine/widgets/CNCControlWidget.h"
#include "mainwindow/ActionEnablingRules.h"
#include "net/rest/AppApiManager.h"
#include "project/ArtLibraries.h"
#include "project/Project.h"
#include "ui/widgets/docks/PagesPanel.h"
#include "ui/widgets/docks/VariableTextWidget.h"

#include <QAction>
#include <QClipboard>
#include <QDebug>
#include <QGuiApplication>
#include <QMimeData>
#include <QStatusBar>
#include <QTimer>

namespace {

const QString JobCompletedSound = QStringLiteral(":/res/audio/JobCompleted.wav");

} // namespace

bool MainWindow::event(QEvent* event)
{
    const unsigned type = unsigned(event->type());
    if (type == QEvent::WindowActivate) {
        CheckClipboardOnActivation();
        // The instance used last holds the application API's port.
        if (theApp.appApiManager) theApp.appApiManager->scheduleAcquire();
        return QMainWindow::event(event);
    }
    if (type >= LE_REDRAW && type <= LE_CONTROL_UNITS_CHANGED) {
        if (RouteLaserEvent(event)) return true;
        // Qt answers every user event type as handled once customEvent ran;
        // an application event without a row is not handled here.
        QMainWindow::event(event);
        return false;
    }
    return QMainWindow::event(event);
}

void MainWindow::CheckClipboardOnActivation()
{
    if (!m_preferences->UseSystemClipboard) return;
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    if (DebugLogEnabled && data) qDebug() << "Clipboard data present:" << data->formats();
    const bool paste = ClipboardHoldsPasteable(data, true);
    ui->actionPaste->setEnabled(paste);
    ui->actionPaste_in_place->setEnabled(paste);
    // The art browser reloads libraries changed on disk while the window was
    // in the background; the message covers the time that takes.
    statusBar()->showMessage(tr("Checking for modified art libraries..."));
    ArtLibraries::reloadChanged();
    statusBar()->clearMessage();
}

void MainWindow::MarkProjectModified(bool markPage)
{
    if (!m_project) return;
    m_project->modified = true;
    if (markPage) m_project->MarkPageModified(m_project->CurrentPageIndex());
    UpdateWindowTitle();
}

bool MainWindow::RouteLaserEvent(QEvent* event)
{
    const unsigned type = unsigned(event->type());
    // The operations list, the design docks and the job-control dock see the
    // event first; the rows below are the window's own. Docks that events of
    // the window's own construction can reach before them are checked.
    EditWindow* view = ui->ewEdit;
    ForwardToOperationsView(event);
    ForwardToDesignDocks(event);
    if (RouteJobControlEvent(event)) return true;
    switch (type) {
    case LE_REDRAW:
        view->update();
        return true;
    case LE_REDRAW2:
        view->FollowDeviceOrigin();
        view->update();
        return true;
    case LE_VIEW_OPTIONS: {
        const WorkArea& area = theApp.workArea;
        view->ZoomAtPoint(
            view->MapFromScene(Point2(area.viewSize.width / 2, area.viewSize.height / 2)), 1.0f);
        m_preferences->FilledView = false;
        const bool antialiasing = m_preferences->Antialiasing;
        ui->actionView_Wireframe_Coarse->setChecked(!antialiasing);
        ui->actionView_Wireframe_Smooth->setChecked(antialiasing);
        return true;
    }
    case LE_UNITS_CHANGED:
        SyncUnitControls();
        StorePreferences();
        UpdateWindowTitle();
        UpdatePageTabsVisibility();
        return true;
    case LE_TOOL_NOTIFY:
        view->NotifyModifiersChanged();
        return true;
    case LE_SHAPES_EDITED:
        view->NotifyDocumentChanged();
        return true;
    case LE_UNDO_CHANGED:
        UpdateUndoRedoTexts();
        return true;
    case LE_UNDO_APPLIED:
        if (view->Tool()) view->NotifyUndoApplied();
        UpdateUndoRedoTexts();
        return true;
    case LE_PROJECT_REPLACED:
        view->update();
        RebuildPageTabs();
        if (m_pagesPanel) m_pagesPanel->refreshPages();
        if (m_variableTextDock) m_variableTextDock->refresh();
        UpdateWindowTitle();
        EnableDocumentActions(m_project != nullptr);
        // The greyed fields must not go on showing the sizes of shapes
        // that went with the previous project.
        if (selection.shapes.isEmpty())
            ClearSelectionReadouts();
        else
            UpdateSelectionInfo();
        return true;
    case LE_PROJECT_MODIFIED:
    case LE_PROJECT_MODIFIED_NOREDRAW:
        // The shape maker's last arrangement is stale once the project changed.
        m_arrangementCache->handleEvent(type);
        MarkProjectModified(true);
        UpdateWindowTitle();
        StartAutoSaveTimer();
        UpdateSelectionInfo();
        // A moved or deleted print-and-cut mark ends the alignment.
        GlobalPrintCut.Validate();
        return true;
    case LE_SELECTION_CHANGED:
        view->NotifyDocumentChanged();
        UpdateSelectionActions();
        UpdateSelectionInfo();
        if (refreshTextOptions) refreshTextOptions();
        return true;
    case LE_SHAPES_CHANGED:
        MarkProjectModified(true);
        UpdateWindowTitle();
        StartAutoSaveTimer();
        UpdateSelectionInfo();
        UpdateSelectionActions();
        view->NotifyDocumentChanged();
        return true;
    case LE_PROJECT_MODIFIED_QUIET:
        MarkProjectModified(false);
        UpdateWindowTitle();
        StartAutoSaveTimer();
        return true;
    case LE_FOCUS_VIEW:
        view->setFocus();
        return true;
    case LE_SELECT_TOOL:
        SetToolMode(ToolMode_Select);
        return true;
    case LE_JOB_COMPLETED:
        if (theApp.currentDevice
            && theApp.currentDevice->Settings.value(QLatin1String("PlayCompletionSound")).toBool()
            && playSound)
            playSound(JobCompletedSound);
        return true;
    case LE_SAVE_PREFS:
        StorePreferences();
        return true;
    case LE_PREFS_RELOAD:
        // The settings window changed the record itself: nothing to read.
        ApplyPreferences(true);
        RefreshAfterPreferences();
        return true;
    case LE_FIT_WORKAREA:
        view->ZoomToFit();
        return true;
    case LE_SELECT_LAYER_SHAPES:
        on_actionSelect_layer_vectors_triggered();
        return true;
    case LE_LAYER_SELECTED:
        ui->actionSelect_layer_vectors->setEnabled(HasSelectedLayer() && SelectionActionsAllowed());
        return true;
    case LE_OPEN_TROUBLESHOOTER:
        QTimer::singleShot(10, this, [this] { on_actionTroubleshooter_triggered(); });
        return true;
    case LE_MACHINE_MOVED:
        toolIdleTimer.restart();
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
        view->SetMachinePosition(p.x.hasValue ? p.x.value : 0.0f, p.y.hasValue ? p.y.value : 0.0f);
        return true;
    }
    case LE_CONTROL_UNITS_CHANGED:
        SyncUnitControls();
        if (m_controlDock) m_controlDock->controlWidget()->UpdateUnitLabels();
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
