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
    ToolSettings();

    float xyJogDistance() const { return xyJogDistance_; }
    float zJogDistance() const { return zJogDistance_; }
    // 0 while fast jog is on: the machine's own rapid rate applies.
    float xyJogSpeed() const { return fastJog_ ? 0.0f : xyJogSpeed_; }
    float zJogSpeed() const { return fastJog_ ? 0.0f : zJogSpeed_; }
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

    // From and to the settings object of a device profile. Saving does
    // nothing until a device was loaded, so one device's values never reach
    // another before it was loaded itself.
    void LoadFromDevice(const QJsonObject& deviceSettings);
    void SaveToDevice(QJsonObject& deviceSettings) const;

    // Initial values; no signal.
    void Clear();

signals:
    void updated(void* sender);

private:
    template<typename T> void store(T& member, T value, void* sender);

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
