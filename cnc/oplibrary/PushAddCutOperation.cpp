/*
 * Puts an operation into the project's cut registry and hands the undo history a step that can
 * take it out and put it back. The step applies the change while it is being constructed, so the
 * operation is already registered when Push receives the step. Responsibility for deleting the
 * operation changes hands with every undo and redo.
 */
#include "cnc/oplibrary/PushAddCutOperation.h"

#include "cnc/CutSetting.h"
#include "core/AppContext.h"
#include "core/CutRegistry.h"
#include "core/LaserEventDelivery.h"
#include "core/LaserEventType.h"
#include "undo/UndoManager.h"
#include "undo/UndoNode.h"

#include <QCoreApplication>

namespace {

// Stands in for the history's own step of an added operation until that
// step exists; it does what that step does, so the body of
// PushAddCutOperation is all that changes then.
class AddedOperationStep : public UndoNode
{
public:
    AddedOperationStep(CutSetting* operation, const QList<Shape*>& shapes)
        : operation(operation)
        , shapes(shapes)
    {
        Redo();
    }
    ~AddedOperationStep() override
    {
        if (ownsOperation) delete operation;
    }

    QString DisplayName() const override
    {
        return QCoreApplication::translate("UndoAddCutOperations", "Add Operation", "undo name for 'Add Operation'");
    }
    void Redo() override
    {
        CutRegistry* registry = theApp.cutRegistry;
        if (!registry) return;
        registry->AddCut(operation);
        registry->AssignShapes(shapes, operation);
        // From here on the step must not delete the operation, because the registry has it.
        // Without a registry the early return leaves the flag true, and the destructor then
        // deletes the operation.
        ownsOperation = false;
        sendLaserEvent(LE_PROJECT_MODIFIED);
        sendLaserEventArg(LE_OPERATION_ADDED, operation);
    }
    void Undo() override
    {
        CutRegistry* registry = theApp.cutRegistry;
        if (!registry) return;
        registry->RemoveShapeFromCut(operation, nullptr);
        registry->RemoveCut(operation);
        ownsOperation = true;
        sendLaserEvent(LE_PROJECT_MODIFIED);
        sendLaserEventArg(LE_OPERATION_REMOVED, operation);
    }

private:
    CutSetting* operation;
    QList<Shape*> shapes;
    bool ownsOperation = true;
};

} // namespace

void PushAddCutOperation(CutSetting* operation, const QList<Shape*>& shapes)
{
    UndoManager::Instance().Push(new AddedOperationStep(operation, shapes));
}
