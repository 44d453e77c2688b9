#pragma once

#include "cnc/CutBuildReporter.h"
#include "cnc/builder/CutBuilder.h"
#include "geometry/ProgressReporter.h"

// The build's progress and cancel, handed to the geometry engines. An
// engine whose steps do not map onto the operation's progress range (the
// ring tree) hears the cancel only.
class BuilderProgress final : public ProgressReporter
{
public:
    explicit BuilderProgress(CutBuilder& builder, bool cancelOnly = false)
        : builder(builder)
        , cancelOnly(cancelOnly)
    {
    }
    void SetValue(int value) override
    {
        if (!cancelOnly && builder.progress) builder.progress->SetValue(value);
    }
    bool WasCanceled() override { return builder.CancelRequested(); }

private:
    CutBuilder& builder;
    bool cancelOnly = false;
};
