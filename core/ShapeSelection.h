#pragma once

#include "core/Point2.h"
#include "core/Rect2.h"

#include <QList>

class Shape;

// One node or control point of a path picked by the node-edit tool. Two
// references name the same node when vertex and shape are equal.
struct NodeRef
{
    // Parts of the vertex the reference moves.
    enum Part : int32_t
    {
        Position = 1,
        // The control point of the segment that starts at the vertex.
        FirstControl = 2,
        // The control point of the segment that ends at the vertex.
        SecondControl = 4,
        WholeVertex = 7,
    };

    int32_t vertex = 0;
    int32_t parts = 0;
    Shape* shape = nullptr;
    // The vertex when it was picked, in the path's own coordinates.
    Point2 pos {};
    Point2 c0 {};
    Point2 c1 {};

    bool SameNode(const NodeRef& o) const { return vertex == o.vertex && shape == o.shape; }
};

// The node-edit tool's picks, in order; the last one leads a drag.
using NodeSelection = QList<NodeRef>;

// An ordered list of shapes. Slot 0 is the design view's selection, whose
// shapes carry their selected bit; slot 1 is the internal clipboard, which
// owns its shapes and deletes them when it is cleared.
class ShapeSelection
{
public:
    explicit ShapeSelection(int slot);
    ~ShapeSelection();

    ShapeSelection(const ShapeSelection&) = delete;
    ShapeSelection& operator=(const ShapeSelection&) = delete;

    bool Add(Shape* shape);
    bool Contains(const Shape* shape) const;
    void Clear();
    void Set(const QList<Shape*>& list);
    bool Remove(Shape* shape);
    bool RemoveAt(int index);
    bool InsertAt(int index, Shape* shape);
    void ReplaceShape(Shape* oldShape, Shape* newShape);
    void DropNodeSelections(const Shape* shape);
    Rect2 GetBounds() const;
    // Rewrites theApp.selectionInfo from the shapes and the node picks.
    void UpdateInfo() const;

    int Slot() const { return slot; }
    int Count() const { return int(shapes.size()); }

    QList<Shape*> shapes;
    NodeSelection nodeSelections;
    bool nodeSelectionValid = false;

private:
    int32_t slot;
};

// Whether a ShapeSelection of each slot exists.
extern bool SelectionSlotInUse[2];
