#pragma once

#include "core/AxisPosition.h"

#include <QString>

#include <functional>

// The order and the failure rules of the probing wizard's actions, over hooks
// that the probing page fills with the machine-control object, its progress
// popup and its message boxes. Every job starts from the same machine
// position; a job that was not sent, a failed or cancelled wait or a pending
// alarm ends the sequence, and only a complete one returns to the start.
class ProbeSequence
{
public:
    // Hands one job over (axis 'x', 'y' or 'z', direction +1 or -1); 0 sent.
    std::function<int(char axis, int direction, const AxisPosition& start)> send;
    // Waits for the job with a cancellable popup; false when it failed or was cancelled.
    std::function<bool(const QString& text, const QString& failureTitle)> wait;
    std::function<void(const QString& title, const QString& text)> showCritical;
    // Lets the controller's last reports arrive without taking user input.
    std::function<void()> settle;
    std::function<bool()> alarmPending;
    // The move back in machine coordinates.
    std::function<void(const AxisPosition& start)> returnToStart;
    // A surface was found, so the edges may be probed now.
    std::function<void()> surfaceFound;

    // One edge or the surface; true when its wait succeeded. No settling.
    bool RunSingle(char axis, int direction, const AxisPosition& start);
    // Z, X and Y as selected (the x and y values give the directions), then
    // back to the start; true when it went back.
    bool RunAll(const AxisPosition& selection, const AxisPosition& start);

    static QString ProbingText(char axis);
    static QString FailureTitle(char axis);

private:
    // False when the job could not be sent or its wait failed; sent tells which.
    bool probe(char axis, int direction, const AxisPosition& start, bool& sent);
};
