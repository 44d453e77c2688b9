// The program's own services: the local command port (the machine session's
// WindowCommandPort) and the first-show work.

#include "mainwindow/MainWindow.h"

#include "machine/LocalCommandPort.h"
#include "mainwindow/machine/MachineSession.h"
#include "mainwindow/machine/WindowCommandPort.h"
#include "ui/widgets/HelpDialogs.h"

#include <QTimer>

void MainWindow::StartProgramServices()
{
    // Only the program's own window: a window under test would otherwise
    // run the licence agreement and the first-run help modally.
    RegisterHelpDialogs();
    machine->CommandPort().Open(CommandPort);
    // The window is on screen and the event loop runs by then: main() shows
    // the window before it enters the loop.
    QTimer::singleShot(10, this, &MainWindow::main_first_shown);
}
