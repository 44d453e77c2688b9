#pragma once

#include "shapes/parametric/SizedShape.h"

// A regular polygon with its corners on the ellipse of radii Rx, Ry and an
// edge centred on the +y axis.
class PolygonShape : public SizedShape
{
public:
    ShapeType GetType() const override { return ShapeType::Polygon; }
    int GetPropertyCount() const override { return 5; }
    Shape* Clone(ShapeCopyCallback* callback) const override;
    void UpdateBounds(int flags) override;
    void AddJobBounds(const Matrix2& extra, Rect2& bounds, bool& have, bool includeNotOutput,
        bool includeInactive) override;
    bool GetIntProperty(int id, int& value) const override;
    bool SetIntProperty(int id, int value) override;

    // Corner i in local coordinates.
    Point2 Corner(int i) const;

    int32_t Sides = 6;

protected:
    void BuildOutline(PathShape& outline) override;
    void FinishOutline(PathShape& outline) override;
    const char* Context() const override { return "PolygonShape"; }
    bool OwnPropertyInfo(int id, PropertyInfo& out) const override;
};
