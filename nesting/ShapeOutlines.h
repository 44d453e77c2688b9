#pragma once

// Project shapes as nesting contours: the leaf shapes of a selection, the world
// outline of one leaf in integer units (closed runs solid and hole by the even-odd
// rule, open runs as strips as wide as the tolerance, a bitmap by its frame), the
// combination of several shapes into one part, and the merged outline that texts and
// groups nest by. GUI thread only: the conversions read project shapes and set the
// shape model's process-wide curve tolerance for their duration.

#include "nesting/FullNest.h"

#include <QList>

#include <vector>

class PathShape;
class Shape;

namespace FullNest {

// Sets the shape model's curve flattening tolerance for as long as it lives and
// restores the previous value, also when a conversion leaves early.
class CurveToleranceScope
{
public:
    explicit CurveToleranceScope(double tolerance);
    ~CurveToleranceScope();
    CurveToleranceScope(const CurveToleranceScope&) = delete;
    CurveToleranceScope& operator=(const CurveToleranceScope&) = delete;

private:
    float m_previous;
};

// Appends the shape itself, or for a group the leaf shapes of all its members, depth
// first in member order.
void CollectLeafShapes(Shape* shape, QList<Shape*>& leaves);

// The start vertex of every segment in order, and for an open run the end of the
// last one too, each times scale and rounded; no axis is flipped.
Path64 SubPathToRing(const PathShape& subPath, bool closed, double scale);

enum class OpenRuns
{
    Strips, // an open run becomes a strip as wide as the tolerance, with round ends
    Dropped, // only closed runs count
};

// The outline of one leaf shape in world coordinates, in normal form. Closed runs of
// at least three points alternate solid and hole by nesting (even-odd), whichever way
// they run; open runs of at least two points become strips (by default) united with
// them. A bitmap gives its frame, whatever its pixels. Flattened at the curve
// tolerance currently set (see CurveToleranceScope).
Contours ShapeOutline(Shape* shape, const EngineOptions& options, OpenRuns open = OpenRuns::Strips);

// One geometry from the outlines of several shapes of one part: shapes that really
// overlap (neither lying inside the other) are united first, then all rings are
// solved together under the even-odd rule, so a shape inside another becomes its
// hole and a shape inside that hole is solid again. A single list comes back as it is.
Contours CombineOutlines(const std::vector<Contours>& outlines);

// The single outline of a text or group: closed by growing and shrinking by 15 % of
// the smaller side of its box, which bridges the gaps between letters, united with
// the input and its holes filled. With partsInHoles the input's own holes stay open.
Contours MergeOutlines(const Contours& contours, const EngineOptions& options);

enum class ContourMode
{
    Combined = 0, // CombineOutlines of the shapes' outlines
    Merged = 1, // every ring of every shape united under the non-zero rule
};

// The shapes (groups expanded into their leaves, null entries skipped) flattened at
// the options' tolerance.
Contours ShapesToContours(const QList<Shape*>& shapes, const EngineOptions& options, ContourMode mode);

// The closed outline of a container shape (all leaves of a group), flattened at the
// options' tolerance. An open path is no container: it gives nothing.
Contours ContainerOutline(Shape* container, const EngineOptions& options);

} // namespace FullNest
