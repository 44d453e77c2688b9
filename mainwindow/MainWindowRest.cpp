// The window's side of the local REST servers: what the REST commands do in
// the window. The servers themselves are WindowRestServers'.
#include "mainwindow/MainWindow.h"

#include "core/AppContext.h"
#include "machine/widgets/JobControlWidget.h"
#include "net/rest/AppApiManager.h"
#include "project/Project.h"

WindowRestServers::Actions MainWindow::RestActions()
{
    WindowRestServers::Actions actions;
    actions.preferences = [this] { return m_preferences.get(); };
    actions.viewCentre = [this] { return ViewCentre(); };
    actions.importFile = [this](const QString& path, const Point2& target, const RestImportAnchor& anchor) {
        return ImportFile(path, target, true, true, anchor.horizontal, anchor.vertical);
    };
    actions.openProject = [this](const QString& path) {
        return LoadProject(path, false, false) && m_project && m_project->fileName == path;
    };
    // Through the dock's own Start, with its checks and questions.
    actions.startJob = [this] {
        if (auto* dock = findChild<JobControlWidget*>()) dock->onPbStartClicked();
    };
    return actions;
}

void MainWindow::SetupRest()
{
    if (!restServers.SetUp()) return;
    checkFirewallPrompt = [] {
        if (theApp.appApiManager) theApp.appApiManager->checkFirewallPrompt();
    };
}
