/*
 * Switches the tool mode of the current selection host: undo goes to the selection tool and redo
 * to the tangent-circle tool, and without a current host neither does anything.
 */
#include "undo/path/UndoGenerateTangentCircle.h"

#include "undo/UndoShapeHost.h"

#include <QCoreApplication>

QString UndoGenerateTangentCircle::DisplayName() const
{
    return QCoreApplication::translate("UndoGenerateTangentCircle", "Generate Tangent Circles");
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
