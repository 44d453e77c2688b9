#pragma once

#include "undo/UndoNode.h"

#include <QString>

// A page's stored name changed; an empty stored name shows as "Page %1".
class UndoRenamePage : public UndoNode
{
public:
    UndoRenamePage(int index, const QString& name);

    QString DisplayName() const override;
    void Undo() override;
    void Redo() override;

    qint32 pageIndex = 0;
    QString oldName;
    QString newName;

private:
    void Apply(const QString& name);
};
