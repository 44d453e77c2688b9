/*
 * Holds the requested jog, spindle, coolant and vacuum settings and announces changes through the
 * updated signal. The setters end in store, which stays silent when nothing changed; the two jog
 * speeds pass a lower bound first. LoadFromDevice and SaveToDevice exchange part of the settings
 * with a JSON profile without emitting, and saving does nothing until a load has followed the last
 * Clear.
 */
#include "core/ToolSettings.h"

#include "core/JsonMembers.h"

#include <QJsonObject>

#include <cmath>

namespace {

// These names are the stored format: after renaming one, values saved under the old name are no
// longer found.
const QLatin1StringView keyXYDistance("MoveJogDistance");
const QLatin1StringView keyXYSpeed("MoveJogSpeed");
const QLatin1StringView keyZDistance("MoveJogZDistance");
const QLatin1StringView keyZSpeed("MoveJogZSpeed");
const QLatin1StringView keyToolPower("ToolPower");
const QLatin1StringView keyFromOrigin("MoveJogFromOrigin");
const QLatin1StringView keyContinuous("JogContinuous");

bool same(float a, float b)
{
    return a == b; // NaN is never the same, so storing it always notifies
}

bool same(bool a, bool b)
{
    return a == b;
}

bool same(int a, int b)
{
    return a == b;
}

bool same(const AxisPosition& a, const AxisPosition& b)
{
    auto axis = [](const AxisPosition::Axis& p, const AxisPosition::Axis& q) {
        // Two axes without a value are equal whatever number they hold; an axis with a value never
        // equals one without.
        return p.hasValue == q.hasValue && (!p.hasValue || p.value == q.value);
    };
    return axis(a.x, b.x) && axis(a.y, b.y) && axis(a.z, b.z) && axis(a.u, b.u);
}

} // namespace

// Zero passes as it is. Any other value that is negative, too small, NaN or infinite becomes
// MinJogSpeed, so even positive infinity ends at the minimum.
float ToolSettings::BoundedJogSpeed(float value)
{
    if (value == 0.0f) return 0.0f;
    return std::isfinite(value) && value >= MinJogSpeed ? value : MinJogSpeed;
}

ToolSettings::ToolSettings()
{
    Clear();
}

void ToolSettings::Clear()
{
    // Members are written directly, so no signal is emitted.
    gotoPosition_ = AxisPosition(0, 0, 0, 0);
    xyJogDistance_ = zJogDistance_ = xyJogSpeed_ = zJogSpeed_ = 0.0f;
    continuousJog_ = fastJog_ = false;
    positionFrame_ = 1;
    spindleEnabled_ = false;
    spindleSpeed_ = 0.0f;
    coolantEnabled_ = vacuumEnabled_ = false;
    // Blocks saving again until the next load, so these initial values cannot replace those of a
    // profile.
    loadedFromDevice_ = false;
}

template<typename T> void ToolSettings::store(T& member, T value, void* sender)
{
    // This test stops feedback loops: a view that writes back the value it was just told causes no
    // further signal. The member is assigned before the signal, so receivers already read the new
    // value.
    if (same(member, value)) return;
    member = value;
    emit updated(sender);
}

void ToolSettings::setXYJogDistance(float value, void* sender)
{
    store(xyJogDistance_, value, sender);
}

void ToolSettings::setZJogDistance(float value, void* sender)
{
    store(zJogDistance_, value, sender);
}

void ToolSettings::storeSpeed(float& member, float value, void* sender)
{
    const float kept = BoundedJogSpeed(value);
    // An accepted speed takes the normal path. A bounded one, such as -5 or NaN (which never
    // equals itself), is announced even if the member already held the minimum.
    if (kept == value) {
        store(member, value, sender);
        return;
    }
    // The view that gave the value shows it still: every view is told.
    member = kept;
    emit updated(nullptr);
}

void ToolSettings::setXYJogSpeed(float value, void* sender)
{
    storeSpeed(xyJogSpeed_, value, sender);
}

void ToolSettings::setZJogSpeed(float value, void* sender)
{
    storeSpeed(zJogSpeed_, value, sender);
}

void ToolSettings::setSpindleSpeed(float value, void* sender)
{
    store(spindleSpeed_, value, sender);
}

void ToolSettings::setContinuousJog(bool value, void* sender)
{
    store(continuousJog_, value, sender);
}

void ToolSettings::setFastJog(bool value, void* sender)
{
    store(fastJog_, value, sender);
}

void ToolSettings::setSpindleEnabled(bool value, void* sender)
{
    store(spindleEnabled_, value, sender);
}

void ToolSettings::setCoolantEnabled(bool value, void* sender)
{
    store(coolantEnabled_, value, sender);
}

void ToolSettings::setVacuumEnabled(bool value, void* sender)
{
    store(vacuumEnabled_, value, sender);
}

void ToolSettings::setPositionFrame(int value, void* sender)
{
    store(positionFrame_, value, sender);
}

void ToolSettings::setGotoPosition(const AxisPosition& value, void* sender)
{
    store(gotoPosition_, value, sender);
}

void ToolSettings::LoadFromDevice(const QJsonObject& s)
{
    // The readers fill the members directly, bypassing the setters, so loading emits no signal.
    ReadJsonFloat(s, keyXYDistance, xyJogDistance_);
    ReadJsonFloat(s, keyXYSpeed, xyJogSpeed_);
    ReadJsonFloat(s, keyZDistance, zJogDistance_);
    ReadJsonFloat(s, keyZSpeed, zJogSpeed_);
    ReadJsonFloat(s, keyToolPower, spindleSpeed_);
    // A profile edited by hand, or written by another program, may hold any number.
    xyJogSpeed_ = BoundedJogSpeed(xyJogSpeed_);
    zJogSpeed_ = BoundedJogSpeed(zJogSpeed_);
    // The profile keeps the frame as "jog from the work origin".
    bool fromOrigin = positionFrame_ == OT_WORKPIECE;
    // The frame changes only if the reader reports success; otherwise it keeps its value, even one
    // that is neither of the two named frames.
    if (ReadJsonBool(s, keyFromOrigin, fromOrigin)) positionFrame_ = fromOrigin ? OT_WORKPIECE : OT_MACHINE;
    ReadJsonBool(s, keyContinuous, continuousJog_);
    // Set even if the object held none of the keys, so saving is possible from here on.
    loadedFromDevice_ = true;
}

void ToolSettings::SaveToDevice(QJsonObject& s) const
{
    // Before a load the members do not stem from the profile, and writing them would overwrite
    // what it holds.
    if (!loadedFromDevice_) return;
    // The goto position, fast jog and the spindle, coolant and vacuum switches are not written, so
    // they do not outlast a Clear.
    WriteJsonFloat(s, keyXYDistance, xyJogDistance_);
    WriteJsonFloat(s, keyXYSpeed, xyJogSpeed_);
    WriteJsonFloat(s, keyZDistance, zJogDistance_);
    WriteJsonFloat(s, keyZSpeed, zJogSpeed_);
    WriteJsonFloat(s, keyToolPower, spindleSpeed_);
    // Any frame other than OT_WORKPIECE is stored as false and comes back as OT_MACHINE.
    WriteJsonBool(s, keyFromOrigin, positionFrame_ == OT_WORKPIECE);
    WriteJsonBool(s, keyContinuous, continuousJog_);
}
