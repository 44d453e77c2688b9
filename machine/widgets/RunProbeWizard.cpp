/*
 * Runs the probe wizard modally, stores the chosen axes with the probe that was used, and follows
 * with a tool length run where the Z offset calls for one.
 */
#include "machine/widgets/RunProbeWizard.h"

#include "CoreGui/laser/DeviceProbes.h"
#include "app/UserDeviceDef.h"
#include "app/widgets/MessageBoxes.h"
#include "core/AppContext.h"
#include "core/JsonMembers.h"
#include "machine/ProbeLibraryRules.h"
#include "machine/widgets/CNCProbeWizardDialog.h"

#include <QCoreApplication>

bool RunProbeWizard(Core_MachineControl* control, QWidget* parent)
{
    Q_UNUSED(control);
    UserDeviceDef* device = theApp.currentDevice;
    if (!device) return false;
    // The wizard works through a pointer to this local map, which therefore has to outlive it.
    ProbeLibrary probes = DeviceProbeMap(*device);
    CNCProbeWizardDialog wizard(&probes, parent);
    if (wizard.exec() != QDialog::Accepted) return false;

    const cncProbeDef used = wizard.wizard()->workingProbe();
    // A tool length run ends here: no axes are stored and no second run follows.
    if (used.Type() == PT_TOOL) return true;
    const AxisPosition axes = wizard.wizard()->axisSelection();
    bool hasToolProbe = false;
    ReadJsonBool(device->Settings, QLatin1StringView("HasToolLengthProbe"), hasToolProbe);

    // Re-read: the run may have edited the probes through the probe configuration.
    probes = DeviceProbeMap(*device);
    // The map is written back to the device only when StoreProbeAxes returns true.
    if (StoreProbeAxes(probes, used.Name(), axes)) SetDeviceProbeMap(*device, probes);

    if (!hasToolProbe || !axes.z.hasValue || !LastDeviceAlarm.isEmpty()) return true;
    CNCProbeWizardDialog toolRun(&probes, parent);
    // Selecting the probe comes before the message, so without a tool probe in the map the user is
    // not told of a run that cannot start.
    if (!toolRun.selectFirstProbeOfType(PT_TOOL)) return true;
    ShowMessage(AlertIcon::Warning,
        QCoreApplication::translate("RunProbeWizard", "Tool Length Probing Required"),
        QCoreApplication::translate(
            "RunProbeWizard", "Setting the WCO for the Z axis requires also probing the tool length."),
        false, false, parent);
    // The outcome of this second run is not looked at; the caller gets true either way.
    toolRun.exec();
    return true;
}
