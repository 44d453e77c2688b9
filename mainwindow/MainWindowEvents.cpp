// The window's side of the application events (window/ApplicationEvents.h).

#include "mainwindow/MainWindow.h"

#include "ui_MainWindow.h"

#include "app/DebugLog.h"
#include "app/Preferences.h"
#include "core/AppContext.h"
#include "editor/ToolMode.h"
#include "editor/widgets/EditWindow.h"
#include "geometry/arrangement/PlanarArrangementCache.h"
#include "machine/PrintCutState.h"
#include "machine/widgets/CNCControlDock.h"
#include "machine/widgets/CNCControlWidget.h"
#include "mainwindow/ActionEnablingRules.h"
#include "mainwindow/machine/JobControlLink.h"
#include "mainwindow/window/WindowShell.h"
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

// Translates the router's requests into calls on the window, its view and its docks. It keeps no
// state besides the reference to the window, which must outlive it.
class WindowEventHost final : public ApplicationEventHost
{
public:
    explicit WindowEventHost(MainWindow& window)
        : window(window)
    {
    }

    // Docks that events of the window's own construction can reach before
    // them are checked.
    void ForwardToPanels(QEvent* event) override
    {
        // The operations list belongs to the form and exists once the form is set up; the design
        // docks take the event separately.
        DesignDocks::ForwardToOperationsList(*window.ui->dwTop, event);
        window.designDocks.ForwardEvent(event);
    }
    bool RouteJobControlEvent(QEvent* event) override
    {
        return window.machine->JobControl().RouteEvent(event);
    }

    void RedrawView() override { View()->update(); }
    void FollowDeviceOrigin() override { View()->FollowDeviceOrigin(); }
    void ResetViewOptions() override
    {
        EditWindow* view = View();
        const WorkArea& area = theApp.workArea;
        // Zooms to a factor of 1 around the middle of the work area: a view size of 400 by 300 is
        // centred on the scene point 200, 150.
        view->ZoomAtPoint(
            view->MapFromScene(Point2(area.viewSize.width / 2, area.viewSize.height / 2)), 1.0f);
        window.m_preferences->FilledView = false;
        const bool antialiasing = window.m_preferences->Antialiasing;
        // The two wireframe entries are kept opposite, according to the antialiasing preference,
        // which this reset leaves as it was.
        window.ui->actionView_Wireframe_Coarse->setChecked(!antialiasing);
        window.ui->actionView_Wireframe_Smooth->setChecked(antialiasing);
    }
    void NotifyModifiersChanged() override { View()->NotifyModifiersChanged(); }
    void NotifyDocumentChanged() override { View()->NotifyDocumentChanged(); }
    void NotifyUndoApplied() override
    {
        // Without an active tool there is nothing to tell about the undo, so the view is not
        // called.
        if (View()->Tool()) View()->NotifyUndoApplied();
    }
    void FocusView() override { View()->setFocus(); }
    void ZoomToFit() override { View()->ZoomToFit(); }
    void SetMachinePosition(float x, float y) override { View()->SetMachinePosition(x, y); }
    void SelectTool() override { window.SetToolMode(ToolMode_Select); }

    void SyncUnitControls() override { window.SyncUnitControls(); }
    void RefreshControlUnitLabels() override
    {
        if (window.m_controlDock) window.m_controlDock->controlWidget()->UpdateUnitLabels();
    }
    void UpdateWindowTitle() override { window.UpdateWindowTitle(); }
    void UpdatePageTabsVisibility() override { window.UpdatePageTabsVisibility(); }
    void UpdateUndoRedoTexts() override { window.UpdateUndoRedoTexts(); }
    void UpdateSelectionInfo() override { window.UpdateSelectionInfo(); }
    void UpdateSelectionActions() override { window.UpdateSelectionActions(); }
    void RefreshTextOptions() override
    {
        if (window.design->refreshTextOptions) window.design->refreshTextOptions();
    }
    void RefreshSelectLayerAction() override
    {
        // Needs both a selected layer and a view that allows selection actions. This sets the one
        // action without running the whole of the selection rules.
        window.ui->actionSelect_layer_vectors->setEnabled(
            HasSelectedLayer(window.designDocks.Layers()) && SelectionActionsAllowed(window.ui->ewEdit));
    }
    void SelectLayerShapes() override { window.on_actionSelect_layer_vectors_triggered(); }
    void OpenTroubleshooterLater() override
    {
        // Delayed so that the handling of the current event ends first. The lambda captures the
        // window and not this host, and the window as context cancels the call if it is destroyed.
        QTimer::singleShot(10, &window, [&window = window] { window.on_actionTroubleshooter_triggered(); });
    }
    void RestartToolIdleTimer() override { window.tick.toolIdleTimer.restart(); }
    void PlaySound(const QString& resource) override
    {
        // The player is an optional function; without one the request is dropped.
        if (window.shell->events.playSound) window.shell->events.playSound(resource);
    }

