/*
 * Works out which corner of the bed is a machine's origin and checks its travel against the device
 * profile. OnMachineIdle hands the firmware settings to ParseMachineConfiguration for the
 * Grbl-type flavours, while DetectOriginFromPosition decides from the signs of a reported
 * position. Both ways store the corner through SetOrigin, whose flag keeps the settings way from
 * deciding again. Corners are coded 0 for both axes inverted, 1 for Y only, 2 for X only and 3 for
 * neither.
 */
#include "CoreGui/laser/MachineOrigin.h"

#include "CoreGui/laser/GCodeFlavor.h"
#include "CoreGui/laser/ProtocolMsgCallback.h"
#include "CoreGui/laser/Protocol_GCode_Custom.h"
#include "CoreGui/laser/Protocol_GCode_Thread.h"
#include "app/UserDeviceDef.h"
#include "core/AppContext.h"
#include "core/JsonMembers.h"

#include <QCoreApplication>
#include <QDebug>

#include <cmath>

namespace {

bool DeviceFlag(const UserDeviceDef& device, const char* name)
{
    bool value = false;
    ReadJsonBool(device.Settings, QLatin1StringView(name), value);
    return value;
}

void SetOrigin(UserDeviceDef& device, int corner)
{
    device.XYOrigin = corner;
    WriteJsonBool(device.Settings, QLatin1StringView("DeviceOriginDetected"), true);
}

} // namespace

void SetDeviceOriginCorner(UserDeviceDef& device, bool xInverted, bool yInverted)
{
    // Grbl homes toward +X/+Y unless a bit of $23 inverts it; the home corner is the origin.
    const int corner = xInverted ? (yInverted ? 0 : 2) : (yInverted ? 1 : 3);
    SetOrigin(device, corner);
}

void ParseMachineConfiguration(Protocol_GCode_Custom* protocol, Protocol_GCode_Thread* thread)
{
    if (!protocol || !thread || !protocol->Device()) {
        qDebug() << "Can't Parse Machine Configuration: No Protocol";
        return;
    }
    UserDeviceDef& device = *protocol->Device();
    // Lookups are guarded by contains because a missing key in this const map would read as 0,
    // which looks like a real setting.
    const QMap<int, float> settings = thread->FirmwareSettings();
    if (settings.contains(130) && settings.contains(131) && settings.contains(132)) {
        protocol->CheckMachineSize(
            settings[130], device.Width, settings[131], device.Height, settings[132], device.Depth);
        // Only the depth is taken over from the controller; width and height stay as the profile
        // has them and are merely compared.
        device.Depth = settings[132];
    }
    if (settings.contains(22)) protocol->firmwareHomingEnabled = settings[22] > 0;
    if (protocol->IsCustomGCode() && protocol->IsGrblFamily() && !DeviceFlag(device, "DeviceOriginDetected")
        && !DeviceFlag(device, "DisableOriginDetection") && settings.contains(23)) {
        // Bits 1 and 2 stand for X and Y, so a $23 of 3 gives corner 0 and a 1 gives corner 2. The
        // Z bit, 4, is let through but has no say, and values outside 0 to 7 leave the origin
        // undetected.
        const int m = int(settings[23]);
        if (m >= 0 && m <= 7) {
            SetDeviceOriginCorner(device, m & 1, m & 2);
            WriteJsonBool(device.Settings, QLatin1StringView("DeviceOriginDetectedGRBLSettings"), true);
        }
    }
}

void Protocol_GCode_Custom::OnMachineIdle()
{
    // Cleared first, since CheckMachineSize sets it anew only when all three travels were
    // reported.
    sizeMismatch = false;
    switch (Flavor()) {
    case Flavor_Grbl:
    case Flavor_GrblM3:
    case Flavor_GrblHal:
    case Flavor_FluidNC:
    case Flavor_GerbilStm:
        ParseMachineConfiguration(this, Thread());
        break;
    default:
        break;
    }
}

// Only a controller that travels less than the profile is a mismatch: 299.4 against 300 rounds to
// 299 and counts. The depth is not compared.
bool Protocol_GCode_Custom::CheckMachineSize(
    float travelX, float width, float travelY, float height, float travelZ, float)
{
    firmwareTravel[0] = travelX;
    firmwareTravel[1] = travelY;
    firmwareTravel[2] = travelZ;
    // Rounded, so a travel of 299.6 for a 300 wide profile is no mismatch.
    const bool mismatch
        = std::lround(travelX) < std::lround(width) || std::lround(travelY) < std::lround(height);
    sizeMismatch = mismatch;
    if (mismatch && msgCallback)
        msgCallback->PostMessage(MsgCode_SizeMismatch,
            QCoreApplication::translate("Protocol_GCode_Custom", "Machine size mismatch"));
    return mismatch;
}

void Protocol_GCode_Thread::DetectOriginFromPosition(bool& report)
{
    // The exchange reads and clears the request in one step, so a single report uses it up, even
    // when the next line returns.
    if (!originCheckPending.exchange(false)) return;
    if (originCheckDisabled || !protocol->lastJobComplete || !protocol->Device()) return;
    constexpr float eps = 0.00001f;
    const AxisPosition p = theApp.toolModel.state().GetPosition(1);
    // Without an X there is nothing to decide from yet; wait for the next report.
    if (!p.x.hasValue) {
        originCheckPending = true;
        return;
    }
    // A missing Y counts as negative, so X 5 alone gives corner 2.
    const float y = p.y.hasValue ? p.y.value : -1.0f;
    if (std::fabs(p.x.value) <= eps && std::fabs(y) <= eps) report = false;
    const int sx = p.x.value > eps ? 1 : (p.x.value < -eps ? -1 : 0);
    const int sy = y > eps ? 1 : (y < -eps ? -1 : 0);
    if (sx == 0 || sy == 0) {
        // The homing directions decide; this thread asks for them itself rather
        // than through the protocol's send-and-wait, which waits for this thread.
        WriteBytes(QByteArrayLiteral("$$\n"), MsgCode_CommandEcho);
        ReadReplies(1000);
        msleep(40);
        report = false;
        return;
    }
    // A positive coordinate corresponds to an inverted axis in SetDeviceOriginCorner: X 10 with Y
    // -10 gives 2, and two negatives keep 3.
    int corner = 3;
    if (sx > 0 && sy > 0)
        corner = 0;
    else if (sx > 0)
        corner = 2;
    else if (sy > 0)
        corner = 1;
    SetOrigin(*protocol->Device(), corner);
}
