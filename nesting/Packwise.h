#pragma once

// The Pack Wise command: the selected shapes nested into the selected target
// rectangle page after page through a live handler, recorded as one undo
// step "Pack Wise". GUI thread only; the handler runs the nesting itself on
// a thread of its own.

#include "core/Matrix2.h"

#include <QList>

class LiveNestHandler;
class Preferences;
class Project;
class Shape;
class UndoManager;

// Messages go to the user through the shape model's critical-message hook
// under the title "Pack Wise Unsuccessful".
void PackwiseSelection(const QList<Shape*>& selection, const Preferences& prefs, Project& project,
    UndoManager& undo, LiveNestHandler& handler);

// Sets transform i on shape i and refreshes it.
void ApplyTransforms(const QList<Shape*>& shapes, const QList<Matrix2>& transforms);
