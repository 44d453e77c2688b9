#pragma once

#include "undo/UndoNode.h"

class PathShape;

// The direction of a whole path reversed; the same operation undoes it. A
// closed path keeps vertex 0 where it is.
class UndoReversePath : public UndoNode
{
public:
    explicit UndoReversePath(PathShape* path);

    QString DisplayName() const override;
    void Undo() override;
    void Redo() override;

    PathShape* path = nullptr;

private:
    void Reverse();
};
