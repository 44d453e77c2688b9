#pragma once

#include "core/Point2.h"

class Shape;

// What a snap hit. 1 and 2 and 4 to 7 are the kinds the shapes offer
// themselves (SnapPoint::Kind); the snapper adds crossings and the grid,
// the alignment guide search the three guide kinds.
enum SnapKind : int
{
    SnapNone = 0,
    SnapCentre = 1,
    SnapNode = 2,
    SnapControlOut = 4,
    SnapControlIn = 5,
    SnapOnSegment = 6,
    SnapMidpoint = 7,
    SnapIntersection = 8,
    SnapGrid = 9,
    SnapGuideHorizontal = 10, // a y alignment only
    SnapGuideVertical = 11, // an x alignment only
    SnapGuideBoth = 12,
};

// Option bits of the snapper; those below 0x200 pass on to the shapes'
// candidate collection.
enum SnapFlags : int
{
    SnapFlagNoCentres = 0x2,
    SnapFlagNoNodes = 0x4,
    SnapFlagNoControls = 0x8,
    SnapFlagSkipExcludedControlOut = 0x10,
    SnapFlagSkipExcludedControlIn = 0x20,
    SnapFlagNoOnSegment = 0x40,
    SnapFlagNoMidpoints = 0x80,
    SnapFlagNoGrid = 0x200,
    SnapFlagNoGroupMembers = 0x2000,
    SnapFlagSkipLocked = 0x4000,
    SnapFlagSkipExcludedVertexSegments = 0x8000,
    SnapFlagNoWideMode = 0x40000000, // Alt does not widen the tolerances
};

// The outcome of a snap or of an alignment guide search, one per tool.
struct SnapResult
{
    static constexpr float NoDistance = 1e26f;

    // The page-level shape snapped to; null for none, the grid or a guide.
    Shape* target = nullptr;
    // Vertex, primitive or candidate index on the target; -1 none.
    int index = -1;
    Point2 position {};
    int kind = SnapNone;
    // -1 none; for guides the alignment bits (candidate feature << 4 | the
    // shape's feature).
    int secondIndex = -1;
    // The shape the candidate came from (a group member, or for guides the
    // aligned shape).
    Shape* candidate = nullptr;
    float distance = NoDistance;
    float xGuideDistance = NoDistance;
    float yGuideDistance = NoDistance;

    void Reset()
    {
        target = nullptr;
        index = -1;
        kind = SnapNone;
        secondIndex = -1;
        candidate = nullptr;
        distance = xGuideDistance = yGuideDistance = NoDistance;
    }
    bool HasSnap() const { return kind != SnapNone; }
};
