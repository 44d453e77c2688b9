#include "shapes/ArrayShape.h"

#include "shapes/ArrayPreview.h"

#include <utility>

namespace {

void FullyInvalidate(Shape* s)
{
    s->Flags |= Shape::FullInvalidation;
    s->Flags2 |= Shape::Changed;
    s->MarkModified();
    s->InvalidateChildren();
    s->NotifyDependents();
}

void UniteCorners(Rect2& r, const Rect2& box, const Matrix2& m)
{
    for (const Point2& c : box.Corners())
        r.AddPoint(m.Map(c));
}

} // namespace

ArrayShape::ArrayShape() = default;

ArrayShape::~ArrayShape() = default;

ArrayShape* ArrayShape::CloneEmpty() const
{
    auto* a = new ArrayShape;
    a->CopyBaseFrom(*this);
    a->BuiltDirectionX = BuiltDirectionX;
    a->BuiltDirectionY = BuiltDirectionY;
    a->Params = Params;
    return a;
}

bool ArrayShape::RemoveSourceShape(Shape* shape, bool update)
{
    if (Sources.removeOne(shape)) {
        FullyInvalidate(shape);
        if (update) {
            InvalidateAll();
            Dirty = 1;
        }
    }
    return !Sources.isEmpty();
}

bool ArrayShape::RemoveSourceShapes(const QSet<const Shape*>& gone)
{
    const auto named = [&gone](const Shape* s) { return gone.contains(s); };
    Params.ArraySources.removeIf(named);
    if (Sources.removeIf(named) > 0) {
        InvalidateAll();
        Dirty = 1;
    }
    return !Sources.isEmpty();
}

void ArrayShape::ReleaseSources()
{
    for (Shape* s : std::as_const(Sources)) {
        s->Flags |= FullInvalidation;
        s->Flags2 |= Changed;
        s->OwnerArray = nullptr;
        s->MarkModified();
        s->InvalidateChildren();
        s->NotifyDependents();
    }
}

QList<QList<Matrix2>> ArrayShape::GetTransformRows()
{
    Rebuild(false);
    return Params.CopyTransforms;
}

void ArrayShape::AddSourceShape(Shape* shape, bool update, bool asDependency)
{
    if (Sources.contains(shape)) {
        if (!asDependency) shape->Flags2 &= uint8_t(~ArrayDependency);
    } else {
        shape->Flags2 = asDependency ? uint8_t(shape->Flags2 | ArrayDependency)
                                     : uint8_t(shape->Flags2 & ~ArrayDependency);
        shape->OwnerArray = this;
        Sources.append(shape);
    }
    // A text on a path or a cropped bitmap brings the shape it uses as a
    // dependency; those shape kinds add it themselves when they exist.
    if (update) {
        InvalidateAll();
        Dirty = 1;
    }
}

void ArrayShape::AddSourceShapes(const QList<Shape*>& shapes)
{
    for (Shape* s : shapes)
        AddSourceShape(s, false, false);
    InvalidateAll();
    Dirty = 1;
}

void ArrayShape::Rebuild(bool force)
{
    if (!force && !Dirty) return;
    ArrayPreview::Clear(Params);
    Params.ArraySources.clear();
    for (Shape* s : std::as_const(Sources))
        if (!(s->Flags2 & ArrayDependency)) Params.ArraySources.append(s);
    Params.DirectionX = BuiltDirectionX;
    Params.DirectionY = BuiltDirectionY;
    ArrayPreview::Build(Params);
    BuiltDirectionX = Params.DirectionX;
    BuiltDirectionY = Params.DirectionY;
    Dirty = 0;
}

bool ArrayShape::IsClosed()
{
    if (HasFlag(ClosedDirty)) {
        bool closed = true;
        for (Shape* s : std::as_const(Sources))
            if (!s->IsClosed()) closed = false;
        SetFlag(Closed, closed);
        SetFlag(ClosedDirty, false);
    }
    return HasFlag(Closed);
}

Shape* ArrayShape::Clone(ShapeCopyCallback* callback) const
{
    auto* a = new ArrayShape;
    a->CopyBaseFrom(*this);
    a->BuiltDirectionX = BuiltDirectionX;
    a->BuiltDirectionY = BuiltDirectionY;
    a->Sources = Sources;
    a->Params = Params;
    a->Rebuild(true);
    if (callback) callback->ShapeCopied(a, const_cast<ArrayShape*>(this));
    return a;
}

void ArrayShape::UpdateBounds(int)
{
    Rebuild(false);
    Bounds = Rect2::FromPoint(Point2 { 0, 0 });
    if (Sources.isEmpty()) return;
    Rect2 b = Sources.first()->GetBounds();
    Rect2 h = Sources.first()->GetControlBounds();
    for (int i = 1; i < Sources.size(); ++i) {
        b.Unite(Sources[i]->GetBounds());
        h.Unite(Sources[i]->GetControlBounds());
    }
    const Rect2 sourceBounds = b;
    const Rect2 sourceHull = h;
    bool first = true;
    for (const QList<Matrix2>& row : std::as_const(Params.CopyTransforms))
        for (const Matrix2& m : row) {
            if (first) {
                first = false;
                continue;
            }
            UniteCorners(b, sourceBounds, m);
            UniteCorners(h, sourceHull, m);
        }
    Bounds = b;
    HullBounds = h;
}

void ArrayShape::AddJobBounds(
    const Matrix2& extra, Rect2& bounds, bool& have, bool includeNotOutput, bool includeInactive)
{
    Rect2 local;
    bool any = false;
    for (Shape* s : std::as_const(Sources))
        s->AddJobBounds(extra, local, any, includeNotOutput, includeInactive);
    if (!any) return;
    Rebuild(false);
    const Rect2 sources = local;
    bool first = true;
    for (const QList<Matrix2>& row : std::as_const(Params.CopyTransforms))
        for (const Matrix2& m : row) {
            if (first) {
                first = false;
                continue;
            }
            UniteCorners(local, sources, m);
        }
    if (have) {
        bounds.Unite(local);
    } else {
        bounds = local;
        have = true;
    }
}

bool ArrayShape::IsOutput() const
{
    for (Shape* s : Sources)
        if (s->IsOutput()) return true;
    return false;
}

void ArrayShape::NotifyDependents()
{
    Dirty = 1;
    Shape::NotifyDependents();
}

std::vector<std::unique_ptr<Shape>> ArrayShape::WorldCopiesOf(Shape* shape)
{
    std::vector<std::unique_ptr<Shape>> copies;
    if (!shape->OwnerArray || shape->OwnerArray->GetType() != ShapeType::VirtualArray) return copies;
    auto* array = static_cast<ArrayShape*>(shape->OwnerArray);
    array->Rebuild(true);
    const Matrix2 world = shape->GetWorldTransform();
    bool first = true;
    for (const QList<Matrix2>& row : array->GetTransformRows()) {
        for (const Matrix2& place : row) {
            // Row 0, column 0 is the source itself.
            if (std::exchange(first, false)) continue;
            Shape* copy = shape->Clone(nullptr);
            if (!copy) continue;
            copy->Parent = nullptr;
            copy->OwnerArray = nullptr;
            copy->SetTransform(Matrix2::Multiply(world, place));
            copies.emplace_back(copy);
        }
    }
    return copies;
}
