#pragma once

#include "core/MinNode.h"

#include <QSet>
#include <QString>

class Shape;

// One undoable step. A step sits in at most one list at a time: the undo or
// redo list, the stack of open groups or the children of a group. The change
// is already in effect when a step enters the history.
class UndoNode : public MinNode
{
public:
    UndoNode() = default;
    ~UndoNode() override;

    virtual QString DisplayName() const = 0;
    virtual void Undo() = 0;
    virtual void Redo() = 0;
    // 0: the step never cancels or absorbs anything and is never asked to.
    virtual qint32 TypeId() const;
    // True when reverting or re-applying the step leaves the editing tool's
    // own state valid.
    virtual bool KeepsToolState() const;
    // Implementations test the previous step's kind themselves.
    virtual bool CancelsPrevious(UndoNode* previous);
    // True once this step has taken over the previous step's change.
    virtual bool AbsorbPrevious(UndoNode* previous);
    // The shapes leave the project without a step of their own (a preview,
    // a new text left empty) or enter it only through a newer step: the
    // step stops naming them in any selection it would restore, so that
    // neither undo nor redo hands them back to the selection once gone.
    virtual void ForgetShapes(const QSet<const Shape*>& shapes);
};

// Kinds of steps that interact with their predecessors.
namespace UndoTypeId {
enum : qint32
{
    None = 0,
    Group = 1,
    MoveShapes = 2,
    EditVerts = 3,
    DeleteShapes = 4,
    ChangeTextProperty = 5,
    ChangeTextString = 6,
    ChangeTextBend = 8,
    ChangeRectCornerRadius = 9,
    ChangePolygonSides = 10,
    GenerateTangentCircle = 11,
    ChangeWarpPoints = 12,
    ChangeDeformPoints = 13,
    ChangeOperationStartDepth = 14,
    ChangeOperationFinalDepth = 15,
    ChangeCncBaseSetup = 16,
    ChangeCncPageOverride = 17,
    MovePage = 18,
    ImportPages = 19,
    NestToPages = 20,
    MoveShapesToPage = 21,
    ShapeMakerStep = 22,
};
}
