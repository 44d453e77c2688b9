#pragma once

#include <QList>
#include <QSet>

class Shape;

// Which shapes move to another page together: whole top-level shapes, and
// with them the shapes they are linked to.

// The distinct outermost shapes of the list, in the order first met.
QList<Shape*> CollectUniqueShapes(const QList<Shape*>& shapes);

// The outermost shapes of the unlocked selected shapes, and the outermost
// shape of every array one of them is a source of, unless that is locked.
QSet<Shape*> CollectMovableShapes(const QList<Shape*>& selection);

// False when nothing would move or a shape would be parted from its partner
// (a text from the path it follows, a bitmap from its crop boundary, an array
// from a source).
bool CanMoveShapesToPage(const QList<Shape*>& selection);

// The "Move to Page" action: moves the selection to the page and pushes the
// step, or refuses (false) without a change.
bool MoveSelectionToPage(int page);
