#include "app/UserDeviceDef.h"

static const int userCoordMetaTypeId = qRegisterMetaType<UserCoord>("USER_COORD");

bool IsNetworkConnectionType(int type)
{
    switch (type) {
    case 2: // UDP
    case 3: // TCP
    case 4: // TCP relay
    case 5: // packet TCP
    case 7:
    case 9: // HTTP
    case 12: // web API
        return true;
    default:
        return false;
    }
}

void UserDeviceDef::UpdatePathParts()
{
    // Empty parts count: "a//b" has the model "" and "b" is ignored.
    const QStringList parts = ProfilePath.split(QLatin1Char('/'), Qt::KeepEmptyParts, Qt::CaseSensitive);
    ProfileVendor = parts.value(0);
    if (parts.size() > 1)
        ProfileModel = parts.at(1);
}
