#pragma once

// The arrange commands on the design view's selection: the working lists
// and key shape, align and distribute of shapes and nodes, moves to anchors
// of the page and of the machine head, packing against a key shape, same
// width or height, draw order, grouping, reversing and mirroring across a
// line. Each command records its edits as undo steps of the global history,
// several of them in one named group; a command that finds nothing to do
// records nothing. GUI thread only.

#include "core/Matrix2.h"
#include "core/Point2.h"
#include "core/Rect2.h"
#include "core/ShapeSelection.h"
#include "undo/path/UndoEditVerts.h"

#include <QList>
#include <QString>
#include <QtCore/qnamespace.h>

class Core_MachineControl;
class Shape;

// What the commands read besides the selection, taken when they run.
struct ArrangeContext
{
    // The device's view mirror flags: left, right, top and bottom follow the screen.
    bool mirrorX = false;
    bool mirrorY = false;
    // The stock rectangle, from (0, 0) to (width, height).
    Rect2 page;
    // The project origin on the stock; work coordinates are document
    // coordinates minus this offset.
    Point2 originOffset;
    // Ctrl sends an anchor move to the machine head; Shift keeps proportions
    // in the same-size commands.
    Qt::KeyboardModifiers modifiers;
    // The head moves and position queries; none moves nothing.
    Core_MachineControl* machine = nullptr;
};

// ---- Working lists, in selection order (the last entry is the key shape).
// Every selected shape that is not locked.
QList<Shape*> UnlockedShapes(const ShapeSelection& selection);
// The unlocked shapes, then the one locked shape when exactly one is locked.
QList<Shape*> ShapesWithKeyShape(const ShapeSelection& selection);
// The unlocked shapes, opened by a locked first shape when first is set and
// closed by a locked last shape (of more than one) when last is set.
QList<Shape*> UnlockedShapesWithEnds(const ShapeSelection& selection, bool first, bool last);
// The picked nodes that can be edited, in pick order.
NodeSelection SelectedNodes(const ShapeSelection& selection);
// The world bounds of the editable picked nodes; false, leaving bounds
// alone, without one.
bool GetNodeBounds(const ShapeSelection& selection, Rect2& bounds);
// The edit that moves a node by a world offset: position and both control
// points move by the offset taken into the path's coordinates.
UndoEditVerts::Record MakeVertexEdit(const NodeRef& node, const Point2& worldOffset);

// ---- Align and distribute. Axis 0 is x, 1 is y; anchor code 0 the low
// edge, 1 the centre, 2 the high edge. The key word ends the undo name.
void AlignX(ShapeSelection& selection, int code, const QString& key);
void AlignY(ShapeSelection& selection, int code, const QString& key);
void AlignCenters(ShapeSelection& selection);
// True when editable nodes are picked: the command was theirs, moved or not.
bool AlignNodes(ShapeSelection& selection, int axis, int code, const QString& key);
// Mode 0 spaces the centres equally, mode 1 the gaps.
void Distribute(ShapeSelection& selection, int mode, const QString& key, int axis);
bool DistributeNodes(ShapeSelection& selection, int axis, const QString& key);

// ---- Moves. h and v are -1, 0 or 1: (-1, 1) is the upper left as the
// screen shows it. With head (or Ctrl held) the machine head goes to the
// selection's anchor instead; the result is the head move's.
bool MoveToAnchor(ShapeSelection& selection, float h, float v, bool head, const ArrangeContext& context);
// An edge move leaves the other axis alone: the shapes keep it, the head
// keeps its current coordinate when the machine reports one.
bool MoveToEdge(ShapeSelection& selection, float h, float v, bool head, const ArrangeContext& context);
// The selection's anchor (the origin selector's ALIGN_H and ALIGN_V codes)
// to the machine head, or to the page centre without a head position.
void MoveToMachinePosition(ShapeSelection& selection, int alignH, int alignV, const ArrangeContext& context);
// The shapes edge to edge against the key shape, nearest first; 'h' packs
// along x, anything else along y.
void MoveTogether(ShapeSelection& selection, char axis);
void MakeSameWidth(ShapeSelection& selection, const ArrangeContext& context);
void MakeSameHeight(ShapeSelection& selection, const ArrangeContext& context);

// ---- Arrangement.
void ChangeDrawOrder(ShapeSelection& selection, bool forward, bool toEnd);
// At least two unlocked shapes into one new group.
void GroupSelection(ShapeSelection& selection);
// The selected unlocked groups dissolved; their children become the selection.
void UngroupSelection(ShapeSelection& selection);
// Every selected path, locked ones too.
void ReverseSelection(ShapeSelection& selection);
// Mirrored copies of the other shapes across the last selected shape, which
// must be one straight segment (a curve within 0.25 of its chord counts).
void MirrorAcrossLine(ShapeSelection& selection);
// The reflection across the infinite line through a and b.
Matrix2 ReflectionAcross(const Point2& a, const Point2& b);
