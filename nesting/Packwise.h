#pragma once

// The Pack Wise command: the selected shapes nested into the selected target
// rectangle page after page through a live handler, recorded as one undo
// step "Pack Wise". GUI thread only; the handler runs the nesting itself on
// a thread of its own.

#include "core/DRect2.h"
#include "core/Matrix2.h"
#include "core/Point2.h"
#include "core/Rect2.h"

#include <QList>

class LiveNestHandler;
class Preferences;
class Project;
class Shape;
class UndoManager;
struct NestData;
struct StripNestResult;

// Messages go to the user through the shape model's critical-message hook
// under the title "Pack Wise Unsuccessful".
void PackwiseSelection(const QList<Shape*>& selection, const Preferences& prefs, Project& project,
    UndoManager& undo, LiveNestHandler& handler);

// Sets transform i on shape i and refreshes it.
void ApplyTransforms(const QList<Shape*>& shapes, const QList<Matrix2>& transforms);

// Where a page's parts must end up: the strip container (origin, width and
// height as the handler is given them) less the half padding the outlines
// carry, in double, as floats far from the origin would round its edges.
DRect2 PackwisePageRect(const Point2& origin, float containerWidth, float containerHeight, float padding);

// How many placed entries of a layout the page keeps, judged on each part's
// outline as the nester measured it (in its shape's own frame), moved in
// double by the entry and the origin (ApplicablePlacements): it must lie in
// page grown by the entry's tolerance (the one the nester placed it by; along
// the strip at least the one where the page's end lies) and the part's
// allowance (NestData::AllowanceOf), so that no part the nester placed on the
// strip is dropped; and it must neither share area with a part kept before
// it nor move a shape one of those moves. kept is the layout with the others
// no longer placed, as the command applies it.
int KeepInsidePage(const StripNestResult& result, const QList<Shape*>& parts, const NestData& data,
    const Point2& origin, const DRect2& page, bool lockInner, StripNestResult& kept);
