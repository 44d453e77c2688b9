/*
 * Cuts the selected outlines into an arrangement of faces and edges in the constructor, then edits
 * its regions by click and drag. Press and move gather faces in selectedFaces, hovering gathers an
 * edge run in highlighted, and release turns one of them into a RegionOpResult. ApplyResult builds
 * path shapes from that result and pushes a single undo step. regionShapes is indexed like
 * arrangement.paths and holds the shape of each record, or null. Each change stores a snapshot of
 * both, which RestoreState brings back by index.
 */
#include "editor/shapetools/ShapeMakerTool.h"

#include "app/Preferences.h"
#include "core/LaserEventDelivery.h"
#include "core/LaserEventType.h"
#include "core/ShapeSelection.h"
#include "editor/ToolMainWindow.h"
#include "editor/ToolPreferences.h"
#include "editor/ToolView.h"
#include "geometry/TrimSearch.h"
#include "geometry/arrangement/RegionOperations.h"
#include "shapes/Layer.h"
#include "shapes/PathShape.h"
#include "undo/UndoAddNewShapes.h"
#include "undo/UndoChangeSelection.h"
#include "undo/UndoDeleteShapes.h"
#include "undo/UndoGroup.h"
#include "undo/UndoManager.h"
#include "undo/UndoShapeMakerStep.h"

#include <QCoreApplication>
#include <QPainter>

#include <cmath>
#include <memory>

namespace {

constexpr float DragStartPixels = 6.0f;
constexpr float PaintSamplePixels = 2.0f;

DPoint2 ToDouble(const Point2& p)
{
    return DPoint2(p.x, p.y);
}

Point2 ToFloat(const DPoint2& p)
{
    return Point2(float(p.x), float(p.y));
}

} // namespace

ShapeMakerTool::ShapeMakerTool(ToolView* view)
    : UITool(view)
{
    QList<Arrangement::Segment> segments;
    CollectSegments(segments);
    buildArrangement(arrangement, segments);
    // Record i is paired with source i; records beyond the sources get no shape and no owner. With
    // 2 sources and 3 records the owners are 0, 1 and -1.
    regionShapes = sources;
    while (regionShapes.size() < arrangement.paths.size())
        regionShapes.append(nullptr);
    for (int i = 0; i < arrangement.paths.size(); ++i) {
        arrangement.paths[i].ownerShape = i < sources.size() ? i : -1;
        arrangement.paths[i].ownerBorrowed = false;
    }
    // Snapshot 0 is the arrangement before any change.
    StoreSnapshot();
    historyPosition = 0;
}

ShapeMakerTool::~ShapeMakerTool() = default;

const char* ShapeMakerTool::ToolName() const
{
    return "ShapeMaker";
}

// Fills sources along with the segments: each shape used gets the next source index, while the
// subpath number runs on across all shapes.
void ShapeMakerTool::CollectSegments(QList<Arrangement::Segment>& segments)
{
    ToolMainWindow* window = MainWindow();
    if (!window) return;
    int subpath = 0;
    for (Shape* shape : window->Selection().shapes) {
        if (!shape) continue;
        const ShapeType type = shape->GetType();
        if (type == ShapeType::Bitmap || type == ShapeType::Model || type == ShapeType::Group
            || type == ShapeType::VirtualArray)
            continue;
        PathShape* path = shape->GetPath();
        if (!path || path->prims().isEmpty()) continue;
        const int sourceIndex = int(sources.size());
        sources.append(shape);
        const Matrix2 world = PathWorldTransform(shape, path);
        QList<PathShape*> runs;
        // Splitting a compound path yields separate path objects, which this vector deletes at the
        // end of the iteration. A simple path is used directly and stays out of it, as it belongs
        // to the document.
        std::vector<std::unique_ptr<PathShape>> owned;
        if (path->IsCompound()) {
            path->SplitSubPaths(runs);
            for (PathShape* r : runs)
                owned.emplace_back(r);
        } else {
            runs = { path };
        }
        for (PathShape* run : runs) {
            const bool closed = run->IsClosed();
            const QList<Vert>& V = run->verts();
            for (const Prim& pr : run->prims()) {
                Arrangement::Segment s;
                // Mapped to world coordinates, so that outlines with different transforms can be
                // intersected with each other.
                s.p0 = ToDouble(world.Map(V[pr.p0].pos));
                s.p3 = ToDouble(world.Map(V[pr.p1].pos));
                s.isLine = pr.type != Prim::Bezier;
                if (!s.isLine) {
                    // The handles are stored on the vertices: c0 leaves the first one and c1
                    // arrives at the second.
                    s.c1 = ToDouble(world.Map(V[pr.p0].c0));
                    s.c2 = ToDouble(world.Map(V[pr.p1].c1));
                }
                s.shapeIndex = sourceIndex;
                s.subpathIndex = subpath;
                s.closed = closed;
                segments.append(s);
            }
            ++subpath;
        }
    }
}

