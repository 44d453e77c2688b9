#pragma once

// The refit dialog as the refit tool sees it: options handed out, counts and
// calls recorded.
#include "editor/shapetools/RefitShapesPanel.h"

class StandInRefitPanel : public RefitShapesPanel
{
public:
    RefitSettings Options() const override { return options; }
    void ShowCounts(const RefitCounts& b, const RefitCounts& a) override
    {
        before = b;
        after = a;
        ++countUpdates;
    }
    void ShowPanel() override { shown = true; }
    void Dispose() override
    {
        disposed = true;
        if (disposedFlag) *disposedFlag = true;
    }

    RefitSettings options;
    RefitCounts before { -1, -1, -1 };
    RefitCounts after { -1, -1, -1 };
    int countUpdates = 0;
    bool shown = false;
    bool disposed = false;
    // Also set on Dispose, for a panel the test no longer holds.
    bool* disposedFlag = nullptr;
};
