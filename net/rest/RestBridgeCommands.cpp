// What each REST command does on the GUI thread. The route answered from the
// machine as the last poll saw it; a command that the machine does not take
// now after all (no machine control, no protocol, not connected, a job
// started meanwhile, outside the travel) does nothing but log.
#include "net/rest/RestBridge.h"
#include "net/rest/RestUploadStore.h"

#include "app/Preferences.h"
#include "app/UserDeviceDef.h"
#include "core/AppContext.h"
#include "core/InterfaceVocabulary.h"
#include "core/LaserEventDelivery.h"
#include "core/LaserEventType.h"
#include "net/rest/RestMachine.h"
#include "net/rest/RestMachineChecks.h"

#include <QDebug>

namespace {

template<class... Ts> struct Overloaded : Ts...
{
    using Ts::operator()...;
};
template<class... Ts> Overloaded(Ts...) -> Overloaded<Ts...>;

ToolSettings& Settings()
{
    return theApp.toolModel.settings();
}

// "all" -1, "x" 0, "y" 1, "z" 2.
int AxisIndex(const QString& axes)
{
    if (axes == u"x") return 0;
    if (axes == u"y") return 1;
    if (axes == u"z") return 2;
    return -1;
}

int OverrideStep(const QString& action)
{
    if (action == u"increment") return 1;
    if (action == u"decrement") return -1;
    if (action == u"increment_large") return 2;
    if (action == u"decrement_large") return -2;
    return 0;
}

} // namespace

void RestBridge::execute(const RestSimpleCommand& command)
{
    std::visit(Overloaded {
                   [this](const RestSimple::JobStop&) {
                       if (!connected()) return;
                       restMachine->stop();
                       Settings().setSpindleEnabled(false, this);
                   },
                   [this](const RestSimple::JobPause&) {
                       if (!connected() || !restMachine->isBusy()) return;
                       if (restMachine->isPaused())
                           restMachine->resume();
                       else
                           restMachine->pause();
                   },
                   [this](const RestSimple::JobStart&) {
                       // The dock's Start, with its checks and questions.
                       if (connected() && !restMachine->isBusy()) emit startJobFromRest();
                   },
                   [this](const RestSimple::JogStop&) {
                       if (connected()) restMachine->stop();
                   },
                   [this](const RestSimple::SpindleToggle&) {
                       if (withMachineControl()) restMachine->toggleSpindle();
                   },
                   [this](const RestSimple::AuxStop&) {
                       if (withMachineControl()) restMachine->auxStop();
                   },
               },
        command);
}

