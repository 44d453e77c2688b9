#pragma once

class Shape;

// The project counts the shape delta more times (+1 as it takes it onto a
// page, -1 as it lets it go): the use counts of its layer and of every
// operation it is assigned to follow; a group passes it to each of its
// children. Counts are not clamped.
void ChangeShapeRefCounts(Shape* shape, int delta);

// The layer counts alone, for a shape that changes its layer and stays on its
// page: it never stops using its operations, so their counts, and their
// places in the job, stay as they are.
void ChangeLayerRefCounts(Shape* shape, int delta);
