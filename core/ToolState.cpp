/*
 * Keeps the reported machine state behind one mutex and announces changes through updated(sender).
 * Single values are written through store and positions through merge, and both stay silent when
 * nothing changed. Getters return copies taken under the lock, so no caller holds a reference into
 * the state. Because the signal goes out inside the lock, a directly connected slot runs with the
 * mutex held and keeps other threads waiting until it returns.
 */
#include "core/ToolState.h"

#include <QDebug>

using Lock = std::lock_guard<std::recursive_mutex>;

template<typename T> T ToolState::load(const T& member) const
{
    Lock lock(mutex);
    // The returned copy is made before the lock is released, so the axes of a position cannot come
    // out half old and half new.
    return member;
}

template<typename T> void ToolState::store(T& member, T value, void* sender, bool notify)
{
    Lock lock(mutex);
    // Drops repeated reports: a second setSpindleOn(true) ends here and emits nothing.
    if (member == value) return;
    member = value;
    if (notify) emit updated(sender);
}

void ToolState::merge(AxisPosition& target, const AxisPosition& position, void* sender)
{
    Lock lock(mutex);
    if (target.Merge(position)) emit updated(sender);
}

ToolState::ToolState()
{
    Clear();
}

void ToolState::Clear()
{
    // Locked although the device is closed by then: a stream thread that is
    // still winding down must not see half of the reset.
    Lock lock(mutex);
    machinePosition = AxisPosition(0, 0, 0, 0);
    workPosition = AxisPosition(0, 0, 0, 0);
    workOffset = AxisPosition(0, 0, 0, 0);
    lastProbe = AxisPosition();
    firstProbe = AxisPosition();
    spindleOn_ = false;
    toolLevel_ = 0.0f;
    vacuumOn_ = false;
    coolantOn_ = false;
    flagA_ = false;
    flagB_ = false;
}

AxisPosition ToolState::GetPosition(int kind) const
{
    Lock lock(mutex);
    if (kind == OT_MACHINE) return machinePosition;
    if (kind == OT_WORKPIECE) return workPosition;
    return AxisPosition(0, 0, 0, 0);
}

AxisPosition ToolState::GetWorkOffset() const
{
    return load(workOffset);
}

AxisPosition ToolState::LastProbe() const
{
    return load(lastProbe);
}

AxisPosition ToolState::FirstProbe() const
{
    return load(firstProbe);
}

void ToolState::UpdatePosition(const AxisPosition& position, int kind, void* sender)
{
    if (kind == OT_MACHINE)
        merge(machinePosition, position, sender);
    else if (kind == OT_WORKPIECE)
        merge(workPosition, position, sender);
}

void ToolState::UpdateBothPositions(const AxisPosition& position, void* sender)
{
    Lock lock(mutex);
    // The results go into two variables because joining the calls with || would skip the work
    // position whenever the machine position changed. One lock and one signal cover both.
    const bool machine = machinePosition.Merge(position);
    const bool work = workPosition.Merge(position);
    if (machine || work) emit updated(sender);
}

void ToolState::UpdateWorkOffset(const AxisPosition& position, void* sender)
{
    merge(workOffset, position, sender);
}

void ToolState::SetProbePosition(const AxisPosition& position, void* sender)
{
    Lock lock(mutex);
    bool changed = false;
    // The first contact is kept once it has a Z, while every contact goes into lastProbe. Contacts
    // at Z -1 and then -3 leave first at -1 and last at -3, so ProbeZDelta gives -2. Reset or
    // Clear starts a new pair.
    if (!firstProbe.z.hasValue) {
        qDebug() << "Set First Probe: " << (position.z.hasValue ? position.z.value : 0.0f);
        changed = firstProbe.Merge(position);
    }
    changed |= lastProbe.Merge(position);
    if (changed) emit updated(sender);
}

float ToolState::ProbeZDelta() const
{
    Lock lock(mutex);
    if (!firstProbe.z.hasValue || !lastProbe.z.hasValue) return 0.0f;
    qDebug() << "FPV: " << firstProbe.z.value;
    qDebug() << "LPV: " << lastProbe.z.value;
    return lastProbe.z.value - firstProbe.z.value;
}

void ToolState::Reset(void* sender)
{
    Lock lock(mutex);
    lastProbe.ClearValues();
    firstProbe.ClearValues();
    flagA_ = false;
    flagB_ = false;
    if (sender) emit updated(sender);
}

// The offset is the machine position of the work zero: with an X offset of 100, work X 5 becomes
// machine X 105, and the way back subtracts 100. Relative values are distances from the current
// position in the other frame. A pair of kinds not handled here returns p unchanged.
AxisPosition ToolState::ConvertPosition(const AxisPosition& p, int from, int to) const
{
    Lock lock(mutex);
    if (from == to) return p;
    switch (to) {
    case OT_RELATIVE:
        return from == OT_MACHINE ? p - machinePosition : from == OT_WORKPIECE ? p - workPosition : p;
    case OT_MACHINE:
        return from == OT_RELATIVE ? p + machinePosition : from == OT_WORKPIECE ? p + workOffset : p;
    case OT_WORKPIECE:
        return from == OT_RELATIVE ? p + workPosition : from == OT_MACHINE ? p - workOffset : p;
    default:
        return p;
    }
}

bool ToolState::spindleOn() const
{
    return load(spindleOn_);
}

bool ToolState::coolantOn() const
{
    return load(coolantOn_);
}

bool ToolState::vacuumOn() const
{
    return load(vacuumOn_);
}

float ToolState::toolLevel() const
{
    return load(toolLevel_);
}

bool ToolState::flagA() const
{
    return load(flagA_);
}

bool ToolState::flagB() const
{
    return load(flagB_);
}

void ToolState::setSpindleOn(bool on, void* sender)
{
    store(spindleOn_, on, sender);
}

void ToolState::setCoolantOn(bool on, void* sender)
{
    store(coolantOn_, on, sender);
}

void ToolState::setVacuumOn(bool on, void* sender)
{
    store(vacuumOn_, on, sender);
}

void ToolState::setToolLevel(float level, void* sender)
{
    store(toolLevel_, level, sender);
}

// Passes notify as false, so no slot hears of a flag change; code that waits for a flag has to
// read it.
void ToolState::SetFlagA(bool value)
{
    store(flagA_, value, nullptr, false);
}

void ToolState::SetFlagB(bool value)
{
    store(flagB_, value, nullptr, false);
}
