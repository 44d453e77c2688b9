#pragma once

#include <QList>

class Shape;

// Takes shapes out of the design for good (a reader's or an import's step
// that cannot keep them) and deletes them. Each leaves its group, and every
// shape of their trees leaves every list another shape keeps of it: the
// shape it follows or is cut by forgets it as its user; a text that follows
// it, or a bitmap it crops, follows nothing from then on and is drawn again;
// an array it is a source of drops it, and the sources of an array that
// goes belong to none; its layer and its operations stop counting it, and
// the operations drop it. Whatever the shapes name of each other goes with
// them. A shape given inside another one given goes with that one.
//
// What lies above the shape model (a page's list, the project's tables, a
// selection, an undo step) is its owner's to let go first: a reader leaves
// shapes out before anything but the reader has seen them.
void LeaveOutShapes(const QList<Shape*>& shapes);
void LeaveOutShape(Shape* shape);
