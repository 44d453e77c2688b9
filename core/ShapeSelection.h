#pragma once

#include "core/Rect2.h"

#include <QList>

class Shape;

// One node picked by the node-edit tool; only its shape matters here.
struct NodeSelection
{
    int32_t a = 0;
    int32_t b = 0;
    Shape* shape = nullptr;
    int32_t values[6] = {};
};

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

    int Slot() const { return slot; }
    int Count() const { return int(shapes.size()); }

    QList<Shape*> shapes;
    QList<NodeSelection> nodeSelections;
    bool nodeSelectionValid = false;

private:
    int32_t slot;
};

// Whether a ShapeSelection of each slot exists.
extern bool SelectionSlotInUse[2];

// The shapes in order, each followed by the virtual array that uses it as a
// source when that array is not yet in the output.
QList<Shape*> WithArrayOwners(const QList<Shape*>& shapes);
