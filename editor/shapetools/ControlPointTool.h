#pragma once

#include "core/Rect2.h"
#include "editor/UITool.h"
#include "undo/UndoToolState.h"

#include <QList>

class MinNode;
class UndoGroup;

// The warp and deform tools: control points on an n x n grid over the
// selection's bounds that the user drags to reshape the selected shapes.
// The result is shown live as a real edit: the selection is replaced by its
// mapped copies in one pending group that the tool holds applied but not in
// the history, rebuilt at preview quality on every drag update and at full
// quality after each drag. Every finished drag (or double-click home) is a
// point-move step of its own, so undo inside the tool steps the points back;
// leaving the tool removes those steps and either pushes the pending group as
// one step or, when the moves were all undone, reverts it.
//
// Points are stored column by column (index = column * n + row, the column
// along x from the bounds' left edge, the row along y from its lower edge).
// Shift mirrors the dragged point's move onto its partner across the vertical
// centre line, Alt onto the one across the horizontal line, both together
// also onto the diagonal partner; Ctrl toggles object snapping.
class ControlPointTool : public UITool, public UndoToolState
{
public:
    // stepType: the type id of the tool's point-move steps.
    ControlPointTool(ToolView* view, int gridSize, int stepType);
    ~ControlPointTool() override;

    void MousePress(const Point2& point) override;
    void ModifiersChanged() override;
    void MouseMove(const Point2& point) override;
    void MouseRelease(const Point2& point) override;
    bool DoubleClick(const Point2& point) override;
    bool AllowSelectionActions() override { return false; }
    bool AllowUndo() override;
    bool AllowRedo() override;
    bool StatusText(QString& text, bool& replace) override;
    void Paint(QPainter* painter, const QTransform& sceneToWidget) override;

    // Writes the points and remaps the selection at full quality (the
    // point-move steps' undo and redo).
    void ApplyPoints(const QList<Point2>& points) override;

    // The storage index of the control point within 10 pixels of the point
    // (the nearest, the first visited on ties), or -1.
    int HitTest(const Point2& point) const;
    // The points with the active point's move mirrored onto its partners as
    // the held modifiers say; unchanged without an active point.
    QList<Point2> ApplySymmetry(const QList<Point2>& points) const;
    // Replaces the pending group by one mapping the selection through the
    // current points (mirrored while dragging); full quality maps bitmaps
    // pixel by pixel, preview ones as outlines.
    void Update(bool fullQuality);

    const Rect2& Bounds() const { return bounds; }
    const QList<Point2>& HomePoints() const { return home; }
    const QList<Point2>& CurrentPoints() const { return current; }
    int GridSize() const { return n; }
    bool HasPendingGroup() const { return pending != nullptr; }

protected:
    // The mapped copy of one shape (owned by the caller), or null when the
    // mapping gives nothing for it; the shape then stays as it is.
    virtual Shape* MapShape(Shape* shape, const QList<Point2>& points, bool fullQuality) = 0;
    virtual void PushPointStep(const QList<Point2>& oldPoints, const QList<Point2>& newPoints) = 0;
    virtual QString GroupName() const = 0;
    virtual QString Hint() const = 0;
    virtual void PaintFrame(QPainter* painter, const QList<QPointF>& widgetPoints) const = 0;

    Point2 ViewPoint(int column, int row) const;

private:
    bool IsOwnStepType(MinNode* node) const;

    const int n;
    const int stepType;
    Point2 pressPoint {};
    Point2 currentPoint {};
    bool dragging = false;
    bool moved = false;
    int active = -1;
    UndoGroup* pending = nullptr;
    Rect2 bounds {};
    QList<Point2> home;
    QList<Point2> current;
    QList<Point2> dragStart;
    QList<Shape*> inputs;
};
