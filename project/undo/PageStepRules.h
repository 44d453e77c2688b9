#pragma once

#include <QList>

class Project;
class Shape;

// What every page step does around a change of pages.
namespace PageStepRules {

// The application's project, or null.
Project* CurrentProject();
// Ends any edit in progress in the design view.
void FinishViewEdit();
// The design view's selection now, and setting it.
QList<Shape*> Selection();
void SetSelection(const QList<Shape*>& shapes);
// Page tabs and panels are rebuilt, then the project counts as changed.
void SendPagesChanged();
// The toolpaths of every operation are stale.
void InvalidateToolpaths();

} // namespace PageStepRules
