#pragma once

class Shape;

// Whether the shape's outline is a full circle in world coordinates: Bezier
// arcs all round the centre of the bounds, or a polygon whose corners lie at
// one distance from that centre, no side spanning more than 24 degrees.
// Mixed outlines are not circles.
bool IsCircleOutline(Shape& shape);
