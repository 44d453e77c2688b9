#pragma once

#include "net/rest/RestMachine.h"

// The REST bridge's machine: the current protocol of the application context
// and the one machine-control object (TheMachineControl), both looked up at
// each call, so that a device switch or a missing control panel is seen at
// once. Jogs take the plain jog steps: no keyboard modifier scales them.
class RestMachineControl : public RestMachine
{
public:
    bool hasProtocol() const override;
    bool isConnected() const override;
    bool isBusy() const override;
    bool isPaused() const override;
    float jobProgress() const override;
    bool supportsZ() const override;
    bool supportsOverrides() const override;
    void stop() override;
    void pause() override;
    void resume() override;

    bool hasMachineControl() const override;
    int speedOverridePercent() const override;
    int powerOverridePercent() const override;
    void jogXY(float dx, float dy) override;
    void jogZ(float dz) override;
    void home(int axis) override;
    void zero(int axis) override;
    void setWorkpieceZero(int axis, float millimetres) override;
    void goTo(const ToolPosition& target, OriginType origin) override;
    void toggleSpindle() override;
    void toggleCoolant() override;
    void toggleVacuum() override;
    void auxStop() override;
    void overrideSpeed(int step) override;
    void overridePower(int step) override;
};
