#pragma once

#include "core/ShapeSelection.h"

class Shape;
struct SelectionInfo;

// The selection record of the application context, computed from the
// selection's shapes in list order; ShapeSelection::UpdateInfo reaches it
// through the shape services.
void ComputeSelectionInfo(const ShapeSelection& selection, SelectionInfo& info);

// The node picks that can still be edited: the node position is picked, and
// the shape is an unlocked path that still has the vertex.
NodeSelection ValidNodeReferences(const ShapeSelection& selection);

// An ellipse of equal radii and scales, or a path or polygon whose outline is
// a circle about the centre of the shape's bounds. Other kinds are not.
bool IsCircleShape(Shape& shape);

// A closed outline, or a group all of whose members are such operands.
bool IsBooleanOperand(Shape& shape);
