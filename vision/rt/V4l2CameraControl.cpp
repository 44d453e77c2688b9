/*
 * Reads and writes one camera control of a V4L2 node, along with the separate control that
 * switches its automatic mode. The static lookups turn a settings key into the two control ids an
 * object is built with. capabilities() asks the driver what exists and in what range, and the four
 * try methods report failure by returning false.
 */
#include "vision/rt/V4l2CameraControl.h"

#include "vision/rt/RTError.h"
#include "vision/rt/V4l2Device.h"

#include <QHash>

#include <cerrno>
#include <cmath>
#include <linux/videodev2.h>
#include <span>

namespace {

// An autoId of 0 means the control has no automatic mode.
struct Ids
{
    quint32 id;
    quint32 autoId;
};

const QHash<QString, Ids>& table()
{
    // There is no camera roll control in V4L2; image rotation is the nearest.
    static const QHash<QString, Ids> ids {
        { QStringLiteral("contrast"), { V4L2_CID_CONTRAST, 0 } },
        { QStringLiteral("brightness"), { V4L2_CID_BRIGHTNESS, V4L2_CID_AUTOBRIGHTNESS } },
        { QStringLiteral("exposure"), { V4L2_CID_EXPOSURE_ABSOLUTE, V4L2_CID_EXPOSURE_AUTO } },
        { QStringLiteral("whitebalance"),
            { V4L2_CID_WHITE_BALANCE_TEMPERATURE, V4L2_CID_AUTO_WHITE_BALANCE } },
        { QStringLiteral("focus"), { V4L2_CID_FOCUS_ABSOLUTE, V4L2_CID_FOCUS_AUTO } },
        { QStringLiteral("pan"), { V4L2_CID_PAN_ABSOLUTE, 0 } },
        { QStringLiteral("tilt"), { V4L2_CID_TILT_ABSOLUTE, 0 } },
        { QStringLiteral("roll"), { V4L2_CID_ROTATE, 0 } },
        { QStringLiteral("zoom"), { V4L2_CID_ZOOM_ABSOLUTE, 0 } },
        { QStringLiteral("hue"), { V4L2_CID_HUE, V4L2_CID_HUE_AUTO } },
        { QStringLiteral("backlightcompensation"), { V4L2_CID_BACKLIGHT_COMPENSATION, 0 } },
    };
    return ids;
}

} // namespace

quint32 V4l2CameraControl::idOf(const QString& key)
{
    // An unknown key gives a zeroed entry, and exists() takes id 0 as unsupported without asking
    // the driver.
    return table().value(key).id;
}

quint32 V4l2CameraControl::autoIdOf(const QString& key)
{
    return table().value(key).autoId;
}

V4l2CameraControl::V4l2CameraControl(
    std::shared_ptr<V4l2Device> node, quint32 controlId, quint32 autoControlId)
    : device(std::move(node))
    , id(controlId)
    , autoId(autoControlId)
{
}

// The four range pointers are given together or not at all, as only min is tested. They are filled
// even for a control that is present but disabled, which still returns false. An error other than
// EINVAL throws, so a failing device is not mistaken for a missing control.
bool V4l2CameraControl::exists(
    quint32 controlId, double* min, double* max, double* step, double* defaultValue)
{
    if (controlId == 0) return false;
    v4l2_queryctrl query {};
    query.id = controlId;
    if (device->control(VIDIOC_QUERYCTRL, &query) < 0) {
        // A control the node lacks is no error: it is unsupported.
        if (errno == EINVAL) return false;
        throw RTError::fromErrno(QStringLiteral("VIDIOC_QUERYCTRL"));
    }
    if (min) {
        *min = query.minimum;
        *max = query.maximum;
        *step = query.step;
        *defaultValue = query.default_value;
    }
    return !(query.flags & V4L2_CTRL_FLAG_DISABLED);
}

RTControlCapabilities V4l2CameraControl::capabilities()
{
    RTControlCapabilities caps;
    caps.supported = exists(id, &caps.min, &caps.max, &caps.step, &caps.defaultValue);
    caps.autoModeSupported = exists(autoId, nullptr, nullptr, nullptr, nullptr);
    return caps;
}

bool V4l2CameraControl::tryGetValue(double& value)
{
    v4l2_control c { id, 0 };
    if (device->control(VIDIOC_G_CTRL, &c) < 0) return false;
    value = c.value;
    return true;
}

bool V4l2CameraControl::trySetValue(double value)
{
    // V4L2 values here are whole numbers, so 49.6 is written as 50. Halves round away from zero:
    // 2.5 gives 3 and -2.5 gives -3.
    v4l2_control c { id, qint32(std::lround(value)) };
    return device->control(VIDIOC_S_CTRL, &c) == 0;
}

bool V4l2CameraControl::tryGetAuto(bool& on)
{
    if (autoId == 0) return false;
    v4l2_control c { autoId, 0 };
    if (device->control(VIDIOC_G_CTRL, &c) < 0) return false;
    // Automatic exposure is a menu and not a switch: its manual entry is 1 and its fully automatic
    // entry is 0, so a plain test for non-zero would read those two the wrong way round.
    on = autoId == V4L2_CID_EXPOSURE_AUTO ? c.value != V4L2_EXPOSURE_MANUAL : c.value != 0;
    return true;
}

bool V4l2CameraControl::trySetAuto(bool on)
{
    if (autoId == 0) return false;
    if (autoId != V4L2_CID_EXPOSURE_AUTO) {
        v4l2_control c { autoId, on ? 1 : 0 };
        return device->control(VIDIOC_S_CTRL, &c) == 0;
    }
    // Webcams mostly offer aperture priority as their automatic exposure.
    static constexpr qint32 automatic[] = { V4L2_EXPOSURE_APERTURE_PRIORITY, V4L2_EXPOSURE_AUTO };
    static constexpr qint32 manual[] = { V4L2_EXPOSURE_MANUAL };
    // The modes are tried in order and the first one the driver takes wins. Switching on tries
    // aperture priority and then full automatic; switching off has the manual mode alone. False
    // means that every candidate was refused.
    for (const qint32 mode : on ? std::span<const qint32>(automatic) : std::span<const qint32>(manual)) {
        v4l2_control c { autoId, mode };
        if (device->control(VIDIOC_S_CTRL, &c) == 0) return true;
    }
    return false;
}
