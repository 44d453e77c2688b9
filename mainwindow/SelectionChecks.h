#pragma once

#include <QList>

class Shape;

// Small tests of shapes that several commands and dialogs share.

// A group passes when all its children pass, at any depth; any other shape
// when it has a path and that path is closed.
bool AllShapesClosed(Shape* shape);

// The selection is a bitmap with its crop shape: one bitmap that crops or a
// shape that a bitmap uses; or two shapes of which exactly one is a bitmap,
// which crops or is the other's user.
bool BitmapCropSelection(const QList<Shape*>& shapes);
