#include "shapes/JobBounds.h"

#include "core/CutSettingServices.h"
#include "shapes/Shape.h"

bool PassesJobFilter(const Shape& shape, bool includeNotOutput, bool includeInactive)
{
    const CutSetting* cut = shape.GetFirstOperation();
    return cut && (CutSettingServices::DoOutput(cut) || includeNotOutput)
        && (CutSettingServices::Active(cut) || includeInactive);
}

void AddBoundsPoint(Rect2& bounds, bool& have, const Point2& p)
{
    if (!have) {
        bounds = Rect2::FromPoint(p);
        have = true;
    } else {
        bounds.AddPoint(p);
    }
}

void AddMappedPoints(const Matrix2& m, std::span<const Point2> points, Rect2& bounds, bool& have)
{
    for (const Point2& p : points)
        AddBoundsPoint(bounds, have, m.Map(p));
}
