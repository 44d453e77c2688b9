/*
 * Finds which placements keep their shapes inside a region by briefly moving the project shapes
 * themselves. CountInside builds the region of a padded sheet and hands it to SelectInside. That
 * looks each shape up through NestLookup, sets the trial transform, measures the bounds and puts
 * the old transform back.
 */
#include "nesting/NestLayout.h"

#include "shapes/GroupShape.h"
#include "shapes/Shape.h"

Shape* NestLookup::ShapeOfItem(quint64 itemKey) const
{
    const auto item = items.constFind(itemKey);
    return item == items.constEnd() ? nullptr : shapes.value(item->shapeKey, nullptr);
}

// out must be a different layout from this one, because it is cleared before placements is read
// for the last time.
int NestLayout::SelectInside(const QList<quint64>& itemKeys, const NestLookup& lookup, const Point2& offset,
    const Rect2& region, NestLayout& out, QList<PlacementCheck>& checks) const
{
    checks = QList<PlacementCheck>(placements.size());
    for (qsizetype i = 0; i < placements.size(); ++i) {
        PlacementCheck& check = checks[i];
        Shape* shape
            = placements[i].enabled && i < itemKeys.size() ? lookup.ShapeOfItem(itemKeys[i]) : nullptr;
        if (!shape) {
            check.inside = false;
            continue;
        }
        check.shape = shape;
        check.before = shape->Transform;
        Matrix2 placed = placements[i].transform;
        placed.Translate(offset);
        const Matrix2 parent = shape->Parent ? shape->Parent->GetWorldTransform() : Matrix2();
        // The world transform moved by the placement, expressed in the parent's frame.
        check.newLocal
            = Matrix2::Multiply(Matrix2::Multiply(shape->GetWorldTransform(), placed), parent.Inverted());
    }
    // The trial transforms were all worked out above from unmoved shapes, and each shape is put
    // back before the next moves, so a shape listed twice is tested from the same start.
    for (PlacementCheck& check : checks) {
        if (!check.shape) continue;
        check.shape->SetTransform(check.newLocal);
        const Rect2 bounds = check.shape->GetBounds();
        check.shape->SetTransform(check.before);
        check.inside = region.ContainsRect(bounds);
    }

    out = NestLayout();
    out.kind = 0;
    out.placements = QList<NestPlacement>(placements.size());
    int count = 0;
    for (qsizetype i = 0; i < placements.size(); ++i) {
        if (!placements[i].enabled || !checks[i].inside) continue;
        // Stored without the offset, which served only the test.
        out.placements[i].transform = placements[i].transform;
        out.placements[i].enabled = true;
        ++count;
    }
    return count;
}

int NestLayout::CountInside(const QList<quint64>& itemKeys, const NestLookup& lookup, const Point2& origin,
    float width, float height, float padding) const
{
    const float h = padding * 0.5f;
    // With origin 0, width 10 and padding 1, x runs from 0.499 to 9.501.
    const Rect2 region = Rect2::FromPoints(Point2(origin.x + h - 0.001f, origin.y + h - 0.001f),
        Point2(origin.x + width - h + 0.001f, origin.y + height - h + 0.001f));
    NestLayout unused;
    QList<PlacementCheck> checks;
    return SelectInside(itemKeys, lookup, origin, region, unused, checks);
}