void ShapeMakerTool::StoreSnapshot()
{
    // Records and shapes are stored together because they share their indices. The shapes are kept
    // as pointers, not as copies.
    history.append(Snapshot { arrangement.paths, regionShapes });
}

void ShapeMakerTool::SelectRegionAt(int face)
{
    // Faces already taken return at once, so a drag can sample the same region many times at
    // little cost.
    if (face < 0 || selectedFaces.contains(face)) return;
    // A face in no region is taken alone.
    if (arrangement.groupOf(face) < 0) {
        selectedFaces.insert(face);
    } else {
        for (int f : arrangement.facesOfGroup(face))
            selectedFaces.insert(f);
    }
    redrawRequested = true;
}

void ShapeMakerTool::MousePress(const Point2& point)
{
    // The button pressed first owns the gesture; a press of the other one is ignored until
    // ResetInteraction clears the flag.
    if (pressed) return;
    pressed = true;
    rightMode = false;
    dragging = false;
    pressPoint = lastPoint = point;
    selectedFaces.clear();
    // With an edge run highlighted no face is taken, which leaves the release free to treat the
    // gesture as a click on the edge.
    if (highlighted.isEmpty()) SelectRegionAt(arrangement.faceAt(point));
    View()->RequestRepaint();
}

void ShapeMakerTool::RightPress(const Point2& point)
{
    if (pressed) return;
    // The right button counts as dragging from the start: it has no threshold to pass and never
    // acts on edges.
    pressed = rightMode = dragging = true;
    pressPoint = lastPoint = point;
    selectedFaces.clear();
    highlighted.clear();
    SetArrowCursor();
    SelectRegionAt(arrangement.faceAt(point));
    sendLaserEvent(LE_REDRAW);
}

void ShapeMakerTool::MouseMove(const Point2& point)
{
    if (!pressed) {
        Hover(point);
        return;
    }
    const float px = PixelSize();
    if (!dragging) {
        // Movement of up to 6 screen pixels still counts as a click, whatever the zoom.
        if ((point - pressPoint).Length() / px <= DragStartPixels) return;
        dragging = true;
        highlighted.clear();
        hoveredFace = -1;
        hoveredRegionFaces.clear();
        SetArrowCursor();
        // The press took no face if an edge was highlighted, so the face under the press point is
        // added now, before the samples along the way.
        SelectRegionAt(arrangement.faceAt(pressPoint));
        redrawRequested = true;
    }
    // Sampled every 2 pixels, so that a fast drag misses no face.
    const Point2 d = point - lastPoint;
    // A move of 9 pixels gives ceil(4.5) = 5 samples, the last one at the pointer itself. The
    // minimum of 1 keeps the division below valid when the pointer has not moved.
    const int n = std::max(1, int(std::ceil(d.Length() / (PaintSamplePixels * px))));
    for (int i = 1; i <= n; ++i)
        SelectRegionAt(arrangement.faceAt(lastPoint + d * (float(i) / float(n))));
    lastPoint = point;
}

// An edge within the tolerance wins over the face beneath it, and the two highlights exclude each
// other: setting one clears the other. A redraw is requested only when something has changed.
void ShapeMakerTool::Hover(const Point2& point)
{
    const double tolerance = double(ToolPrefs().GetClickSelTolerance()) * PixelSize();
    const int edge = arrangement.edgeAt(point, tolerance);
    if (edge < 0) {
        if (!highlighted.isEmpty()) {
            highlighted.clear();
            redrawRequested = true;
        }
        SetArrowCursor();
        const int face = arrangement.faceAt(point);
        if (face != hoveredFace) {
            hoveredFace = face;
            hoveredRegionFaces.clear();
            if (face >= 0) {
                if (arrangement.groupOf(face) < 0)
                    hoveredRegionFaces = { face };
                else
                    hoveredRegionFaces = arrangement.facesOfGroup(face);
            }
            redrawRequested = true;
        }
        return;
    }
    if (!highlighted.contains(edge)) {
        highlighted = arrangement.edgeRun(edge);
        redrawRequested = true;
    }
    if (hoveredFace >= 0) {
        hoveredFace = -1;
        hoveredRegionFaces.clear();
        redrawRequested = true;
    }
    SetCursor(13);
}

