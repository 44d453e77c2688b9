#include "app/UserDeviceDef.h"

#include "core/CutSettingServices.h"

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
    if (parts.size() > 1) ProfileModel = parts.at(1);
}

bool UserDeviceDef::XRangePositive() const
{
    const bool xDir = XDir == 1;
    return ((XYOrigin == 0 || XYOrigin == 2) && xDir) || ((XYOrigin == 1 || XYOrigin == 3) && !xDir);
}

bool UserDeviceDef::YRangePositive() const
{
    const bool yDir = YDir == 1;
    return ((XYOrigin == 0 || XYOrigin == 1) && yDir) || ((XYOrigin == 2 || XYOrigin == 3) && !yDir);
}

bool UserDeviceDef::ZRangePositive() const
{
    const bool zOrigin = ZOrigin == 1, zDir = ZDir == 1;
    return (zOrigin && zDir) || (!zOrigin && !zDir);
}

void UserDeviceDef::SetDefaultOperations(const QList<CutSetting*>& operations, bool second)
{
    QList<std::shared_ptr<CutSetting>>& list = DefaultOperations[second ? 1 : 0];
    while (!list.isEmpty())
        list.removeLast();
    for (const CutSetting* op : operations) {
        if (CutSetting* copy = CutSettingServices::Clone(op))
            list.append(std::shared_ptr<CutSetting>(copy, &CutSettingServices::Destroy));
    }
}
