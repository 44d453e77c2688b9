#pragma once

#include "core/Rect2.h"
#include "core/ShapeSelection.h"
#include "editor/HandleMarker.h"
#include "editor/PrimitiveHits.h"
#include "editor/UITool.h"

#include <QString>

#include <array>
#include <memory>

class PathShape;
class QAction;
class QKeyEvent;
class UndoNode;

// A segment of a path picked by the node tool: primitive, parameter, shape.
using SegmentHit = PrimitiveHit;

// Tool mode 19: edits the nodes, control points and segments of the selected
// paths. Its toolbar ("tbNodeTools", in the main window's left toolbar area)
// chooses what a click does; the letter keys run the same operations at the
// pointer whatever the mode.
//
// A press picks, in this order, a transform handle of a multi-node selection,
// a node or control point within the node tolerance T (NodeMarkerSize
// pixels), a segment when no node lies within 1.5 T, and else starts a
// rubber band. Node, segment and handle drags show their result as a pending
// vertex edit that every pointer update reverts and makes again from the
// snapshots taken at press; the release pushes it. The node selection lives
// in the main window's selection (ShapeSelection::nodeSelections) and is
// cleared when the tool goes and by any undo but that of a vertex edit.
class NodeEditTool : public UITool
{
    Q_OBJECT

public:
    enum Mode : int
    {
        ModeSelect = 0,
        ModeInsertNode = 1,
        ModeDeleteNode = 2,
        ModeDeleteLine = 3,
        ModeMakeSmooth = 4,
        ModeMakeCorner = 5,
        ModeMakeCurve = 6,
        ModeMakeLine = 7,
        ModeBreak = 8,
        ModeAlign = 9,
    };
    enum DragKind : int
    {
        DragNone = 0,
        DragBand = 1,
        DragNodes = 2,
        DragBend = 3,
        DragHandle = 4,
    };

    explicit NodeEditTool(ToolView* view);
    ~NodeEditTool() override;

    QToolBar* GetToolBar() override;
    void MousePress(const Point2& point) override;
    void ModifiersChanged() override;
    void MouseMove(const Point2& point) override;
    void MouseRelease(const Point2& point) override;
    bool IsBusy() override;
    bool AllowSelectionActions() override;
    bool DoubleClick(const Point2& point) override;
    bool Cancel() override;
    void UndoApplied() override;
    void Paint(QPainter* painter, const QTransform& sceneToWidget) override;
    bool StatusText(QString& text, bool& replace) override;
    bool KeyPress(QKeyEvent* event) override;
    const char* ToolName() const override;

    // Node and segment operations; each does nothing unless the hit shape is
    // a path, and each is one undo step or group.
    void DeleteSelectedNodes();
    void DeleteLine(const SegmentHit& hit);
    void SmoothNode(const NodeRef& hit);
    void MakeCornerNode(const NodeRef& hit);
    // A line turned into a curve of the same shape. Without group the change
    // is pushed as "Smooth Line"; with it an "Edit Line" group holding it is
    // handed back unpushed. False for a curve.
    static bool ConvertLineToCurve(PathShape* path, int primitive, UndoNode** group);
    bool ConvertSegmentToCurve(const SegmentHit& hit);
    void MakeLine(const SegmentHit& hit);
    void BreakAtNode(const NodeRef& hit);
    // Rotates the selection about the centre so that the clicked line ends
    // up parallel to the nearest axis or diagonal.
    void AlignSelectionToLine(const SegmentHit& hit, const Point2& centre);
    // Lengthens an open end along its direction to the nearest crossing;
    // the steps are appended, already applied, for the caller to push.
    void ExtendPathEnd(const NodeRef& node, QList<UndoNode*>& steps);
    void TrimSegmentAt(const SegmentHit& hit);

    // Hit tests. FindNearestNode visits the shape's nodes and then its
    // control points, taking a candidate only when it is strictly nearer
    // than best (a squared distance).
    static bool FindNearestNode(const Point2& point, Shape* shape, NodeRef& best, float& bestSquared);
    // The nearest node or control point of the editable selected paths
    // within the squared radius: its distance in pixels, 1e26 for none.
    float ScanSelectedNodes(const Point2& point, float radiusSquared, NodeRef& hit) const;
    // The nearest segment of the selected shapes within the tolerance (0 or
    // less: T) in pixels: its distance in millimetres, 1e26 for none.
    float FindNearestSegment(
        const Point2& point, SegmentHit& hit, float tolerancePixels, bool pathsOnly, bool groups) const;

    // The hover hint over a shape that is not a path (the snapped one, else
    // the one whose outline is under the pointer): it must be converted
    // first. Empty over paths and nothing.
    QString ObjectHintAt(const Point2& point, Shape* snapped) const;

    void RebuildHandles();
    void SelectNodesInRect(const Rect2& rect, NodeSelection& out) const;
    void RefreshNodeSnapshots();
    // Drops the references to the vertex of the shape (-1: all of them).
    void DeselectNodesOf(Shape* shape, int vertex);

    Mode CurrentMode() const { return mode; }
    DragKind Drag() const { return dragKind; }
    const HandleList& Handles() const { return handles; }
    QAction* Action(int index) const { return actions[size_t(index)]; }
    // The marker half-size of the overlay in pixels (3, 4, 5 or 7).
    int MarkerHalfSize() const { return markerHalf; }

public slots:
    void actionSelectNodes_triggered(bool checked);
    void actionInsertNode_triggered(bool checked);
    void actionDeleteNode_triggered(bool checked);
    void actionDeleteLine_triggered(bool checked);
    void actionMakeSmoothNode_triggered(bool checked);
    void actionMakeCornerNode_triggered(bool checked);
    void actionMakeCurve_triggered(bool checked);
    void actionMakeLine_triggered(bool checked);
    void actionBreakNode_triggered(bool checked);
    void actionAlignSelection_triggered(bool checked);

private:
    NodeSelection* Nodes() const;
    QList<Shape*> SelectedShapes() const;
    void RefreshSelectionUi();
    void SetCheckedAction(int index);
    float Tolerance() const;
    Point2 HitWorldPosition(const NodeRef& hit) const;
    void StartBend(const SegmentHit& hit);
    void InsertNodeAt(Point2 point);
    void TryJoin();
    void RevertPending();
    void PushPending();
    void TrackPointer(const Point2& point);
    void UpdateDrag();
    void UpdateNodeDrag();
    void UpdateBend();
    void UpdateHandleDrag();
    void Nudge(int key);
    void ExtendAtPointer();
    void SelectByClick(const Point2& point);
    void PaintShapeNodes(QPainter* painter, const QTransform& sceneToWidget, Shape* shape) const;

    bool mouseDown = false;
    bool dragStarted = false;
    bool axisConstrained = false;
    DragKind dragKind = DragNone;
    Shape* joinShape = nullptr;
    int joinVertex = -1;
    std::unique_ptr<UndoNode> pending;
    Mode mode = ModeSelect;
    Point2 rawPressPoint {};
    // The press point (a picked node's exact position), the pointer of a
    // drag, and the pointer while the button is up.
    Point2 pressPoint {};
    Point2 currentPoint {};
    Point2 hoverPoint {};
    SegmentHit bendHit;
    float bendWeight = 0.0f;
    int markerHalf = 3;
    HandleList handles;
    HandleMarker grabbedHandle;
    NodeSelection handleNodes;
    Rect2 handleBounds {};
    QString statusText;
    std::array<QAction*, 10> actions {};
    QToolBar* toolBar = nullptr;
};
