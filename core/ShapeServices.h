#pragma once

#include "core/Rect2.h"

#include <QList>

class Shape;
class ShapeSelection;
struct SelectionInfo;

// Core keeps shapes only as pointers; the few things its registries need to
// ask of a shape come through these functions, which the shape model installs
// before its first shape exists. Until then every answer is "nothing".
struct ShapeServices
{
    // The shape itself, or for a group the leaves of its children in order.
    QList<Shape*> (*leafShapes)(Shape* shape) = nullptr;
    // Index of the shape's layer, -1 when it has none.
    int (*layerIndex)(const Shape* shape) = nullptr;
    void (*setSelected)(Shape* shape, bool on) = nullptr;
    // In the project without an undo step of its own (a dialog's preview, a
    // new text being typed): the design selection never takes it.
    bool (*outsideHistory)(const Shape* shape) = nullptr;
    Rect2 (*bounds)(Shape* shape) = nullptr;
    // How often the project counts the leaf as using its operations (1 on a
    // page, 0 off it); the registry counts an assignment by as much.
    int (*projectUses)(const Shape* shape) = nullptr;
    void (*destroy)(Shape* shape) = nullptr;
    // Every fact of the selection record computed from the selection.
    void (*selectionInfo)(const ShapeSelection& selection, SelectionInfo& info) = nullptr;

    static ShapeServices& Get();
};

QList<Shape*> CollectLeafShapes(Shape* shape);
QList<Shape*> CollectLeafShapesFromList(const QList<Shape*>& shapes);
