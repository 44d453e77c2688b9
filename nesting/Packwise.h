#pragma once

// The Pack Wise command: the selected shapes nested into the selected target
// rectangle page after page through a live handler, recorded as one undo
// step "Pack Wise". GUI thread only; the handler runs the nesting itself on
// a thread of its own.

#include "core/Matrix2.h"
#include "core/Point2.h"
#include "core/Rect2.h"

#include <QList>

class LiveNestHandler;
struct NestData;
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

struct StripNestResult;

// The page a layout's parts must lie inside to stay on it: the container
// (origin, width, height) less the half padding its outlines carry, grown by
// a thousandth for the rounding.
Rect2 PackwisePageRect(const Point2& origin, float containerWidth, float containerHeight, float padding);

// The number of placed entries whose source shapes, moved by the entry and
// the origin from their current transforms, lie inside the page: the parts
// the command keeps of the layout. The shapes are left as they were.
int PackwisePlacedInside(const StripNestResult& result, const QList<Shape*>& parts, const NestData& data,
    const Point2& origin, const Rect2& page);
