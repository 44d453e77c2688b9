#pragma once

#include "editor/HandleMarker.h"

#include <QtGlobal>

class QCursor;

// The cursors every tool draws from: the picture cursors of the table in
// core/CursorTables.h, made at the user's cursor size and the screen's pixel
// ratio, in a normal and a dark-background set; the four rotate cursors;
// and the rotate-handle pictures of the handle overlay.

// The preference NodeCursorSize (0 small to 3 large) as the node marker
// side in pixels and as the cursor scale; other values count as 0.
int NodeMarkerSizeFor(int nodeCursorSize);
// The half-size of the node markers the path overlays draw: 3, 4, 5 or 7.
int NodeMarkerHalfSizeFor(int nodeCursorSize);
float CursorScaleFor(int nodeCursorSize);

// Makes the table unless it is built; tool construction marks it for
// rebuilding when the cursor size changed.
void BuildToolCursors(float scale, qreal devicePixelRatio);
// A cursor of the table; ids above 17 (and below 0) give the arrow.
const QCursor& ToolCursorFor(int id, bool dark);

// The rotate cursor for a corner given as side bits: 5 upper left,
// 6 upper right, 9 lower left, 10 lower right; any other value gives the
// upper right one. Rebuilt first when DarkBackground or NodeCursorSize
// changed since they were made.
QCursor RotateCursorFor(int corner, qreal devicePixelRatio);

// The cursor that shows what dragging a hovered handle does. False when the
// handle leaves the cursor as it is.
bool HandleCursor(const HandleMarker& handle, qreal devicePixelRatio, QCursor& cursor);

// The four rotate-handle pictures (core RotationHandles): the picture for
// the corner with side bits 9, then mirrored for 10, 5 and 6. Built on first
// use and again for another pixel ratio.
void BuildRotateHandlePictures(qreal devicePixelRatio);
