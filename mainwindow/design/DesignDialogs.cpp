// The design commands whose whole work is to open one dialog of the dialog
// factory (the alignment and boolean assistants, closing and optimising the
// selected shapes) with the auto-save check paused, or to switch the tool;
// and the unattended nesting test run.

#include "mainwindow/design/DesignCommands.h"

#include "app/widgets/DialogFactory.h"
#include "app/widgets/DialogNames.h"
#include "editor/ToolMode.h"
#include "mainwindow/ActionRegistry.h"
#include "mainwindow/commands/FullNestTestRun.h"

#include <QAction>
#include <QCoreApplication>
#include <QTimer>

namespace {

DialogFactory& Dialogs()
{
    return DialogFactory::instance();
}

} // namespace

int DesignCommands::RunDialogPausingAutoSave(const char* name)
{
    if (!Dialogs().has(QLatin1String(name))) return -1;
    host.stopDesignAutoSave();
    const int result = Dialogs().exec(QLatin1String(name), host.designDialogParent());
    host.startDesignAutoSave();
    return result;
}

bool DesignCommands::ActionEnabled(const char* id) const
{
    const QAction* action = actions.Action(QLatin1String(id));
    return action && action->isEnabled();
}

void DesignCommands::on_actionAlignment_Tools_triggered()
{
    if (ActionEnabled("actionAlignment_Tools")) RunDialogPausingAutoSave(DialogNames::AlignTools);
}

void DesignCommands::on_actionBoolean_Tools_triggered()
{
    if (ActionEnabled("actionBoolean_Tools")) RunDialogPausingAutoSave(DialogNames::BooleanAssistant);
}

void DesignCommands::on_actionClose_selected_shapes_with_tolerance_triggered()
{
    RunDialogPausingAutoSave(DialogNames::CloseShapes);
}

void DesignCommands::on_actionOptimize_selected_shapes_triggered()
{
    if (!Dialogs().has(QLatin1String(DialogNames::OptimizeShapes))) return;
    // The node highlight tool shows the nodes the dialog is about to reduce.
    const int mode = host.designViewToolMode();
    host.setDesignViewToolMode(ToolMode_NodeHighlight);
    RunDialogPausingAutoSave(DialogNames::OptimizeShapes);
    host.setDesignViewToolMode(mode);
}

void DesignCommands::on_actionReduce_Curves_and_Lines_triggered()
{
    host.setDesignToolMode(ToolMode_RefitShapes);
}

void DesignCommands::RunFullNestTest(int seconds, const QStringList& arguments)
{
    std::function<void(int)> quit = endFullNestTest;
    if (!quit) quit = [](int delayMs) { QTimer::singleShot(delayMs, [] { QCoreApplication::exit(0); }); };
    StartFullNestTest(
        host.designDialogParent(), [this] { return host.designProject(); }, seconds, arguments,
        makeFullNestSession ? makeFullNestSession() : nullptr, quit);
}
