#pragma once

#include "core/MinList.h"
#include "shapes/Shape.h"

#include <QSet>

// A shape that owns an ordered list of children and places them all with its
// own transform. Deleting the group deletes its children.
class GroupShape : public Shape
{
public:
    GroupShape();
    ~GroupShape() override;

    void AddChild(Shape* child, bool update);
    void InsertChild(Shape* child, Shape* after, bool update);
    void RemoveChild(Shape* child, bool update);
    bool ContainsDescendant(const Shape* shape) const;
    // The first operation (possibly null) of every non-group descendant.
    void CollectOperations(QSet<CutSetting*>& set) const;
    // Whether some non-group descendant is closed.
    bool AnyClosed();
    // The same for the main window's selection checks: nested groups are
    // searched instead of tested, an empty (or no) group holds none.
    static bool ContainsClosedShape(GroupShape* group) { return group && group->AnyClosed(); }

    ShapeType GetType() const override { return ShapeType::Group; }
    PathShape* GetPath() override { return nullptr; }
    bool IsClosed() override;
    Shape* Clone(ShapeCopyCallback* callback) const override;
    void UpdateBounds(int flags) override;
    void AddJobBounds(const Matrix2& extra, Rect2& bounds, bool& have, bool includeNotOutput,
        bool includeInactive) override;
    bool IntersectsRect(const Rect2& rect, bool includeHidden) override;
    bool HitTest(const Point2& p, float tolerance, Shape** hit, bool includeHidden) override;
    void CollectSnapPoints(const Point2& p, float tolerance, SnapList& list, int modeBits) override;
    bool IsHidden() const override;
    bool IsOutput() const override;
    void InvalidateChildren() override;
    void MarkModified() override;
    void ClearModified() override;
    bool HasClosedOutline() override;
    bool CanWeld() override;
    // Every shape below the group: its children, and the members of nested
    // groups to any depth. Arrays count as one shape and are not entered.
    int CountDescendants() const;
    void IncrementVariableText(int n) override;

    MinList Children;

private:
    template<typename F> void ForEachChild(F&& f) const
    {
        for (MinNode* n = Children.head; n; n = n->next)
            f(static_cast<Shape*>(n));
    }
    void ForEachLeafOf(CutSetting* cut, void (Shape::*call)());
    void MemberAdded(Shape* added);
};