void RestBridge::execute(const RestCommand& command)
{
    if (const RestCheck refused = CheckAgainstMachine(command, snapshotNow())) {
        qDebug().noquote() << "RestBridge: command not run:" << refused->message;
        return;
    }
    const UnitInfo& units = theApp.controlUnits;
    std::visit(Overloaded {
                   [this](const RestCmd::Jog& jog) { this->jog(jog); },
                   [this, &units](const RestCmd::JogSettings& values) {
                       ToolSettings& settings = Settings();
                       if (values.xyDistance)
                           settings.setXYJogDistance(*values.xyDistance / units.distanceScale, this);
                       if (values.zDistance)
                           settings.setZJogDistance(*values.zDistance / units.distanceScale, this);
                       if (values.xySpeed) settings.setXYJogSpeed(*values.xySpeed / units.speedScale, this);
                       if (values.zSpeed) settings.setZJogSpeed(*values.zSpeed / units.speedScale, this);
                   },
                   [this](const RestCmd::Home& home) {
                       if (withMachineControl()) restMachine->home(AxisIndex(home.axes));
                   },
                   [this](const RestCmd::Zero& zero) {
                       if (withMachineControl()) restMachine->zero(AxisIndex(zero.axes));
                   },
                   [this](const RestCmd::ZeroEdit& edit) {
                       if (!withMachineControl()) return;
                       if (edit.x) restMachine->setWorkpieceZero(0, *edit.x);
                       if (edit.y) restMachine->setWorkpieceZero(1, *edit.y);
                       if (edit.z) restMachine->setWorkpieceZero(2, *edit.z);
                   },
                   [this](const RestCmd::GoTo& goTo) {
                       if (!withMachineControl()) return;
                       ToolPosition target;
                       if (goTo.x) target.x = { *goTo.x, true };
                       if (goTo.y) target.y = { *goTo.y, true };
                       if (goTo.z) target.z = { *goTo.z, true };
                       restMachine->goTo(target, goTo.origin == u"machine" ? OT_MACHINE : OT_WORKPIECE);
                   },
                   [this](const RestCmd::GoToSaved& saved) {
                       const UserDeviceDef* device = theApp.currentDevice;
                       // The list may have shrunk since the request was checked.
                       if (!device || !withMachineControl() || saved.index < 0
                           || saved.index >= device->UserCoords.size())
                           return;
                       const UserCoord& coord = device->UserCoords.at(saved.index);
                       ToolPosition target(coord.XPos, coord.YPos);
                       if (coord.IncludeZ) target.z = { coord.ZPos, true };
                       restMachine->goTo(target, coord.WorkpieceCoord ? OT_WORKPIECE : OT_MACHINE);
                   },
                   [](const RestCmd::AddSavedPosition& add) {
                       if (UserDeviceDef* device = theApp.currentDevice)
                           device->UserCoords.append(
                               UserCoord { add.name, add.x, add.y, add.z, add.includeZ, add.workpiece });
                   },
                   [this](const RestCmd::SpindleSpeed& speed) {
                       if (speed.rpm >= 0) Settings().setSpindleSpeed(float(speed.rpm), this);
                   },
                   [this](const RestCmd::CoolantToggle&) {
                       if (withMachineControl()) restMachine->toggleCoolant();
                   },
                   [this](const RestCmd::VacuumToggle&) {
                       if (withMachineControl()) restMachine->toggleVacuum();
                   },
                   [this](const RestCmd::SpeedOverride& speed) {
                       if (withMachineControl()) restMachine->overrideSpeed(OverrideStep(speed.action));
                   },
                   [this](const RestCmd::PowerOverride& power) {
                       if (withMachineControl()) restMachine->overridePower(OverrideStep(power.action));
                   },
                   [this](const RestCmd::SetUnits& units) { setUnits(units.units); },
                   // The window has imported the file when the signal returns:
                   // its folder is no longer needed. An opened file stays for
                   // the run, since it is the project's file now.
                   [this](const RestCmd::ImportFile& import) {
                       emit importFileFromRest(
                           import.filePath, import.groupShapes, import.position, import.origin);
                       RestUploadStore::instance().release(import.filePath);
                   },
                   [this](const RestCmd::OpenFile& open) { emit openFileFromRest(open.filePath); },
               },
        command);
}

void RestBridge::jog(const RestCmd::Jog& command)
{
    if (!withMachineControl() || !connected()) return;
    const bool z = command.axis.startsWith(u'z');
    if (z && !restMachine->supportsZ()) return;
    // The new step stays, as if set on the control panel.
    if (command.distance > 0.0f) {
        const float step = command.distance / theApp.controlUnits.distanceScale;
        if (z)
            Settings().setZJogDistance(step, this);
        else
            Settings().setXYJogDistance(step, this);
    }
    // A zero step would only ask the user about it, on this computer.
    const ToolSettings& settings = Settings();
    // Steps are kept as floats: the bound is compared as one.
    if ((z ? settings.zJogDistance() : settings.xyJogDistance()) < float(RestMinJogStep)) return;
    if (z) {
        restMachine->jogZ(command.axis == u"z+" ? 1.0f : -1.0f);
        return;
    }
    const float dx = command.axis.contains(u"x+") ? 1.0f : command.axis.contains(u"x-") ? -1.0f : 0.0f;
    const float dy = command.axis.contains(u"y+") ? 1.0f : command.axis.contains(u"y-") ? -1.0f : 0.0f;
    restMachine->jogXY(dx, dy);
}

void RestBridge::setUnits(const QString& units)
{
    // Listed in type order: 0 mm/s, 1 mm/min, 2 in/s, 3 in/min.
    const int type = int(RestSpeedUnits.indexOf(units));
    if (type < 0) return;
    theApp.controlUnits.SetType(type);
    if (Preferences* prefs = theApp.preferences) prefs->SetControlUnits(type);
    sendLaserEvent(LE_CONTROL_UNITS_CHANGED);
    sendLaserEvent(LE_UNITS_CHANGED);
    sendLaserEvent(LE_REDRAW);
    sendLaserEventArg(LE_TOOL_SETTINGS_CHANGED, nullptr);
}
