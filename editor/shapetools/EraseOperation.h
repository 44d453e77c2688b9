#pragma once

#include "core/Point2.h"

#include <QImage>
#include <QList>
#include <QPainterPath>
#include <QRect>

class BitmapShape;
class CutSetting;
class PathShape;
class Shape;

// The pieces of the eraser's work, each usable on its own.

// A copy of the path whose cubic segments are replaced by line runs within
// the tolerance.
QPainterPath FlattenPainterPath(const QPainterPath& path, float tolerance);

// A new path shape (owned by the caller) of the flattened path's polygon
// runs: runs of more than two vertices are closed, shorter ones stay open.
PathShape* PathShapeFromPainterPath(const QPainterPath& path);

// The bitmap's pixels with the area (scene millimetres) made transparent,
// and the changed pixel rectangle; false when the bitmap has no pixels or
// the area misses them.
bool EraseBitmapArea(BitmapShape* bitmap, const QPainterPath& area, QImage& pixels, QRect& changed);

// The operation types that clear an area (pockets, V-carves, inlays,
// surfacing, reliefs); the shapes they hold are erased as regions.
bool IsAreaClearingType(int type);
// The shape's area-clearing operations, sorted by pointer so that equal
// sets compare equal.
QList<CutSetting*> CollectFillOperations(const Shape* shape);

// A point strictly inside the closed path (world coordinates); false when
// no primitive gives one.
bool FindInteriorPoint(PathShape* path, Point2& out);

// Merges each piece lying inside another into the outermost piece that
// holds it, as an extra run (holes, and islands in holes). Takes the pieces;
// gives back those that remain.
QList<PathShape*> NestPieces(QList<PathShape*> pieces);

// A standalone copy of the shape's outline with its world transform baked
// into the vertices (identity transform, no parent); null without one.
PathShape* WorldOutlineCopy(Shape* shape);
