#pragma once

class Shape;

// Adds delta to the use counts of the shape's first operation and of its
// layer; a group passes it to each of its children. Counts are not clamped.
void ChangeShapeRefCounts(Shape* shape, int delta);
