#pragma once

#include "geometry/ShapePathTree.h"

#include <QList>

class DepthLevels;
class Shape;

// How the pass groups of one region are cut at one depth level: entry and
// link heights, the region that links must stay in, and the final retract.
// Filled by the calling generator.
struct PassParams
{
    // Z down to which the tool may move rapidly before it plunges.
    float rapidDownZ = 0.0f;
    // Z of this level's cut.
    float levelZ = 0.0f;
    // Z from which a zig-zag ramp starts (the level above).
    float rampStartZ = 0.0f;
    // Z above which a short lift inside the region travels (the level above).
    float liftBaseZ = 0.0f;
    // A link inside the region no longer than this stays at depth.
    double stayDownDistance = 25.0;
    // Least lift above a cleared floor.
    float scallop = 0.0f;
    // The operation's levels, for lift heights; null: every link that leaves
    // the region retracts.
    const DepthLevels* levels = nullptr;
    // This level's copy of the region; its shapes bound the links.
    const ShapePathTree::Region* group = nullptr;
    // Links no longer than twice this travel at the enclosing level's own Z.
    float linkThreshold = 0.0f;
    // The operation's last region: retract at the end.
    bool lastGroup = false;
    float safeZ = 0.0f;
    // The final retract goes to safeZ instead of the retract height.
    bool retractToSafe = true;
    // Reverse every pass path when the cut direction is conventional.
    bool reverseForConventional = false;
    // Feed factor of paths marked as a first loop.
    float feedFactor = 1.0f;
    // A point within this squared distance of the last one is not added;
    // negative keeps every point.
    float pointTolerance = 0.0f;
    // Links are tested with their ends moved off the boundary.
    bool insetTest = false;
    // Air a larger tool cleared (rest pocket): entries may come through it.
    const QList<Shape*>* clearedArea = nullptr;
    // The region a link from the cleared area to a pass start must stay in.
    const QList<Shape*>* pocketArea = nullptr;
};
