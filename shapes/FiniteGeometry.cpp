#include "shapes/FiniteGeometry.h"

#include "core/DMatrix2.h"
#include "core/Point2.h"
#include "core/Rect2.h"

#include "shapes/GroupShape.h"
#include "shapes/LeaveOutShapes.h"
#include "shapes/PathShape.h"
#include "shapes/bitmap/BitmapShape.h"

#include <QCoreApplication>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <limits>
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

bool Holds(const DMatrix2& at, double x, double y)
{
    const DPoint2 p = at.Map(DPoint2(x, y));
    return IsDesignCoordinate(p.x) && IsDesignCoordinate(p.y);
}

bool Holds(const DMatrix2& at, const Point2& p)
{
    return Holds(at, double(p.x), double(p.y));
}

bool HoldsVertices(const QList<Vert>& verts, const DMatrix2& at)
{
    for (const Vert& v : verts)
        if (!Holds(at, v.pos) || !Holds(at, v.c0) || !Holds(at, v.c1)) return false;
    return true;
}

// Whether a shape other than a group can stay. Paths and the shapes drawn
// from a few numbers are judged by their outline; the others by what places
// them and by their bounds.
bool Holds(Shape& shape, const DMatrix2& at)
{
    if (!Finite(at) || !Holds(at, 0.0, 0.0)) return false;
    switch (shape.GetType()) {
    case ShapeType::Bitmap: {
        const auto& bitmap = static_cast<const BitmapShape&>(shape);
        const double w = bitmap.HalfWidth;
        const double h = bitmap.HalfHeight;
        return Holds(at, w, h) && Holds(at, -w, h) && Holds(at, w, -h) && Holds(at, -w, -h);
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
        return IsDesignCoordinate(b.x) && IsDesignCoordinate(b.y) && IsDesignCoordinate(double(b.x) + b.width)
            && IsDesignCoordinate(double(b.y) + b.height);
    }
    default: {
        PathShape* outline = shape.GetPath();
        return !outline || HoldsVertices(outline->verts(), at);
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
        LeaveOutShape(shape);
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
void KeepHeldMembers(
    GroupShape* top, const DMatrix2& topAt, DroppedGeometry& dropped, const DiscardShape& discard)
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
            } else if (Holds(*member, at)) {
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
        .arg(Describe(), QString::number(MaxDesignCoordinate, 'g', 3));
}

QString DroppedGeometry::Title()
{
    return QCoreApplication::translate("FiniteGeometry", "Coordinates out of range");
}

bool DropUnboundedGeometry(Shape* root, DroppedGeometry& dropped, const DiscardShape& discard)
{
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
        KeepHeldMembers(group, at, dropped, discard);
        return group->Children.head != nullptr;
    }
    if (Holds(*root, at)) return true;
    dropped.Add(*root);
    return false;
}

void DropUnboundedGeometry(QList<Shape*>& shapes, DroppedGeometry& dropped, const DiscardShape& discard)
{
    QList<Shape*> kept;
    kept.reserve(shapes.size());
    for (Shape* s : std::as_const(shapes)) {
        if (DropUnboundedGeometry(s, dropped, discard))
            kept << s;
        else
            Discard(s, discard);
    }
    shapes = kept;
}

QString PlacementPrecisionWarning(const Rect2& box, const Point2& move)
{
    if (move.x == 0 && move.y == 0) return QString();
    // The placed box in double: its corners, not the float sums that would
    // round them, say where the points land.
    const double left = double(box.x) + move.x;
    const double bottom = double(box.y) + move.y;
    const double right = left + box.width;
    const double top = bottom + box.height;
    const double reach = std::max({ std::fabs(left), std::fabs(right), std::fabs(bottom), std::fabs(top) });
    const float far = float(reach);
    const double step = double(std::nextafter(far, std::numeric_limits<float>::infinity())) - double(far);
    // A box no float holds (NaN) is the coordinate check's to refuse.
    if (!(step > PlacedPointStep)) return QString();
    // In metres, to three figures: the float a far box holds is no more exact.
    const auto metres = [](double mm) {
        const double m = mm / 1000;
        const double unit = m < 1000 ? 1 : std::pow(10.0, std::floor(std::log10(m)) - 2);
        return qint64(std::llround(m / unit) * unit);
    };
    return QCoreApplication::translate("FiniteGeometry",
        "The drawing spans %L1 m and, once placed, reaches %L2 m from the origin: points this far out "
        "cannot all be held to %3 mm, so small shapes in it may change size. Check the drawing's units, or "
        "leave out its far shapes.")
        .arg(metres(std::max(double(box.width), double(box.height))))
        .arg(metres(reach))
        .arg(PlacedPointStep);
}

QString PlacementPrecisionTitle()
{
    return QCoreApplication::translate("FiniteGeometry", "Drawing too large to place exactly");
}
