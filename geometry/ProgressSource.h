#pragma once

#include "geometry/ProgressReporter.h"

#include <QString>

#include <memory>

// One stretch of reported work, from its start to its destruction. Work that
// learns how much is left as it goes may change its maximum.
class ProgressTask : public ProgressReporter
{
public:
    virtual ~ProgressTask() = default;
    virtual void SetMaximum(int maximum) = 0;
};

// Where jobs that run several stretches of work get a reporter for each: the
// interactive form opens a modal progress dialog per task (geometry_widgets),
// headless callers and tests pass their own or none.
class ProgressSource
{
public:
    virtual ~ProgressSource() = default;

    // A task running from 0 to maximum, shown once it has lasted
    // minimumDuration milliseconds; only a cancellable one offers Cancel.
    // May return null, when nothing is to be reported.
    virtual std::unique_ptr<ProgressTask> Begin(
        const QString& label, int maximum, int minimumDuration, bool cancellable)
        = 0;
};
