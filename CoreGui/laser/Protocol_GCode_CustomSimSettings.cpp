// The simulation limits taken from a Grbl controller's own settings.
#include "CoreGui/laser/Protocol_GCode_Custom.h"

#include "cnc/sim/SimMotionLimits.h"

bool Protocol_GCode_Custom::ReadSimSettings(SimMotionLimits& limits)
{
    if (!IsGrblFamily())
        return false;
    FirmwareSettingValues values;
    if (!ReadFirmwareSettings(values))
        return false;
    // Nothing changes unless all six settings came back as numbers.
    float read[6] = {};
    const int ids[6] = {110, 111, 112, 120, 121, 122};
    for (int i = 0; i < 6; ++i) {
        const QVariant value = values.value(ids[i]);
        bool ok = false;
        read[i] = value.toFloat(&ok);
        if (!value.isValid() || !ok)
            return false;
    }
    // Rates are millimetres per minute, the limits millimetres per second.
    limits.MaxSpeedX = read[0] / 60.0f;
    limits.MaxSpeedY = read[1] / 60.0f;
    limits.MaxSpeedZ = read[2] / 60.0f;
    limits.MaxAccelX = read[3];
    limits.MaxAccelY = read[4];
    limits.MaxAccelZ = read[5];
    limits.ScanAccelX = limits.MaxAccelX;
    limits.ScanAccelY = limits.MaxAccelY;
    limits.ScanAccelZ = limits.MaxAccelZ;
    limits.RapidSpeed = (limits.MaxSpeedX + limits.MaxSpeedY) / 2.0f;
    limits.FastWhiteScan = skipWhite;
    if (skipWhiteSpeed > 0)
        limits.FastWhiteScanSpeed = skipWhiteSpeed;
    return true;
}
