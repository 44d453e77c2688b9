#include "shapes/GroupShape.h"

#include "core/CutSettingServices.h"

#include <vector>

namespace {

// What the group asks of a member when the group changed, or the member came.
inline void InvalidateAsMember(Shape* c)
{
    // A member's geometry goes with its whole outline (a model's stays
    // with the model); it is marked and its dependents told once.
    if (c->GetType() != ShapeType::Model) c->Flags |= Shape::GeometryInvalidation;
    c->InvalidateAll();
}

} // namespace

GroupShape::GroupShape() = default;

GroupShape::~GroupShape()
{
    // The members go here rather than with the list: every nested group is
    // emptied before it is deleted, so that no depth of nesting can exhaust
    // the call stack. Members are deleted in their order, each group before
    // its own members.
    std::vector<Shape*> doomed;
    const auto takeMembers = [&doomed](GroupShape& group) {
        if (!group.Children.ownsNodes) return;
        while (MinNode* n = group.Children.tail) {
            auto* member = static_cast<Shape*>(group.Children.Remove(n));
            member->Parent = nullptr;
            doomed.push_back(member);
        }
    };
    takeMembers(*this);
    while (!doomed.empty()) {
        Shape* s = doomed.back();
        doomed.pop_back();
        if (s->GetType() == ShapeType::Group) takeMembers(*static_cast<GroupShape*>(s));
        delete s;
    }
}

void GroupShape::AddChild(Shape* child, bool update)
{
    Children.InsertAfter(Children.tail, child);
    child->Parent = this;
    if (update) MemberAdded(child);
}

void GroupShape::InsertChild(Shape* child, Shape* after, bool update)
{
    Children.InsertAfter(after, child);
    child->Parent = this;
    if (update) MemberAdded(child);
}

void GroupShape::RemoveChild(Shape* child, bool update)
{
    Children.Remove(child);
    child->Flags |= FullInvalidation;
    child->Flags2 |= Changed;
    child->Parent = nullptr;
    child->MarkModified();
    child->InvalidateChildren();
    child->NotifyDependents();
    // Readers insert a member without invalidating it and count on the
    // removal of the one it replaces to do that: all members are invalidated.
    if (update) InvalidateAll();
}

// The members already there keep their place and their outlines: only the
// group's own caches and the member that came are invalid. Invalidating the
// whole group instead made readers that add shapes one by one take the
// square of their count.
void GroupShape::MemberAdded(Shape* added)
{
    Flags |= FullInvalidation;
    Flags2 |= Changed;
    if (CutSetting* cut = GetFirstOperation()) CutSettingServices::SetShapesModified(cut, 1);
    InvalidateAsMember(added);
    NotifyDependents();
}

bool GroupShape::ContainsDescendant(const Shape* shape) const
{
    for (MinNode* n = Children.head; n; n = n->next) {
        const auto* child = static_cast<const Shape*>(n);
        if (child == shape) return true;
        if (child->GetType() == ShapeType::Group
            && static_cast<const GroupShape*>(child)->ContainsDescendant(shape))
            return true;
    }
    return false;
}

void GroupShape::CollectOperations(QSet<CutSetting*>& set) const
{
    ForEachChild([&](Shape* c) {
        if (c->GetType() == ShapeType::Group)
            static_cast<GroupShape*>(c)->CollectOperations(set);
        else
            set.insert(c->GetFirstOperation());
    });
}

bool GroupShape::AnyClosed()
{
    for (MinNode* n = Children.head; n; n = n->next) {
        auto* c = static_cast<Shape*>(n);
        if (c->GetType() == ShapeType::Group ? static_cast<GroupShape*>(c)->AnyClosed() : c->IsClosed())
            return true;
    }
    return false;
}

bool GroupShape::IsClosed()
{
    if (HasFlag(ClosedDirty)) {
        bool closed = true;
        ForEachChild([&](Shape* c) { closed = closed && c->IsClosed(); });
        SetFlag(Closed, closed);
        SetFlag(ClosedDirty, false);
    }
    return HasFlag(Closed);
}

Shape* GroupShape::Clone(ShapeCopyCallback* callback) const
{
    auto* copy = new GroupShape;
    copy->CopyBaseFrom(*this);
    ForEachChild([&](Shape* c) {
        Shape* childCopy = c->Clone(callback);
        copy->Children.InsertAfter(copy->Children.tail, childCopy);
        childCopy->Parent = copy;
    });
    // Once for all children: after each one it made copying a large group
    // quadratic.
    if (copy->Children.count > 0) copy->InvalidateAll();
    if (callback) callback->ShapeCopied(copy, const_cast<GroupShape*>(this));
    return copy;
}