    void ProjectReplaced() override
    {
        // Rebuilds what shows the project as a whole, in the view, the page tabs and the panels.
        // The two panels may not exist yet and are tested.
        View()->update();
        window.RebuildPageTabs();
        if (window.m_pagesPanel) window.m_pagesPanel->refreshPages();
        if (window.m_variableTextDock) window.m_variableTextDock->refresh();
        window.UpdateWindowTitle();
        // A null project is a valid outcome here and disables the document actions.
        window.EnableDocumentActions(window.m_project != nullptr);
        // The greyed fields must not go on showing the sizes of shapes
        // that went with the previous project.
        if (window.selection.shapes.isEmpty())
            window.readouts.Clear();
        else
            window.UpdateSelectionInfo();
    }
    void MarkProjectModified(bool markPage) override
    {
        Project* project = window.m_project.get();
        // A change reported while no project is open is ignored.
        if (!project) return;
        project->modified = true;
        // markPage decides whether the current page is marked along with the project; the project
        // itself is marked in both cases. The title is updated last, when the flags are already
        // set.
        if (markPage) project->MarkPageModified(project->CurrentPageIndex());
        window.UpdateWindowTitle();
    }
    void ArrangementChanged(unsigned type) override { window.m_arrangementCache->handleEvent(type); }
    void StartAutoSaveTimer() override { window.StartAutoSaveTimer(); }
    void ValidatePrintAndCut() override { GlobalPrintCut.Validate(); }

    void StorePreferences() override { window.StorePreferences(); }
    void ReloadPreferences() override
    {
        // The preferences are applied first, so that the refresh works from the new values.
        window.ApplyPreferences(true);
        window.RefreshAfterPreferences();
    }

    void CheckClipboard() override
    {
        if (!window.m_preferences->UseSystemClipboard) return;
        const QMimeData* data = QGuiApplication::clipboard()->mimeData();
        // The clipboard may offer no data at all, so the pointer is tested before its formats are
        // logged.
        if (DebugLogEnabled && data) qDebug() << "Clipboard data present:" << data->formats();
        const bool paste = ClipboardHoldsPasteable(data, true);
        // Only the two paste actions are touched, which is cheaper than a full
        // UpdateSelectionActions each time the clipboard is looked at.
        window.ui->actionPaste->setEnabled(paste);
        window.ui->actionPaste_in_place->setEnabled(paste);
        // The art browser reloads libraries changed on disk while the window
        // was in the background; the message covers the time that takes,
        // unless one the user has yet to read stands there (the end of an
        // import whose window just closed).
        QStatusBar* bar = window.statusBar();
        // Remembered before the bar is written to, because afterwards it would hold this method's
        // own message. If another message stands there, it is neither replaced nor cleared.
        const bool free = bar->currentMessage().isEmpty();
        if (free) bar->showMessage(MainWindow::tr("Checking for modified art libraries..."));
        // Runs to its end before the message is cleared again.
        ArtLibraries::reloadChanged();
        if (free) bar->clearMessage();
    }

private:
    // The form owns the view; it is fetched anew on each call and not stored.
    EditWindow* View() const { return window.ui->ewEdit; }
    MainWindow& window;
};

std::unique_ptr<ApplicationEventHost> MakeWindowEventHost(MainWindow& window)
{
    // A free function, so the code that wires up the router needs no knowledge of the host class.
    // The caller owns the result.
    return std::make_unique<WindowEventHost>(window);
}

ApplicationEventRouter& MainWindow::Events()
{
    return shell->events;
}

bool MainWindow::event(QEvent* event)
{
    // Taken as a plain number, since application event types lie outside the names Qt gives its
    // own events.
    const unsigned type = unsigned(event->type());
    if (type == QEvent::WindowActivate) {
        // Activation is reported to the router but is not consumed: Qt still gets the event for
        // its own handling.
        shell->events.Activated();
        return QMainWindow::event(event);
    }
    if (ApplicationEventRouter::IsApplicationEvent(type)) {
        // A routed event stops here and Qt's own handler does not see it.
        if (shell->events.Route(event)) return true;
        // Qt answers every user event type as handled once customEvent ran;
        // an application event without a row is not handled here.
        QMainWindow::event(event);
        return false;
    }
    return QMainWindow::event(event);
}
