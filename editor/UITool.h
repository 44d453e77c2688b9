#pragma once

#include "core/Rect2.h"
#include "editor/HandleMarker.h"
#include "editor/SnapResult.h"

#include <QObject>
#include <QRectF>
#include <QString>

class QKeyEvent;
class QPainter;
class QToolBar;
class QTransform;
class QWheelEvent;
class Shape;
class ToolMainWindow;
class ToolView;

// Base of every interactive tool of the design view.
//
// The design view owns exactly one tool, made for its tool mode, and turns
// its widget's input into calls of the virtual operations below: points are
// scene millimetres (y up) already mapped from the widget. A left press
// reaches MousePress only while the view is not panning and a project is
// open; every pointer move reaches MouseMove, button held or not; a change
// of Shift, Ctrl, Alt or Meta reaches ModifiersChanged, and the tool reads
// the modifiers itself (ToolView::KeyboardModifiers). Keys, text input and
// the wheel go to the tool first and fall through to the view unless the
// tool consumes them. After every move the view repaints when the tool set
// redrawRequested, and it calls Paint after drawing the document. The main
// window asks IsBusy, AllowSelectionActions, AllowUndo and AllowRedo before
// its commands act, and forwards document changes (DocumentChanged), undo
// and redo (UndoApplied) and Escape (Cancel; false sends the view back to
// the selection tool).
//
// A tool changes the project only through undo steps pushed to the
// history, and the selection only through UndoChangeSelection steps; it
// talks to the user through the main window's highlighted hints, the status
// text, the banner and the cursor.
class UITool : public QObject
{
public:
    explicit UITool(ToolView* view);
    ~UITool() override;
    UITool(const UITool&) = delete;
    UITool& operator=(const UITool&) = delete;

    virtual QToolBar* GetToolBar();
    virtual void MousePress(const Point2& point) = 0;
    virtual void ModifiersChanged() = 0;
    virtual void MouseMove(const Point2& point) = 0;
    virtual void MouseRelease(const Point2& point) = 0;
    virtual bool IsBusy();
    virtual void RightPress(const Point2& point);
    virtual void RightRelease(const Point2& point);
    virtual bool AllowSelectionActions();
    virtual bool AllowUndo();
    virtual bool AllowRedo();
    virtual bool DoubleClick(const Point2& point);
    virtual void ViewChanged();
    virtual void DocumentChanged();
    // True when something was abandoned and the tool stays.
    virtual bool Cancel();
    virtual void UndoApplied();
    virtual void Paint(QPainter* painter, const QTransform& sceneToWidget) = 0;
    // True when the tool has text for the cursor read-out: shown after the
    // coordinates, or alone when replace is set.
    virtual bool StatusText(QString& text, bool& replace);
    virtual bool KeyPress(QKeyEvent* event);
    virtual bool KeyRelease(QKeyEvent* event);
    virtual bool TextInput(const QString& text);
    // True when consumed (no zoom).
    virtual bool Wheel(QWheelEvent* event);
    virtual const char* ToolName() const = 0;

    ToolView* View() const { return view; }
    ToolMainWindow* MainWindow() const;

    // One set for all tools, refreshed by every tool's construction from
    // the preference NodeCursorSize: the side of node markers in pixels
    // (also the node hit tolerance) and the scale of the picture cursors.
    static int NodeMarkerSize();
    static float ToolCursorScale();

    // A cursor of the table (ids above 17 give the arrow), in the dark
    // variant while DarkBackground is on.
    void SetCursor(int kind);
    void SetPointCursor() { SetCursor(0); }
    void SetIntersectionCursor() { SetCursor(1); }
    void SetLineCursor() { SetCursor(2); }
    void SetLineCenterCursor() { SetCursor(3); }
    void SetFilletPointCursor() { SetCursor(4); }
    void SetCornerPointCursor() { SetCursor(7); }
    void SetArrowCursor() { SetCursor(17); }
    // The cursor of a hovered handle; some handles keep the cursor as is.
    void SetHandleCursor(const HandleMarker& handle);

    // The rubber band between two scene points: green when dragged towards
    // smaller x on screen (it picks crossing shapes), red otherwise.
    void PaintDragRect(QPainter* painter, const Point2& start, const Point2& end) const;
    // A grey band across the top of the view with a large text.
    void PaintBanner(QPainter* painter, const QString& text) const;

    // Snaps the point with the shared snapper (see Snapper::Snap) with
    // object and grid snapping switched as given; SnapPoint switches them
    // as the preferences (or the current device) say.
    bool SnapPointWithFlags(Point2& point, bool objectSnap, bool gridSnap, Shape* excluded,
        int excludedVertex, int excludedSegment, SnapResult* result, int flags, bool excludeSelected) const;
    bool SnapPoint(Point2& point, Shape* excluded, int excludedVertex, int excludedSegment,
        SnapResult* result, int flags, bool excludeSelected) const;

    // Set by the view: its visible scene area before every Paint, its widget
    // rectangle at creation and on every resize.
    Rect2 visibleSceneRect {};
    QRectF viewRect;
    SnapResult snap;
    // The tool's change needs a full redraw; the view clears it after the
    // repaint that follows each MouseMove.
    bool redrawRequested = false;

protected:
    float PixelSize() const;
    Qt::KeyboardModifiers Modifiers() const;
    qreal DevicePixelRatio() const;

    ToolView* view;
};
