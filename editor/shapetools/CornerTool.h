#pragma once

#include "core/Matrix2.h"
#include "core/Point2.h"
#include "editor/PrimitiveHits.h"
#include "editor/UITool.h"

#include <QPen>

#include <functional>

class PathShape;
class UndoNode;

// What the fillet, dog-bone and T-bone tools share. Every move and every
// modifier change evaluates the corner under the pointer from scratch and
// sets the hover state, the hovered shape and the tool's own indices; the
// release then inserts the relief, removes an existing one, or, when nothing
// was under the pointer, picks shapes. The radius is the main window's
// tool-option field, read at every use, shown for the tool's lifetime.
class CornerTool : public UITool
{
public:
    // Hover states.
    enum CornerToolState : int
    {
        CanApply = 0,
        NothingToDo = 1,
        LinesTooShort = 2,
        CurveAtCorner = 3,
    };

    CornerTool(ToolView* view, int initialState);
    ~CornerTool() override;

    bool IsBusy() override { return false; }
    bool AllowSelectionActions() override { return true; }
    bool Cancel() override { return false; }

    int State() const { return state; }
    Shape* HoveredShape() const { return hovered; }

    // Paths, rectangles, polygons, stars and dual stars.
    static bool IsCornerCapable(const Shape* shape);
    static bool IsParametricCorner(const Shape* shape);

protected:
    float Radius() const;
    float HitTolerance() const;
    // The nearest node of a selected corner-capable shape below the
    // tolerance (world millimetres): a vertex, or a control point of a cubic
    // primitive; locked and hidden shapes are skipped and an equally near
    // later node does not replace an earlier one. The distance is that
    // node's (1e26 when none); shape and vertex are set, and the result is
    // true, only when the node is a vertex: a control point near the pointer
    // hides the corner behind it.
    bool NearestCornerVertex(
        const Point2& p, float tolerance, Shape*& shape, int& vertex, float& distance) const;
    // Runs the relief on the hovered shape. The apply returns its step,
    // already applied, or null when it failed. A parametric shape is
    // converted first; the conversion and the relief go into the history as
    // one group only when the relief applied, so a failed attempt leaves the
    // history, its redo list included, as it was.
    bool ApplyRelief(const std::function<UndoNode*(Shape* shape)>& apply);
    // The nearest primitive of a selected, visible, unlocked path within the
    // tolerance, which shrinks to the distance found.
    PrimitiveHit NearestSelectedPathPrimitive(const Point2& p, float& tolerance) const;
    // The hover state's message on the window: the text for lines too short
    // or for a curve at the corner, cleared in every other state.
    void ShowStateMessage(const QString& linesTooShort, const QString& curveAtCorner);
    // Takes out the relief of `count` primitives from `first` on the hovered
    // path, one step; nothing when the path stays as it was.
    void RemoveHoveredRelief(int first, int count);
    // A click or band selection of the corner-capable shapes.
    void CornerSelectionPick(const Point2& release);
    void PaintCornerVertexMarkers(QPainter* painter, const QTransform& sceneToWidget);
    QPen PreviewPen() const;
    static void PaintArcPreview(QPainter* painter, const Point2& centre, float radius, float startAngle,
        float endAngle, const QTransform& transform);
    void SetStateCursor();

    int state;
    Point2 currentPoint {};
    Point2 pressPoint {};
    Shape* hovered = nullptr;
};

// The arc's cubic segments from the start to the end angle mapped by the
// matrix (the inverse world transform of the path that takes them).
QList<Point2> ArcPointsIn(
    const Matrix2& m, const Point2& centre, float radius, float startAngle, float endAngle);
// The corner at vertex v: the primitive ending there and the one leaving
// it. False when v is no corner between two primitives of one run.
bool CornerPrimitives(const PathShape& path, int v, int& incoming, int& outgoing);
// Normalises a start and end angle as the corner tools want them: the start
// at most pi, the end at most the start.
void NormaliseCornerAngles(float& start, float& end);
