#include "undo/UndoCopies.h"

#include "undo/UndoShapeHost.h"

namespace UndoCopies {

bool Add(const QList<Shape*>& copies)
{
    UndoShapeHost* project = UndoShapeHost::Current();
    if (!project) return false;
    for (Shape* copy : copies)
        project->AddShape(copy, true);
    return true;
}

bool Remove(const QList<Shape*>& copies)
{
    UndoShapeHost* project = UndoShapeHost::Current();
    if (!project) return false;
    for (Shape* copy : copies)
        project->RemoveShape(copy, true);
    return true;
}

} // namespace UndoCopies
