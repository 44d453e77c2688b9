#pragma once

#include "geometry/PathTree.h"

#include <QList>

#include <cstdint>

class ProgressReporter;
class Shape;
class ShapeCommandUndo;

// One feature found by the slot finder.
struct SlotRecord
{
    Shape* shape = nullptr;
    // Edge feature: its middle primitive; whole shape: the matched axis (0 or 1).
    int index = 0;
    // Edge feature: 0 the width changes, 1 the two sides change length.
    uint8_t adjustSides = 0;
    // The path's signed area in the tree is negative.
    uint8_t reversed = 0;
    // The feature is the whole shape (a rectangle).
    uint8_t whole = 0;
    // Whole rectangle shape: factor for the matched half size; 1 otherwise.
    float scale = 1.0f;
};

// Finds the slots and tabs of designs made for one sheet thickness by their
// measure (the old thickness within a tolerance) and resizes them to a new
// one. Lengths are millimetres; the search works in world coordinates.
class SlotFinder
{
public:
    enum Mode
    {
        SlotWidth = 0,
        SlotDepth = 1,
        TabHeight = 2
    };

    // Keeps the paths and rectangles of the selection (groups, other kinds
    // and locked shapes are refused) and builds the containment tree over
    // them. Returns the number of open paths taken (the dialog reports them).
    int BuildSelectionTree(
        const QList<Shape*>& selection, ProgressReporter* progress, int progressMin, int progressMax);
    void SetMode(int newMode);
    void Search();
    // True when the shape is settled (recorded or rejected) and needs no edge search.
    bool CheckWholeShape(Shape* shape, bool reversed);
    // Resizes every feature on one copy per changed shape; out receives, in
    // the order of shapes, each copy or the unchanged shape. The copies
    // belong to the caller. True when any feature was applied.
    bool Apply(QList<Shape*>& out) const;
    // The dialog's apply: records the undo group "Resize Slots" (the changed
    // copies added, the list selected, the replaced shapes deleted), then
    // takes the list as its shapes and searches again.
    bool ApplyAndRecord(ShapeCommandUndo& undo);

    float oldSize = 3.0f;
    float newSize = 3.0f;
    float tolerance = 0.1f;
    int mode = SlotWidth;
    QList<Shape*> shapes;
    // The features found, in search order ("slots" is taken by Qt).
    QList<SlotRecord> slotRecords;
    PathTree tree;
};
