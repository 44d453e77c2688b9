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
// carry, with a thousandth to spare; in double, as floats far from the
// origin would round its edges by as much as that thousandth.
DRect2 PackwisePageRect(const Point2& origin, float containerWidth, float containerHeight, float padding);

// How many placed entries of a layout land inside the page: each entry's
// source shapes, moved by the entry and the origin, must lie in page grown by
// the part's allowance (NestData::AllowanceOf), and where floats are more
// than a thousandth apart by a float step of the page's place. kept is
// the layout with the others no longer placed, as the command applies it.
// The sources must carry the transforms the layout starts from; they are put
// back as they were.
int KeepInsidePage(const StripNestResult& result, const QList<Shape*>& parts, const NestData& data,
    const Point2& origin, const DRect2& page, StripNestResult& kept);
