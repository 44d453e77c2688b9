#include "undo/UndoGroup.h"

UndoGroup::UndoGroup(const QString& groupName)
    : name(groupName)
{
}

UndoGroup::~UndoGroup() = default;

QString UndoGroup::DisplayName() const
{
    return name;
}

void UndoGroup::Undo()
{
    for (MinNode* n = children.head; n; n = n->next)
        static_cast<UndoNode*>(n)->Undo();
}

void UndoGroup::Redo()
{
    for (MinNode* n = children.tail; n; n = n->prev)
        static_cast<UndoNode*>(n)->Redo();
}

qint32 UndoGroup::TypeId() const
{
    return UndoTypeId::Group;
}

bool UndoGroup::KeepsToolState() const
{
    for (MinNode* n = children.head; n; n = n->next) {
        if (!static_cast<UndoNode*>(n)->KeepsToolState()) return false;
    }
    return true;
}

void UndoGroup::ForgetShapes(const QSet<const Shape*>& shapes)
{
    for (MinNode* n = children.head; n; n = n->next)
        static_cast<UndoNode*>(n)->ForgetShapes(shapes);
}
