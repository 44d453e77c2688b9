/*
 * Walks a list of shapes and into groups, using layerFloor as the best layer so far. Each shape
 * that passes raises it, and a later one must lie strictly higher to take its place, so on equal
 * layers the earlier shape stays. A group becomes the answer when one of its members raises the
 * floor.
 */
#include "shapes/PocketShapeAt.h"

#include "core/CutSettingServices.h"
#include "core/MinList.h"
#include "shapes/GroupShape.h"
#include "shapes/Layer.h"
#include "shapes/PathShape.h"

namespace {

constexpr int PocketOperation = 1;

// Leaves the outline test until last, and raises layerFloor only when everything passes. A shape
// without a layer counts as layer 0.
bool PassesPocketTest(Shape* s, const Point2& p, int& layerFloor)
{
    const CutSetting* cut = s->GetFirstOperation();
    if (!cut || CutSettingServices::Type(cut) != PocketOperation) return false;
    const int layer = s->GetLayer() ? s->GetLayer()->index : 0;
    if (layer <= layerFloor || !s->IsClosed()) return false;
    PathShape* path = s->GetPath();
    if (!path || !path->ContainsPoint(p)) return false;
    layerFloor = layer;
    return true;
}

bool AnyMemberPasses(GroupShape* group, const Point2& p, int& layerFloor, bool includeHidden)
{
    bool passed = false;
    for (MinNode* n = group->Children.head; n; n = n->next) {
        auto* s = static_cast<Shape*>(n);
        if (s->GetType() == ShapeType::Group) {
            // The call stands on the right of |=, so it runs even after a member has passed; a
            // later member may lie on a higher layer.
            passed |= AnyMemberPasses(static_cast<GroupShape*>(s), p, layerFloor, includeHidden);
            continue;
        }
        if ((includeHidden || !s->IsHidden()) && s->GetBounds().Contains(p))
            passed |= PassesPocketTest(s, p, layerFloor);
    }
    return passed;
}

} // namespace

Shape* PocketShapeAt(const MinList& shapes, const Point2& p, int& layerFloor, bool includeHidden)
{
    Shape* answer = nullptr;
    for (MinNode* n = shapes.head; n; n = n->next) {
        auto* s = static_cast<Shape*>(n);
        if (s->GetType() == ShapeType::VirtualArray) continue;
        if ((!includeHidden && s->IsHidden()) || !s->GetBounds().Contains(p)) continue;
        if (s->GetType() == ShapeType::Group) {
            if (AnyMemberPasses(static_cast<GroupShape*>(s), p, layerFloor, includeHidden)) answer = s;
        } else if (PassesPocketTest(s, p, layerFloor)) {
            answer = s;
        }
    }
    return answer;
}
