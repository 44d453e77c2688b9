#include "formats/registry/ImportShapeCost.h"

#include "formats/registry/ImportBudget.h"
#include "shapes/GroupShape.h"
#include "shapes/PathShape.h"
#include "shapes/text/TextShape.h"

#include <vector>

namespace {

// Ellipses, rectangles and pictures draw from a few numbers until their
// outline is asked for: about a rectangle's corners.
constexpr qint64 ParametricPoints = 4;

// A text laid out holds its outline, which every copy of it copies; one not
// laid out yet draws from its string, and its outline is counted as the
// layout makes it.
qint64 TextPoints(const TextShape& text)
{
    if (text.Generated && !text.HasFlag(Shape::OutlineDirty)) return text.Generated->verts().size();
    return ParametricPoints;
}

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
        case ShapeType::Text:
            ++cost.shapes;
            cost.points += TextPoints(*static_cast<const TextShape*>(s));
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
