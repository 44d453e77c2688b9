// The Full Nest command and the unattended nesting test run.

#include "mainwindow/MainWindow.h"

#include "app/widgets/DialogFactory.h"
#include "app/widgets/DialogNames.h"
#include "app/widgets/MessageBoxes.h"
#include "mainwindow/commands/FullNestTestRun.h"
#include "project/Project.h"

#include <QCoreApplication>
#include <QTimer>

void MainWindow::onFullNestTriggered()
{
    if (selection.shapes.size() < 2) {
        ShowCritical(tr("FullNest"), tr("Select the shapes to nest, then select the container last."));
        return;
    }
    // The wizard spins the event loop while it nests: the tick and the
    // timers must not see the window as busy meanwhile.
    const bool busy = tickSuspended;
    tickSuspended = false;
    DialogFactory::instance().exec(QLatin1String(DialogNames::NestWizard), this,
        QList<Shape*>(selection.shapes), m_project ? m_project->mirrorX : false,
        m_project ? m_project->mirrorY : false);
    tickSuspended = busy;
}

void MainWindow::runFullNestTest(int seconds, const QStringList& arguments)
{
    std::function<void(int)> quit = endFullNestTest;
    if (!quit) quit = [](int delayMs) { QTimer::singleShot(delayMs, [] { QCoreApplication::exit(0); }); };
    StartFullNestTest(
        this, [this] { return m_project.get(); }, seconds, arguments,
        makeFullNestSession ? makeFullNestSession() : nullptr, quit);
}
