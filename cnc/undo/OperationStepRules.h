#pragma once

#include <QList>

class CutRegistry;
class CutSetting;
class Shape;

// What the operation steps share: the application's operation list and the
// events that tell the main window about it.
namespace OperationStepRules {

CutRegistry* Registry();
// The operation's index in the list, or -1.
int PositionOf(const CutSetting* operation);
// The operation loses every shape assigned to it.
void ClearShapes(CutSetting* operation);
// At index, or appended for a negative index.
void Insert(CutSetting* operation, int index);
void SendAdded(CutSetting* operation);
void SendRemoved(CutSetting* operation);
void SendChanged(CutSetting* operation);
void SendReload();

} // namespace OperationStepRules
