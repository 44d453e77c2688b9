/*
 * Gives page steps one place to reach the application's project, current selection host, cut
 * registry and events, testing the host and registry for null so that calls without them do
 * nothing.
 */
#include "project/undo/PageStepRules.h"

#include "core/AppContext.h"
#include "core/CutRegistry.h"
#include "core/LaserEventDelivery.h"
#include "core/LaserEventType.h"
#include "core/ShapeSelection.h"
#include "undo/UndoShapeHost.h"

namespace PageStepRules {

Project* CurrentProject()
{
    return theApp.project;
}

void FinishViewEdit()
{
    if (UndoSelectionHost* window = UndoSelectionHost::Current()) window->FinishViewEdit();
}

QList<Shape*> Selection()
{
    UndoSelectionHost* window = UndoSelectionHost::Current();
    // An empty list can mean no selection or no host; callers cannot tell which.
    return window ? window->Selection().shapes : QList<Shape*>();
}

void SetSelection(const QList<Shape*>& shapes)
{
    if (UndoSelectionHost* window = UndoSelectionHost::Current()) window->SetSelection(shapes);
}

void SendPagesChanged()
{
    sendLaserEvent(LE_PROJECT_REPLACED);
    sendLaserEvent(LE_PROJECT_MODIFIED);
}

void InvalidateToolpaths()
{
    if (CutRegistry* registry = theApp.cutRegistry) registry->InvalidateToolpaths();
}

} // namespace PageStepRules
