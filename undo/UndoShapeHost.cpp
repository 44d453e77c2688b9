#include "undo/UndoShapeHost.h"

namespace {
UndoShapeHost* currentShapeHost = nullptr;
UndoSelectionHost* currentSelectionHost = nullptr;
} // namespace

UndoShapeHost::~UndoShapeHost()
{
    if (currentShapeHost == this) currentShapeHost = nullptr;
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
