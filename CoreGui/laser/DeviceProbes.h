#pragma once

#include "cnc/cncProbeDef.h"

#include <QMap>
#include <QString>

class UserDeviceDef;

// The device record keeps its probes in their JSON form (it sits below the
// CNC records); these turn them into probe definitions and back.
QMap<QString, cncProbeDef> DeviceProbeMap(const UserDeviceDef& device);
// Replaces the device's probes; each is stored under its own name.
void SetDeviceProbeMap(UserDeviceDef& device, const QMap<QString, cncProbeDef>& probes);
