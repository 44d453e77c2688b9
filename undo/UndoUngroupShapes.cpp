#include "undo/UndoUngroupShapes.h"

#include "core/LaserEventDelivery.h"
#include "core/LaserEventType.h"
#include "shapes/GroupShape.h"
#include "undo/UndoShapeHost.h"

UndoUngroupShapes::UndoUngroupShapes(const QList<Shape*>& given, bool select)
    : select(select)
{
    for (Shape* shape : given) {
        if (shape->GetType() != ShapeType::Group || shape->IsLocked()) continue;
        auto* group = static_cast<GroupShape*>(shape);
        groups.append(group);
        for (MinNode* n = group->Children.head; n; n = n->next) {
            auto* child = static_cast<Shape*>(n);
            children.append({ child, child->Transform, group });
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
    return QStringLiteral("Ungroup shapes");
}

void UndoUngroupShapes::Redo()
{
    UndoShapeHost* project = UndoShapeHost::Current();
    for (GroupShape* group : groups) {
        if (project) project->RemoveShape(group, false);
    }
    QList<Shape*> selection;
    for (const Child& c : children) {
        c.group->RemoveChild(c.child, false);
        c.child->SetTransform(Matrix2::Multiply(c.transform, c.group->Transform));
        if (project) project->AddShape(c.child, false);
        if (c.child->GetType() != ShapeType::VirtualArray) selection.append(c.child);
    }
    for (GroupShape* group : groups)
        group->InvalidateAll();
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
        c.group->AddChild(c.child, false);
    }
    QList<Shape*> restored;
    for (GroupShape* group : groups) {
        group->InvalidateAll();
        if (project) project->AddShape(group, false);
        restored.append(group);
    }
    ownsGroups = false;
    if (select) {
        if (UndoSelectionHost* host = UndoSelectionHost::Current()) host->SetSelection(restored);
    }
    sendLaserEvent(LE_PROJECT_MODIFIED_NOREDRAW);
}
