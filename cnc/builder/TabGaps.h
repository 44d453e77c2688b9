#pragma once

#include <QList>

class PathShape;

// Where the path's tabs lie along it, as the arc-length gaps between
// successive tabs in path order. Tabs farther than width from every segment
// of the path are left out.
void TabGapsAlongPath(PathShape& shape, QList<float>& gaps, float width);
