#pragma once

#include "editor/UITool.h"
#include "shapes/Vert.h"

class PathShape;
class UndoNode;

// Tool mode 2: draws lines and Bezier paths point by point. A click places
// a corner point (a smooth one with automatic handles while the S key's
// smooth mode is on); a press dragged 12 pixels or more places a smooth
// point and pulls out its handles. Drawing can continue an open path from
// one of its end nodes on the current layer and can end on an end node of
// another open path, which joins the two.
//
// The path is a real shape of the document from the first press: the first
// segment is the step "New Line", each further point one "Add line" group,
// and the rubber band to the pointer is an undo step that every move undoes
// (while it is still the newest step) and makes again. Escape keeps the
// points placed so far and drops only the rubber band; so does leaving the
// tool.
class LineTool : public UITool
{
public:
    enum State : int
    {
        Idle = 0,
        FirstSegment = 1,
        AddingPoints = 2,
        ExtensionStarted = 3,
        Extending = 4,
        JoinPending = 5,
    };

    explicit LineTool(ToolView* view);
    ~LineTool() override;

    void MousePress(const Point2& point) override;
    void ModifiersChanged() override;
    void MouseMove(const Point2& point) override;
    void MouseRelease(const Point2& point) override;
    bool AllowSelectionActions() override;
    bool Cancel() override;
    void Paint(QPainter* painter, const QTransform& sceneToWidget) override;
    bool StatusText(QString& text, bool& replace) override;
    bool KeyPress(QKeyEvent* event) override;
    const char* ToolName() const override;

    // The point with its offset from the reference made horizontal, vertical
    // or a 45-degree diagonal that keeps the larger component.
    static Point2 ConstrainAngle(const Point2& point, const Point2& reference);
    // The handles a smooth point placed by a click gets from its neighbours
    // (a corner point gets both on its position). With closing the vertex is
    // the first of a path being closed: its neighbours are the end of the
    // last primitive and the end of the first.
    static Vert AutoSmoothControls(const PathShape& path, int vertex, bool closing);

    // Whether the nodes of the path being drawn are painted; the H key flips
    // it for the rest of the session.
    static bool ShowLineNodes;

    State CurrentState() const { return state; }
    PathShape* Path() const { return path; }
    int PointCount() const { return pointCount; }
    bool SmoothMode() const { return smoothMode; }

private:
    void UpdatePreview();
    void PreviewFirstSegment();
    void AddPoint();
    void AddPointToExisting();
    void JoinWithTarget();
    void UndoPreview();
    void Reset();
    void FinishLine();
    void Straighten();
    bool SnapWithRule(Point2& point);
    // Steps 2 to 5 of adding a point, in an open group.
    void AppendVertex(Vert vertex, bool previousSmooth);

    bool buttonDown = false;
    bool currentSmooth = false;
    bool firstSmooth = false;
    bool joinPending = false;
    bool dragging = false;
    bool extendAtStart = false;
    bool startVertexGiven = false;
    bool lastDragged = false;
    bool showGuide = false;
    int pointCount = 0;
    Point2 pressPoint {};
    Point2 pointBeforeLast {};
    Point2 lastPoint {};
    Point2 currentPoint {};
    Point2 firstPoint {};
    Point2 firstC0 {};
    Point2 firstC1 {};
    Point2 dragHandle {};
    Point2 mirroredHandle {};
    Point2 savedHandle {};
    Point2 savedMirrored {};
    Point2 lastPointer {};
    PathShape* path = nullptr;
    PathShape* joinTarget = nullptr;
    bool undoingPreview = false;
    UndoNode* previewStep = nullptr;
    bool closed = false;
    bool smoothMode = false;
    bool hintShown = false;
    int markerHalf = 3;
    State state = Idle;
    State savedState = Idle;
};
