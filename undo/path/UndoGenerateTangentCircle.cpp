#include "undo/path/UndoGenerateTangentCircle.h"

#include "undo/UndoShapeHost.h"

QString UndoGenerateTangentCircle::DisplayName() const
{
    return QStringLiteral("Generate Tangent Circles");
}

qint32 UndoGenerateTangentCircle::TypeId() const
{
    return UndoTypeId::GenerateTangentCircle;
}

void UndoGenerateTangentCircle::Undo()
{
    if (UndoSelectionHost* window = UndoSelectionHost::Current()) window->SetToolMode(SelectionToolMode);
}

void UndoGenerateTangentCircle::Redo()
{
    if (UndoSelectionHost* window = UndoSelectionHost::Current()) window->SetToolMode(TangentCircleToolMode);
}
