#pragma once

#include <QMap>
#include <QMetaType>
#include <QString>
#include <QVariant>

// The controls of one camera: control key ("brightness", "focus", ...) to a
// record with "name", "has_value", "has_auto", "default", "min", "max",
// "step", "value" and "auto". Workers read only "value" and "auto" of the
// controls they know when settings are written.
using VisionCameraSettings = QMap<QString, QMap<QString, QVariant>>;
