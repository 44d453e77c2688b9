#pragma once

#include "net/rest/RestCommand.h"
#include "net/rest/RestMachineSnapshot.h"

#include <QJsonObject>
#include <QString>

#include <optional>

// The checks of the machine-control routes: first the body (a value that is
// missing where one is needed, not a finite number, or a number the control
// panel would not take: 400 naming the field), then the command against the
// machine as the last poll saw it (outside the travel: 400; a job running or
// no connection: 409). The bridge runs the machine check again on the GUI
// thread right before the command runs, so a stale poll moves nothing.
// Nothing here touches the program: any thread.

struct RestRefusal
{
    int status = 400;
    QString message;
};
using RestCheck = std::optional<RestRefusal>;

// The machine refuses while one of these is true.
extern const char* const RestJobRunningText; // "a job is running"
extern const char* const RestNotConnectedText; // "the machine is not connected"
extern const char* const RestNoJobText; // "no job is running"

// The step below which a jog does not move the machine (millimetres): jog
// lines write thousandths of a millimetre or ten-thousandths of an inch, and
// a shorter step would go out as a move of 0.
constexpr double RestMinJogStep = 0.01;
// What the control panel's jog fields take: speeds in control units,
// steps in millimetres, and its spindle field in rpm.
constexpr double RestMaxJogSpeed = 99999.0;
constexpr double RestMaxJogStep = 10000.0;
constexpr int RestMaxSpindleRpm = 60000;
// Where a coordinate may lie on a device that gives no travel.
constexpr double RestUnknownTravelLimit = 100000.0;

RestCheck ParseJog(const QJsonObject& body, const RestMachineSnapshot& machine, RestCmd::Jog& command);
RestCheck ParseJogSettings(
    const QJsonObject& body, const RestMachineSnapshot& machine, RestCmd::JogSettings& command);
RestCheck ParseZeroEdit(const QJsonObject& body, RestCmd::ZeroEdit& command);
RestCheck ParseGoTo(const QJsonObject& body, RestCmd::GoTo& command);
RestCheck ParseAddSavedPosition(const QJsonObject& body, RestCmd::AddSavedPosition& command);
RestCheck ParseSpindleSpeed(const QJsonObject& body, RestCmd::SpindleSpeed& command);

// Whether the machine as seen takes the command now.
RestCheck CheckAgainstMachine(const RestCommand& command, const RestMachineSnapshot& machine);
RestCheck CheckAgainstMachine(const RestSimpleCommand& command, const RestMachineSnapshot& machine);
