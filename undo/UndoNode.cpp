#include "undo/UndoNode.h"

UndoNode::~UndoNode() = default;

qint32 UndoNode::TypeId() const
{
    return UndoTypeId::None;
}

bool UndoNode::KeepsToolState() const
{
    return false;
}

bool UndoNode::CancelsPrevious(UndoNode*)
{
    return false;
}

bool UndoNode::AbsorbPrevious(UndoNode*)
{
    return false;
}

void UndoNode::ForgetShapes(const QSet<const Shape*>&) { }
