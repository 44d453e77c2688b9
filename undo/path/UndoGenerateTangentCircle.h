#pragma once

#include "undo/UndoNode.h"

// Marks the switch to the tangent-circle tool, so that undo leaves the tool.
// The design view discards it unreverted when the tool ends, so it lives
// only while the tool is active.
class UndoGenerateTangentCircle : public UndoNode
{
public:
    UndoGenerateTangentCircle() = default;

    QString DisplayName() const override;
    void Undo() override;
    void Redo() override;
    qint32 TypeId() const override;

    static constexpr int SelectionToolMode = 1;
    static constexpr int TangentCircleToolMode = 27;
};
