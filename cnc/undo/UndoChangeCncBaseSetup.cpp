#include "cnc/undo/UndoChangeCncBaseSetup.h"

#include "app/Preferences.h"
#include "app/UserDeviceDef.h"
#include "cnc/ProjectOperationsBinding.h"
#include "core/AppContext.h"
#include "core/LaserEventDelivery.h"
#include "core/LaserEventType.h"
#include "project/Project.h"

#include <QCoreApplication>

namespace {
UserDeviceDef* deviceOf(const QString& id)
{
    if (id.isEmpty() || !theApp.preferences) return nullptr;
    for (UserDeviceDef* device : std::as_const(theApp.preferences->DeviceList))
        if (device && device->GUID == id) return device;
    return nullptr;
}
} // namespace

UndoChangeCncBaseSetup::UndoChangeCncBaseSetup(const CNCProjectSetup& oldSetup, const QString& oldDeviceName,
    const CNCProjectSetup& newSetup, const QString& newDeviceName, const UserDeviceDef* oldDevice,
    const CNCProjectSetup& oldDeviceDefaults, const UserDeviceDef* newDevice,
    const CNCProjectSetup& newDeviceDefaults)
    : oldSetup(oldSetup)
    , newSetup(newSetup)
    , oldDeviceName(oldDeviceName)
    , newDeviceName(newDeviceName)
    , oldDeviceId(oldDevice ? oldDevice->GUID : QString())
    , newDeviceId(newDevice ? newDevice->GUID : QString())
    , oldDeviceDefaults(oldDeviceDefaults)
    , newDeviceDefaults(newDeviceDefaults)
{
}

QString UndoChangeCncBaseSetup::DisplayName() const
{
    return QCoreApplication::translate("UndoChangeCncBaseSetup", "Project Setup");
}

qint32 UndoChangeCncBaseSetup::TypeId() const
{
    return UndoTypeId::ChangeCncBaseSetup;
}

void UndoChangeCncBaseSetup::Apply(const CNCProjectSetup& setup, const QString& deviceName,
    const QString& deviceId, const CNCProjectSetup& defaults)
{
    Project* project = theApp.project;
    if (!project) return;
    if (UserDeviceDef* device = deviceOf(deviceId)) defaults.WriteDeviceDefaults(device->Settings);
    if (ProjectOperationsBinding* binding = ProjectOperationsBinding::Current())
        binding->SetProjectSetup(setup);
    // After the setup, which may have taken the name from the current device.
    project->deviceName = deviceName;
    sendLaserEvent(LE_PROJECT_REPLACED);
    sendLaserEvent(LE_PROJECT_MODIFIED);
}

void UndoChangeCncBaseSetup::Undo()
{
    Apply(oldSetup, oldDeviceName, oldDeviceId, oldDeviceDefaults);
}

void UndoChangeCncBaseSetup::Redo()
{
    Apply(newSetup, newDeviceName, newDeviceId, newDeviceDefaults);
}
