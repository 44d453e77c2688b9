#include "CoreGui/laser/DeviceProbes.h"

#include "app/UserDeviceDef.h"

#include <QJsonObject>

QMap<QString, cncProbeDef> DeviceProbeMap(const UserDeviceDef& device)
{
    QMap<QString, cncProbeDef> probes;
    for (auto it = device.ProbeList.cbegin(); it != device.ProbeList.cend(); ++it) {
        cncProbeDef probe;
        probe.FromJson(&it.value());
        probes.insert(it.key(), probe);
    }
    return probes;
}

void SetDeviceProbeMap(UserDeviceDef& device, const QMap<QString, cncProbeDef>& probes)
{
    device.ProbeList.clear();
    for (const cncProbeDef& probe : probes) {
        QJsonObject o;
        probe.ToJson(o);
        device.ProbeList.insert(probe.Name(), o);
    }
}
