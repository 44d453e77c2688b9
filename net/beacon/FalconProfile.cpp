#include "net/beacon/FalconProfile.h"

#include "app/UserDeviceDef.h"
#include "core/JsonMembers.h"

#include <QJsonObject>

namespace Beacon::falcon {

namespace {

struct Model
{
    const char* key;
    const char* name;
    double width;
    double height;
};

// Keys compare exactly: the machines send them in this case.
constexpr Model models[] = {
    { "cv_laser_40pro", "Creality Falcon A1 Pro", 358, 268 },
    { "cv_laser_60", "Creality Falcon T1", 175, 175 },
};

const Model* findModel(const QString& key)
{
    for (const Model& m : models)
        if (key == QLatin1String(m.key)) return &m;
    return nullptr;
}

bool nameDevice(const Packet&, Device& device)
{
    const QString model = device.properties.value(QStringLiteral("model")).toString();
    device.properties.insert(QStringLiteral("name"), modelName(model));
    return true;
}

} // namespace

QString modelName(const QString& modelKey)
{
    if (const Model* m = findModel(modelKey)) return QString::fromLatin1(m->name);
    return QStringLiteral("Creality Falcon (%1)").arg(modelKey);
}

QSizeF workArea(const QString& modelKey)
{
    if (const Model* m = findModel(modelKey)) return { m->width, m->height };
    return { 400, 300 };
}

bool toDeviceDef(const Endpoint& endpoint, UserDeviceDef& def)
{
    def.Name = QStringLiteral("Custom GCode");
    def.ProfilePath = def.Name;
    def.UpdatePathParts();
    def.ConnectionType = 3; // TCP
    def.Info = endpoint.address.toString();
    def.DisplayName = endpoint.properties.value(QStringLiteral("name")).toString();
    def.HomeOnStartup = false;
    const QSizeF area = workArea(endpoint.properties.value(QStringLiteral("model")).toString());
    def.Width = float(area.width());
    def.Height = float(area.height());
    WriteJsonString(def.Settings, QLatin1StringView("GCodeFlavor"), QStringLiteral("creality_falcon"));
    WriteJsonInt(def.Settings, QLatin1StringView("NetworkPort"), int(endpoint.port));
    return true;
}

Profile profile()
{
    Profile p;
    p.id = QStringLiteral("creality.falcon");
    p.displayName = QStringLiteral("Creality Falcon");
    p.listenPorts = { AnnouncePort };
    p.matchPatterns = { { { QStringLiteral("version"), QStringLiteral("1") },
        { QStringLiteral("devName"), QStringLiteral("*") }, { QStringLiteral("ip"), QStringLiteral("*") },
        { QStringLiteral("port"), QStringLiteral("*") } } };
    p.fieldMap = { { QStringLiteral("port"), QStringLiteral("port") },
        { QStringLiteral("model"), QStringLiteral("devName") } };
    p.parsePacket = &nameDevice;
    p.toDeviceDef = &toDeviceDef;
    return p;
}

} // namespace Beacon::falcon
