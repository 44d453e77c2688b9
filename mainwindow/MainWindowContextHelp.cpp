// F1: the documentation page of whatever is under the pointer.

#include "mainwindow/MainWindow.h"

#include "ui_MainWindow.h"

#include "editor/widgets/EditWindow.h"

#include <QCursor>

void MainWindow::help_action_triggered()
{
    const bool overView = viewUnderMouse ? viewUnderMouse() : ui->ewEdit->underMouse();
    const QString topic
        = contextHelp.TopicAt(cursorPosition ? cursorPosition() : QCursor::pos(), overView, ToolMode());
    if (topic.isEmpty())
        on_actionHelp_and_Notes_triggered();
    else
        OpenDocTopic(topic);
}

void MainWindow::f1_action_triggered()
{
    help_action_triggered();
}

void MainWindow::on_actionHelp_and_Notes_triggered()
{
    // On a first run it opens on its getting-started page.
    support.OpenHelpDialog(prefsWereMissing ? 1 : 0, ui->menuLanguage->actions());
}
