#pragma once

#include <QList>
#include <QString>

#include <array>
#include <cmath>
#include <functional>

struct Point2;
struct Rect2;
class Shape;

// How far from the origin a coordinate of a design may lie, in millimetres:
// the one bound of every shape and every mesh an import, a paste, a G-code
// move or a project read brings in. Beyond it a float can still hold the
// number, but the squares and sums the placement, the bounds and the
// geometry form of it cannot: one such shape would turn every shape placed
// with it into infinities or NaN. Within it a float's step still grows with
// the number (64 mm at 1e9 mm): what a placement does to a drawing that
// reaches that far is told by PlacementPrecisionWarning below, and the
// drawing is kept.
inline constexpr double MaxDesignCoordinate = 1e18;

// Whether a coordinate (placed by every transform above it) is one a design
// can hold: finite and within MaxDesignCoordinate. Readers ask it for every
// point they read.
inline bool IsDesignCoordinate(double value)
{
    return std::fabs(value) <= MaxDesignCoordinate;
}

// The shapes an import left out, counted by kind.
class DroppedGeometry
{
public:
    void Add(const Shape& shape);
    int Total() const;
    bool IsEmpty() const { return Total() == 0; }
    // "1 ellipse, 2 paths": what was left out, for the user.
    QString Describe() const;
    // The one warning an import gives about them; empty when none were.
    QString Message() const;
    static QString Title();

private:
    std::array<int, 13> counts {};
};

// What takes a shape out of the tree for good; null leaves it out with
// LeaveOutShape (unhooked from the shapes that name it, then deleted).
using DiscardShape = std::function<void(Shape*)>;

// Takes out of the tree every shape whose geometry, placed by the transforms
// above it, holds a coordinate that is not a design coordinate, and discards
// it; groups it leaves empty go as well. The other shapes stay where they
// are. False when nothing is left (the root itself was such a shape, or every
// member of it was): the caller then deletes the root and imports nothing.
// Paths and the shapes drawn from a few numbers are judged by their points
// before anything measures them, so no infinity reaches the bounds or the
// curve flattening; models and arrays are judged by their bounds, measured
// on purpose: a model's mesh and an array's copies were bounded where they
// were read, and their box is what says where they lie.
bool DropUnboundedGeometry(Shape* root, DroppedGeometry& dropped, const DiscardShape& discard = {});

// The same for a list of top-level shapes: the ones left out are discarded
// and taken off the list.
void DropUnboundedGeometry(QList<Shape*>& shapes, DroppedGeometry& dropped, const DiscardShape& discard = {});

// How finely a placed drawing keeps its points, in millimetres.
inline constexpr double PlacedPointStep = 0.01;

// What placing a drawing (moving it from the file's coordinates to the
// page) does to its points. Each placed point is rounded to the float step
// where it lands, and that step grows with its distance from the origin: a
// drawing reaching a few hundred metres out, or a small shape beside a far
// one, lands partly where a float steps by more than PlacedPointStep, and
// small shapes there change size (a 100 mm square beside a line 1e9 mm out
// came out 96 mm wide). A drawing that is not moved keeps the file's floats
// as they are, and a small drawing far out that is moved onto the page
// lands where the step is fine, whatever it was in the file.
// box: the drawing's bounds before the move; move: what placed it. The
// warning for the user, or empty when the placed box lies wholly where a
// float holds PlacedPointStep (or nothing was moved).
QString PlacementPrecisionWarning(const Rect2& box, const Point2& move);
QString PlacementPrecisionTitle();
