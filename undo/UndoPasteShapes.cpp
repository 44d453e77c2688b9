/*
 * Copies the given shapes once, when the step is built, and afterwards only moves that same set of
 * copies into and out of the project. Redo and Undo also switch the selection, and ownsCopies
 * records whether this step has to free the copies.
 */
#include "undo/UndoPasteShapes.h"

#include "core/LaserEventDelivery.h"
#include "core/LaserEventType.h"
#include "core/ShapeSelection.h"
#include "shapes/Shape.h"
#include "undo/UndoCopies.h"
#include "undo/UndoShapeHost.h"

#include <QCoreApplication>

UndoPasteShapes::UndoPasteShapes(const QList<Shape*>& shapes, const float* offset)
{
    if (UndoSelectionHost* host = UndoSelectionHost::Current()) previousSelection = host->Selection().shapes;
    copier.Copy(shapes, 0);
    for (Shape* copy : copier.Copies) {
        // Virtual arrays are added with the rest but are neither unlocked, moved nor selected.
        if (copy->GetType() == ShapeType::VirtualArray) continue;
        copy->SetFlag(Shape::Locked, false);
        if (offset) copy->Translate(Point2(offset[0], offset[1]));
    }
    copier.RelinkPaths();
    copier.RelinkArrays();
    for (Shape* copy : copier.Copies) {
        if (copy->GetType() != ShapeType::VirtualArray) newSelection.append(copy);
    }
    Redo();
}

UndoPasteShapes::~UndoPasteShapes()
{
    if (ownsCopies) copier.DeleteCopies(false);
}

QString UndoPasteShapes::DisplayName() const
{
    return QCoreApplication::translate("UndoPasteShapes", "Paste selection");
}

void UndoPasteShapes::Redo()
{
    // If the add fails, the copies stay with this step and its destructor frees them.
    ownsCopies = !UndoCopies::Add(copier.Copies);
    // The links of copied texts on paths and cropped bitmaps go with them.
    if (!ownsCopies) copier.CopyResources();
    if (UndoSelectionHost* host = UndoSelectionHost::Current()) host->SetSelection(newSelection);
    sendLaserEvent(LE_LAYERS_CHANGED);
    sendLaserEvent(LE_PROJECT_MODIFIED);
}

void UndoPasteShapes::Undo()
{
    // Runs while the copies are still in the project, before they are removed.
    copier.UnlinkUsers();
    if (UndoCopies::Remove(copier.Copies)) ownsCopies = true;
    if (UndoSelectionHost* host = UndoSelectionHost::Current()) host->SetSelection(previousSelection);
    sendLaserEvent(LE_LAYERS_CHANGED);
    sendLaserEvent(LE_PROJECT_MODIFIED);
}

// previousSelection points at shapes this step does not own, so Undo must not reselect ones that
// are going away.
void UndoPasteShapes::ForgetShapes(const QSet<const Shape*>& shapes)
{
    previousSelection.removeIf([&shapes](const Shape* s) { return shapes.contains(s); });
}
