#include "undo/UndoGroupShapes.h"

#include "core/LaserEventDelivery.h"
#include "core/LaserEventType.h"
#include "shapes/ArrayShape.h"
#include "shapes/GroupShape.h"
#include "undo/UndoShapeHost.h"
#include "undo/UndoShapeRules.h"

#include <QCoreApplication>
#include <QSet>

namespace {
ArrayShape* arrayOf(const Shape* shape)
{
    Shape* owner = shape->OwnerArray;
    return owner && owner->GetType() == ShapeType::VirtualArray ? static_cast<ArrayShape*>(owner) : nullptr;
}
} // namespace

UndoGroupShapes::UndoGroupShapes(const QList<Shape*>& shapes)
    : group(new GroupShape)
{
    // A partner goes along, in front: the path a text follows, and the user
    // of a used shape.
    QList<Shape*> listed;
    auto add = [&listed](Shape* s) {
        if (s && !listed.contains(s)) listed.append(s);
    };
    for (Shape* shape : shapes) {
        if (shape->GetType() == ShapeType::Text) add(UndoShapeRules::UsedShapeOf(shape));
        add(UndoShapeRules::UserOf(shape));
    }
    for (Shape* shape : shapes)
        add(shape);
    QSet<ArrayShape*> arrays;
    for (Shape* shape : shapes)
        if (ArrayShape* array = arrayOf(shape)) arrays.insert(array);
    if (arrays.size() == 1) commonArray = *arrays.begin();
    for (Shape* shape : listed) {
        if (shape->IsLocked()) continue;
        members.append({ nullptr, shape, shape->Transform, arrayOf(shape) });
    }
    Redo();
}

UndoGroupShapes::~UndoGroupShapes()
{
    if (ownsGroup) delete group; // empty while undone
}

QString UndoGroupShapes::DisplayName() const
{
    return QCoreApplication::translate("UndoGroupShapes", "Group shapes");
}

void UndoGroupShapes::Redo()
{
    UndoShapeHost* project = UndoShapeHost::Current();
    for (Member& m : members) {
        m.anchor = static_cast<Shape*>(m.shape->prev);
        if (project) project->RemoveShape(m.shape, false);
        group->AddChild(m.shape, false);
        if (m.array) {
            m.array->RemoveSourceShape(m.shape, true);
            m.shape->OwnerArray = nullptr;
        }
    }
    if (commonArray) {
        commonArray->AddSourceShape(group, true, false);
        group->OwnerArray = commonArray;
        commonArray->InvalidateAll();
        commonArray->Rebuild(true);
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
    if (commonArray) {
        group->OwnerArray = nullptr;
        commonArray->RemoveSourceShape(group, true);
    }
    if (project) project->RemoveShape(group, false);
    QList<Shape*> restored;
    for (qsizetype i = members.size() - 1; i >= 0; --i) {
        Member& m = members[i];
        group->RemoveChild(m.shape, false);
        m.shape->SetTransform(m.transform);
        m.shape->OwnerArray = m.array;
        if (m.array) {
            m.array->AddSourceShape(m.shape, true, false);
            m.array->InvalidateAll();
        }
        if (project) project->InsertShapeAfter(m.shape, false, m.anchor);
        m.anchor = nullptr;
        restored.append(m.shape);
    }
    ownsGroup = true;
    if (UndoSelectionHost* selection = UndoSelectionHost::Current()) selection->SetSelection(restored);
    sendLaserEvent(LE_PROJECT_MODIFIED_NOREDRAW);
}
