#include "undo/UndoShapeHost.h"

namespace {
UndoShapeHost* currentShapeHost = nullptr;
UndoSelectionHost* currentSelectionHost = nullptr;
} // namespace

UndoShapeHost::~UndoShapeHost()
{
    if (currentShapeHost == this) currentShapeHost = nullptr;
}

void UndoShapeHost::KeepShapesInProject(QList<Shape*>& shapes) const
{
    shapes.removeIf([this](const Shape* s) { return !HasShape(s); });
}

UndoShapeHost* UndoShapeHost::Current()
{
    return currentShapeHost;
}

void UndoShapeHost::SetCurrent(UndoShapeHost* host)
{
    currentShapeHost = host;
}

UndoSelectionHost::~UndoSelectionHost()
{
    if (currentSelectionHost == this) currentSelectionHost = nullptr;
}

UndoSelectionHost* UndoSelectionHost::Current()
{
    return currentSelectionHost;
}

void UndoSelectionHost::SetCurrent(UndoSelectionHost* host)
{
    currentSelectionHost = host;
}
