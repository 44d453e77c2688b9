#pragma once

#include <QByteArray>
#include <QHash>

#include "geometry/PathTree.h"

class PathShape;
class Shape;

// A number of an exported element: six decimals, trailing zeros and a
// trailing point removed (2.5, 3, -0).
QByteArray FormatSvgNumber(float value);

// Appends to target the source paths of every outline below the node, at any
// depth, so that even-odd filling of the target shows holes and islands.
void AppendOutlineTree(
    PathShape& target, const PathTree::Node& node, const QHash<Shape*, PathShape*>& sources);
