#pragma once

// The transport names the bundle tests' devices go by: every device is on a
// serial link, so profiles are written and read in their full form.

#include "app/DeviceProfileServices.h"

#include <QString>

inline void UseSerialConnectionNames()
{
    DeviceProfileServices::Get().connectionTypeName = [](int, QString& name) {
        name = QStringLiteral("Serial");
        return true;
    };
    DeviceProfileServices::Get().connectionTypeByName = [](const QString& name, int& type) {
        type = 0;
        return name == QLatin1String("Serial");
    };
}

inline void ClearConnectionNames()
{
    DeviceProfileServices::Get().connectionTypeName = nullptr;
    DeviceProfileServices::Get().connectionTypeByName = nullptr;
}
