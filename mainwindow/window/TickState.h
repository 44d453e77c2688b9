#pragma once

#include <QElapsedTimer>

// The state of the window's 250 ms tick.
struct TickState
{
    // Restarted by every machine move and tool change; above 0, the tick
    // returns to the selection tool after toolIdleTimeoutMs of it.
    QElapsedTimer toolIdleTimer;
    int toolIdleTimeoutMs = 0;
    int timerId = 0;
    // Set while a job is generated or a long shape operation spins the event
    // loop: every timer event is ignored meanwhile.
    bool suspended = false;

    bool ToolIdleOver() const { return toolIdleTimeoutMs > 0 && toolIdleTimer.elapsed() > toolIdleTimeoutMs; }
};
