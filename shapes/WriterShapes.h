#pragma once

#include "core/Point2.h"

#include <QList>
#include <QString>

#include <memory>
#include <vector>

class ArrayShape;
class PathShape;
class Shape;

// The flatter forms of a shape tree that the file writers work from. Every
// function that returns new shapes hands them to the caller.

// One path primitive as a cubic Bezier; a line has both controls at its end.
struct CubicSegment
{
    Point2 start;
    Point2 c0;
    Point2 c1;
    Point2 end;
};

// The array's real copies (every cell but the first), rebuilt first; the
// array keeps no reference to them.
QList<Shape*> GetCopyList(ArrayShape* array);
std::vector<std::unique_ptr<Shape>> GetCopyVector(ArrayShape* array);

// World paths of straight segments (curves flattened to the tolerance), one
// per connected run. Groups descend, bitmaps give nothing; every other shape
// reached must have an outline (expand virtual arrays first).
std::vector<std::unique_ptr<PathShape>> GetWorldSubPaths(Shape* shape, float tolerance);

// One new path per connected run; empty when the path is a single run.
std::vector<std::unique_ptr<PathShape>> GetSubPaths(const PathShape& path);

// One segment per primitive, in world coordinates.
QList<CubicSegment> GetWorldCubics(const PathShape& path);

// Whether an export format name asks for the legacy DXF form.
bool IsLegacyDxfFormat(const QString& name);
