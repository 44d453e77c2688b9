#pragma once

// Boolean operations between the outlines of two shapes (or groups), giving new path
// shapes.

#include "geometry/Clipper.h"

#include <QList>

class Shape;

class ShapeBoolean
{
public:
    ShapeBoolean() = default;
    ~ShapeBoolean();
    ShapeBoolean(const ShapeBoolean&) = delete;
    ShapeBoolean& operator=(const ShapeBoolean&) = delete;

    // Flattens the subject and clip outlines in world coordinates (0.15 mm when coarse,
    // else 0.025 mm), counts them per layer and hands them to the clipper at 4096 units
    // per millimetre, oriented by their nesting.
    void Prepare();

    // Operation 0 difference, 1 intersection, 2 union, 3 exclusive or (others count as
    // difference). Returns false when the clipper fails or is cancelled: result stays
    // null, and callers must then keep their input shapes. An empty result with true
    // means the operation left nothing.
    bool MakeShapesFromPaths(int operation, bool coarse, bool fitArcs);

    Shape* subject = nullptr;
    Shape* clip = nullptr;
    // Further subject and clip shapes, taken with the single ones above.
    QList<Shape*> subjectList;
    QList<Shape*> clipList;
    Shape* result = nullptr; // taken by the caller; freed here when left
    bool coarse = false;
    bool fitArcs = false;
    bool quiet = false;
    ClipperLib::Clipper clipper;
    QList<qint32> layerCounts;

    static constexpr double Scale = 4096.0;
};

struct WorldOutline;

// Closed outlines of at least three points at clipper scale, outer ones
// counter-clockwise and holes clockwise by their nesting.
ClipperLib::Paths OrientedClipperPaths(const QList<WorldOutline>& outlines);
