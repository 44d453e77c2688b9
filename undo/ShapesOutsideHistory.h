#pragma once

#include <QList>

class Shape;

// Shapes that are in the project without an undo step of their own: the
// live results a dialog previews, and a new text while it is typed. The
// history never made them, so it must never hand them back: whatever leaves
// the project this way goes out of the design selection and out of every
// selection a step would restore, before it is deleted or handed to the
// step that makes it for real.

// A preview, with every shape it holds, is kept out of the design selection
// while it is marked; a preview handed to a real step is unmarked first.
void MarkPreviewShapes(const QList<Shape*>& shapes, bool preview);

// Takes the shapes, and every shape they hold, out of the design selection
// (announcing the change) and out of every selection the history restores.
void ForgetShapesOutsideHistory(const QList<Shape*>& shapes);

// Takes the shapes off their pages without a step (releasing what they
// counted there, UndoShapeHost::RemoveShapeWithoutStep) and forgets them as
// above: for a step that makes them for real, or for deleting them.
void TakeShapesOutsideHistory(const QList<Shape*>& shapes);

// Takes the shapes as above and deletes them.
void DiscardShapesOutsideHistory(const QList<Shape*>& shapes);
