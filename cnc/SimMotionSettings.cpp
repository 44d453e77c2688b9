/*
 * Copies the motion settings from and to a JSON object. One table pairs keys with pointers to
 * float members, and both directions walk it, so each key is spelled once for reading and writing.
 * The fast white scan flag and its speed follow through two constants of their own.
 */
#include "cnc/SimMotionSettings.h"

#include "core/JsonMembers.h"

namespace {

// A row binds a key to a member, not to an object; this->*k.field picks that member in the
// settings at hand. A further float setting needs only a new row.
struct FloatKey
{
    const char* key;
    float SimMotionSettings::*field;
};

// Reading and writing order of the device keys.
constexpr FloatKey floatKeys[] = {
    { "Sim_MaxSpeedX", &SimMotionSettings::MaxSpeedX },
    { "Sim_MaxSpeedY", &SimMotionSettings::MaxSpeedY },
    { "Sim_MaxSpeedZ", &SimMotionSettings::MaxSpeedZ },
    { "Sim_MaxAccelX", &SimMotionSettings::MaxAccelX },
    { "Sim_MaxAccelY", &SimMotionSettings::MaxAccelY },
    { "Sim_MaxAccelZ", &SimMotionSettings::MaxAccelZ },
    { "Sim_ScanAccelX", &SimMotionSettings::ScanAccelX },
    { "Sim_ScanAccelY", &SimMotionSettings::ScanAccelY },
    { "Sim_ScanAccelZ", &SimMotionSettings::ScanAccelZ },
    { "Sim_RapidSpeed", &SimMotionSettings::RapidSpeed },
    { "Sim_CornerTolerance", &SimMotionSettings::CornerTolerance },
    { "Sim_GlobalFactor", &SimMotionSettings::GlobalFactor },
    { "Sim_SpeedFactor", &SimMotionSettings::SpeedFactor },
    { "Sim_MinCornerSpeed", &SimMotionSettings::MinCornerSpeed },
};

// Shared by loading and writing; the flag is a bool and cannot sit in the float table.
const QLatin1StringView fastWhiteScanKey("Sim_FastWhiteScan");
const QLatin1StringView fastWhiteScanSpeedKey("Sim_FastWhiteScanSpeed");

} // namespace

void SimMotionSettings::LoadSimSettings(const QJsonObject* settings)
{
    if (!settings) return;
    for (const FloatKey& k : floatKeys) ReadJsonFloat(*settings, QLatin1StringView(k.key), this->*k.field);
    ReadJsonBool(*settings, fastWhiteScanKey, FastWhiteScan);
    ReadJsonFloat(*settings, fastWhiteScanSpeedKey, FastWhiteScanSpeed);
}

void SimMotionSettings::WriteSimSettings(QJsonObject* settings) const
{
    if (!settings) return;
    for (const FloatKey& k : floatKeys) WriteJsonFloat(*settings, QLatin1StringView(k.key), this->*k.field);
    WriteJsonBool(*settings, fastWhiteScanKey, FastWhiteScan);
    WriteJsonFloat(*settings, fastWhiteScanSpeedKey, FastWhiteScanSpeed);
}
