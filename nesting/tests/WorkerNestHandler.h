#pragma once

// A Pack Wise page handler for tests: it runs each page's strip nester on a
// worker thread and previews the layout on the sources, as the live window
// does.

#include "nesting/LiveNestHandler.h"
#include "nesting/NestData.h"
#include "nesting/Packwise.h"
#include "nesting/StripNester.h"
#include "nesting/StripOptimizer.h"

#include <QList>
#include <QString>

#include <algorithm>
#include <thread>
#include <vector>

namespace testshapes {

// Whether the page keeps every part of a layout the search found: each one
// it took placed, and the command's page test keeping them all, or with
// further pages to come, every one that does not reach past the page's end
// (by more than the tolerance along it), those going to the next page. The
// strip's own length is no measure: it covers a unit or two past the
// copies.
inline bool FitsPage(const StripNestResult& found, int phase, const QList<Shape*>& remaining,
    const NestData& data, const Point2& origin, const DRect2& page, const Preferences& prefs)
{
    if (phase == StripNestExploreInfeasible || phase == StripNestSeparate) return false;
    int placed = 0, beyond = 0;
    for (qsizetype i = 0; i < found.transforms.size(); ++i) {
        const StripNestPartTransform& t = found.transforms[i];
        if (!t.placed) {
            if (!found.skipped.contains(int(i))) return false;
            continue;
        }
        ++placed;
        if (!prefs.NestMultisheet || i >= remaining.size()) continue;
        const DRect2 b = data.MovedBounds(remaining[i], t.Then(origin));
        const double along = std::max(t.tolerance, StripOpt::HeightToleranceAt(data.sheetReachAlong));
        if (b.x + b.width > page.x + page.width + along) ++beyond;
    }
    StripNestResult kept;
    return KeepInsidePage(found, remaining, data, origin, page, prefs.DockLockInner, kept) + beyond == placed;
}

// Runs each page's nester on a thread of its own and previews the layout on
// the sources, as the live window does; told to, it stops the run at its
// first layout, ends the page as the user's cancel or a failure would, or
// hands back a layout that places nothing.
class WorkerHandler : public LiveNestHandler
{
public:
    // The search runs until it holds a layout that places every part it can
    // within the page (FitsPage), however long a busy machine makes that,
    // rather than for a time, up to its own limit of seconds: a search that
    // finds none by then ends with its best layout, which the test judges.
    bool untilItFits = false;
    int seconds = 60;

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
        const DRect2 pageRect = PackwisePageRect(origin, width, height, prefs.DockPadding);
        std::thread worker([&] {
            result = nester.Run(
                [&](const StripNestResult& found, int phase) {
                    if (stop && phase == StripNestExplore) nester.Stop();
                    if (untilItFits && FitsPage(found, phase, remaining, data, origin, pageRect, prefs))
                        nester.Stop();
                },
                untilItFits ? seconds : 2);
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
