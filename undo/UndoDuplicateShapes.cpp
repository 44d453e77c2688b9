#include "undo/UndoDuplicateShapes.h"

#include "core/LaserEventDelivery.h"
#include "core/LaserEventType.h"
#include "shapes/Shape.h"
#include "undo/UndoCopies.h"
#include "undo/UndoShapeHost.h"

#include <QCoreApplication>

UndoDuplicateShapes::UndoDuplicateShapes(const QList<Shape*>& shapes, ShapeCopyCallback* callback)
{
    copier.Callback = callback;
    copier.Copy(shapes, 0);
    copier.RelinkPaths();
    copier.RelinkArrays();
    for (Shape* copy : copier.Copies) {
        if (copy->GetType() == ShapeType::VirtualArray) continue;
        copy->SetFlag(Shape::Locked, false);
        newSelection.append(copy);
    }
    for (Shape* shape : shapes) {
        if (shape->GetType() != ShapeType::VirtualArray) previousSelection.append(shape);
    }
    Redo();
}

UndoDuplicateShapes::~UndoDuplicateShapes()
{
    if (ownsCopies) copier.DeleteCopies(false);
}

QString UndoDuplicateShapes::DisplayName() const
{
    return QCoreApplication::translate("UndoDuplicateShapes", "Duplicate selection");
}

void UndoDuplicateShapes::Redo()
{
    ownsCopies = !UndoCopies::Add(copier.Copies);
    // The links of copied texts on paths and cropped bitmaps go with them.
    if (!ownsCopies) copier.CopyResources();
    if (UndoSelectionHost* host = UndoSelectionHost::Current()) host->SetSelection(newSelection);
    sendLaserEvent(LE_PROJECT_MODIFIED_NOREDRAW);
}

void UndoDuplicateShapes::Undo()
{
    copier.UnlinkUsers();
    if (UndoCopies::Remove(copier.Copies)) ownsCopies = true;
    if (UndoSelectionHost* host = UndoSelectionHost::Current()) host->SetSelection(previousSelection);
    sendLaserEvent(LE_PROJECT_MODIFIED_NOREDRAW);
}

void UndoDuplicateShapes::ForgetShapes(const QSet<const Shape*>& shapes)
{
    previousSelection.removeIf([&shapes](const Shape* s) { return shapes.contains(s); });
}
