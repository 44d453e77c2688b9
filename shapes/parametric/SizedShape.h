#pragma once

#include "shapes/JobBounds.h"
#include "shapes/Shape.h"
#include "shapes/parametric/ParametricShape.h"

class PathShape;

// Common part of the ellipse, rectangle, polygon and stars: the half extents
// and the owned outline that GetPath rebuilds when OutlineDirty is set. The
// outline is private: in no list, without a parent, never shown as a shape of
// its own; readers must not keep it past the next change of the shape.
class SizedShape : public Shape, public ParametricShape
{
public:
    SizedShape() = default;
    ~SizedShape() override;
    SizedShape(const SizedShape&) = delete;
    SizedShape& operator=(const SizedShape&) = delete;

    PathShape* GetPath() override;
    bool IsClosed() override { return true; }
    bool HasClosedOutline() override { return true; }
    bool CanWeld() override { return true; }
    bool CanHaveTabs() const override { return true; }
    void NotifyDependents() override;
    void CollectSnapPoints(const Point2& p, float tolerance, SnapList& list, int modeBits) override;

    bool GetPropertyInfo(int id, PropertyInfo& out) const override;
    bool GetFloatProperty(int id, float& value) const override;
    bool SetFloatProperty(int id, float value) override;

    Point2 GetSize() const override { return Point2(Rx, Ry); }
    void SetSize(const Point2& half) override;
    bool CanScaleFreely() const override { return true; }
    QList<float> GetParameters() const override { return { Rx, Ry }; }
    void SetParameters(const QList<float>& values) override;
    bool CanAbsorbScale() const override { return true; }

    float Rx = 0.0f;
    float Ry = 0.0f;
    PathShape* Outline = nullptr;

    // Quarter-circle control distance as a fraction of the radius.
    static constexpr float Kappa = 0.5522847f;
    static constexpr float TwoPi = 6.2831855f;

protected:
    // Fills the emptied outline with the class's vertices and primitives.
    virtual void BuildOutline(PathShape& outline) = 0;
    // Runs after the common frame; the rectangle, polygon and stars finish
    // the outline's bounds here.
    virtual void FinishOutline(PathShape& outline) { (void)outline; }
    // Translation context of the property names.
    virtual const char* Context() const = 0;
    // Class properties from id 4 on.
    virtual bool OwnPropertyInfo(int id, PropertyInfo& out) const
    {
        (void)id;
        (void)out;
        return false;
    }
    virtual bool GetOwnFloat(int id, float& value) const
    {
        (void)id;
        (void)value;
        return false;
    }
    virtual bool SetOwnFloat(int id, float value)
    {
        (void)id;
        (void)value;
        return false;
    }
    // Corners and midpoints offered to snapping (kinds 2 and 7); the default
    // walks the outline's vertices and straight edge midpoints.
    virtual bool AddCornerSnaps(const Point2& p, float tolerance, SnapList& list, int modeBits);
    // Nearest points on the outline (kind 6).
    virtual void AddNearestSnaps(const Point2& p, float tolerance, SnapList& list);

    // Copies the sized part and the outline into a new object of the class.
    void CopySizedInto(SizedShape* copy, ShapeCopyCallback* callback) const;
    // The path routine of job bounds, on the outline under its own transform.
    void AddOutlineJobBounds(const Matrix2& extra, Rect2& bounds, bool& have);
    // Gives the outline the world transform and takes its exact bounds.
    void BoundsFromOutline();
};

// Appends a snap record when q lies within the tolerance of p.
bool AddSnapIfNear(SnapList& list, const Point2& p, const Point2& q, float tolerance, int kind,
    int index = -1, Shape* shape = nullptr);
