#pragma once

#include "net/beacon/BeaconRecords.h"

#include <QSizeF>
#include <QString>

// Creality Falcon engravers announce themselves on UDP port 12345; this
// profile only listens. A found machine becomes a "Custom GCode" device of
// the "creality_falcon" flavour.
namespace Beacon::falcon {

constexpr quint16 AnnouncePort = 12345;

Profile profile();

// The display name of a model key ("Creality Falcon (%1)" for unknown keys).
QString modelName(const QString& modelKey);
// Work area in millimetres; 400 x 300 for unknown keys.
QSizeF workArea(const QString& modelKey);

bool toDeviceDef(const Endpoint& endpoint, UserDeviceDef& def);

} // namespace Beacon::falcon
