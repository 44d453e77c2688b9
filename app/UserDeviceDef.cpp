/*
 * Derives values from a machine record's members, and registers the saved-position type with Qt by
 * name during static initialisation. The panel values merge the settings object with the record's
 * own members, the settings winning where their type fits. The axis tests are computed on each
 * call and so follow edits at once, whereas vendor and model have to be split from the path again
 * after it changes.
 */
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

QJsonObject UserDeviceDef::ToolSettingsValues() const
{
    QJsonObject values;
    // A missing or non-numeric entry gives way to the member. Steps must also exceed zero: a saved
    // MoveJogDistance of 0 yields 10 from a default record, while a saved MoveJogSpeed of 0 stays
    // 0.
    const auto number = [&](const char* key, float own, bool step) {
        const QLatin1StringView name(key);
        const QJsonValue saved = Settings.value(name);
        const bool usable = saved.isDouble() && (!step || saved.toDouble() > 0.0);
        values.insert(name, usable ? saved : QJsonValue(double(own)));
    };
    const auto flag = [&](const char* key, bool own) {
        const QLatin1StringView name(key);
        const QJsonValue saved = Settings.value(name);
        values.insert(name, saved.isBool() ? saved : QJsonValue(own));
    };
    number("MoveJogDistance", MoveJogDistance, true);
    number("MoveJogZDistance", MoveJogZDistance, true);
    number("MoveJogSpeed", MoveJogSpeed, false);
    number("MoveJogZSpeed", MoveJogZSpeed, false);
    number("ToolPower", ToolPower, false);
    flag("MoveJogFromOrigin", MoveJogFromOrigin);
    flag("JogContinuous", JogContinuous);
    return values;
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
    // Bit 0 clear needs XDir 1, bit 0 set needs another value; the defaults 3 and 1 give false.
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
    // The old operations are released before cloning, so the argument must not point at ones that
    // only this list keeps alive.
    while (!list.isEmpty())
        list.removeLast();
    for (const CutSetting* op : operations) {
        // A null clone is skipped, so the list holds no null pointers.
        if (CutSetting* copy = CutSettingServices::Clone(op))
            list.append(std::shared_ptr<CutSetting>(copy, &CutSettingServices::Destroy));
    }
}
