// The simulation limits taken from a Grbl controller's own settings.
#include "CoreGui/laser/Protocol_GCode_Custom.h"

#include "CoreGui/laser/GCodeFlavor.h"
#include "cnc/sim/SimMotionLimits.h"

#include <algorithm>

namespace {

// A setting the reply held as a number; rates and accelerations must also be
// above zero, or the estimate would divide by them.
bool Reported(const FirmwareSettingValues& values, int id, float& out, bool positive)
{
    const QVariant value = values.value(id);
    bool ok = false;
    const float read = value.toFloat(&ok);
    if (!value.isValid() || !ok || (positive ? read <= 0.0f : read < 0.0f)) return false;
    out = read;
    return true;
}

} // namespace

bool Protocol_GCode_Custom::ReadSimSettings(SimMotionLimits& limits)
{
    // FluidNC lists its configuration by name, without the numbered settings;
    // a Falcon has the numbered ones in its settings text.
    const int flavor = Flavor();
    if ((flavor < Flavor_Grbl || flavor > Flavor_GrblHal) && flavor != Flavor_CrealityFalcon) return false;
    FirmwareSettingValues values;
    if (!ReadFirmwareSettings(values)) return false;
    limits = SimMotionLimits();

    // Rates are millimetres per minute, the limits millimetres per second.
    float rateX = 0, rateY = 0;
    if (!Reported(values, 110, rateX, true) || !Reported(values, 111, rateY, true)) return false;
    limits.MaxSpeedX = rateX / 60.0f;
    limits.MaxSpeedY = rateY / 60.0f;
    limits.RapidSpeed = (limits.MaxSpeedX + limits.MaxSpeedY) / 2.0f;
    float rateZ = 0;
    limits.MaxSpeedZ = Reported(values, 112, rateZ, true) ? rateZ / 60.0f : limits.MaxSpeedY;

    float accelX = 0, accelY = 0;
    if (!Reported(values, 120, accelX, true) || !Reported(values, 121, accelY, true)) return false;
    limits.MaxAccelX = limits.ScanAccelX = accelX;
    limits.MaxAccelY = limits.ScanAccelY = accelY;
    float accelZ = 0;
    limits.MaxAccelZ = limits.ScanAccelZ = Reported(values, 122, accelZ, true) ? accelZ : accelY;

    // The firmware's corner rule: junction deviation $11, and no minimum
    // junction speed of its own.
    float deviation = 0;
    if (Reported(values, 11, deviation, false)) limits.CornerTolerance = deviation;
    limits.MinCornerSpeed = 0.0f;

    limits.FastWhiteScan = skipWhite;
    limits.FastWhiteScanSpeed = std::min(limits.MaxSpeedX, skipWhiteSpeed);
    return true;
}