void GroupShape::UpdateBounds(int)
{
    Bounds = Rect2::FromPoint(Point2 { 0, 0 });
    bool first = true;
    ForEachChild([&](Shape* c) {
        c->RefreshBounds();
        if (first) {
            Bounds = c->Bounds;
            HullBounds = c->HullBounds;
            first = false;
        } else {
            Bounds.Unite(c->Bounds);
            HullBounds.Unite(c->HullBounds);
        }
    });
}

void GroupShape::AddJobBounds(
    const Matrix2& extra, Rect2& bounds, bool& have, bool includeNotOutput, bool includeInactive)
{
    ForEachChild([&](Shape* c) { c->AddJobBounds(extra, bounds, have, includeNotOutput, includeInactive); });
}

bool GroupShape::IntersectsRect(const Rect2& rect, bool includeHidden)
{
    RefreshBounds();
    if (!Bounds.Intersects(rect)) return false;
    for (MinNode* n = Children.head; n; n = n->next) {
        auto* c = static_cast<Shape*>(n);
        if (c->GetBounds().Intersects(rect) && c->IntersectsRect(rect, includeHidden)) return true;
    }
    return false;
}

bool GroupShape::HitTest(const Point2& p, float tolerance, Shape** hit, bool includeHidden)
{
    RefreshBounds();
    if (!Bounds.ContainsNear(p, tolerance)) return false;
    for (MinNode* n = Children.head; n; n = n->next) {
        auto* c = static_cast<Shape*>(n);
        if (c->GetBounds().ContainsNear(p, tolerance) && c->HitTest(p, tolerance, hit, includeHidden))
            return true;
    }
    return false;
}

void GroupShape::CollectSnapPoints(const Point2& p, float tolerance, SnapList& list, int modeBits)
{
    if ((modeBits & SnapNoGroups) || ((modeBits & SnapSkipLocked) && IsLocked())) return;
    if (!GetControlBounds().ContainsNear(p, tolerance)) return;
    ForEachChild([&](Shape* c) {
        if (c->GetControlBounds().ContainsNear(p, tolerance))
            c->CollectSnapPoints(p, tolerance, list, modeBits);
    });
}

bool GroupShape::IsHidden() const
{
    bool hidden = true;
    ForEachChild([&](Shape* c) { hidden = hidden && c->IsHidden(); });
    return hidden;
}

bool GroupShape::IsOutput() const
{
    bool output = false;
    ForEachChild([&](Shape* c) { output = output || c->IsOutput(); });
    return output;
}

void GroupShape::InvalidateChildren()
{
    ForEachChild(InvalidateAsMember);
}

void GroupShape::IncrementVariableText(int n)
{
    ForEachChild([n](Shape* c) { c->IncrementVariableText(n); });
}

void GroupShape::ForEachLeafOf(CutSetting* cut, void (Shape::*call)())
{
    ForEachChild([&](Shape* c) {
        if (c->GetType() == ShapeType::Group)
            static_cast<GroupShape*>(c)->ForEachLeafOf(cut, call);
        else if (c->GetFirstOperation() == cut)
            (c->*call)();
    });
}

void GroupShape::MarkModified()
{
    if (CutSetting* cut = GetFirstOperation()) ForEachLeafOf(cut, &Shape::MarkModified);
}

void GroupShape::ClearModified()
{
    if (CutSetting* cut = GetFirstOperation()) ForEachLeafOf(cut, &Shape::ClearModified);
}

bool GroupShape::CanWeld()
{
    bool weldable = true;
    ForEachChild([&](Shape* c) { weldable = weldable && c->CanWeld(); });
    return weldable;
}

int GroupShape::CountDescendants() const
{
    int count = Children.count;
    ForEachChild([&](Shape* c) {
        if (c->GetType() == ShapeType::Group) count += static_cast<const GroupShape*>(c)->CountDescendants();
    });
    return count;
}

bool GroupShape::HasClosedOutline()
{
    bool closed = true;
    ForEachChild([&](Shape* c) { closed = closed && c->HasClosedOutline(); });
    return closed;
}
