#include "undo/UndoUngroupShapes.h"

#include "core/LaserEventDelivery.h"
#include "core/LaserEventType.h"
#include "shapes/ArrayShape.h"
#include "shapes/GroupShape.h"
#include "shapes/parametric/ParametricShape.h"
#include "undo/UndoShapeHost.h"
#include "undo/UndoShapeRules.h"

#include <QCoreApplication>

#include <cmath>

namespace {

ArrayShape* arrayOf(const Shape* shape)
{
    Shape* owner = shape->OwnerArray;
    return owner && owner->GetType() == ShapeType::VirtualArray ? static_cast<ArrayShape*>(owner) : nullptr;
}

// Only the shapes defined by a few numbers (types 1 to 6) are parametric.
ParametricShape* parametric(Shape* shape)
{
    const int type = int(shape->GetType());
    return type >= int(ShapeType::Ellipse) && type <= int(ShapeType::DualStar)
        ? dynamic_cast<ParametricShape*>(shape)
        : nullptr;
}

} // namespace

UndoUngroupShapes::UndoUngroupShapes(const QList<Shape*>& given, bool select)
    : select(select)
{
    for (Shape* shape : given) {
        if (shape->GetType() != ShapeType::Group || shape->IsLocked()) continue;
        auto* group = static_cast<GroupShape*>(shape);
        groups.append(group);
        if (Shape* user = UndoShapeRules::UserOf(group)) users.append({ group, user });
        ArrayShape* array = arrayOf(group);
        for (MinNode* n = group->Children.head; n; n = n->next) {
            auto* child = static_cast<Shape*>(n);
            const ParametricShape* p = parametric(child);
            children.append(
                { child, child->Transform, group, p ? p->GetParameters() : QList<float>(), array });
        }
    }
    Redo();
}

UndoUngroupShapes::~UndoUngroupShapes()
{
    if (ownsGroups) qDeleteAll(groups); // empty and out of the project
}

QString UndoUngroupShapes::DisplayName() const
{
    return QCoreApplication::translate("UndoUngroupShapes", "Ungroup shapes");
}

void UndoUngroupShapes::Redo()
{
    UndoShapeHost* project = UndoShapeHost::Current();
    for (GroupShape* group : groups) {
        for (const User& u : std::as_const(users)) {
            if (u.group != group) continue;
            UndoShapeRules::Unlink(u.user, group);
            u.user->InvalidateAll();
        }
        if (ArrayShape* array = arrayOf(group)) array->RemoveSourceShape(group, true);
        if (project) project->RemoveShape(group, false);
    }
    QList<Shape*> selection;
    for (const Child& c : children) {
        c.group->RemoveChild(c.child, false);
        ParametricShape* p = parametric(c.child);
        if (c.child->GetType() == ShapeType::Text && c.child->HasFlag(Shape::UsesShape)) {
            // A text along a path is placed by the path; only its size
            // follows the group.
            if (p && p->CanAbsorbScale()) {
                float rotation = 0.0f, shear = 0.0f;
                Point2 translation, scale;
                c.group->Transform.Decompose(rotation, translation, scale, shear);
                if (std::fabs(scale.x) > 1e-9f && std::fabs(scale.y) > 1e-9f) {
                    const Point2 size = p->GetSize();
                    p->SetSize(Point2(size.x * std::fabs(scale.x), size.y * std::fabs(scale.y)));
                }
            }
            c.child->Rebuild();
        } else {
            Matrix2 t = Matrix2::Multiply(c.transform, c.group->Transform);
            if (p && p->AbsorbScale(t)) c.child->Rebuild();
            c.child->SetTransform(t);
        }
        if (c.array) {
            c.array->AddSourceShape(c.child, true, false);
            c.child->OwnerArray = c.array;
        }
        if (project) project->AddShape(c.child, false);
        if (c.child->GetType() != ShapeType::VirtualArray) selection.append(c.child);
    }
    for (GroupShape* group : groups) {
        group->InvalidateAll();
        if (ArrayShape* array = arrayOf(group)) UndoShapeRules::MarkCopiesDirty(array);
    }
    ownsGroups = true;
    if (select) {
        if (UndoSelectionHost* host = UndoSelectionHost::Current()) host->SetSelection(selection);
    }
    sendLaserEvent(LE_PROJECT_MODIFIED_NOREDRAW);
}

void UndoUngroupShapes::Undo()
{
    UndoShapeHost* project = UndoShapeHost::Current();
    for (const Child& c : children) {
        if (project) project->RemoveShape(c.child, false);
        c.child->SetTransform(c.transform);
        if (ParametricShape* p = parametric(c.child)) {
            p->SetParameters(c.parameters);
            c.child->Rebuild();
        }
        c.group->AddChild(c.child, false);
        if (c.array) {
            c.child->OwnerArray = nullptr;
            c.array->RemoveSourceShape(c.child, true);
        }
    }
    QList<Shape*> restored;
    for (GroupShape* group : groups) {
        group->InvalidateAll();
        if (project) project->AddShape(group, false);
        for (const User& u : std::as_const(users)) {
            if (u.group != group) continue;
            UndoShapeRules::Link(u.user, group);
            u.user->InvalidateAll();
        }
        if (ArrayShape* array = arrayOf(group)) array->AddSourceShape(group, true, false);
        restored.append(group);
    }
    ownsGroups = false;
    if (select) {
        if (UndoSelectionHost* host = UndoSelectionHost::Current()) host->SetSelection(restored);
    }
    sendLaserEvent(LE_PROJECT_MODIFIED_NOREDRAW);
}
