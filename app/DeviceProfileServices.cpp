/*
 * Forwards each static lookup to a function pointer in one process-wide instance, so a caller that
 * asks before the pointers are set gets false.
 */
#include "app/DeviceProfileServices.h"

DeviceProfileServices& DeviceProfileServices::Get()
{
    static DeviceProfileServices services;
    return services;
}

bool DeviceProfileServices::ConnectionTypeByName(const QString& name, int& type)
{
    const DeviceProfileServices& s = Get();
    // With no function installed, type keeps the value the caller gave it.
    return s.connectionTypeByName && s.connectionTypeByName(name, type);
}

bool DeviceProfileServices::ConnectionTypeName(int type, QString& name)
{
    const DeviceProfileServices& s = Get();
    return s.connectionTypeName && s.connectionTypeName(type, name);
}

bool DeviceProfileServices::WritesDepth(const QString& protocolName)
{
    const DeviceProfileServices& s = Get();
    return s.writesDepth && s.writesDepth(protocolName);
}