void ShapeMakerTool::MouseRelease(const Point2& point)
{
    // Only the button that began the gesture ends it, so a left release during a right drag is
    // ignored.
    if (!pressed || rightMode) return;
    // It is an edge click only if the pointer never passed the drag threshold and an edge run is
    // highlighted; otherwise the gathered faces are committed.
    if (dragging || highlighted.isEmpty())
        Commit(1);
    else
        ClickEdge();
    ResetInteraction(point);
}

void ShapeMakerTool::RightRelease(const Point2& point)
{
    if (!pressed || !rightMode) return;
    Commit(0);
    ResetInteraction(point);
}

void ShapeMakerTool::ClickEdge()
{
    if (highlighted.isEmpty()) return;
    const int e = highlighted.first();
    // Edge e has the half-edges 2e and 2e + 1, one for each direction, and their loops lead to the
    // faces on its two sides: edge 5 has 10 and 11. The first edge stands for the whole run.
    const int faceA = arrangement.loops[arrangement.loopOfHalfEdge[2 * e]].face;
    const int faceB = arrangement.loops[arrangement.loopOfHalfEdge[2 * e + 1]].face;
    const int groupA = arrangement.groupOf(faceA);
    const int groupB = arrangement.groupOf(faceB);
    if (groupA >= 0 && groupB >= 0 && groupA != groupB) {
        // Two regions meet here: they merge.
        selectedFaces.clear();
        SelectRegionAt(faceB);
        SelectRegionAt(faceA);
        Commit(1);
        return;
    }
    // Reached when the two sides are not two different regions: the same region on both, or a face
    // in no region on at least one.
    ApplyResult(eraseEdgeRun(arrangement, highlighted));
}

void ShapeMakerTool::Commit(int mode)
{
    if (selectedFaces.isEmpty()) return;
    // Mode 1, used by the left button and by merging, passes true; the right button's mode 0
    // passes false.
    ApplyResult(applyFaceSelection(arrangement, selectedFaces, mode == 1));
}

