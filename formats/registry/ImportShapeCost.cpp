#include "formats/registry/ImportShapeCost.h"

#include "formats/registry/ImportBudget.h"
#include "shapes/GroupShape.h"
#include "shapes/PathShape.h"

#include <vector>

namespace {

// Ellipses, rectangles, texts and pictures draw from a few numbers until
// their outline is asked for: about a rectangle's corners.
constexpr qint64 ParametricPoints = 4;

} // namespace

ImportShapeCost ImportShapeCost::Of(const Shape* shape)
{
    ImportShapeCost cost;
    std::vector<const Shape*> pending;
    if (shape) pending.push_back(shape);
    while (!pending.empty()) {
        const Shape* s = pending.back();
        pending.pop_back();
        switch (s->GetType()) {
        case ShapeType::Group:
            ++cost.groups;
            for (const MinNode* n = static_cast<const GroupShape*>(s)->Children.head; n; n = n->next)
                pending.push_back(static_cast<const Shape*>(n));
            break;
        case ShapeType::Path:
            ++cost.shapes;
            cost.points += static_cast<const PathShape*>(s)->verts().size();
            break;
        default:
            ++cost.shapes;
            cost.points += ParametricPoints;
            break;
        }
    }
    return cost;
}

qint64 ImportShapeCost::Bytes() const
{
    return shapes * ImportBudget::ShapeOverhead + groups * ImportBudget::GroupOverhead
        + points * ImportBudget::PointBytes;
}

bool HoldCopy(ImportBudget& budget, const ImportShapeCost& cost)
{
    const qint64 bytes = cost.Bytes();
    if (!budget.Fits(bytes)) return false;
    return budget.Hold(bytes) && budget.Spend(cost.Work());
}
