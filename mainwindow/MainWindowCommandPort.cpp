// The local command port: what its commands do to the window.

#include "mainwindow/MainWindow.h"

#include "machine/LocalCommandPort.h"
#include "project/Project.h"
#include "ui/widgets/HelpDialogs.h"

#include <QApplication>
#include <QCoreApplication>
#include <QTimer>

WindowCommandPort::Actions MainWindow::CommandActions()
{
    WindowCommandPort::Actions actions;
    actions.blocked = [this] { return QApplication::activeModalWidget() != nullptr || ModelessToolOpen(); };
    actions.open = [this](const QString& path, bool isProject) {
        activateWindow();
        LoadProject(path, isProject, true);
    };
    actions.forceOpen = [this](const QString& path) {
        if (m_project) m_project->modified = false;
        activateWindow();
        LoadProject(path, false, false);
    };
    actions.closeAllWindows = [] { QApplication::closeAllWindows(); };
    // Not quit(): that asks every window to close first, with its questions.
    actions.quitAtOnce = [] { QCoreApplication::exit(0); };
    actions.startCurrentJob = [this] {
        if (machine->Commands().startCurrentJob) machine->Commands().startCurrentJob();
    };
    return actions;
}

void MainWindow::StartProgramServices()
{
    // Only the program's own window: a window under test would otherwise
    // run the licence agreement and the first-run help modally.
    RegisterHelpDialogs();
    OpenCommandPort(CommandPort);
    // The window is on screen and the event loop runs by then: main() shows
    // the window before it enters the loop.
    QTimer::singleShot(10, this, &MainWindow::main_first_shown);
}

bool MainWindow::OpenCommandPort(quint16 port)
{
    return commandPorts.Open(port);
}

void MainWindow::readCommandData()
{
    commandPorts.ReadPending();
}
