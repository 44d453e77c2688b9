#pragma once

// Where long geometry operations report progress and learn of a cancel. The
// interactive form drives a modal progress dialog; headless callers and tests
// pass their own or none. Owned by the caller.
class ProgressReporter
{
public:
    virtual void SetValue(int value) = 0;
    // Also gives the user interface a chance to process pending events.
    virtual bool WasCanceled() = 0;

protected:
    ~ProgressReporter() = default;
};
