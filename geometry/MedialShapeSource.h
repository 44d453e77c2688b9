#pragma once

#include "geometry/MedialAxis.h"
#include "geometry/MedialFlatSource.h"
#include "geometry/MedialSourcePath.h"
#include "geometry/VoroDiagram.h"

#include <QList>

class MedialProgressCB;
class Shape;

// A shape's path as the medial engine reads it: every position and control
// point mapped by the shape's world transform in single precision, then
// widened. A null shape, or one without a path, gives an empty source.
MedialSourcePath medialSourceFromShape(Shape* shape);

FlatSource flattenSource(Shape* shape, int source, double tolerance);

// Medial axis of the region inside `outline` and outside `islands`; the
// shapes are only read.
MedialAxis buildMedialAxis(Shape* outline, const QList<Shape*>& islands, voro::Quantization quantization,
    double discard, MedialProgressCB* progress);
