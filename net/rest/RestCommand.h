#pragma once

#include "core/AxisPosition.h"

#include <QString>

#include <optional>
#include <variant>

// What the REST route handlers hand the program. A handler posts one of these
// to RestBridge and answers at once; the bridge runs it later on the GUI
// thread (RestBridge::execute).

// The commands without data. Stops and pauses among them overtake queued
// RestCommands, so that a burst of jogs never delays a stop.
namespace RestSimple {
struct JobStop
{
};
struct JobPause
{
};
struct JobStart
{
};
struct JogStop
{
};
struct SpindleToggle
{
};
struct AuxStop
{
};
} // namespace RestSimple

using RestSimpleCommand = std::variant<RestSimple::JobStop, RestSimple::JobPause, RestSimple::JobStart,
    RestSimple::JogStop, RestSimple::SpindleToggle, RestSimple::AuxStop>;

// Lengths in millimetres or control-panel units as each route says; speeds
// likewise.
namespace RestCmd {
struct Jog
{
    QString axis;
    float distance = 0.0f; // 0 keeps the current jog step
};
struct JogSettings
{
    std::optional<float> xyDistance, zDistance, xySpeed, zSpeed;
};
struct Home
{
    QString axes;
};
struct Zero
{
    QString axes;
};
struct ZeroEdit
{
    std::optional<float> x, y, z;
};
struct GoTo
{
    std::optional<float> x, y, z;
    QString origin;
};
struct GoToSaved
{
    int index = -1;
};
struct AddSavedPosition
{
    QString name;
    float x = 0.0f, y = 0.0f, z = 0.0f;
    bool includeZ = false;
    bool workpiece = true;
};
struct SpindleSpeed
{
    int rpm = 0;
};
struct CoolantToggle
{
};
struct VacuumToggle
{
};
struct SpeedOverride
{
    QString action;
};
struct PowerOverride
{
    QString action;
};
struct SetUnits
{
    QString units;
};
struct ImportFile
{
    QString filePath;
    bool groupShapes = false;
    ToolPosition position; // x and y only
    QString origin;
};
struct OpenFile
{
    QString filePath;
};
} // namespace RestCmd

using RestCommand = std::variant<RestCmd::Jog, RestCmd::JogSettings, RestCmd::Home, RestCmd::Zero,
    RestCmd::ZeroEdit, RestCmd::GoTo, RestCmd::GoToSaved, RestCmd::AddSavedPosition, RestCmd::SpindleSpeed,
    RestCmd::CoolantToggle, RestCmd::VacuumToggle, RestCmd::SpeedOverride, RestCmd::PowerOverride,
    RestCmd::SetUnits, RestCmd::ImportFile, RestCmd::OpenFile>;
