#pragma once

#include "core/AxisPosition.h"

#include <QObject>

#include <mutex>

// What the machine reports: positions, probe contacts and outputs. The one
// core object that several threads touch: stream threads write it, the GUI
// thread and the REST bridge read it. Every access holds the recursive mutex,
// also while emitting, so a directly connected slot may read the state again.
class ToolState : public QObject
{
    Q_OBJECT

public:
    ToolState();

    // Machine (1) or work (2) position; four zero axes for any other kind.
    AxisPosition GetPosition(int kind) const;
    AxisPosition GetWorkOffset() const;
    AxisPosition LastProbe() const;
    AxisPosition FirstProbe() const;

    void UpdatePosition(const AxisPosition& position, int kind, void* sender);
    void UpdateBothPositions(const AxisPosition& position, void* sender);
    void UpdateWorkOffset(const AxisPosition& position, void* sender);
    void SetProbePosition(const AxisPosition& position, void* sender);
    // Last probe Z minus first probe Z, 0 unless both have a Z.
    float ProbeZDelta() const;

    // Forgets the probe contacts and both Z flags; emits only with a sender,
    // and then even when nothing changed.
    void Reset(void* sender);
    // Initial values; no signal.
    void Clear();

    AxisPosition ConvertPosition(const AxisPosition& position, int from, int to) const;

    bool spindleOn() const;
    bool coolantOn() const;
    bool vacuumOn() const;
    float toolLevel() const;
    bool flagA() const;
    bool flagB() const;
    void setSpindleOn(bool on, void* sender);
    void setCoolantOn(bool on, void* sender);
    void setVacuumOn(bool on, void* sender);
    void setToolLevel(float level, void* sender);
    void SetFlagA(bool value);
    void SetFlagB(bool value);

signals:
    void updated(void* sender);

private:
    template<typename T> T load(const T& member) const;
    // Sets the member under the lock; a change emits unless notify is false.
    template<typename T> void store(T& member, T value, void* sender, bool notify = true);
    void merge(AxisPosition& target, const AxisPosition& position, void* sender);

    AxisPosition machinePosition;
    AxisPosition workPosition;
    AxisPosition workOffset;
    AxisPosition lastProbe;
    AxisPosition firstProbe;
    bool spindleOn_ = false;
    float toolLevel_ = 0.0f;
    bool vacuumOn_ = false;
    bool coolantOn_ = false;
    bool flagA_ = false;
    bool flagB_ = false;
    mutable std::recursive_mutex mutex;
};
