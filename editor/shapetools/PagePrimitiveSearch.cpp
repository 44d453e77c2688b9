/*
 * Finds the path segment nearest to a point on the current page, and snaps a vector to horizontal,
 * vertical or diagonal. The search walks the page's list and enters groups recursively, sharing
 * one hit and one tolerance throughout. Each hit replaces the tolerance with its own, so the last
 * one kept is also the distance returned.
 */
#include "editor/shapetools/PagePrimitiveSearch.h"

#include "core/AppContext.h"
#include "editor/UITool.h"
#include "project/Project.h"
#include "project/ProjectPage.h"
#include "shapes/GroupShape.h"
#include "shapes/PathShape.h"

#include <cmath>

namespace {

void SearchList(const MinList& list, const Point2& point, PrimitiveHit& hit, float& tolerance, bool& found,
    bool skipLocked)
{
    for (MinNode* n = list.head; n; n = n->next) {
        Shape* s = static_cast<Shape*>(n);
        if (s->GetType() == ShapeType::Group) {
            SearchList(static_cast<GroupShape*>(s)->Children, point, hit, tolerance, found, skipLocked);
            continue;
        }
        if (s->IsHidden() || (skipLocked && s->IsLocked())) continue;
        PathShape* path = s->GetPath();
        if (!path || path->prims().isEmpty()) continue;
        PrimitiveHit candidate;
        // Works on a copy, so a shape without a hit cannot alter the limit for the shapes after
        // it.
        float t = tolerance;
        if (FindNearestPrimitive(point, s, candidate, t)) {
            candidate.shape = s;
            hit = candidate;
            tolerance = t;
            found = true;
        }
    }
}

} // namespace

float FindNearestPrimitiveOnPage(
    const Point2& point, PrimitiveHit& hit, float tolerancePixels, float pixelSize, bool skipLocked)
{
    hit = PrimitiveHit {};
    Project* project = theApp.project;
    ProjectPage* page = project ? project->CurrentPage() : nullptr;
    if (!page) return NoPrimitiveHit;
    if (tolerancePixels <= 0.0f) tolerancePixels = float(UITool::NodeMarkerSize());
    float tolerance = tolerancePixels * pixelSize;
    bool found = false;
    SearchList(page->shapes, point, hit, tolerance, found, skipLocked);
    return found ? tolerance : NoPrimitiveHit;
}

Point2 ConstrainAxisOrDiagonal(const Point2& point, const Point2& reference)
{
    Point2 v = point - reference;
    const float length = v.Length();
    const float a = std::fabs(v.x);
    const float b = std::fabs(v.y);
    // The vector (10, 2) has length 10.2 and difference 8, above 5.1, and becomes (10, 0). For
    // (10, 7) the difference 3 is below 6.1 and gives (10, 10). A zero vector meets none of the
    // strict tests and stays zero.
    if (a - b > length * 0.5f) {
        v.y = 0.0f;
    } else if (b - a > length * 0.5f) {
        v.x = 0.0f;
    } else if (std::fabs(a - b) < length * 0.5f) {
        const float m = std::max(a, b);
        v.x = std::copysign(m, v.x);
        v.y = std::copysign(m, v.y);
    }
    return reference + v;
}
