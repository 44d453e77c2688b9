/*
 * Gives the undo steps one way to reach the operation list and to announce changes to it. The list
 * helpers do nothing, or return -1, when there is no registry. Each Send function reports the
 * project as modified first and then sends its own event.
 */
#include "cnc/undo/OperationStepRules.h"

#include "core/AppContext.h"
#include "core/CutRegistry.h"
#include "core/LaserEventDelivery.h"
#include "core/LaserEventType.h"

namespace OperationStepRules {

CutRegistry* Registry()
{
    return theApp.cutRegistry;
}

int PositionOf(const CutSetting* operation)
{
    const CutRegistry* registry = Registry();
    return registry ? int(registry->Cuts().indexOf(operation)) : -1;
}

void ClearShapes(CutSetting* operation)
{
    // The null shape stands for all shapes of the operation.
    if (CutRegistry* registry = Registry()) registry->RemoveShapeFromCut(operation, nullptr);
}

// Without a registry the operation is silently left unlisted, so callers that track ownership
// check the registry first.
void Insert(CutSetting* operation, int index)
{
    CutRegistry* registry = Registry();
    if (!registry) return;
    if (index < 0)
        registry->AddCut(operation);
    else
        registry->InsertCut(operation, index);
}

void SendAdded(CutSetting* operation)
{
    sendLaserEvent(LE_PROJECT_MODIFIED);
    sendLaserEventArg(LE_OPERATION_ADDED, operation);
}

void SendRemoved(CutSetting* operation)
{
    sendLaserEvent(LE_PROJECT_MODIFIED);
    sendLaserEventArg(LE_OPERATION_REMOVED, operation);
}

void SendChanged(CutSetting* operation)
{
    sendLaserEvent(LE_PROJECT_MODIFIED);
    sendLaserEventArg(LE_OPERATION_CHANGED, operation);
}

void SendReload()
{
    sendLaserEvent(LE_PROJECT_MODIFIED);
    sendLaserEvent(LE_OPERATIONS_RELOAD);
}

} // namespace OperationStepRules
