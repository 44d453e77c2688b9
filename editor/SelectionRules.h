#pragma once

#include "core/Point2.h"

#include <QList>
#include <Qt>

class Shape;
class ToolView;

// How a click or a rubber band picks shapes, shared by the selection tool
// and the tab tool.

// A press and release closer than DragSelThreshold pixels is a click: the
// topmost shape within ClickSelTolerance pixels of the press point (with
// FilledView, a filled shape whose interior holds the release point takes
// its place). Otherwise the band between the points picks the shapes whose
// bounds lie wholly inside it, or, dragged towards smaller x on screen, the
// shapes whose outline crosses or lies in it. Hidden shapes are skipped.
void CollectClickOrBandShapes(
    const ToolView& view, const Point2& press, const Point2& release, QList<Shape*>& out);

// Combines the picked shapes with the current selection by the modifiers:
// Ctrl and Shift remove, Ctrl toggles, Shift adds, none replaces. False
// when the selection stays as it is (nothing picked with a modifier,
// nothing removed or added, or a plain click on the one selected shape).
bool ApplySelectionModifiers(const QList<Shape*>& picked, const QList<Shape*>& selection,
    Qt::KeyboardModifiers modifiers, QList<Shape*>& out);
