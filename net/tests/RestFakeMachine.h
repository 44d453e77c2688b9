/*
 * Stands in for a real machine in the REST tests, so that commands can be followed from a route
 * through the bridge to the machine. A test installs the fake on its bridge, sets the state fields
 * the server side will read, and sends its requests. Commands wait in the bridge's queues until
 * the event loop runs, so RunPostedCommands has to be called before the recorded texts are
 * compared. The state fields are not altered by the actions: after a pause, isPaused still gives
 * what the test set.
 */
#pragma once

#include "net/rest/RestBridge.h"
#include "net/rest/RestMachine.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QStringList>
#include <QThread>

#include <functional>

// A machine whose state the test sets and which records every action, one
// text per call ("jogXY 1 -1", "home 0").
class FakeMachine : public RestMachine
{
public:
    // The defaults describe a connected, idle machine with a Z axis and machine control but
    // without overrides. A test changes just what its case is about.
    bool protocol = true;
    bool connected = true;
    bool busy = false;
    bool paused = false;
    float progress = -1.0f;
    bool z = true;
    bool overrides = false;
    bool control = true;
    int speed = 100;
    int power = 100;
    QStringList calls;
    // Run inside a jog or an output toggle, after the call is recorded: a
    // test opens its "message box" there.
    std::function<void()> onJog;
    std::function<void()> onToggle;

    bool hasProtocol() const override { return protocol; }
    bool isConnected() const override { return connected; }
    bool isBusy() const override { return busy; }
    bool isPaused() const override { return paused; }
    float jobProgress() const override { return progress; }
    bool supportsZ() const override { return z; }
    bool supportsOverrides() const override { return overrides; }
    void stop() override { calls << QStringLiteral("stop"); }
    void pause() override { calls << QStringLiteral("pause"); }
    void resume() override { calls << QStringLiteral("resume"); }
    bool hasMachineControl() const override { return control; }
    int speedOverridePercent() const override { return speed; }
    int powerOverridePercent() const override { return power; }
    void jogXY(float dx, float dy) override
    {
        calls << QStringLiteral("jogXY %1 %2").arg(dx).arg(dy);
        // An unset hook is skipped, as calling an empty std::function would throw. A set one runs
        // before jogXY returns, so whatever it does happens in the middle of the command.
        if (onJog) onJog();
    }
    void jogZ(float dz) override { calls << QStringLiteral("jogZ %1").arg(dz); }
    void home(int axis) override { calls << QStringLiteral("home %1").arg(axis); }
    void zero(int axis) override { calls << QStringLiteral("zero %1").arg(axis); }
    void setWorkpieceZero(int axis, float mm) override
    {
        calls << QStringLiteral("setWorkpieceZero %1 %2").arg(axis).arg(mm);
    }
    void goTo(const ToolPosition& t, OriginType origin) override
    {
        // An axis without a value is written as "-", which keeps it apart from a real 0. With x 5,
        // no y, z 0 and an origin numbered 1 the record reads "goTo 5 - 0 1".
        const auto axis = [](const AxisPosition::Axis& a) {
            return a.hasValue ? QString::number(a.value) : QStringLiteral("-");
        };
        calls << QStringLiteral("goTo %1 %2 %3 %4").arg(axis(t.x), axis(t.y), axis(t.z)).arg(int(origin));
    }
    void toggleSpindle() override { calls << QStringLiteral("toggleSpindle"); }
    void toggleCoolant() override
    {
        calls << QStringLiteral("toggleCoolant");
        if (onToggle) onToggle();
    }
    void toggleVacuum() override { calls << QStringLiteral("toggleVacuum"); }
    void auxStop() override { calls << QStringLiteral("auxStop"); }
    void overrideSpeed(int step) override { calls << QStringLiteral("overrideSpeed %1").arg(step); }
    void overridePower(int step) override { calls << QStringLiteral("overridePower %1").arg(step); }
};

// Installs a FakeMachine on the bridge and returns it (owned by the bridge).
inline FakeMachine& InstallFakeMachine(RestBridge& bridge)
{
    auto machine = std::make_unique<FakeMachine>();
    // Taken before the move, which leaves the pointer null. The object itself stays in place, so
    // the reference holds for as long as the bridge keeps this machine.
    FakeMachine& fake = *machine;
    bridge.setMachine(std::move(machine));
    return fake;
}

// Lets the bridge's consumer run everything posted so far on this thread.
inline void RunPostedCommands(RestBridge& bridge, int settleMs = 50)
{
    QElapsedTimer clock;
    clock.start();
    // Both queues have to be empty, and the 5 seconds keep a command that is never taken from
    // hanging the test.
    while ((bridge.queuedCommands() > 0 || bridge.queuedSimpleCommands() > 0) && clock.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    clock.restart();
    // An empty queue does not show that the last command's follow-up events have run, so the loop
    // goes on for the settle time.
    while (clock.elapsed() < settleMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}
