#pragma once

#include <QList>
#include <QString>

#include <array>
#include <cmath>
#include <functional>

class Shape;

// How far from the origin a coordinate of a design may lie, in millimetres:
// the one bound of every shape and every mesh an import, a paste or a
// project read brings in. Coordinates are floats, whose step grows with the
// number: a design that spans from the origin to this bound is placed (moved
// to the page, its box taken, its groups flattened) with a step under a
// hundredth of a millimetre, so that a good shape placed beside a far one
// keeps its size. A coordinate further out would bend every shape placed
// with it (at 1e9 mm a float steps by 64 mm; past 1e19 the squares and sums
// of the bounds overflow to infinities). 100 m is beyond every machine bed.
inline constexpr double MaxDesignCoordinate = 1e5;

// What the design can hold at all: past this a float still holds a number,
// but the squares and sums of bounds and geometry formed of it overflow to
// infinities. A project read back keeps whatever lies within it, so that
// nothing the program held and saved is lost on opening it again; what
// comes in from outside (an import, a paste) is held to the placement bound
// above.
inline constexpr double MaxHeldCoordinate = 1e18;

// Whether a coordinate (placed by every transform above it) is one an import
// may bring in: finite and within MaxDesignCoordinate. Readers ask it for
// every point they read.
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

    // The bound the shapes were judged by, for the message.
    double bound = MaxDesignCoordinate;

private:
    std::array<int, 13> counts {};
};

// What takes a shape out of the tree for good; null deletes it.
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
// bound: MaxDesignCoordinate for what comes in from outside, MaxHeldCoordinate
// for a project read back.
bool DropUnboundedGeometry(Shape* root, DroppedGeometry& dropped, const DiscardShape& discard = {},
    double bound = MaxDesignCoordinate);

// The same for a list of top-level shapes: the ones left out are discarded
// and taken off the list.
void DropUnboundedGeometry(QList<Shape*>& shapes, DroppedGeometry& dropped, const DiscardShape& discard = {},
    double bound = MaxDesignCoordinate);
