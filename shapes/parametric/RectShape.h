/*
 * Declares the rectangle as a sized shape with one extra value, the signed corner radius, which is
 * published as property 4 and as the third parameter.
 */
#pragma once

#include "shapes/parametric/SizedShape.h"

// A rectangle of half extents Rx, Ry with optional rounded corners; a
// negative radius gives concave quarter circles centred on the corners.
class RectShape : public SizedShape
{
public:
    ShapeType GetType() const override { return ShapeType::Rect; }
    int GetPropertyCount() const override { return 5; }
    Shape* Clone(ShapeCopyCallback* callback) const override;
    void UpdateBounds(int flags) override;
    void AddJobBounds(const Matrix2& extra, Rect2& bounds, bool& have, bool includeNotOutput,
        bool includeInactive) override;

    void SetSize(const Point2& half) override;
    // One radius serves both axes, so an unequal scale would need elliptical corners that this
    // class cannot store; square corners have no such limit.
    bool CanScaleFreely() const override { return CornerRadius == 0.0f; }
    // The order must match the one SetParameters reads.
    QList<float> GetParameters() const override { return { Rx, Ry, CornerRadius }; }
    void SetParameters(const QList<float>& values) override;

    // The sign picks the corner form and the magnitude is the radius; zero means square corners.
    float CornerRadius = 0.0f;

protected:
    void BuildOutline(PathShape& outline) override;
    void FinishOutline(PathShape& outline) override;
    // This string is the translation context, also spelled out in OwnPropertyInfo; it differs from
    // the class name, and changing it would lose the existing translations.
    const char* Context() const override { return "RectangleShape"; }
    bool OwnPropertyInfo(int id, PropertyInfo& out) const override;
    bool GetOwnFloat(int id, float& value) const override;
    bool SetOwnFloat(int id, float value) override;
    bool AddCornerSnaps(const Point2& p, float tolerance, SnapList& list, int modeBits) override;
    void AddNearestSnaps(const Point2& p, float tolerance, SnapList& list) override;
};
