#include "undo/UndoToolState.h"

#include <QHash>

namespace {
QHash<int, UndoToolState*>& liveTools()
{
    static QHash<int, UndoToolState*> tools;
    return tools;
}
int lastToolId = 0;
} // namespace

UndoToolState::UndoToolState()
    : toolId(++lastToolId)
{
    liveTools().insert(toolId, this);
}

UndoToolState::~UndoToolState()
{
    liveTools().remove(toolId);
}

UndoToolState* UndoToolState::Find(int id)
{
    return liveTools().value(id);
}

void UndoToolState::ApplyPointsOf(int id, const QList<Point2>& points)
{
    if (UndoToolState* tool = Find(id)) tool->ApplyPoints(points);
}

void UndoToolState::RestoreStateOf(int id, int stateIndex)
{
    if (UndoToolState* tool = Find(id)) tool->RestoreState(stateIndex);
}
