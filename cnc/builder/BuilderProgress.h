#pragma once

#include "cnc/CutBuildReporter.h"
#include "cnc/builder/CutBuilder.h"
#include "geometry/ProgressReporter.h"

// The build's progress and cancel, handed to the medial-axis engine.
class BuilderProgress final : public ProgressReporter
{
public:
    explicit BuilderProgress(CutBuilder& builder)
        : builder(builder)
    {
    }
    void SetValue(int value) override
    {
        if (builder.progress) builder.progress->SetValue(value);
    }
    bool WasCanceled() override { return builder.CancelRequested(); }

private:
    CutBuilder& builder;
};
