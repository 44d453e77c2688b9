#include "undo/UndoImportShape.h"

#include "core/LaserEventDelivery.h"
#include "core/LaserEventType.h"
#include "core/ShapeSelection.h"
#include "shapes/GroupShape.h"
#include "undo/UndoShapeHost.h"

namespace {
void collectLinks(Shape* shape, QList<QPair<Shape*, Shape*>>& out)
{
    if (shape->HasFlag(Shape::IsUsedBy) && shape->UsedBy) out.append(qMakePair(shape->UsedBy, shape));
    if (shape->GetType() != ShapeType::Group) return;
    for (MinNode* n = static_cast<GroupShape*>(shape)->Children.head; n; n = n->next)
        collectLinks(static_cast<Shape*>(n), out);
}
} // namespace

UndoImportShape::UndoImportShape(const QList<Shape*>& shapes, const QString& name, bool selectShapes)
    : selectShapes(selectShapes)
    , shapes(shapes)
    , name(name)
{
    if (selectShapes) {
        if (UndoSelectionHost* host = UndoSelectionHost::Current())
            previousSelection = host->Selection().shapes;
    }
    for (Shape* shape : shapes)
        collectLinks(shape, links);
    Redo();
}

UndoImportShape::UndoImportShape(Shape* shape, const QString& name, bool selectShapes)
    : UndoImportShape(QList<Shape*> { shape }, name, selectShapes)
{
}

UndoImportShape::~UndoImportShape()
{
    if (ownsShapes) qDeleteAll(shapes);
}

QString UndoImportShape::DisplayName() const
{
    return name;
}

void UndoImportShape::Redo()
{
    UndoShapeHost* project = UndoShapeHost::Current();
    if (project) {
        for (Shape* shape : shapes)
            project->AddShape(shape, true);
        for (const auto& link : links)
            project->LinkShapes(link.first, link.second);
    }
    ownsShapes = !project;
    if (selectShapes) {
        if (UndoSelectionHost* host = UndoSelectionHost::Current()) host->SetSelection(shapes);
    }
    sendLaserEvent(LE_PROJECT_MODIFIED);
    sendLaserEvent(LE_LAYERS_CHANGED);
}

void UndoImportShape::Undo()
{
    if (UndoShapeHost* project = UndoShapeHost::Current()) {
        for (const auto& link : links)
            project->UnlinkShape(link.second);
        for (Shape* shape : shapes)
            project->RemoveShape(shape, true);
        ownsShapes = true;
    }
    if (selectShapes) {
        if (UndoSelectionHost* host = UndoSelectionHost::Current()) host->SetSelection(previousSelection);
    }
    sendLaserEvent(LE_PROJECT_MODIFIED);
    sendLaserEvent(LE_LAYERS_CHANGED);
}

void UndoImportShape::ForgetShapes(const QSet<const Shape*>& shapes)
{
    previousSelection.removeIf([&shapes](const Shape* s) { return shapes.contains(s); });
}
