// F1: the documentation page of whatever is under the pointer.

#include "mainwindow/MainWindow.h"

#include "ui_MainWindow.h"

#include "app/widgets/DialogFactory.h"
#include "app/widgets/DialogNames.h"
#include "controls/FoldedButton.h"
#include "mainwindow/ContextHelpTopics.h"
#include "mainwindow/DockPanels.h"

#include <QCursor>
#include <QDockWidget>
#include <QToolBar>

bool MainWindow::OpenHelpTopicIfUnderCursor(const QWidget* widget, const QString& topic)
{
    if (!widget || !widget->isVisible()) return false;
    const QRect area(widget->mapToGlobal(QPoint(0, 0)), widget->frameSize());
    if (!area.contains(cursorPosition ? cursorPosition() : QCursor::pos())) return false;
    OpenDocTopic(topic);
    return true;
}

void MainWindow::help_action_triggered()
{
    const bool overView = viewUnderMouse ? viewUnderMouse() : ui->ewEdit->underMouse();
    if (overView) {
        const QString topic = ToolModeHelpTopic(currentToolMode);
        if (!topic.isEmpty()) {
            OpenDocTopic(topic);
            return;
        }
    }
    const auto elementWidget = [this](const HelpElement& element) -> QWidget* {
        switch (element.kind) {
        case HelpElement::ToolBarAction: {
            auto* bar = findChild<QToolBar*>(QLatin1String(element.toolBar));
            auto* action = findChild<QAction*>(QLatin1String(element.name));
            if (!bar || !action) return nullptr;
            if (QWidget* button = bar->widgetForAction(action)) return button;
            for (FoldedButton* folded : bar->findChildren<FoldedButton*>())
                if (folded->panelActions().contains(action)) return folded;
            return nullptr;
        }
        case HelpElement::ToolBarWidget: {
            auto* bar = findChild<QToolBar*>(QLatin1String(element.toolBar));
            return bar ? bar->findChild<QWidget*>(QLatin1String(element.name)) : nullptr;
        }
        case HelpElement::Widget:
            return findChild<QWidget*>(QLatin1String(element.name));
        case HelpElement::Panel:
            return dockPanels.value(QLatin1String(element.name));
        }
        return nullptr;
    };
    for (const HelpTopic& topic : InterfaceHelpTopics())
        for (const HelpElement& element : topic.elements)
            if (OpenHelpTopicIfUnderCursor(elementWidget(element), QLatin1String(topic.topic))) return;
    on_actionHelp_and_Notes_triggered();
}

void MainWindow::f1_action_triggered()
{
    help_action_triggered();
}

void MainWindow::on_actionHelp_and_Notes_triggered()
{
    // On a first run it opens on its getting-started page.
    OpenHelpDialog(prefsWereMissing ? 1 : 0);
}
