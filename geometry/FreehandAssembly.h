#pragma once

#include "core/DPoint2.h"
#include "geometry/CurveFitter.h"

#include <QList>

class PathShape;

// The pieces the freehand tool fits to a stroke are the curve fitter's pieces.
using FreehandPiece = FittedPiece;

// Appends one piece after the path's last vertex: a line, a cubic, or an arc
// as cubics whose inner joints are smooth (flags 1), ending exactly on the
// piece's end point.
void AppendFreehandPiece(PathShape& path, const FreehandPiece& piece);

// Writes the stroke's pieces into the path, starting with a vertex at the
// first piece's start. With close, a stroke of more than two new vertices
// ends on its first new vertex (the last one, which repeats it, is dropped,
// its incoming control kept); firstVertexFlag is then that vertex's flag
// (1 makes the closing joint smooth). No pieces: nothing happens.
void appendFreehandPieces(
    PathShape& path, const QList<FreehandPiece>& pieces, bool close, bool firstVertexFlag);

// Appends q unless it repeats the last point (squared distance below 1e-8).
void appendDistinctPoint(QList<DPoint2>& list, const DPoint2& q);
