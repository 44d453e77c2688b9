#pragma once

// Pack Wise's strip nester: part shapes become the strip interface's items
// (padded outlines, or oriented rectangles where an outline cannot serve),
// one optimiser run turns them into layouts, and each layout comes back as
// one transform per shape. One nester per attempt: build it on the GUI
// thread, call Run on a worker thread, Stop from anywhere.

#include "core/DMatrix2.h"
#include "core/DPoint2.h"
#include "core/Matrix2.h"
#include "core/Point2.h"
#include "nesting/StripNest.h"
#include "nesting/StripOptimizer.h"

#include <QList>
#include <QSet>
#include <QString>

#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

class Preferences;
class Shape;
struct NestData;

enum StripNestStatus : int
{
    StripNestDone = 0,
    StripNestFailed = 1,
    StripNestCancelled = 2,
    StripNestStopped = 3
};

// Where one shape goes: the shape's points move by transform when placed.
struct StripNestPartTransform
{
    Matrix2 transform;
    bool placed = false;
    // The same move as the nester formed it, in double: a part moves by as
    // far as it was drawn from the strip, and floats hold such a translation
    // only to their step there (a thousandth of a millimetre at 10 m), more
    // than a layout that fills the sheet to a ten-thousandth leaves over.
    std::optional<DMatrix2> precise {};
    // How far the part may stand out of its strip (StripOpt::HeightToleranceAt
    // at the reach the nester gave it): the tolerance by which the
    // optimiser placed it, which the page it lands on allows it too.
    double tolerance = StripOpt::HeightTolerance;

    // The move followed by the move by origin, in double where the nester
    // formed it so.
    DMatrix2 Then(const Point2& origin) const;
};

struct StripNestResult
{
    int status = StripNestCancelled;
    QString message; // the failure text when Failed
    float stripWidth = 0.0f;
    float density = 0.0f;
    // One entry per shape given to the nester, in that order.
    QList<StripNestPartTransform> transforms;
    // Indices of the shapes that could not become items.
    QSet<int> skipped;
};

class StripNester
{
public:
    using Progress = std::function<void(const StripNestResult& result, int phase)>;

    // sheetReach: the largest coordinate at which the floats of the sheet's
    // edges the strip stands between were rounded (where the sheet was
    // measured), which bounds how exactly its height is known.
    StripNester(const Preferences& prefs, float stripHeight, const QList<Shape*>& shapes, float rotationStep,
        double sheetReach = 0);
    ~StripNester();
    StripNester(const StripNester&) = delete;
    StripNester& operator=(const StripNester&) = delete;

    // Blocks; progress is called from inside the run only, on a thread that
    // is not the GUI thread. Seconds split 80 % exploring, the rest compressing.
    StripNestResult Run(Progress progress, int seconds);
    // Asks a running Run to finish with its best layout; any thread.
    void Stop();
    // The exploration and compression seconds of a budget.
    static std::pair<int, int> SplitSeconds(int seconds);

    // The accepted parts (the total a dialog counts placed parts against).
    int ItemCount() const { return int(items.size()); }
    const std::vector<StripNestItem>& Items() const { return items; }
    const std::vector<float>& Rotations() const { return rotations; }
    // Each item's outline as handed over: measured in its shape's own frame
    // (where the shape's world transform only moves it), from its own
    // corner (where that leaves its points as they were).
    const std::vector<std::vector<Point2>>& Outlines() const { return outlines; }
    // Where in the design each item's outline was measured from.
    const std::vector<DPoint2>& Offsets() const { return offsets; }
    // The largest coordinate of each item's outline where it was measured,
    // in its own frame or in the design, or of the sheet's edges where they
    // lie farther out: the precision its fit is known to.
    const std::vector<float>& Reaches() const { return reaches; }
    // The shape index of each item.
    const std::vector<std::int64_t>& ItemShapes() const { return itemShapes; }
    const QSet<int>& Skipped() const { return skipped; }

    // A layout as one transform per shape; placements naming no item, or an
    // item without a shape, are ignored.
    StripNestResult Convert(const StripNestSolution& solution) const;

    // The interface's progress callback; userData is the nester.
    static void OnProgress(const StripNestSolution* solution, int32_t phase, void* userData);

private:
    std::vector<std::vector<Point2>> outlines;
    std::vector<DPoint2> offsets;
    std::vector<float> reaches;
    std::vector<StripNestItem> items;
    std::vector<float> rotations;
    std::vector<std::int64_t> itemShapes;
    int shapeCount = 0;
    StripNestInstance instance {};
    QSet<int> skipped;
    StripNestHandle* handle = nullptr;
    std::mutex progressLock; // reports may come from the optimiser's own threads
    Progress progress;
};

// Puts the layout onto the source shapes for a live preview (no undo step):
// placed parts' sources take their new transforms; the others move along x
// so that their right edge lies half a spacing left of the origin.
void ShowPackWiseLayout(const StripNestResult& result, const QList<Shape*>& parts, const NestData& data,
    const Point2& origin, float spacing, bool lockInner);
