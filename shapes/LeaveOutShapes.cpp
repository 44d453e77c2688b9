#include "shapes/LeaveOutShapes.h"

#include "shapes/ArrayShape.h"
#include "shapes/GroupShape.h"
#include "shapes/ShapeRefCounts.h"

#include <QHash>
#include <QSet>

#include <vector>

namespace {

// Whether an enclosing group of the shape is among the shapes given.
bool InsideOneOf(const Shape* shape, const QSet<const Shape*>& given)
{
    for (const Shape* above = shape->Parent; above; above = above->Parent)
        if (given.contains(above)) return true;
    return false;
}

} // namespace

void LeaveOutShape(Shape* shape)
{
    LeaveOutShapes({ shape });
}

void LeaveOutShapes(const QList<Shape*>& shapes)
{
    QSet<const Shape*> given;
    for (Shape* s : shapes)
        if (s) given.insert(s);
    if (given.isEmpty()) return;
    // The outermost shapes given, each once, and every shape of their trees
    // (walked with a stack of its own: no depth of nesting can exhaust the
    // call stack).
    std::vector<Shape*> tops;
    QSet<const Shape*> taken;
    for (Shape* s : shapes)
        if (s && !taken.contains(s) && !InsideOneOf(s, given)) {
            taken.insert(s);
            tops.push_back(s);
        }
    std::vector<Shape*> tree;
    QSet<const Shape*> doomed;
    for (Shape* top : tops) {
        std::vector<Shape*> pending { top };
        while (!pending.empty()) {
            Shape* s = pending.back();
            pending.pop_back();
            tree.push_back(s);
            doomed.insert(s);
            if (s->GetType() == ShapeType::Group)
                for (MinNode* n = static_cast<GroupShape*>(s)->Children.head; n; n = n->next)
                    pending.push_back(static_cast<Shape*>(n));
        }
    }

    // Out of the groups that stay, which measure without them. Their other
    // members keep their outlines: a text among them is not laid out again.
    for (Shape* top : tops) {
        GroupShape* group = top->Parent;
        if (!group) continue;
        group->RemoveChild(top, false);
        for (Shape* above = group; above; above = above->Parent)
            above->Flags |= Shape::BoundsDirty | Shape::HullBoundsDirty;
    }

    QHash<ArrayShape*, QSet<const Shape*>> leftByArray;
    for (Shape* s : tree) {
        // The counts of the page that held it: its layer's and its
        // operations' (the operations drop it as it is deleted).
        if (s->GetType() != ShapeType::Group && s->ProjectUses != 0) ChangeShapeRefCounts(s, -s->ProjectUses);

        // The shape it follows or is cut by no longer has it as its user.
        if (Shape* used = s->LinkedShape(); used && used->UsedBy == s) {
            used->UsedBy = nullptr;
            used->SetFlag(Shape::IsUsedBy, false);
        }
        // The shape that follows it, or is cut by it, stands alone.
        if (Shape* user = s->HasFlag(Shape::IsUsedBy) ? s->UsedBy : nullptr) {
            s->UsedBy = nullptr;
            s->SetFlag(Shape::IsUsedBy, false);
            if (!doomed.contains(user) && user->LinkedShape() == s) {
                user->SetLinkedShape(nullptr);
                user->SetFlag(Shape::UsesShape, false);
                user->InvalidateAll();
            }
        }

        // The array it is a source of goes on without it.
        if (s->OwnerArray) {
            auto* array = static_cast<ArrayShape*>(s->OwnerArray);
            s->OwnerArray = nullptr;
            if (!doomed.contains(array) && array->GetType() == ShapeType::VirtualArray)
                leftByArray[array].insert(s);
        }
        // The sources of an array that goes belong to no array.
        if (s->GetType() == ShapeType::VirtualArray)
            for (Shape* source : std::as_const(static_cast<ArrayShape*>(s)->Sources)) {
                if (source->OwnerArray != s) continue;
                source->OwnerArray = nullptr;
                source->Flags2 &= uint8_t(~Shape::ArrayDependency);
            }
    }
    for (auto it = leftByArray.cbegin(); it != leftByArray.cend(); ++it)
        it.key()->RemoveSourceShapes(it.value());

    for (Shape* top : tops)
        delete top;
}
