#pragma once

#include "cnc/CNCProjectSetup.h"
#include "undo/UndoNode.h"

#include <QString>

class UserDeviceDef;

// The project setup dialog's change of the project's CNC setup and device,
// recorded after the dialog applied it, with the project defaults the dialog
// wrote into the matching device profiles. Devices are named by their id: a
// device deleted meanwhile is left out when the step is undone or redone.
class UndoChangeCncBaseSetup : public UndoNode
{
public:
    UndoChangeCncBaseSetup(const CNCProjectSetup& oldSetup, const QString& oldDeviceName,
        const CNCProjectSetup& newSetup, const QString& newDeviceName, const UserDeviceDef* oldDevice,
        const CNCProjectSetup& oldDeviceDefaults, const UserDeviceDef* newDevice,
        const CNCProjectSetup& newDeviceDefaults);

    QString DisplayName() const override;
    void Undo() override;
    void Redo() override;
    qint32 TypeId() const override;

    CNCProjectSetup oldSetup;
    CNCProjectSetup newSetup;
    QString oldDeviceName;
    QString newDeviceName;
    // Empty when there was no such device.
    QString oldDeviceId;
    QString newDeviceId;
    CNCProjectSetup oldDeviceDefaults;
    CNCProjectSetup newDeviceDefaults;

private:
    static void Apply(const CNCProjectSetup& setup, const QString& deviceName, const QString& deviceId,
        const CNCProjectSetup& defaults);
};
