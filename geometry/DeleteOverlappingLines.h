#pragma once

#include <QList>

class ProgressReporter;
class Shape;

// The primitives of one shape's path found lying on a primitive of another
// shape: ascending indices, each once.
struct OverlapRecord
{
    Shape* shape = nullptr;
    QList<int> primitives;
};

// Finds, within the tolerance and in world coordinates, the segments of a
// flat list of shapes (groups already opened) that lie on top of a segment of
// another shape, and lists them per shape in list order. Of two coinciding
// segments only the one of the shape earlier in the list is reported, a
// reversed copy counting the same; a line lying along a longer line, or
// along a curve, of another shape is reported whatever their order; curves
// are reported only as duplicates, control points included. Overlaps within
// one shape are not looked for. With progress, its value runs from
// progressFrom to progressTo over the shapes.
void DeleteOverlappingLines(const QList<Shape*>& shapes, QList<OverlapRecord>& result, float tolerance,
    ProgressReporter* progress, int progressFrom, int progressTo);

// The number of segments the records report.
int CountOverlappingLines(const QList<OverlapRecord>& records);
