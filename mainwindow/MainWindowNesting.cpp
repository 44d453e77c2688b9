// The unattended nesting test run; Full Nest itself is the shape dialogs'.

#include "mainwindow/MainWindow.h"

#include "app/widgets/DialogFactory.h"
#include "app/widgets/DialogNames.h"
#include "app/widgets/MessageBoxes.h"
#include "mainwindow/commands/FullNestTestRun.h"
#include "project/Project.h"

#include <QCoreApplication>
#include <QTimer>

void MainWindow::runFullNestTest(int seconds, const QStringList& arguments)
{
    std::function<void(int)> quit = endFullNestTest;
    if (!quit) quit = [](int delayMs) { QTimer::singleShot(delayMs, [] { QCoreApplication::exit(0); }); };
    StartFullNestTest(
        this, [this] { return m_project.get(); }, seconds, arguments,
        makeFullNestSession ? makeFullNestSession() : nullptr, quit);
}
