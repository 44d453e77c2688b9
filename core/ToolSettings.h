#pragma once

#include "core/AxisPosition.h"

#include <QObject>

class QJsonObject;

// What the user asked for on the machine-control panels: jog steps and
// speeds, outputs and the position frame. GUI thread only.
class ToolSettings : public QObject
{
    Q_OBJECT

public:
    // The slowest jog and go-to speed (millimetres per second) a move goes
    // out with: slower feeds write as F0, which controllers refuse or take
    // as no motion. A speed of 0 stays 0 (the machine's own rate, as with
    // fast jog); any other speed below this, or one that is no number, is
    // stored as this.
    static constexpr float MinJogSpeed = 0.1f;
    static float BoundedJogSpeed(float value);

    ToolSettings();

    float xyJogDistance() const { return xyJogDistance_; }
    float zJogDistance() const { return zJogDistance_; }
    // 0 while fast jog is on: the machine's own rapid rate applies.
    float xyJogSpeed() const { return fastJog_ ? 0.0f : xyJogSpeed_; }
    float zJogSpeed() const { return fastJog_ ? 0.0f : zJogSpeed_; }
    // The speeds set, whether fast jog is on or not.
    float xyJogSpeedSetting() const { return xyJogSpeed_; }
    float zJogSpeedSetting() const { return zJogSpeed_; }
    bool continuousJog() const { return continuousJog_; }
    bool fastJog() const { return fastJog_; }
    int positionFrame() const { return positionFrame_; }
    bool spindleEnabled() const { return spindleEnabled_; }
    float spindleSpeed() const { return spindleSpeed_; }
    bool coolantEnabled() const { return coolantEnabled_; }
    bool vacuumEnabled() const { return vacuumEnabled_; }
    AxisPosition gotoPosition() const { return gotoPosition_; }
    bool loadedFromDevice() const { return loadedFromDevice_; }

    void setXYJogDistance(float value, void* sender);
    void setZJogDistance(float value, void* sender);
    void setXYJogSpeed(float value, void* sender);
    void setZJogSpeed(float value, void* sender);
    void setSpindleSpeed(float value, void* sender);
    void setContinuousJog(bool value, void* sender);
    void setFastJog(bool value, void* sender);
    void setSpindleEnabled(bool value, void* sender);
    void setCoolantEnabled(bool value, void* sender);
    void setVacuumEnabled(bool value, void* sender);
    void setPositionFrame(int value, void* sender);
    void setGotoPosition(const AxisPosition& value, void* sender);

    // Loading takes the values of a device (UserDeviceDef::ToolSettingsValues:
    // those saved into its settings object, else its own defaults); saving
    // writes them into the device's settings object. Saving does nothing
    // until a device was loaded, so one device's values never reach another
    // before it was loaded itself.
    void LoadFromDevice(const QJsonObject& deviceValues);
    void SaveToDevice(QJsonObject& deviceSettings) const;

    // Initial values; no signal.
    void Clear();

signals:
    void updated(void* sender);

private:
    template<typename T> void store(T& member, T value, void* sender);
    void storeSpeed(float& member, float value, void* sender);

    AxisPosition gotoPosition_;
    float xyJogDistance_ = 0.0f;
    float zJogDistance_ = 0.0f;
    float xyJogSpeed_ = 0.0f;
    float zJogSpeed_ = 0.0f;
    bool continuousJog_ = false;
    bool fastJog_ = false;
    int positionFrame_ = 1;
    bool spindleEnabled_ = false;
    float spindleSpeed_ = 0.0f;
    bool coolantEnabled_ = false;
    bool vacuumEnabled_ = false;
    bool loadedFromDevice_ = false;
};
