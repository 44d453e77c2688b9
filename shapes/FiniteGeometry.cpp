#include "shapes/FiniteGeometry.h"

#include "core/DMatrix2.h"

#include "shapes/GroupShape.h"
#include "shapes/PathShape.h"
#include "shapes/bitmap/BitmapShape.h"

#include <QCoreApplication>
#include <QStringList>

#include <cmath>
#include <vector>

namespace {

// Transforms are composed in double: a product that leaves float's range
// must be seen as such rather than as the infinity it rounds to.
bool Finite(const DMatrix2& m)
{
    for (double v : { m.m11, m.m12, m.m21, m.m22, m.dx, m.dy })
        if (!std::isfinite(v)) return false;
    return true;
}

bool Within(double value, double bound)
{
    return std::fabs(value) <= bound;
}

bool Holds(const DMatrix2& at, double x, double y, double bound)
{
    const DPoint2 p = at.Map(DPoint2(x, y));
    return Within(p.x, bound) && Within(p.y, bound);
}

bool Holds(const DMatrix2& at, const Point2& p, double bound)
{
    return Holds(at, double(p.x), double(p.y), bound);
}

bool HoldsVertices(const QList<Vert>& verts, const DMatrix2& at, double bound)
{
    for (const Vert& v : verts)
        if (!Holds(at, v.pos, bound) || !Holds(at, v.c0, bound) || !Holds(at, v.c1, bound)) return false;
    return true;
}

// Whether a shape other than a group can stay. Paths and the shapes drawn
// from a few numbers are judged by their outline; the others by what places
// them and by their bounds.
bool Holds(Shape& shape, const DMatrix2& at, double bound)
{
    if (!Finite(at) || !Holds(at, 0.0, 0.0, bound)) return false;
    switch (shape.GetType()) {
    case ShapeType::Bitmap: {
        const auto& bitmap = static_cast<const BitmapShape&>(shape);
        const double w = bitmap.HalfWidth;
        const double h = bitmap.HalfHeight;
        return Holds(at, w, h, bound) && Holds(at, -w, h, bound) && Holds(at, w, -h, bound)
            && Holds(at, -w, -h, bound);
    }
    case ShapeType::Text:
    case ShapeType::Braille:
    case ShapeType::BarCode:
        // Their outlines are laid out from fonts and links that a reader may
        // not have resolved yet, and their sizes are bounded where they are
        // read: what places them is what can lie out of range.
        return true;
    case ShapeType::Model:
    case ShapeType::VirtualArray: {
        // A model's outline is a rendering of its mesh and an array's the
        // copies of other shapes: their bounds say where they lie.
        const Rect2 b = shape.GetBounds();
        return Within(b.x, bound) && Within(b.y, bound) && Within(double(b.x) + b.width, bound)
            && Within(double(b.y) + b.height, bound);
    }
    default: {
        PathShape* outline = shape.GetPath();
        return !outline || HoldsVertices(outline->verts(), at, bound);
    }
    }
}

QString KindName(int type, int count)
{
    const auto tr = [count](const char* text) {
        return QCoreApplication::translate("FiniteGeometry", text, nullptr, count);
    };
    switch (ShapeType(type)) {
    case ShapeType::Path:
        return tr("%n path(s)");
    case ShapeType::Ellipse:
        return tr("%n ellipse(s)");
    case ShapeType::Rect:
        return tr("%n rectangle(s)");
    case ShapeType::Text:
        return tr("%n text(s)");
    case ShapeType::Polygon:
        return tr("%n polygon(s)");
    case ShapeType::Star:
    case ShapeType::DualStar:
        return tr("%n star(s)");
    case ShapeType::Bitmap:
        return tr("%n bitmap(s)");
    case ShapeType::BarCode:
        return tr("%n bar code(s)");
    case ShapeType::Braille:
        return tr("%n Braille text(s)");
    case ShapeType::Model:
        return tr("%n 3D model(s)");
    case ShapeType::Group:
        return tr("%n group(s)");
    case ShapeType::VirtualArray:
        return tr("%n array(s)");
    }
    return tr("%n shape(s)");
}

void Discard(Shape* shape, const DiscardShape& discard)
{
    if (discard)
        discard(shape);
    else
        delete shape;
}

// Counts every shape of a subtree that goes as a whole.
void AddSubtree(Shape& shape, DroppedGeometry& dropped)
{
    std::vector<Shape*> pending { &shape };
    while (!pending.empty()) {
        Shape* s = pending.back();
        pending.pop_back();
        if (s->GetType() != ShapeType::Group) {
            dropped.Add(*s);
            continue;
        }
        for (MinNode* n = static_cast<GroupShape*>(s)->Children.head; n; n = n->next)
            pending.push_back(static_cast<Shape*>(n));
    }
}

// Checks the members of one group and of the groups in it. Nested groups are
// walked with a stack of their own: no depth of nesting can exhaust the call
// stack. A group that held members and holds none afterwards goes too.
void KeepHeldMembers(GroupShape* top, const DMatrix2& topAt, double bound, DroppedGeometry& dropped,
    const DiscardShape& discard)
{
    struct Level
    {
        GroupShape* group;
        DMatrix2 at;
    };
    std::vector<Level> pending { { top, topAt } };
    std::vector<GroupShape*> visited;
    while (!pending.empty()) {
        const Level level = pending.back();
        pending.pop_back();
        if (level.group->Children.head) visited.push_back(level.group);
        bool lost = false;
        MinNode* n = level.group->Children.head;
        while (n) {
            auto* member = static_cast<Shape*>(n);
            n = n->next;
            const DMatrix2 at = DMatrix2::Multiply(DMatrix2::Of(member->Transform), level.at);
            if (member->GetType() == ShapeType::Group) {
                if (Finite(at)) {
                    pending.push_back({ static_cast<GroupShape*>(member), at });
                    continue;
                }
                AddSubtree(*member, dropped);
            } else if (Holds(*member, at, bound)) {
                continue;
            } else {
                dropped.Add(*member);
            }
            level.group->RemoveChild(member, false);
            Discard(member, discard);
            lost = true;
        }
        // Once for the group: a removal that invalidates the whole group
        // each time costs the square of what it removes.
        if (lost) level.group->InvalidateAll();
    }
    // Inner groups come later in the list: emptied ones go from the inside out.
    for (auto it = visited.rbegin(); it != visited.rend(); ++it) {
        GroupShape* group = *it;
        if (group == top || group->Children.head) continue;
        auto* parent = static_cast<GroupShape*>(group->Parent);
        parent->RemoveChild(group, false);
        parent->InvalidateAll();
        Discard(group, discard);
    }
}

} // namespace

