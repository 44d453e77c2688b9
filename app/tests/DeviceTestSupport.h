#pragma once

#include "app/DeviceProfileServices.h"

#include <QString>

// The transport registry lives above this library; these tests stand in for
// it with the names and ids the transport layer registers.
inline void InstallTestConnectionTypes()
{
    struct Entry
    {
        const char* name;
        int type;
    };
    static constexpr Entry entries[] = { { "TCP", 3 }, { "UDP", 2 }, { "Serial", 0 }, { "HTTP", 9 },
        { "TCP_R", 4 }, { "TCP_PK", 5 }, { "WebApi", 12 }, { "None", 13 } };
    DeviceProfileServices& s = DeviceProfileServices::Get();
    s.connectionTypeByName = [](const QString& name, int& type) {
        for (const Entry& e : entries)
            if (name == QLatin1String(e.name)) {
                type = e.type;
                return true;
            }
        return false;
    };
    s.connectionTypeName = [](int type, QString& name) {
        for (const Entry& e : entries)
            if (e.type == type) {
                name = QString::fromLatin1(e.name);
                return true;
            }
        return false;
    };
    s.writesDepth = nullptr;
}

inline void RemoveTestConnectionTypes()
{
    DeviceProfileServices::Get() = DeviceProfileServices();
}
