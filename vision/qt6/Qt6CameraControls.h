/*
 * Translates between a camera's control members and a settings map with one entry per control,
 * itself a map of name, flags, range and value. Reading leaves out controls whose feature the
 * camera does not report. Writing handles white balance, exposure and focus, and takes just auto
 * and value from each, so a caller may pass only the keys it wants changed. Both functions are
 * templates without state of their own; a camera type needs members of the same names that work
 * with QCamera's enums.
 */
#pragma once

#include "vision/VisionCameraSettings.h"

#include <QCamera>

// The controls a Qt Multimedia camera reports and takes, for a QCamera or
// anything with its control members (tests use a stand-in).

template<class Camera> VisionCameraSettings readQt6CameraControls(const Camera& camera)
{
    VisionCameraSettings settings;
    const QCamera::Features features = camera.supportedFeatures();
    const auto key = [](const char* text) { return QString::fromLatin1(text); };
    const bool manualExposure = camera.isExposureModeSupported(QCamera::ExposureManual);
    const bool autoExposure = camera.isExposureModeSupported(QCamera::ExposureAuto);
    // Any mode other than ExposureAuto, such as ExposureNight, counts as not automatic.
    const bool exposureIsAuto = camera.exposureMode() == QCamera::ExposureAuto;
    if (features & QCamera::Feature::ColorTemperature) {
        // White balance is judged the other way round: whatever is not manual counts as automatic,
        // so WhiteBalanceCloudy gives auto true and value 0.
        const bool manual = camera.whiteBalanceMode() == QCamera::WhiteBalanceManual;
        // The range and step are fixed here, not asked of the camera.
        settings.insert(key("whitebalance"),
            { { key("name"), key("whitebalance") },
                { key("has_value"), camera.isWhiteBalanceModeSupported(QCamera::WhiteBalanceManual) },
                { key("has_auto"), camera.isWhiteBalanceModeSupported(QCamera::WhiteBalanceAuto) },
                { key("default"), 0 }, { key("min"), 0 }, { key("max"), 10000 }, { key("step"), 100 },
                { key("value"), manual ? camera.colorTemperature() : 0 }, { key("auto"), !manual } });
    }
    if (features & QCamera::Feature::ExposureCompensation) {
        settings.insert(key("exposure compensation"),
            { { key("name"), key("exposure compensation") }, { key("has_value"), manualExposure },
                { key("has_auto"), autoExposure }, { key("default"), 0 }, { key("min"), -20 },
                { key("max"), 20 }, { key("step"), 1 },
                // Reported only; nothing writes it back.
                { key("value"), camera.exposureCompensation() }, { key("auto"), exposureIsAuto } });
    }
    if (features & QCamera::Feature::IsoSensitivity) {
        // This entry has no auto key, and applyQt6CameraControls does not look at iso, so a
        // changed value does not reach the camera.
        settings.insert(key("iso"),
            { { key("name"), key("iso") }, { key("has_value"), manualExposure },
                { key("has_auto"), autoExposure }, { key("default"), 1000 },
                { key("min"), camera.minimumIsoSensitivity() },
                { key("max"), camera.maximumIsoSensitivity() }, { key("step"), 1 },
                { key("value"), double(camera.isoSensitivity()) } });
    }
    if (features & QCamera::Feature::ManualExposureTime) {
        // In automatic mode the time in use is read instead, because Qt's manualExposureTime gives
        // -1 then. Times are in seconds.
        settings.insert(key("exposure"),
            { { key("name"), key("exposure") }, { key("has_value"), manualExposure },
                { key("has_auto"), autoExposure }, { key("default"), 0 },
                { key("min"), camera.minimumExposureTime() }, { key("max"), camera.maximumExposureTime() },
                { key("step"), 0.1 },
                { key("value"), exposureIsAuto ? camera.exposureTime() : camera.manualExposureTime() },
                { key("auto"), exposureIsAuto } });
    }
    if (features & QCamera::Feature::FocusDistance) {
        // Auto means FocusModeAuto alone; FocusModeAutoNear, for example, gives false.
        settings.insert(key("focus"),
            { { key("name"), key("focus") }, { key("has_value"), true },
                { key("has_auto"), camera.isFocusModeSupported(QCamera::FocusModeAuto) },
                { key("default"), 0.5 }, { key("min"), 0.0 }, { key("max"), 1.0 }, { key("step"), 0.001 },
                { key("value"), camera.focusDistance() },
                { key("auto"), camera.focusMode() == QCamera::FocusModeAuto } });
    }
    return settings;
}

// A missing entry or key leaves that setting of the camera alone. Within an entry the mode is set
// before the value, and auto being true does not hold the value back: both calls are made when
// both keys are there. The min and max keys are not consulted, so a caller that wants a value kept
// in range must limit it first.
template<class Camera> void applyQt6CameraControls(Camera& camera, const VisionCameraSettings& settings)
{
    const QString autoKey = QStringLiteral("auto");
    const QString valueKey = QStringLiteral("value");
    if (settings.contains(QStringLiteral("whitebalance"))) {
        const QVariantMap r = settings.value(QStringLiteral("whitebalance"));
        if (r.contains(autoKey))
            camera.setWhiteBalanceMode(
                r.value(autoKey).toBool() ? QCamera::WhiteBalanceAuto : QCamera::WhiteBalanceManual);
        // The cast drops the fraction: 5200.9 is set as 5200.
        if (r.contains(valueKey)) camera.setColorTemperature(int(r.value(valueKey).toDouble()));
    }
    if (settings.contains(QStringLiteral("exposure"))) {
        const QVariantMap r = settings.value(QStringLiteral("exposure"));
        // False selects ExposureManual, so writing back a report read in ExposureNight changes the
        // mode.
        if (r.contains(autoKey))
            camera.setExposureMode(
                r.value(autoKey).toBool() ? QCamera::ExposureAuto : QCamera::ExposureManual);
        // The value is in seconds, so 1/50 s is passed as 0.02.
        if (r.contains(valueKey)) camera.setManualExposureTime(r.value(valueKey).toFloat());
    }
    if (settings.contains(QStringLiteral("focus"))) {
        const QVariantMap r = settings.value(QStringLiteral("focus"));
        // Likewise, a report read in FocusModeAutoNear is written back as FocusModeManual.
        if (r.contains(autoKey))
            camera.setFocusMode(
                r.value(autoKey).toBool() ? QCamera::FocusModeAuto : QCamera::FocusModeManual);
        if (r.contains(valueKey)) camera.setFocusDistance(r.value(valueKey).toFloat());
    }
}
