// The local command port: what its commands do to the window.

#include "mainwindow/MainWindow.h"

#include "machine/LocalCommandPort.h"
#include "project/Project.h"

#include <QApplication>
#include <QCoreApplication>
#include <QTimer>

namespace {

class WindowCommands : public CommandPortHost
{
public:
    explicit WindowCommands(MainWindow& window)
        : window(window)
    {
    }

    bool CommandsBlocked() override
    {
        return QApplication::activeModalWidget() != nullptr || window.ModelessToolOpen();
    }

    void OpenFile(const QString& path, bool isProject) override
    {
        window.activateWindow();
        window.LoadProject(path, isProject, true);
    }

    void ForceOpenFile(const QString& path) override
    {
        if (Project* project = window.project()) project->modified = false;
        window.activateWindow();
        window.LoadProject(path, false, false);
    }

    void CloseAllWindows() override { QApplication::closeAllWindows(); }

    // Not quit(): that asks every window to close first, with its questions.
    void QuitAtOnce() override { QCoreApplication::exit(0); }

    void StartCurrentJob() override
    {
        if (window.startCurrentJob) window.startCurrentJob();
    }

private:
    MainWindow& window;
};

} // namespace

void MainWindow::StartProgramServices()
{
    OpenCommandPort(CommandPort);
    // The window is on screen and the event loop runs by then: main() shows
    // the window before it enters the loop.
    QTimer::singleShot(10, this, &MainWindow::main_first_shown);
}

bool MainWindow::OpenCommandPort(quint16 port)
{
    delete m_commandPort;
    m_commandPort = new LocalCommandPort(std::make_unique<WindowCommands>(*this), this);
    if (m_commandPort->Bind(QHostAddress(QHostAddress::LocalHost), port)) return true;
    // Another instance (or program) holds the port: this one runs without.
    delete m_commandPort;
    m_commandPort = nullptr;
    return false;
}

void MainWindow::readCommandData()
{
    if (m_commandPort) m_commandPort->ReadPending();
}
