#pragma once

#include "shapes/parametric/SizedShape.h"

// A star of Points tips on the ellipse Rx, Ry with inner corners at Ratio of
// the tip radius; a non-zero Bulge rounds the edges into Beziers. The dual
// star adds a ring of lesser tips at Ratio2 between the main ones.
class StarShape : public SizedShape
{
public:
    ShapeType GetType() const override { return ShapeType::Star; }
    int GetPropertyCount() const override { return 7; }
    Shape* Clone(ShapeCopyCallback* callback) const override;
    void UpdateBounds(int flags) override;
    void AddJobBounds(const Matrix2& extra, Rect2& bounds, bool& have, bool includeNotOutput,
        bool includeInactive) override;
    bool GetIntProperty(int id, int& value) const override;
    bool SetIntProperty(int id, int value) override;

    float Ratio = 0.4f;
    float Bulge = 0.0f;
    int32_t Points = 5;

protected:
    void BuildOutline(PathShape& outline) override;
    void FinishOutline(PathShape& outline) override;
    const char* Context() const override { return "StarShape"; }
    bool OwnPropertyInfo(int id, PropertyInfo& out) const override;
    bool GetOwnFloat(int id, float& value) const override;
    bool SetOwnFloat(int id, float value) override;

    // Vertices per tip and the radius factor of vertex i.
    virtual int VerticesPerPoint() const { return 2; }
    virtual float RadiusFactor(int i) const { return (i % 2) ? Ratio : 1.0f; }
    void CopyStarInto(StarShape* copy, ShapeCopyCallback* callback) const;
};

class DualStarShape : public StarShape
{
public:
    ShapeType GetType() const override { return ShapeType::DualStar; }
    int GetPropertyCount() const override { return 8; }
    Shape* Clone(ShapeCopyCallback* callback) const override;

    float Ratio2 = 0.7f;

protected:
    const char* Context() const override { return "DualStarShape"; }
    bool OwnPropertyInfo(int id, PropertyInfo& out) const override;
    bool GetOwnFloat(int id, float& value) const override;
    bool SetOwnFloat(int id, float value) override;
    int VerticesPerPoint() const override { return 4; }
    float RadiusFactor(int i) const override
    {
        if (i % 2) return Ratio;
        return (i % 4 == 0) ? 1.0f : Ratio2;
    }
};
