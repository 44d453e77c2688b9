#pragma once

// What the user chose to nest: one row per selected shape (part or container, its
// count, lock and rotation), the nesting options, and the rule that links a shape
// lying inside another part to it, so that both nest as one part. The wizard and
// the unattended test run fill a job; BuildSessionInput turns it into the nesting
// input of a run. GUI thread only.

#include "nesting/FullNest.h"
#include "nesting/FullNestOptions.h"

#include <QList>

class FullNestSession;
class QString;
class Shape;

namespace FullNest {

// One outline for FindContainingOutlines; the contours are not owned.
struct OutlineEntry
{
    const Contours* outline = nullptr;
    double area = 0;
    Box bounds;
};

// Per entry the index of the smallest entry that contains it, or -1. An entry
// contains a strictly smaller one when its bounds hold the other's bounds and the
// first point of the other's first outer ring lies inside or on one of its outer
// rings; holes are not looked at.
std::vector<int> FindContainingOutlines(const std::vector<OutlineEntry>& entries);

} // namespace FullNest

class FullNestJob
{
public:
    enum Role
    {
        Part = 0,
        Container = 1
    };

    struct Row
    {
        Shape* shape = nullptr; // not owned
        int role = Part;
        int count = 1; // copies of a part; sheet copies of a container, 0 or less automatic
        bool locked = false; // the part keeps its place
        double rotationOverride = -1; // degrees; negative: the job's rotation step
        FullNest::Contours outline; // the shape flattened with the job's engine options
        FullNest::Contours outlineCopy;
        double area = 0; // square millimetres
        FullNest::Box bounds; // units
        double largestPiece = 0; // square millimetres: a group's largest child, else the area
        int parent = -1; // the row whose part this row rides with (it lies inside it)
        int containerLink = -1; // the container row this row is a cut-out or locked content of
    };

    // ---- Rows ---------------------------------------------------------------
    // One part row per shape, in selection order, with empty outlines; then the
    // largest becomes the container.
    void SetShapes(const QList<Shape*>& shapes);
    // The row with the largest piece becomes the only container (among rows tied at
    // the largest, the last row when it is one of them, else the first); every
    // other row a part of count 1, locked when its shape is locked.
    void PickLargestAsContainer();
    // The test run's choice of container.
    void PickTestContainer() { PickLargestAsContainer(); }
    // Making a container links the rows whose parent chain ends at it as its
    // cut-outs or locked content; making a part unlinks them again.
    void SetRowRole(int row, int role);
    // Each part row's parent: the smallest part row (not linked to a container)
    // whose outline contains it.
    void UpdateParents();

    // ---- Geometry and checks ------------------------------------------------
    // Every row's outlines, area, bounds and largest piece from its shape, then the
    // parents.
    void RefreshGeometry();
    // Whether the job can be nested; otherwise the reason (translated) in error.
    // Only rows that ride with nobody and belong to no container count.
    bool Validate(QString* error) const;
    // The container row of smallest area whose outline holds (or touches) the first
    // point of the row's outline; -1 when none does or the row has no outline.
    int ContainerOfRow(const Row& row) const;
    // ---- Queries of the wizard (FullNestJobQueries.cpp) -----------------------
    // What row k looks like when drawn: its outline with those of the rows riding
    // on it and its cut-outs, a shape inside another drawn as a hole.
    FullNest::Contours RowOutline(int k) const;
    // Whether the row's part fits, by the box of its convex hull, into some
    // container (less the border, with the spacing to spare) at one of its allowed
    // turns; true when that cannot be judged (no outline, no container).
    bool FitsSomeContainer(int row) const;
    // Copies of the free parts that no container can take.
    int CountUnfittableCopies() const;
    // The row is a cut-out of a container row.
    bool IsContainerCutOut(int row) const;
    // Locked free parts whose first point lies in no container.
    int CountLockedOutside() const;

    // The rows as part, locked and container requests, then BuildInput.
    bool BuildSessionInput(FullNestSession& session, QString* error) const;

    // ---- Options ------------------------------------------------------------
    // The options as the run uses them: Simple mode replaces all but the rotation
    // step, mirroring, spacing, border, simplification and the key and output
    // settings by its fixed choices.
    FullNestOptions EffectiveOptions() const;
    // The engine options of a run of this job. Push left and right swap when the
    // preferences mirror the output in x, top and bottom when they mirror it in y,
    // so a push goes where the user sees it; the test overrides apply when set.
    FullNest::EngineOptions MakeEngineOptions() const;

    QList<Row> rows;
    FullNestOptions options;
    bool simpleMode = false; // "Nest selected shapes into the largest one, with default settings"
    // The project's mirroring, which lays further sheets out towards the other side.
    bool flipX = false;
    bool flipY = false;
    // Set only by the test run; -1 unset.
    int trimOverride = -1;
    int batchOverride = -1;
    int nearbyOverride = -1;
    int separateOverride = -1;
    int progressiveOverride = -1;
    int slotsOverride = -1;
    int allSheetsOverride = -1;
    double advanceStall = 0;
};
