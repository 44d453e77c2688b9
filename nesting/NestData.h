#pragma once

// What the Quick Nest and Pack Wise commands share: the target rectangle in
// the selection, the nesting parts made of the other selected shapes, the
// oriented bounding rectangle of a shape, and the source shapes behind parts.
// GUI thread only: it reads project shapes.

#include "core/DPoint2.h"
#include "core/DRect2.h"
#include "core/Rect2.h"
#include "geometry/PathTree.h"
#include "nesting/NestOutlines.h"

#include <QList>
#include <QString>

#include <memory>
#include <vector>

class Preferences;
class Shape;
struct StripNestResult;

// One nesting command's input; owns the outline copies.
struct NestData
{
    NestData() = default;
    ~NestData();
    NestData(const NestData&) = delete;
    NestData& operator=(const NestData&) = delete;

    // The node of a copy in the containment tree, or null.
    const PathTree::Node* NodeOf(Shape* copy) const { return tree.byShape.value(copy); }
    // How far the copy's source may lie outside the copy.
    float AllowanceOf(Shape* copy) const { return allowances.value(copy, 0.0f); }
    // Each copy's outline in its shape's own frame where there is one, else
    // the copy: the same outlines in the design, moved alike, at the
    // precision of the shapes' own points.
    QList<Shape*> OwnFrames(const QList<Shape*>& copies) const;
    // The copy's bounds as its outline in its shape's own frame gives them,
    // turned as the copy's transform turns it, in the design in double: a
    // panel drawn as high as a sheet far from the origin is as high as the
    // sheet, not a float step of where it lies more or less. The copy's own
    // points where it has no such frame. With reach, the largest coordinate
    // of those points where they were measured (their precision).
    DRect2 OwnBounds(Shape* copy, double* reach = nullptr) const;
    // The bounds of the same outline moved by move after the copy's
    // transform, in double.
    DRect2 MovedBounds(Shape* copy, const DMatrix2& move, double* reach = nullptr) const;
    // The points of that outline so moved, in the order of its segments.
    std::vector<DPoint2> MovedOutline(Shape* copy, const DMatrix2& move) const;

    NestSourceMap sources;
    NestAllowanceMap allowances;
    NestFrameMap frames; // owned
    QList<Shape*> copies;
    PathTree tree;
    // The copies that become nesting parts, in tree order.
    QList<Shape*> parts;
    // The largest coordinate at which the floats of the target's edges that
    // the parts stand between were rounded, where the command measured them:
    // how exactly the height of the sheet is known (StripNester's
    // sheetReach).
    double sheetReach = 0;
    // The same along the sheet: where the floats of its left and right
    // edges, and of a layout's far end, lie.
    double sheetReachAlong = 0;
};

// A part's place in a layout as a command would apply it: the part copy,
// its move in the design, and how far it may stand out of the sheet along x
// and along y (StripOpt::HeightToleranceAt where the floats of its outline
// and of the sheet's edges lie).
struct NestPlacement
{
    Shape* part = nullptr;
    DMatrix2 move;
    double toleranceX = 0;
    double toleranceY = 0;
};

// Which of the placements, in order, a command may apply: a part's outline,
// moved, lies in the sheet grown by its tolerances and its allowance, shares
// no area deeper than the larger tolerance with the outline of a placement
// kept before it, and moves no shape a placement kept before it moves
// (lockInner: the shapes inside it ride along). One flag per placement; a
// part without a node is never kept.
std::vector<char> ApplicablePlacements(
    const NestData& data, const std::vector<NestPlacement>& placements, const DRect2& sheet, bool lockInner);

// A rectangle in a frame turned by phi (radians): the frame's point (u, v)
// lies at (u cos phi - v sin phi, u sin phi + v cos phi) in the design.
struct OrientedRect
{
    float x = 0.0f;
    float y = 0.0f;
    float w = 0.0f;
    float h = 0.0f;
    double phi = 0.0;
};

// The titles of the two commands' failure messages.
const QString& QuickNestFailureTitle();
const QString& PackWiseFailureTitle();

// The selected rectangle outline with the largest bounds (the first on equal
// areas). Shows "Select a target rectangle to nest into" when there is none
// and "Target rectangle must be axis aligned" when the winner is turned, both
// under the title, and then gives null.
Shape* FindNestTarget(const QList<Shape*>& selection, const QString& title);

// A target rectangle's bounds as drawn: measured without the translation of
// its world transform, where floats hold its size as its own points give it,
// and that translation apart. Far from the origin the floats of its corners
// in the design stand nearer or farther apart by a float step of where they
// lie, so that a sheet drawn 48 in high would measure a step more or less.
struct SheetBounds
{
    Rect2 own; // in the target's own frame
    DPoint2 place; // where that frame lies in the design
    // The point of the own frame in the design, rounded to float once.
    Point2 InDesign(float x, float y) const;
};
// The largest coordinate of the area's edges across the axis (its bottom and
// top along y, else its left and right), in the frame it was measured in:
// where the floats of the sheet's extent along that axis lie.
double EdgeReach(const Rect2& area, bool alongY);
SheetBounds MeasureSheet(Shape* target);

// The outline copies of the selected shapes other than the target, their
// containment tree and the parts: with DockLockInner only the outermost
// outlines (inner ones ride along), else every outline; a text, group or
// virtual array gives one part, its copy of largest bounds. With ownFrames,
// the copies in their shapes' own frames too.
std::unique_ptr<NestData> PrepareNestData(
    const QList<Shape*>& selection, const Preferences& prefs, Shape* target, bool ownFrames = false);

// The minimum-area rectangle over the shape's convex hull (curves at the
// preferences' tolerance), over the directions of the hull's edges.
OrientedRect OrientedBoundingRect(Shape* shape, const Preferences& prefs);

// Appends the source shape of the node's copy, then with lockInner those of
// its inner nodes, depth first.
void CollectSources(const PathTree::Node* node, const NestData& data, bool lockInner, QList<Shape*>& out);

// The source shapes of the parts in order; parts without a node add nothing.
QList<Shape*> SourcesOfParts(const QList<Shape*>& parts, const NestData& data, bool lockInner);

// The new local transforms of the source shapes behind a strip layout: entry
// i of the result moves part i, then the origin is added; with lockInner the
// part's inner outlines ride along. Unplaced entries, entries beyond the
// parts and parts without a node add nothing.
void TransformsForResult(const StripNestResult& result, const QList<Shape*>& parts, const NestData& data,
    const Point2& origin, bool lockInner, QList<Shape*>& shapes, QList<Matrix2>& transforms);
