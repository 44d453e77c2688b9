#include "CoreGui/laser/DeviceProtocol.h"

#include "CoreGui/laser/ProtocolDescriptor.h"
#include "app/UserDeviceDef.h"
#include "core/JsonMembers.h"

Protocol* CreateProtocol(const UserDeviceDef* device)
{
    if (!device) return nullptr;
    std::optional<QString> flavor;
    QString key;
    if (ReadJsonString(device->Settings, QLatin1StringView("GCodeFlavor"), key)) flavor = key;
    return CreateProtocol(device->Name, flavor);
}