void ShapeMakerTool::ApplyResult(const RegionOpResult& change)
{
    // A result that neither adds nor removes a path leaves no undo step and no snapshot behind.
    if (change.newPaths.isEmpty() && change.removedPaths.isEmpty()) return;
    auto sourceOf = [this](int record) -> Shape* {
        if (record < 0 || record >= arrangement.paths.size()) return nullptr;
        const int s = arrangement.paths[record].ownerShape;
        return s >= 0 && s < sources.size() ? sources[s] : nullptr;
    };
    // A region made from nothing takes the layer most of the touched
    // regions have.
    const QList<int>& voters
        = change.containingPaths.isEmpty() ? change.removedPaths : change.containingPaths;
    QHash<Layer*, int> votes;
    int majority = sources.isEmpty() ? -1 : 0;
    int best = 0;
    for (int record : voters) {
        Shape* source = sourceOf(record);
        if (!source) continue;
        // The owner is taken from the record that last raised the highest count. For layers A, B,
        // B the first voter leads with 1 and the third overtakes it with 2, so its source is used.
        // A tie keeps the earlier leader, and with no valid vote source 0 remains, or -1 if there
        // are no sources.
        const int count = ++votes[source->GetLayer()];
        if (count > best) {
            best = count;
            majority = arrangement.paths[record].ownerShape;
        }
    }
    // Gathered now, because the slots of the removed records are set to null further down.
    QList<Shape*> toDelete;
    for (int record : change.removedPaths) {
        if (record >= 0 && record < regionShapes.size() && regionShapes[record])
            toDelete.append(regionShapes[record]);
    }
    // The operation may have added records, so the list is lengthened before entry.path is used as
    // an index into it.
    while (regionShapes.size() < arrangement.paths.size())
        regionShapes.append(nullptr);
    QList<Shape*> made;
    for (const NewPathEntry& entry : change.newPaths) {
        Arrangement::PathRecord& record = arrangement.paths[entry.path];
        // A path made from an existing record inherits its owner and flag. One made from nothing
        // borrows the majority owner, and the flag gives it a faint fill in Paint.
        if (entry.source >= 0 && entry.source < arrangement.paths.size()) {
            record.ownerShape = arrangement.paths[entry.source].ownerShape;
            record.ownerBorrowed = arrangement.paths[entry.source].ownerBorrowed;
        } else {
            record.ownerShape = majority;
            record.ownerBorrowed = true;
        }
        Shape* source = record.ownerShape >= 0 && record.ownerShape < sources.size()
            ? sources[record.ownerShape]
            : nullptr;
        PathShape* shape = BuildRegionShape(record, source);
        regionShapes[entry.path] = shape;
        made.append(shape);
    }
    for (int record : change.removedPaths) {
        if (record >= 0 && record < regionShapes.size()) regionShapes[record] = nullptr;
    }
    // The selection becomes the shapes of all current regions, both those just made and those left
    // untouched.
    QList<Shape*> selection;
    for (Shape* s : std::as_const(regionShapes))
        if (s) selection.append(s);

    auto* group = new UndoGroup(QCoreApplication::translate("ShapeMakerTool", "Shape Maker"));
    auto add = [group](UndoNode* step) { group->children.InsertAfter(nullptr, step); };
    add(new UndoChangeSelection(selection));
    if (!made.isEmpty()) add(new UndoAddNewShapes(made, nullptr, true));
    if (!toDelete.isEmpty()) add(new UndoDeleteShapes(toDelete, false));

    // Snapshots beyond the current position belong to undone changes and are dropped: at position
    // 1 of 4 states, 2 remain and the new one gets index 2.
    history.resize(historyPosition + 1);
    StoreSnapshot();
    historyPosition = int(history.size()) - 1;
    // The step carries the tool's id, which IsOwnStep compares, and the index of the snapshot just
    // stored.
    UndoManager::Instance().Push(new UndoShapeMakerStep(group, ToolId(), historyPosition));
    sendLaserEvent(LE_REDRAW);
}

PathShape* ShapeMakerTool::BuildRegionShape(const Arrangement::PathRecord& record, Shape* source) const
{
    auto* shape = new PathShape;
    const Arrangement& a = arrangement;
    for (const QList<int>& loop : record.contours) {
        if (loop.isEmpty()) continue;
        // A half-edge number holds the edge in its upper bits and the direction in the lowest: 7
        // is edge 3 travelled from p3 to p0, and 6 is the same edge from p0 to p3.
        auto start = [&](int h) { return (h & 1) ? a.edges[h >> 1].p3 : a.edges[h >> 1].p0; };
        auto end = [&](int h) { return (h & 1) ? a.edges[h >> 1].p0 : a.edges[h >> 1].p3; };
        const int firstVertexId = a.origin(loop.first());
        const int first = shape->AddVert(ToFloat(start(loop.first())));
        int previous = first;
        for (int k = 0; k < loop.size(); ++k) {
            const int h = loop[k];
            const Arrangement::Edge& e = a.edges[h >> 1];
            // Only the last half-edge can close the contour, and only if it ends at the vertex
            // where the first began. The first vertex is then used again, so the outline closes
            // without a duplicate point. Comparing ids avoids any dependence on rounded
            // coordinates.
            const bool closes = k == loop.size() - 1 && a.destination(h) == firstVertexId;
            const int next = closes ? first : shape->AddVert(ToFloat(end(h)));
            if (e.isLine) {
                shape->AddPrim(Prim::Line, previous, next);
            } else {
                const bool backward = h & 1;
                // Travelled backwards, a curve's handles change places: c2 leaves the start vertex
                // and c1 arrives at the end vertex.
                shape->Verts.list[previous].c0 = ToFloat(backward ? e.c2 : e.c1);
                shape->Verts.list[next].c1 = ToFloat(backward ? e.c1 : e.c2);
                shape->AddPrim(Prim::Bezier, previous, next);
            }
            previous = next;
        }
    }
    // The layer, cut order and power scale come from the owner; with no owner the new shape keeps
    // its defaults.
    if (source) {
        shape->SetLayer(source->GetLayer());
        shape->CutOrder = source->CutOrder;
        shape->PowerScale = source->PowerScale;
    }
    shape->InvalidateAll();
    return shape;
}

