#pragma once

class Shape;

// The project counts the shape delta more times (+1 as it takes it onto a
// page, -1 as it lets it go): the use counts of its layer and of every
// operation it is assigned to follow; a group passes it to each of its
// children. Counts are not clamped.
void ChangeShapeRefCounts(Shape* shape, int delta);
