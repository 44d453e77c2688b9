#pragma once

#include "core/AxisPosition.h"

// The machine as the REST bridge reaches it: the current protocol and the
// machine-control object, which live above this library. The machine library
// implements it (RestMachineControl) and the main window hands it to the
// bridge. Everything runs on the GUI thread.
//
// Without a protocol the queries answer false (progress -1); without the
// machine-control object the percentages are 100 and the actions do nothing.
class RestMachine
{
public:
    virtual ~RestMachine();

    // Of the current protocol.
    virtual bool hasProtocol() const = 0;
    virtual bool isConnected() const = 0;
    virtual bool isBusy() const = 0;
    virtual bool isPaused() const = 0;
    // 0 to 1, negative without progress to give.
    virtual float jobProgress() const = 0;
    virtual bool supportsZ() const = 0;
    // Realtime speed, power and output overrides.
    virtual bool supportsOverrides() const = 0;
    // Ends the running job or motion.
    virtual void stop() = 0;
    virtual void pause() = 0;
    virtual void resume() = 0;

    // Of the machine control.
    virtual bool hasMachineControl() const = 0;
    virtual int speedOverridePercent() const = 0;
    virtual int powerOverridePercent() const = 0;
    // One step of the current jog distance per non-zero direction (-1, 0, +1).
    virtual void jogXY(float dx, float dy) = 0;
    virtual void jogZ(float dz) = 0;
    // axis 0 X, 1 Y, 2 Z, -1 all.
    virtual void home(int axis) = 0;
    virtual void zero(int axis) = 0;
    virtual void setWorkpieceZero(int axis, float millimetres) = 0;
    virtual void goTo(const ToolPosition& target, OriginType origin) = 0;
    // The output buttons: plain toggles while idle, realtime toggles in a job.
    virtual void toggleSpindle() = 0;
    virtual void toggleCoolant() = 0;
    virtual void toggleVacuum() = 0;
    // Coolant, vacuum and tool off.
    virtual void auxStop() = 0;
    // step 0 reset to 100 %, +-1 small, +-2 large.
    virtual void overrideSpeed(int step) = 0;
    virtual void overridePower(int step) = 0;
};
