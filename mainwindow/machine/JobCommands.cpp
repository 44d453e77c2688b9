// The job shortcuts: the job panel's buttons, pressed from the menus and keys.

#include "mainwindow/machine/JobCommands.h"

#include "CoreGui/laser/Protocol.h"
#include "app/widgets/MessageBoxes.h"
#include "core/AppContext.h"
#include "machine/Core_MachineControl.h"

#include <QAbstractButton>
#include <QCoreApplication>

namespace {

// The job-control panel's buttons, found by name: a shortcut acts only
// while the button it repeats could be clicked.
QAbstractButton* JobPanelButton(const QWidget* panel, const char* name, bool mustBeEnabled)
{
    // Null until SetPanel is called and again once the panel is destroyed; the shortcuts then do
    // nothing.
    if (!panel) return nullptr;
    auto* button = panel->findChild<QAbstractButton*>(QLatin1String(name));
    // A button also counts as invisible when something around it is hidden. With mustBeEnabled
    // false, as Start passes it, a visible but disabled button is accepted.
    if (!button || !button->isVisible() || (mustBeEnabled && !button->isEnabled())) return nullptr;
    return button;
}

} // namespace

void JobCommands::RunJobCommandIf(const char* button, bool mustBeEnabled, JobCommand command)
{
    // The button serves only as the condition; the command goes through the callback, not through
    // a click.
    if (JobPanelButton(panel, button, mustBeEnabled) && runJobCommand) runJobCommand(command);
}

void JobCommands::Home()
{
    // Home depends on the protocol alone and does not look at the panel.
    if (theApp.protocol && runJobCommand) runJobCommand(JobCommand::Home);
}

void JobCommands::Pause()
{
    if (pauseJob) pauseJob();
}

void JobCommands::Stop()
{
    if (stopJob) stopJob();
}

bool JobCommands::StopFromPanel()
{
    if (!stopJob) return false;
    stopJob();
    return true;
}

void JobCommands::SaveCutFile()
{
    // Here the button itself is clicked, so whatever is connected to it runs.
    if (QAbstractButton* button = JobPanelButton(panel, "pbSaveToUFile", true)) button->click();
}

void JobCommands::Jog(int x, int y)
{
    if (TheMachineControl) TheMachineControl->JogXY(float(x), float(y), false);
}

void JobCommands::ShowControllerInfo(QWidget* parent)
{
    Protocol* protocol = theApp.protocol;
    if (!protocol || !protocol->HasControllerStatus()) return;
    QString text;
    // A failed read puts the error in place of the text, and the same box shows either.
    if (!protocol->GetControllerStatus(text))
        text = QCoreApplication::translate(
            "MainWindow", "There was an error reading the status information from the controller.");
    ShowCritical(
        QCoreApplication::translate("MainWindow", "Controller Status Info"), text, false, false, parent);
}
