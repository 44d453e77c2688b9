#pragma once

// A Pack Wise page handler for tests: it runs each page's strip nester on a
// worker thread and previews the layout on the sources, as the live window
// does.

#include "nesting/LiveNestHandler.h"
#include "nesting/NestData.h"
#include "nesting/Packwise.h"
#include "nesting/StripNester.h"

#include <QList>
#include <QString>

#include <thread>
#include <vector>

namespace testshapes {

// Whether a layout the search found places every part it took within a
// strip no longer than the page.
inline bool Fits(const StripNestResult& found, int phase, float width)
{
    if (phase == StripNestExploreInfeasible || phase == StripNestSeparate || found.stripWidth > width)
        return false;
    for (qsizetype i = 0; i < found.transforms.size(); ++i)
        if (!found.transforms[i].placed && !found.skipped.contains(int(i))) return false;
    return true;
}

// Runs each page's nester on a thread of its own and previews the layout on
// the sources, as the live window does; told to, it stops the run at its
// first layout, ends the page as the user's cancel or a failure would, or
// hands back a layout that places nothing.
class WorkerHandler : public LiveNestHandler
{
public:
    // The search runs until it holds a layout that places every part it can
    // within the page, however long a busy machine makes that, rather than
    // for a time.
    bool untilItFits = false;

    struct Call
    {
        int page, placedBefore, total, remaining;
        float height, width;
        Point2 origin;
    };

    StripNestResult PerformLiveNesting(const Preferences& prefs, const NestData& data,
        const QList<Shape*>& remaining, QList<Shape*>& sources, QList<Matrix2>& liveTransforms,
        const Point2& origin, float height, float width, int page, int placedBefore, int total) override
    {
        calls.push_back({ page, placedBefore, total, int(remaining.size()), height, width, origin });
        StripNester nester(prefs, height, data.OwnFrames(remaining), step, data.sheetReach);
        StripNestResult result;
        const bool stop = page == stopOnPage;
        std::thread worker([&] {
            result = nester.Run(
                [&](const StripNestResult& found, int phase) {
                    if (stop && phase == StripNestExplore) nester.Stop();
                    if (untilItFits && Fits(found, phase, width)) nester.Stop();
                },
                untilItFits ? 600 : 2);
        });
        worker.join();
        if (result.status == StripNestDone) {
            ApplyTransforms(sources, liveTransforms);
            ShowPackWiseLayout(result, remaining, data, origin, prefs.DockPadding, prefs.DockLockInner);
            if (stop) result.status = StripNestStopped;
        }
        if (page == emptyOnPage)
            for (StripNestPartTransform& t : result.transforms)
                t.placed = false;
        if (page == cancelOnPage) result.status = StripNestCancelled;
        if (page == failOnPage) result = { StripNestFailed, QStringLiteral("failed"), 0, 0, {}, {} };
        return result;
    }

    std::vector<Call> calls;
    float step = 90; // of the turns, where rotation is not locked
    int stopOnPage = -1;
    int cancelOnPage = -1;
    int failOnPage = -1;
    int emptyOnPage = -1; // the run places nothing
};

} // namespace testshapes
