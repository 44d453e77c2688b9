#pragma once

#include "editor/UITool.h"
#include "geometry/FreehandAssembly.h"

#include <QList>

class PathShape;

// An end node of an open path: which end (1 its start, 0 its end), where it
// lies in the world and the unit direction in which the path leaves there.
struct PathEndTarget
{
    PathShape* path = nullptr;
    int end = 0;
    Point2 position {};
    Point2 direction {};
};

// Tool mode 33: turns a pointer stroke into a smooth path of lines, arcs and
// cubics, fitted piece by piece while the button is held. A stroke that
// starts or ends on an open path's end on the current layer continues that
// path and is joined to it; one whose end crosses its beginning, or comes
// back near it, is closed. Every distance is in pixels, so a stroke drawn at
// a higher zoom fits tighter. Each stroke is one undo step "Freehand".
class FreehandTool : public UITool
{
public:
    explicit FreehandTool(ToolView* view);
    ~FreehandTool() override;

    void MousePress(const Point2& point) override;
    void ModifiersChanged() override { MouseMove(lastPointer); }
    void MouseMove(const Point2& point) override;
    void MouseRelease(const Point2& point) override;
    bool IsBusy() override { return drawing; }
    bool AllowSelectionActions() override { return !drawing; }
    bool Cancel() override;
    void Paint(QPainter* painter, const QTransform& sceneToWidget) override;
    const char* ToolName() const override;

    void Reset();
    // The nearest open path end on the current layer within radius pixels of
    // the point, skipping the excluded end.
    bool FindOpenPathEnd(
        const Point2& point, float radius, const PathEndTarget* excluded, PathEndTarget& target) const;
    // What a stroke ending at the point would join: another path's end
    // within 10 pixels, or the stroke's own start (closesSelf) when the
    // stroke has gone beyond 30 pixels and comes back within 15.
    bool FindStrokeEndTarget(const Point2& point, PathEndTarget& target, bool& closesSelf) const;
    // Cuts a stroke whose end crosses its first 30 pixels (looking back at
    // most 60 pixels from the end) into a loop from the crossing.
    bool CloseOnSelfCrossing();
    void FitOpenStroke();
    bool FitClosedStroke();
    void CreateShape(const PathEndTarget* endTarget, bool closed);

    // Keeps the first point, the interior points at least e from the last
    // kept one, and the final point, dropping kept points closer than e to it.
    static QList<Point2> SimplifyPolyline(const QList<Point2>& points, float e);

    const QList<Point2>& StrokePoints() const { return points; }
    const QList<FreehandPiece>& Pieces() const { return pieces; }
    int LeadInCount() const { return leadIn; }
    bool EndIndicator() const { return endIndicator; }
    const PathEndTarget& EndTarget() const { return endTarget; }
    float StrokeExtent() const { return extent; }

private:
    bool drawing = false;
    Point2 lastPointer {};
    float tolerance = 0.0f;
    QList<Point2> points;
    int leadIn = 0;
    QList<FreehandPiece> pieces;
    bool hasStartTarget = false;
    PathEndTarget startTarget;
    PathEndTarget endTarget;
    bool endIndicator = false;
    float extent = 0.0f;
    bool smoothClosure = false;
};
