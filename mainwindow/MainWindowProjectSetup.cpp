// The project setup dialogs as the window runs them: the new-project setup
// at start-up and for File > New, and the edit of the open project's setup
// (the Project Setup command, and the page setup of the page tabs).

#include "mainwindow/MainWindow.h"

#include "app/Preferences.h"
#include "cnc/CutSetting.h"
#include "cnc/ProjectOperationsBinding.h"
#include "core/AppContext.h"
#include "core/CutRegistry.h"
#include "ui/device/widgets/ProjectSetup.h"
#include "ui/device/widgets/ProjectSetupHost.h"
#include "ui/device/widgets/StackedProjectSetup.h"

#include <QCoreApplication>
#include <QMetaObject>

namespace {

// The window as the dialogs see it, installed while one runs.
class WindowSetupHost : public ProjectSetupHost
{
public:
    explicit WindowSetupHost(MainWindow& window)
        : window(window)
        , previous(ProjectSetupHost::instance())
    {
        install(this);
    }
    ~WindowSetupHost() override { install(previous); }
    WindowSetupHost(const WindowSetupHost&) = delete;
    WindowSetupHost& operator=(const WindowSetupHost&) = delete;

    bool CloseProject() override { return window.CloseProject(); }
    void NewProject() override { window.NewProject(false); }
    bool OpenProjectFile() override { return window.on_action_Open_triggered(); }
    bool LoadProject(const QString& path) override { return window.LoadProject(path, true, true); }

private:
    MainWindow& window;
    ProjectSetupHost* previous;
};

} // namespace

std::function<int(QDialog& dialog)> MainWindow::runProjectSetupDialog
    = [](QDialog& dialog) { return dialog.exec(); };

void MainWindow::NewProjectSetup()
{
    if (controlMode) SetControlMode(false);
    const WindowSetupHost host(*this);
    int result = 0;
    for (;;) {
        if (m_preferences->SimpleProjectSetting) {
            StackedProjectSetup dialog(this, false);
            result = runProjectSetupDialog(dialog);
        } else {
            ProjectSetup dialog(this, false);
            result = runProjectSetupDialog(dialog);
        }
        if (result != 2) break;
        m_preferences->SimpleProjectSetting = !m_preferences->SimpleProjectSetting;
    }
    if (result == 1) {
        // The update check comes with the update dialogs; until then the
        // window has no such slot.
        if (metaObject()->indexOfMethod("runUpdateCheck()") >= 0)
            QMetaObject::invokeMethod(this, "runUpdateCheck");
        return;
    }
    const WorkArea::Size stock = theApp.workArea.stockSize;
    // Cancelled before any project was set up: there is nothing to work on.
    // Queued, so that it also ends a program whose event loop has not begun.
    if (!(stock.width > 0 && stock.height > 0))
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [] { QCoreApplication::exit(-1); }, Qt::QueuedConnection);
}

void MainWindow::OpenProjectEditDialog(bool pageMode)
{
    const WindowSetupHost host(*this);
    for (;;) {
        int result = 0;
        if (pageMode || !m_preferences->SimpleProjectSetting) {
            ProjectSetup dialog(this, true);
            if (pageMode) dialog.ShowPageSetup();
            result = runProjectSetupDialog(dialog);
        } else {
            StackedProjectSetup dialog(this, true);
            result = runProjectSetupDialog(dialog);
        }
        if (result != 2) break;
        m_preferences->SimpleProjectSetting = !m_preferences->SimpleProjectSetting;
    }
    // The operations' depths follow the stock thickness.
    const ProjectOperationsBinding* binding = ProjectOperationsBinding::Current();
    if (!binding || !m_registry) return;
    for (CutSetting* op : m_registry->Cuts())
        op->ApplyStockThickness(binding->cncSetup.MaxDepth);
}

void MainWindow::on_actionProject_Edit_triggered()
{
    OpenProjectEditDialog(false);
}
