#pragma once

// The nesting drivers never move the user's shapes while they search: they
// nest outline copies (closed paths in world coordinates, identity transform
// when made), each remembered against the shape it came from, and carry the
// copies' movements back as new local transforms for an undo step.

#include "core/DMatrix2.h"
#include "core/Matrix2.h"
#include "core/Point2.h"
#include "geometry/PathTree.h"

#include <QHash>
#include <QList>

class PathShape;
class Preferences;
class Shape;

// Outline copy to the user's shape it was made from; several copies may map
// to one shape.
using NestSourceMap = QHash<Shape*, Shape*>;

// Outline copy to how far its shape's own outline may lie outside it: the
// chords of flattened curves and the points simplification dropped. Copies of
// straight-edged shapes that lost no point have none.
using NestAllowanceMap = QHash<Shape*, float>;

// Outline copy to the same outline made in its shape's own frame: without
// the translation of the shape's world transform, which it takes as its
// transform instead. Its points keep the precision of the shape's own
// rather than that of floats where the shape lies in the design, so that a
// panel drawn as high as a sheet far from the origin is as high as the sheet
// there too. Copies of shapes whose world transform moves nothing have none.
using NestFrameMap = QHash<Shape*, Shape*>;

// The outline copies of the shapes, in shape order and within a shape in
// sub-path order, owned by the caller. A text, a group or a virtual array
// becomes one copy, its convex hull at the preferences' curve tolerance; a
// hull of fewer than two points gives no copy, so such a shape is not nested.
// With allowances, each copy's allowance is entered there too; with frames,
// its copy in its shape's own frame (owned by the caller too).
QList<Shape*> MakeNestOutlines(const QList<Shape*>& shapes, const Preferences& prefs, NestSourceMap& map,
    NestAllowanceMap* allowances = nullptr, NestFrameMap* frames = nullptr);

// The shape as one copy, its convex hull at the preferences' curve tolerance,
// as a text or group is nested, entered in the maps as MakeNestOutlines
// enters it; null for a hull of fewer than two points.
Shape* MakeHullOutline(Shape* shape, const Preferences& prefs, NestSourceMap& map,
    NestAllowanceMap* allowances = nullptr, NestFrameMap* frames = nullptr);

// One copy per sub-path of the shape's world path (flattened at 0.05), gaps
// up to 0.001 closed, each mapped to the shape.
QList<Shape*> MakeShapeOutlines(
    Shape* shape, NestSourceMap& map, NestAllowanceMap* allowances = nullptr, NestFrameMap* frames = nullptr);

// A closed path of lines through the points, on the first layer of the layer
// table; a last point within 1e-4 of the first closes the loop instead of
// repeating it. Null for fewer than two points.
PathShape* PathFromPointLoop(const QList<Point2>& points);

// Appends the source shape of the node's copy with the local transform that
// moves it in world space by move (the copy's world transform after nesting)
// while keeping it in its group; with includeInner the node's inner nodes
// follow with the same move, whether or not the node itself had a source;
// a shape appears once, not again for each inner ring of its own.
// Each transform is formed in double and rounded to float once: a source
// moved thousands of units keeps its place to the float step where it
// lands, not to that of the way it went.
void ApplyNestMove(const PathTree::Node* node, const DMatrix2& move, const NestSourceMap& map,
    QList<Shape*>& shapes, QList<Matrix2>& transforms, bool includeInner);
