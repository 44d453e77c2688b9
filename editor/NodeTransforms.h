#pragma once

#include "core/Matrix2.h"
#include "core/Rect2.h"
#include "core/ShapeSelection.h"
#include "undo/path/UndoEditVerts.h"

#include <QList>
#include <QString>

class ShapeSelection;
class UndoNode;

// The new value of one vertex, its index and its path.
using VertEdit = UndoEditVerts::Record;

// The union of the world positions of the nodes; empty for no nodes.
Rect2 SelectedNodesBounds(const NodeSelection& nodes);

// Copies each reference's current vertex (position and both control points)
// into its snapshot; references to vanished vertices keep theirs.
void RefreshNodeSnapshots(NodeSelection& nodes);

// The snapshots of the references moved by a transform given in world
// coordinates (each path's own transform is taken off and put back), with
// the vertex flags of the paths, in the order of the references.
QList<VertEdit> TransformNodeRefs(const NodeSelection& nodes, const Matrix2& transform);

// Moves the editable selected nodes (ValidNodeReferences) by the world
// transform as one undo step of the given name; their snapshots are
// refreshed first. False, with nothing pushed, when no node is editable.
bool TransformSelectedNodes(ShapeSelection& selection, const Matrix2& transform, const QString& stepName);

// The mirror command: the editable selected nodes about the centre of their
// bounds when there are any ("Flip nodes horizontally" or "... vertically"),
// else the unlocked selected shapes about the centre of the whole
// selection's bounds, as one step. False when nothing was mirrored.
bool FlipSelection(ShapeSelection& selection, bool horizontal);

// Pushes the applied steps, oldest first, as one step of the name, even
// when there is only one.
void PushNamedSteps(const QString& name, const QList<UndoNode*>& steps);

// The world transform that scales by the factors about the point.
Matrix2 ScaleAbout(const Point2& centre, const Point2& factors);
// The world transform that turns by the angle about the point, as the
// selection's rotation turns shapes (clockwise for a positive angle).
Matrix2 RotateAbout(const Point2& centre, float radians);
