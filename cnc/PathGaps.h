#pragma once

class PathShape;

// Joins consecutive primitives whose end and start lie within the tolerance
// (points closer than 0.00025 always join), the last one to the first too.
// The later primitive is moved onto the earlier one's end vertex, and a
// vertex that no primitive uses after that is dropped. True when the path
// changed.
bool CloseGaps(PathShape& path, float tolerance);
