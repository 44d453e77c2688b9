#pragma once

#include "core/MinList.h"
#include "undo/UndoNode.h"

// Several steps undone and redone as one. The newest child is at the head.
class UndoGroup : public UndoNode
{
public:
    UndoGroup() = default;
    explicit UndoGroup(const QString& groupName);
    ~UndoGroup() override;

    QString DisplayName() const override;
    void Undo() override;
    void Redo() override;
    qint32 TypeId() const override;
    bool KeepsToolState() const override;
    void ForgetShapes(const QSet<const Shape*>& shapes) override;

    QString name;
    MinList children;
};
