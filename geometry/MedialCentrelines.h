#pragma once

#include "core/Matrix2.h"

#include <QList>

class PathShape;
class Shape;

// Single lines down the middle of closed outlines: the medial axis of every
// region (an outline with the outlines directly inside it as holes) becomes
// a path of straight segments whose branches share their junction vertices.
// The input is read in the frame `frame`; the output lies where the input
// shapes are. The caller owns the appended paths.
void BuildCentrelines(
    const QList<Shape*>& shapes, QList<PathShape*>& out, const Matrix2& frame, double tolerance);
