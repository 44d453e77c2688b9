#include "undo/UndoGroupShapes.h"

#include "core/LaserEventDelivery.h"
#include "core/LaserEventType.h"
#include "shapes/GroupShape.h"
#include "undo/UndoShapeHost.h"

UndoGroupShapes::UndoGroupShapes(const QList<Shape*>& shapes)
    : group(new GroupShape)
{
    // A shape that follows another or is used by it goes along, in front.
    QList<Shape*> listed;
    auto add = [&listed](Shape* s) {
        if (s && !listed.contains(s)) listed.append(s);
    };
    for (Shape* shape : shapes) {
        if (shape->HasFlag(Shape::IsUsedBy)) add(shape->UsedBy);
    }
    for (Shape* shape : shapes)
        add(shape);
    for (Shape* shape : listed) {
        if (shape->IsLocked()) continue;
        members.append({ nullptr, shape, shape->Transform });
    }
    Redo();
}

UndoGroupShapes::~UndoGroupShapes()
{
    if (ownsGroup) delete group; // empty while undone
}

QString UndoGroupShapes::DisplayName() const
{
    return QStringLiteral("Group shapes");
}

void UndoGroupShapes::Redo()
{
    UndoShapeHost* project = UndoShapeHost::Current();
    for (Member& m : members) {
        m.anchor = static_cast<Shape*>(m.shape->prev);
        if (project) project->RemoveShape(m.shape, false);
        group->AddChild(m.shape, false);
    }
    group->InvalidateAll();
    if (project) project->AddShape(group, false);
    ownsGroup = !project;
    if (UndoSelectionHost* selection = UndoSelectionHost::Current()) selection->SetSelection({ group });
    sendLaserEvent(LE_PROJECT_MODIFIED_NOREDRAW);
}

void UndoGroupShapes::Undo()
{
    UndoShapeHost* project = UndoShapeHost::Current();
    if (project) project->RemoveShape(group, false);
    QList<Shape*> restored;
    for (qsizetype i = members.size() - 1; i >= 0; --i) {
        Member& m = members[i];
        group->RemoveChild(m.shape, false);
        m.shape->SetTransform(m.transform);
        if (project) project->InsertShapeAfter(m.shape, false, m.anchor);
        m.anchor = nullptr;
        restored.append(m.shape);
    }
    ownsGroup = true;
    if (UndoSelectionHost* selection = UndoSelectionHost::Current()) selection->SetSelection(restored);
    sendLaserEvent(LE_PROJECT_MODIFIED_NOREDRAW);
}
