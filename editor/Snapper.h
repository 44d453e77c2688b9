#pragma once

#include "core/Point2.h"
#include "editor/SnapResult.h"

#include <vector>

class Shape;
class ToolView;

// Pulls a point onto the grid, onto the features the shapes of the current
// page offer (nodes, centres, midpoints, points on segments, control
// points) and onto crossings of segments near it. Tolerances are pixels of
// the view: the grid within 12 pixels with a handicap of 4 (16 while Alt
// widens the search), objects within the ObjSnap radius (three times with
// Alt), points on segments with a handicap of 2, crossings within 8 pixels
// (three times with Alt), computed only when 2 to 29 candidates are near;
// a crossing beats every other snap. The tools reach it through
// UITool::SnapPoint and UITool::SnapPointWithFlags; one snapper serves
// them all and keeps its work lists between the calls of every pointer
// move.
class Snapper
{
public:
    // excluded names a shape whose own candidates are skipped: all of them
    // when both indices are -1, else the node excludedVertex and the points
    // on segment excludedSegment, and with the flags more (SnapFlags). With
    // excludeSelected the selected shapes offer nothing. The result (when
    // given) is filled only when something was found; the caller resets it.
    // The point is moved onto the snap; true when it snapped.
    bool Snap(const ToolView& view, Point2& point, bool objectSnap, bool gridSnap, Shape* excluded,
        int excludedVertex, int excludedSegment, SnapResult* result, int flags, bool excludeSelected);

    static Snapper& Shared();

    struct CrossingEntry;
    struct CrossingPrimitive;

private:
    std::vector<CrossingEntry> entries;
    std::vector<CrossingPrimitive> primitives;
};
