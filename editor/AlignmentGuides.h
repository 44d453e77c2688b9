#pragma once

#include "core/Point2.h"
#include "core/Rect2.h"
#include "editor/SnapResult.h"

class Shape;
class ToolView;

// The best alignment found so far on one axis.
struct GuideCandidate
{
    float coordinate = 0.0f;
    float score = SnapResult::NoDistance;
    // The matched line of the shape (x: 1 left, 2 centre, 3 right; y:
    // 4 bottom, 8 middle, 12 top) and the matched value of the moved item
    // (the same codes for its first, second and third value).
    int targetCode = 0;
    int candidateCode = 0;
    Shape* shape = nullptr;
    bool found = false;
};

// Scores the shape's left, centre and right lines against the three x
// values and its bottom, middle and top lines against the three y values.
// A pair closer than the tolerance scores its difference plus 0.04 times
// the distance from the pointer to that line within the shape's bounds
// (clipped to the visible rectangle when one is given); a strictly better
// score replaces the axis' best. Shapes whose bounds, grown by the
// tolerance, miss the visible rectangle are skipped.
void ScoreAlignmentGuides(Shape* shape, const Point2& pointer, float tolerance, const float xs[3],
    const float ys[3], const Rect2* visible, GuideCandidate& bestX, GuideCandidate& bestY);

// Searches the visible shapes of the current page (not hidden; not
// selected with skipSelected) for the best alignment of each axis. When one
// is found the result becomes a guide snap: kind 12 for both axes, 11 for x
// alone, 10 for y alone; position the point with the found coordinates;
// the axis scores as guide distances and the better one as distance; target
// and candidate the shape of the better axis; second index the candidate
// codes shifted left by 4 or-ed with the target codes. Otherwise the result
// is left as it is and the answer is false.
bool FindAlignmentGuide(const ToolView& view, const Point2& point, float tolerance, const float xs[3],
    const float ys[3], bool skipSelected, SnapResult& result);
