#pragma once

// Subtract, intersect and offset of path lists. Each fills a new owning list and
// returns true; on failure (the clipper fails or is cancelled) it returns false and
// leaves both the inputs and the result list as they were, so that a failure can
// never be mistaken for an empty result.

#include "geometry/ClipperTypes.h"

class PathShapeList;

class PathShapeListBooleans
{
public:
    // Operation 0 difference, 1 intersection.
    static bool Boolean(const PathShapeList& a, const PathShapeList& b, int operation, PathShapeList& result,
        ClipperLib::progress_cb* progress = nullptr);
    // Empty when list is empty; a copy of list when other is empty.
    static bool Subtract(const PathShapeList& list, const PathShapeList& other, PathShapeList& result,
        ClipperLib::progress_cb* progress = nullptr);
    // Empty unless both lists have paths.
    static bool Intersect(const PathShapeList& list, const PathShapeList& other, PathShapeList& result,
        ClipperLib::progress_cb* progress = nullptr);
    // Grows (positive) or shrinks the paths by distance millimetres with round joins.
    static bool Offset(const PathShapeList& list, float distance, PathShapeList& result);
};
