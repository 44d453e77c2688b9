#include "CoreGui/laser/DeviceProfileBinding.h"

#include "CoreGui/laser/ConnectionTypeInfo.h"
#include "CoreGui/laser/ProtocolDescriptor.h"
#include "app/DeviceProfileServices.h"
#include "core/DeviceTables.h"

void InstallDeviceProfileServices()
{
    RegisterConnectionTypes();
    DeviceProfileServices& s = DeviceProfileServices::Get();
    s.connectionTypeByName = [](const QString& name, int& type) {
        for (const ConnectionTypeInfo* info : ConnectionTypeRegistry()) {
            if (info->code == name) {
                type = info->type;
                return true;
            }
        }
        return false;
    };
    s.connectionTypeName = [](int type, QString& name) {
        const ConnectionTypeInfo* info = FindConnectionType(type);
        if (!info) return false;
        name = info->code;
        return true;
    };
    // Galvo heads keep a Z travel of their own; other machines take it from the project.
    s.writesDepth = [](const QString& protocolName) {
        const ProtocolDescriptor* d = FindProtocolDescriptor(protocolName);
        return d && d->caps[11] != 0;
    };
}
