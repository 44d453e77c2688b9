/*
 * Finds the shape lines that a moved item's edges or centre line up with, for each axis on its
 * own. FindAlignmentGuide goes through the page's cached shapes and keeps one best candidate per
 * axis; ScoreAlignmentGuides measures a shape's three lines per axis against the item's three
 * values, and Consider replaces a best only by a lower score. The result is written only once
 * something was found.
 */
#include "editor/AlignmentGuides.h"

#include "core/AppContext.h"
#include "editor/PageShapeCache.h"
#include "editor/ToolView.h"
#include "project/Project.h"
#include "shapes/Shape.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr float DistancePenalty = 0.04f;

float DistanceToRange(float v, float lo, float hi)
{
    return v < lo ? lo - v : (v > hi ? v - hi : 0.0f);
}

void Consider(GuideCandidate& best, float line, int targetCode, float candidate, int candidateCode,
    float tolerance, float penalty, Shape* shape)
{
    const float diff = std::fabs(line - candidate);
    // Written with negations so that a NaN difference or penalty is rejected too. Both tests are
    // strict, so of two equal scores the first one met keeps its place.
    if (!(diff < tolerance) || !(diff + penalty < best.score)) return;
    best.coordinate = line;
    best.score = diff + penalty;
    best.targetCode = targetCode;
    best.candidateCode = candidateCode;
    best.shape = shape;
    best.found = true;
}

} // namespace

void ScoreAlignmentGuides(Shape* shape, const Point2& pointer, float tolerance, const float xs[3],
    const float ys[3], const Rect2* visible, GuideCandidate& bestX, GuideCandidate& bestY)
{
    const Rect2 b = shape->GetBounds();
    float l = b.x, r = b.Right(), lo = b.y, hi = b.Bottom();
    if (visible) {
        if (!b.Intersects(*visible, tolerance)) return;
        l = std::max(l, visible->x);
        r = std::min(r, visible->Right());
        lo = std::max(lo, visible->y);
        hi = std::min(hi, visible->Bottom());
        // Bounds that only come within the tolerance of the view clip to an
        // empty range; the pointer's distance is then measured to its edge.
        if (r < l) r = l;
        if (hi < lo) hi = lo;
    }
    const float dx = DistanceToRange(pointer.x, l, r);
    const float dy = DistanceToRange(pointer.y, lo, hi);
    const float xLines[3] = { b.x, b.x + b.width / 2, b.x + b.width };
    const float yLines[3] = { b.y, b.y + b.height / 2, b.y + b.height };
    // The x codes use bits 0 and 1 and the y codes bits 2 and 3, so a code of each axis can be
    // or-ed without clashing.
    static constexpr int xCodes[3] = { 1, 2, 3 };
    static constexpr int yCodes[3] = { 4, 8, 12 };
    for (int line = 0; line < 3; ++line) {
        // A vertical line's distance from the pointer combines its x offset with dy, the pointer's
        // distance to the shape's height range. Being 50 away adds 0.04 * 50 = 2 to the score.
        const float px = DistancePenalty * std::hypot(pointer.x - xLines[line], dy);
        const float py = DistancePenalty * std::hypot(pointer.y - yLines[line], dx);
        for (int c = 0; c < 3; ++c) {
            Consider(bestX, xLines[line], xCodes[line], xs[c], xCodes[c], tolerance, px, shape);
            Consider(bestY, yLines[line], yCodes[line], ys[c], yCodes[c], tolerance, py, shape);
        }
    }
}

bool FindAlignmentGuide(const ToolView& view, const Point2& point, float tolerance, const float xs[3],
    const float ys[3], bool skipSelected, SnapResult& result)
{
    const Project* project = theApp.project;
    if (!project) return false;
    const Rect2 visible = view.VisibleSceneRect();
    // An empty view gives no rectangle, and then nothing is culled.
    const Rect2* clip = visible.width > 0 && visible.height > 0 ? &visible : nullptr;
    GuideCandidate bestX, bestY;
    for (const PageShapeCache::Entry& e : PageShapeCache::Shared().Entries(project)) {
        if (clip && !e.bounds.Intersects(*clip, tolerance)) continue;
        Shape* s = e.shape;
        if (s->IsHidden() || (skipSelected && s->IsSelected())) continue;
        ScoreAlignmentGuides(s, point, tolerance, xs, ys, clip, bestX, bestY);
    }
    if (!bestX.found && !bestY.found) return false;
    // A tie between the axes goes to x.
    const bool xBetter = bestX.found && (!bestY.found || bestX.score <= bestY.score);
    const GuideCandidate& better = xBetter ? bestX : bestY;
    result.target = result.candidate = better.shape;
    result.kind = bestX.found && bestY.found ? SnapGuideBoth
                                             : (bestX.found ? SnapGuideVertical : SnapGuideHorizontal);
    result.position = point;
    if (bestX.found) result.position.x = bestX.coordinate;
    if (bestY.found) result.position.y = bestY.coordinate;
    result.xGuideDistance = bestX.found ? bestX.score : SnapResult::NoDistance;
    result.yGuideDistance = bestY.found ? bestY.score : SnapResult::NoDistance;
    result.distance = std::min(result.xGuideDistance, result.yGuideDistance);
    const int candidateBits
        = (bestX.found ? bestX.candidateCode : 0) | (bestY.found ? bestY.candidateCode : 0);
    const int targetBits = (bestX.found ? bestX.targetCode : 0) | (bestY.found ? bestY.targetCode : 0);
    // Candidate codes 2 and 12 with target codes 1 and 4 give 14 and 5, so the index is 14 * 16 +
    // 5 = 229.
    result.secondIndex = candidateBits << 4 | targetBits;
    result.index = -1;
    return true;
}
