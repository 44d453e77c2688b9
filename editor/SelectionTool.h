#pragma once

#include "core/Rect2.h"
#include "editor/UIToolWithGuides.h"

#include <QString>

#include <memory>

class Shape;
class UndoNode;
class QTimerEvent;

// The design view's default tool (mode 1), and the base of the tools that
// place new shapes by dragging a box. It selects by click and rubber band
// (Shift adds, Ctrl toggles, both remove), shows handles around the
// selection and moves, scales, rotates and shears the selection by them,
// edits three single-shape controls (a text's bend, a rectangle's corner
// radius and a polygon's side count, the last two while Ctrl is held),
// pulls guide lines out of the 8-pixel band along the view's left and top
// edges, opens a shape's editor on a double-click, and scrolls the view
// while a drag leaves it.
//
// A drag shows its result as a live undo step: every pointer update undoes
// the previous one and makes a new one from the state at press, and the
// release pushes the last one into the history.
class SelectionTool : public UIToolWithGuides
{
public:
    // What the press chose; the handle kinds double as the modes 2 to 8.
    enum DragMode : int
    {
        DragNone = 0, // a click or a rubber band
        DragIdle = 1,
        DragMove = 2,
        DragScale = 3,
        DragRotate = 4,
        DragShear = 5,
        DragTextBend = 6,
        DragCornerRadius = 7,
        DragPolygonSides = 8,
        DragGuide = 9,
    };

    explicit SelectionTool(ToolView* view);
    ~SelectionTool() override;

    void MousePress(const Point2& point) override;
    void ModifiersChanged() override;
    void MouseMove(const Point2& point) override;
    void MouseRelease(const Point2& point) override;
    bool IsBusy() override;
    bool DoubleClick(const Point2& point) override;
    void ViewChanged() override;
    void DocumentChanged() override;
    bool Cancel() override;
    void Paint(QPainter* painter, const QTransform& sceneToWidget) override;
    bool StatusText(QString& text, bool& replace) override;
    bool KeyPress(QKeyEvent* event) override;
    bool KeyRelease(QKeyEvent* event) override;
    const char* ToolName() const override;

    // Rebuilds the selection bounds, the status text and the handles; the
    // rectangle and polygon controls only with shapeControls (Ctrl held).
    void UpdateHandles(bool shapeControls);
    // Shows the Ctrl hint for one selected rectangle or polygon, else
    // clears a hint this tool showed.
    void UpdateShapeControlHint();
    // The main window clears it while its centre finder or print-and-cut
    // wizard is open: drags then change nothing.
    void SetDragEnabled(bool enabled);

    DragMode Mode() const { return dragMode; }
    const HandleList& Handles() const { return handles; }
    const Rect2& SelectionBounds() const { return selectionBounds; }

protected:
    void timerEvent(QTimerEvent* event) override;

    // One tracking step at the stored points: hover feedback while the
    // button is up (defaultCursor when nothing is under the pointer), the
    // drag update while it is held.
    void TrackPointer(int defaultCursor);
    // Aligns the selection moved by offset with the other shapes' edges and
    // centres; an aligned axis sets the result's coordinate to where the
    // pointer must be for the moved bounds to meet the guide.
    void SnapMoveToGuides(bool enabled, SnapResult& result, const Point2& offset, const Point2& pointer);

    Point2 pressPoint {};
    Point2 handleOffset {};
    Point2 currentPoint {};
    Point2 rawCursorPoint {};
    QPointF cursorWidgetPosition;
    bool pressed = false;
    bool pastClickTolerance = false;
    bool dragEnabled = true;
    bool dragStarted = false;
    bool constrained = false;
    bool ignoreNextRelease = false;
    bool guideIsHorizontal = false;
    bool hintShown = false;
    // Clear for the tools that place shapes: a press on a shape does not
    // grab it.
    bool clickSelects = true;
    int autoScrollTimer = 0;
    DragMode dragMode = DragNone;
    HandleMarker pressedHandle;
    std::unique_ptr<UndoNode> liveStep;
    // An unselected shape under the press point.
    Shape* clickedShape = nullptr;
    Rect2 selectionBounds {};
    Rect2 boundsAtPress {};
    SnapResult pressSnap;
    QString statusText;
    bool hasStatus = false;
    HandleList handles;
    // The handle kinds of the last rebuild; 0 when the selection showed
    // plain corner marks.
    int handleFlags = 0;

private:
    void TrackHover(int defaultCursor);
    void DragMoveUpdate(Qt::KeyboardModifiers modifiers);
    void DragScaleUpdate(Qt::KeyboardModifiers modifiers);
    void DragRotateUpdate(Qt::KeyboardModifiers modifiers);
    void DragShearUpdate();
    void DragShapeControlUpdate();
    void DragGuideUpdate(Qt::KeyboardModifiers modifiers);
    void RevertLiveStep();
    void PaintLiveHandles(QPainter* painter, const QTransform& sceneToWidget) const;
    void AddGuideLine();
    QList<Shape*> SelectedShapes() const;
    Shape* SingleSelected(int type) const;
    bool InRulerBand(const Point2& scenePoint) const;
    void StopAutoScroll();
};
