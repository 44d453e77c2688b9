#pragma once

#include "editor/UITool.h"
#include "geometry/arrangement/Arrangement.h"
#include "geometry/arrangement/PathRebuild.h"
#include "undo/UndoToolState.h"

#include <QList>
#include <QSet>

class MinNode;
class PathShape;

// Tool mode 25: builds shapes from the faces the selected outlines cut the
// plane into. Faces belong to regions, each standing for one shape (at first
// one region per selected shape); touching a face takes its whole region. A
// left click or drag re-makes the touched faces as new shapes (one per group
// of them connected through shared edges), a right drag takes them out of
// their regions, and a click on a highlighted outline edge merges the two
// regions beside it or splits a region along the edge chain. Every change is
// one "Shape Maker" step; the tool keeps its own states beside the history so
// that undo and redo restore the faces and regions too, and while it is
// active it only lets its own steps be undone.
class ShapeMakerTool : public UITool, public UndoToolState
{
public:
    explicit ShapeMakerTool(ToolView* view);
    ~ShapeMakerTool() override;

    void MousePress(const Point2& point) override;
    void ModifiersChanged() override { }
    void MouseMove(const Point2& point) override;
    void MouseRelease(const Point2& point) override;
    void RightPress(const Point2& point) override;
    void RightRelease(const Point2& point) override;
    bool IsBusy() override { return pressed; }
    bool AllowSelectionActions() override { return false; }
    bool AllowUndo() override;
    bool AllowRedo() override;
    void Paint(QPainter* painter, const QTransform& sceneToWidget) override;
    const char* ToolName() const override;

    // Undo and redo of this tool's steps: back to a recorded state.
    void RestoreState(int stateIndex) override;

    const Arrangement& Faces() const { return arrangement; }
    const QList<Shape*>& SourceShapes() const { return sources; }
    // The shape standing for each region record; null for records that are gone.
    const QList<Shape*>& RegionShapes() const { return regionShapes; }
    int HistoryPosition() const { return historyPosition; }
    const QList<int>& HighlightedEdges() const { return highlighted; }
    int HoveredFace() const { return hoveredFace; }

    // Marks the face and every face of its region for the gesture.
    void SelectRegionAt(int face);
    // Applies the marked faces: 1 makes new regions of them, 0 removes them.
    void Commit(int mode);

private:
    struct Snapshot
    {
        QList<Arrangement::PathRecord> records;
        QList<Shape*> shapes;
    };

    void CollectSegments(QList<Arrangement::Segment>& segments);
    void ApplyResult(const RegionOpResult& change);
    PathShape* BuildRegionShape(const Arrangement::PathRecord& record, Shape* source) const;
    void ClickEdge();
    void Hover(const Point2& point);
    void ResetInteraction(const Point2& point);
    void StoreSnapshot();
    static bool IsOwnStep(MinNode* node, int toolId);

    Arrangement arrangement;
    QList<Shape*> sources;
    QList<Shape*> regionShapes;
    QList<Snapshot> history;
    int historyPosition = 0;
    bool pressed = false;
    bool rightMode = false;
    bool dragging = false;
    Point2 pressPoint {};
    Point2 lastPoint {};
    QSet<int> selectedFaces;
    int hoveredFace = -1;
    QList<int> hoveredRegionFaces;
    QList<int> highlighted;
};
