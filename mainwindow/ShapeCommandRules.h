#pragma once

#include "core/Point2.h"
#include "project/ModelOutlines.h"

#include <QList>
#include <QSet>

class ArrayShape;
class BitmapShape;
class Layer;
class PathShape;
class ProgressReporter;
class Shape;
struct OverlapRecord;

// The choices the main window's shape commands make, apart from the window
// so that they run (and are measured) on plain shape lists.

// The groups Auto Group forms from the top-level shapes of a page: every
// closed outline with the outlines nested in it, led by the outermost one
// (the head comes first, the others in page order). Groups, arrays, array
// sources and shapes used by another shape (crop boundaries, text paths)
// take no part. With a selection only selected shapes are gathered, and a
// nested outline climbs only through selected outlines, so that unselected
// holes stay out and a selected hole of an unselected outline groups with
// nothing. A list of one shape is no group and is left out.
QList<QList<Shape*>> AutoGroupLists(
    const QList<Shape*>& topLevel, const QSet<Shape*>& selected, ProgressReporter* progress);

// The open paths of the selection that Auto Join works on.
QList<Shape*> AutoJoinCandidates(const QList<Shape*>& selection);

// The selected shapes that go into a weld: closed outlines, texts, groups and
// arrays; open paths and bitmaps stay out.
QList<Shape*> WeldInputs(const QList<Shape*>& selection);

// The bitmap a crop command works on: the one selected bitmap; the bitmap a
// lone selected crop boundary belongs to; of two selected shapes the one that
// is a bitmap when the other is not. Null otherwise.
BitmapShape* CropCommandBitmap(const QList<Shape*>& selection);

// The virtual array the selected array sources feed, when some selected
// shapes feed one and all of those feed the same one; null otherwise.
ArrayShape* SelectedSourcesArray(const QList<Shape*>& selection);
// Every virtual array fed by a selected shape, once each, in selection order.
QList<Shape*> ArraysFedBy(const QList<Shape*>& selection);
// The copies of the array as standalone shapes at their world places (the
// copy at the sources' own place excluded, since the sources stay).
QList<Shape*> FlattenedArrayCopies(ArrayShape& array);

// Every shape a model tree (IsModelTree).
bool AllModelTrees(const QList<Shape*>& shapes);

// A closed path through the hull points (a repeated last point is dropped),
// one line from each to the next, on the layer.
PathShape* HullPathShape(const QList<Point2>& hull, Layer* layer);

// The replacement of a shape without the listed primitives of its outline: a
// plain path with the shape's place, layer and tabs; null when no primitive
// is left.
PathShape* PathWithoutPrimitives(Shape& shape, const QList<int>& primitives);