void DroppedGeometry::Add(const Shape& shape)
{
    const int type = int(shape.GetType());
    if (type >= 0 && type < int(counts.size())) ++counts[size_t(type)];
}

int DroppedGeometry::Total() const
{
    int total = 0;
    for (int c : counts)
        total += c;
    return total;
}

QString DroppedGeometry::Describe() const
{
    QStringList parts;
    for (size_t type = 0; type < counts.size(); ++type)
        if (counts[type] > 0) parts << KindName(int(type), counts[type]);
    return parts.join(QStringLiteral(", "));
}

QString DroppedGeometry::Message() const
{
    if (IsEmpty()) return QString();
    return QCoreApplication::translate("FiniteGeometry",
        "Left out %1: their coordinates are not numbers or lie more than %2 mm from the origin, past what "
        "a design can hold. The rest came in where it belongs.")
        .arg(Describe(), QString::number(bound, 'g', 3));
}

QString DroppedGeometry::Title()
{
    return QCoreApplication::translate("FiniteGeometry", "Coordinates out of range");
}

bool DropUnboundedGeometry(Shape* root, DroppedGeometry& dropped, const DiscardShape& discard, double bound)
{
    dropped.bound = bound;
    if (!root) return false;
    DMatrix2 above;
    if (auto* parent = static_cast<Shape*>(root->Parent)) above = DMatrix2::Of(parent->GetWorldTransform());
    const DMatrix2 at = DMatrix2::Multiply(DMatrix2::Of(root->Transform), above);
    if (root->GetType() == ShapeType::Group) {
        auto* group = static_cast<GroupShape*>(root);
        if (!group->Children.head) return true; // nothing to judge
        if (!Finite(at)) {
            AddSubtree(*root, dropped);
            return false;
        }
        KeepHeldMembers(group, at, bound, dropped, discard);
        return group->Children.head != nullptr;
    }
    if (Holds(*root, at, bound)) return true;
    dropped.Add(*root);
    return false;
}

void DropUnboundedGeometry(
    QList<Shape*>& shapes, DroppedGeometry& dropped, const DiscardShape& discard, double bound)
{
    QList<Shape*> kept;
    kept.reserve(shapes.size());
    for (Shape* s : std::as_const(shapes)) {
        if (DropUnboundedGeometry(s, dropped, discard, bound))
            kept << s;
        else
            Discard(s, discard);
    }
    shapes = kept;
}
