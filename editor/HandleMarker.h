#pragma once

#include "core/Point2.h"

#include <QList>

// One on-screen handle of the selection and node tools. The kinds 2 to 8
// double as the selection tool's drag modes.
struct HandleMarker
{
    enum Kind : int
    {
        Marker = 0, // a plain corner mark, not interactive
        Move = 2,
        Scale = 3,
        Rotate = 4,
        Shear = 5,
        TextBend = 6,
        CornerRadius = 7,
        PolygonSides = 8,
    };
    // The sides a scale handle moves. Shear handles carry 2 (on the edge
    // shown on the right) or 4 (on the edge shown on top); rotate handles the
    // screen corner they sit at: 1 left, 2 right, 4 top, 8 bottom.
    enum Side : int
    {
        MaxX = 1,
        MinX = 2,
        MinY = 4,
        MaxY = 8,
    };

    Point2 position {};
    int kind = Marker;
    int corner = 0;
};

using HandleList = QList<HandleMarker>;
