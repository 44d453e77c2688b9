#pragma once

#include "undo/UndoNode.h"

// Changes nothing; makes the main window refresh its shapes both ways.
class UndoShapeLEEvents : public UndoNode
{
public:
    UndoShapeLEEvents();

    QString DisplayName() const override;
    void Undo() override;
    void Redo() override;

private:
    static void Send();
};
