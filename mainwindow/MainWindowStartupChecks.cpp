// The window's own seams of the start-up: delayed work and the end of the
// program; the checks themselves are StartupChecks.

#include "mainwindow/MainWindow.h"

#include <QCoreApplication>
#include <QTimer>

void MainWindow::ScheduleTask(int delayMs, std::function<void()> task)
{
    if (scheduleTask) {
        scheduleTask(delayMs, std::move(task));
        return;
    }
    QTimer::singleShot(delayMs, this, std::move(task));
}

void MainWindow::ExitProgram(int code)
{
    if (exitProgram) {
        exitProgram(code);
        return;
    }
    QCoreApplication::exit(code);
}
