#pragma once

#include "shapes/ArrayParams.h"
#include "shapes/Shape.h"

#include <QSet>

#include <memory>
#include <vector>

// A virtual grid array of source shapes that live elsewhere in the project.
// The copies exist only as transforms until world copies or a
// materialisation ask for real shapes.
class ArrayShape : public Shape
{
public:
    ArrayShape();
    ~ArrayShape() override;

    ArrayShape* CloneEmpty() const;
    // Returns whether the array still has sources.
    bool RemoveSourceShape(Shape* shape, bool update);
    // Drops at once every source in gone (shapes that leave the design), in
    // one pass over the sources however many go; returns the same.
    bool RemoveSourceShapes(const QSet<const Shape*>& gone);
    void ReleaseSources();
    QList<QList<Matrix2>> GetTransformRows();
    // The copies of the virtual array that source is a source of, in world
    // coordinates, leaving out the source itself; none for other shapes.
    static std::vector<std::unique_ptr<Shape>> WorldCopiesOf(Shape* source);

    void AddSourceShape(Shape* shape, bool update, bool asDependency);
    void AddSourceShapes(const QList<Shape*>& shapes);
    void Rebuild(bool force);

    ShapeType GetType() const override { return ShapeType::VirtualArray; }
    PathShape* GetPath() override { return nullptr; }
    bool IsClosed() override;
    Shape* Clone(ShapeCopyCallback* callback) const override;
    void UpdateBounds(int flags) override;
    void AddJobBounds(const Matrix2& extra, Rect2& bounds, bool& have, bool includeNotOutput,
        bool includeInactive) override;
    bool IntersectsRect(const Rect2&, bool) override { return false; }
    bool HitTest(const Point2&, float, Shape**, bool) override { return false; }
    void CollectSnapPoints(const Point2&, float, SnapList&, int) override { }
    bool IsHidden() const override { return true; }
    bool IsOutput() const override;
    void InvalidateChildren() override { }
    void MarkModified() override { }
    void ClearModified() override { }
    bool CanHaveTabs() const override { return true; }
    bool HasClosedOutline() override { return false; }
    void NotifyDependents() override;

    QList<Shape*> Sources;
    ArrayParams Params;
    uint8_t Dirty = 1;
    uint8_t BuiltDirectionX = 0;
    uint8_t BuiltDirectionY = 0;
};