void ShapeMakerTool::ResetInteraction(const Point2& point)
{
    pressed = rightMode = dragging = false;
    selectedFaces.clear();
    highlighted.clear();
    hoveredFace = -1;
    hoveredRegionFaces.clear();
    // Evaluated at once, after the flags are cleared, so that the highlight fits the changed
    // arrangement before the pointer moves again.
    Hover(point);
    View()->RequestRepaint();
}

// Brings back records and shapes together and ignores an index outside the history. Selection and
// hover are dropped because they describe the state being left. The history keeps its length, so
// later states remain reachable until the next change cuts them off.
void ShapeMakerTool::RestoreState(int stateIndex)
{
    if (stateIndex < 0 || stateIndex >= history.size()) return;
    historyPosition = stateIndex;
    arrangement.restorePaths(history[stateIndex].records);
    regionShapes = history[stateIndex].shapes;
    selectedFaces.clear();
    highlighted.clear();
    hoveredFace = -1;
    hoveredRegionFaces.clear();
    redrawRequested = true;
}

bool ShapeMakerTool::IsOwnStep(MinNode* node, int toolId)
{
    auto* step = static_cast<UndoNode*>(node);
    // An empty list has a null head and gives false. The type is checked before the second cast,
    // which is valid only for a Shape Maker step.
    return step && step->TypeId() == UndoTypeId::ShapeMakerStep
        && static_cast<UndoShapeMakerStep*>(step)->toolId == toolId;
}

bool ShapeMakerTool::AllowUndo()
{
    // Undo is allowed only while the step at the head is this tool's own, so it cannot run on into
    // steps made by anything else.
    return IsOwnStep(UndoManager::Instance().undoList.head, ToolId());
}

bool ShapeMakerTool::AllowRedo()
{
    return IsOwnStep(UndoManager::Instance().redoList.head, ToolId());
}

// Fills go first, faintest to strongest in purpose: borrowed regions, gathered faces, then the
// hovered region. The highlighted edges come last and lie on top.
void ShapeMakerTool::Paint(QPainter* painter, const QTransform& sceneToWidget)
{
    const Arrangement& a = arrangement;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    auto fill = [&](int face, const QColor& colour) {
        if (face < 0 || face >= a.faces.size()) return;
        painter->setBrush(colour);
        painter->drawPath(sceneToWidget.map(a.faces[face].path));
    };
    for (const Arrangement::PathRecord& record : a.paths) {
        if (!record.valid || !record.ownerBorrowed) continue;
        for (int f : record.faces)
            fill(f, QColor(64, 128, 255, 28));
    }
    const QColor marked = rightMode ? QColor(255, 64, 64, 96) : QColor(64, 128, 255, 96);
    for (int f : std::as_const(selectedFaces))
        fill(f, marked);
    // A face already gathered gets no hover fill, since two translucent fills would add up to a
    // darker one.
    if (hoveredFace >= 0 && !selectedFaces.contains(hoveredFace)) {
        for (int f : std::as_const(hoveredRegionFaces))
            fill(f, QColor(64, 128, 255, 96));
    }
    if (!highlighted.isEmpty()) {
        QPen pen(QColor(255, 0, 0, 255), 2);
        pen.setCapStyle(Qt::SquareCap);
        pen.setJoinStyle(Qt::BevelJoin);
        painter->setPen(pen);
        painter->setBrush(Qt::NoBrush);
        for (int e : std::as_const(highlighted)) {
            if (e < 0 || e >= a.edges.size()) continue;
            const Arrangement::Edge& edge = a.edges[e];
            QPolygonF line;
            // The stored polyline traces the edge's course; an edge without one is drawn straight
            // between its end points.
            if (!edge.polyline.isEmpty()) {
                for (const QPointF& p : edge.polyline)
                    line << sceneToWidget.map(p);
            } else {
                line << sceneToWidget.map(QPointF(edge.p0.x, edge.p0.y))
                     << sceneToWidget.map(QPointF(edge.p3.x, edge.p3.y));
            }
            painter->drawPolyline(line);
        }
    }
    painter->restore();
}
