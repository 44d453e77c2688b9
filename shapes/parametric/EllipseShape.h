#pragma once

#include "shapes/parametric/SizedShape.h"

// An ellipse of radii Rx and Ry about its local origin, drawn as four
// quarter-arc Beziers from (Rx, 0) clockwise.
class EllipseShape : public SizedShape
{
public:
    ShapeType GetType() const override { return ShapeType::Ellipse; }
    int GetPropertyCount() const override { return 4; }
    Shape* Clone(ShapeCopyCallback* callback) const override;
    void UpdateBounds(int flags) override;
    void AddJobBounds(const Matrix2& extra, Rect2& bounds, bool& have, bool includeNotOutput,
        bool includeInactive) override;
    // Equal radii under an unsheared transform of equal scales.
    bool IsCircle() const;

protected:
    void BuildOutline(PathShape& outline) override;
    const char* Context() const override { return "EllipseShape"; }
    bool AddCornerSnaps(const Point2& p, float tolerance, SnapList& list, int modeBits) override;
    void AddNearestSnaps(const Point2& p, float tolerance, SnapList& list) override;
};

// Nearest points on the current outline (not rebuilt): Beziers always, lines
// only when withLines.
void AddCurveNearestSnaps(
    Shape* shape, PathShape* outline, const Point2& p, float tolerance, SnapList& list, bool withLines);
