#include "undo/UndoUngroupSingleShapes.h"

#include "core/LaserEventDelivery.h"
#include "core/LaserEventType.h"
#include "shapes/ArrayShape.h"
#include "shapes/GroupShape.h"
#include "undo/UndoShapeHost.h"
#include "undo/UndoShapeRules.h"

#include <QCoreApplication>

UndoUngroupSingleShapes::UndoUngroupSingleShapes(const QList<Shape*>& shapes)
{
    for (Shape* shape : shapes) {
        if (!shape->Parent || UndoShapeRules::IsLeftOut(shape)) continue;
        GroupShape* group = shape->Parent;
        bool seen = false;
        for (const Parent& p : parents)
            seen = seen || p.group == group;
        if (!seen) parents.append({ group, group->Parent, nullptr, false });
        ArrayShape* array = nullptr;
        if (group->OwnerArray && group->OwnerArray->GetType() == ShapeType::VirtualArray)
            array = static_cast<ArrayShape*>(group->OwnerArray);
        members.append({ shape, shape->Transform, group, nullptr, array });
    }
    Redo();
}

UndoUngroupSingleShapes::~UndoUngroupSingleShapes()
{
    if (!ownsRemovedGroups) return;
    for (const Parent& p : parents) {
        if (p.removed) delete p.group;
    }
}

QString UndoUngroupSingleShapes::DisplayName() const
{
    return QCoreApplication::translate("UndoUngroupSingleShapes", "Ungroup shapes");
}

void UndoUngroupSingleShapes::Redo()
{
    UndoShapeHost* project = UndoShapeHost::Current();
    for (Member& m : members) {
        m.anchor = static_cast<Shape*>(m.shape->prev);
        m.parent->RemoveChild(m.shape, false);
        Matrix2 world = m.parent->Transform;
        if (m.parent->Parent) world = Matrix2::Multiply(world, m.parent->Parent->GetWorldTransform());
        m.shape->SetTransform(Matrix2::Multiply(m.transform, world));
        if (m.array) {
            m.shape->OwnerArray = m.array;
            m.array->AddSourceShape(m.shape, true, false);
        }
        if (project) project->AddShape(m.shape, false);
    }
    for (Parent& p : parents) {
        if (p.group->Children.head) {
            p.removed = false;
            p.group->InvalidateAll();
            continue;
        }
        p.removed = true;
        p.anchor = static_cast<Shape*>(p.group->prev);
        if (p.parent)
            p.parent->RemoveChild(p.group, true);
        else if (project)
            project->RemoveShape(p.group, true);
    }
    ownsRemovedGroups = true;
    sendLaserEvent(LE_PROJECT_MODIFIED_NOREDRAW);
}

void UndoUngroupSingleShapes::Undo()
{
    UndoShapeHost* project = UndoShapeHost::Current();
    for (qsizetype i = parents.size() - 1; i >= 0; --i) {
        Parent& p = parents[i];
        if (p.removed) {
            if (p.parent)
                p.parent->InsertChild(p.group, p.anchor, true);
            else if (project)
                project->InsertShapeAfter(p.group, true, p.anchor);
            p.removed = false;
        }
        p.group->InvalidateAll();
    }
    for (qsizetype i = members.size() - 1; i >= 0; --i) {
        Member& m = members[i];
        if (m.array) {
            m.array->RemoveSourceShape(m.shape, true);
            m.shape->OwnerArray = nullptr;
        }
        if (project) project->RemoveShape(m.shape, false);
        m.shape->SetTransform(m.transform);
        m.parent->InsertChild(m.shape, m.anchor, false);
    }
    ownsRemovedGroups = false;
    sendLaserEvent(LE_PROJECT_MODIFIED_NOREDRAW);
}
