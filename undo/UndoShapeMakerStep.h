#pragma once

#include "undo/UndoNode.h"

class UndoGroup;

// One action of the shape maker tool: the shape steps it caused, already
// applied, and the tool's state after it. The shapes always follow undo and
// redo; the tool's state only while that tool is still the active one.
class UndoShapeMakerStep : public UndoNode
{
public:
    // Takes the group.
    UndoShapeMakerStep(UndoGroup* group, int toolId, int stateIndex);
    ~UndoShapeMakerStep() override;

    QString DisplayName() const override;
    void Undo() override;
    void Redo() override;
    qint32 TypeId() const override;

    qint32 toolId = 0;
    // The tool's states before the action are 0 .. stateIndex - 1.
    qint32 stateIndex = 0;
    UndoGroup* group = nullptr;
};
