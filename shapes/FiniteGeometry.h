#pragma once

#include <QList>
#include <QString>

#include <array>
#include <cmath>
#include <functional>

class Shape;

// How far from the origin a coordinate of a design may lie, in millimetres.
// Beyond it a float can still hold the number, but the squares and sums the
// placement, the bounds and the geometry form of it cannot: one such shape
// would turn every shape placed with it into infinities or NaN.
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

// What takes a shape out of the tree for good; null deletes it.
using DiscardShape = std::function<void(Shape*)>;

// Takes out of the tree every shape whose geometry, placed by the transforms
// above it, holds a coordinate that is not a design coordinate, and discards
// it; groups it leaves empty go as well. The other shapes stay where they
// are. False when nothing is left (the root itself was such a shape, or every
// member of it was): the caller then deletes the root and imports nothing.
// Nothing here computes a bound of a shape before its coordinates are
// checked, so no infinity reaches the bounds or the curve flattening.
bool DropUnboundedGeometry(Shape* root, DroppedGeometry& dropped, const DiscardShape& discard = {});

// The same for a list of top-level shapes: the ones left out are discarded
// and taken off the list.
void DropUnboundedGeometry(QList<Shape*>& shapes, DroppedGeometry& dropped, const DiscardShape& discard = {});
