#include "machine/RestMachineControl.h"

#include "CoreGui/laser/Protocol.h"
#include "CoreGui/laser/Protocol_GCode_Base.h"
#include "core/AppContext.h"
#include "machine/Core_MachineControl.h"

bool RestMachineControl::hasProtocol() const
{
    return theApp.protocol != nullptr;
}

bool RestMachineControl::isConnected() const
{
    return theApp.protocol && theApp.protocol->IsConnected();
}

bool RestMachineControl::isBusy() const
{
    return theApp.protocol && theApp.protocol->IsBusy();
}

bool RestMachineControl::isPaused() const
{
    return theApp.protocol && theApp.protocol->IsPaused();
}

float RestMachineControl::jobProgress() const
{
    return theApp.protocol ? theApp.protocol->GetJobProgress() : -1.0f;
}

bool RestMachineControl::supportsZ() const
{
    return theApp.protocol && theApp.protocol->SupportsZ();
}

bool RestMachineControl::supportsOverrides() const
{
    return theApp.protocol && theApp.protocol->IsGrblFamily();
}

void RestMachineControl::stop()
{
    if (theApp.protocol) theApp.protocol->Stop(0);
}

// As the job dock's buttons: the controller's own hold and resume commands.
void RestMachineControl::pause()
{
    if (auto* gcode = dynamic_cast<Protocol_GCode_Base*>(theApp.protocol)) {
        const QByteArray command = gcode->PauseCommand();
        if (!command.isEmpty()) gcode->SendCommandWithTimeout(command, false);
    }
}

void RestMachineControl::resume()
{
    if (auto* gcode = dynamic_cast<Protocol_GCode_Base*>(theApp.protocol)) {
        const QByteArray command = gcode->ResumeCommand();
        if (!command.isEmpty()) gcode->SendCommandWithTimeout(command, false);
    }
}

bool RestMachineControl::hasMachineControl() const
{
    return TheMachineControl != nullptr;
}

int RestMachineControl::speedOverridePercent() const
{
    return TheMachineControl ? TheMachineControl->speedOverridePercent() : 100;
}

int RestMachineControl::powerOverridePercent() const
{
    return TheMachineControl ? TheMachineControl->powerOverridePercent() : 100;
}

void RestMachineControl::jogXY(float dx, float dy)
{
    if (TheMachineControl) TheMachineControl->JogXY(dx, dy, false);
}

void RestMachineControl::jogZ(float dz)
{
    if (TheMachineControl) TheMachineControl->JogZ(dz, false);
}

void RestMachineControl::home(int axis)
{
    Core_MachineControl* control = TheMachineControl;
    if (!control) return;
    switch (axis) {
    case 0:
        control->HomeX_clicked();
        break;
    case 1:
        control->HomeY_clicked();
        break;
    case 2:
        control->HomeZ_clicked();
        break;
    default:
        control->HomeXY_clicked();
        break;
    }
}

void RestMachineControl::zero(int axis)
{
    Core_MachineControl* control = TheMachineControl;
    if (!control) return;
    switch (axis) {
    case 0:
        control->ZeroX_clicked();
        break;
    case 1:
        control->ZeroY_clicked();
        break;
    case 2:
        control->ZeroZ_clicked();
        break;
    default:
        control->ZeroAll_clicked();
        break;
    }
}

void RestMachineControl::setWorkpieceZero(int axis, float millimetres)
{
    if (TheMachineControl) TheMachineControl->SetWorkpieceZero(axis, millimetres);
}

void RestMachineControl::goTo(const ToolPosition& target, OriginType origin)
{
    ToolPosition position = target;
    if (TheMachineControl) TheMachineControl->GoToPos_clicked(position, origin);
}

void RestMachineControl::toggleSpindle()
{
    if (TheMachineControl) TheMachineControl->OverrideSpindle_clicked();
}

void RestMachineControl::toggleCoolant()
{
    if (TheMachineControl) TheMachineControl->OverrideCoolant_clicked();
}

void RestMachineControl::toggleVacuum()
{
    if (TheMachineControl) TheMachineControl->OverrideVacuum_clicked();
}

void RestMachineControl::auxStop()
{
    Core_MachineControl* control = TheMachineControl;
    if (!control) return;
    control->CoolantStop_clicked();
    control->VacuumStop_clicked();
    control->ToolDisable_clicked();
}

void RestMachineControl::overrideSpeed(int step)
{
    if (TheMachineControl) TheMachineControl->OverrideSpeed_clicked(step);
}

void RestMachineControl::overridePower(int step)
{
    if (TheMachineControl) TheMachineControl->OverridePower_clicked(step);
}
