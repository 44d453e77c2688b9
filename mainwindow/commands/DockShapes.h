#pragma once

// Docking: the selected shapes slide in one direction until each touches an
// obstacle (another shape of the current page, a shape that docked before
// it, or a wall kept inside the stock edge). Every move of a run is one undo
// group "Dock Shapes". GUI thread only.

#include "core/Point2.h"

#include <QHash>
#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

class DockSegment;
class PathShape;
class ProgressSource;
class Shape;

// Directions: 0 towards +x, 1 towards -x, 2 towards +y, 3 towards -y.
int OppositeDockDirection(int direction);

struct DockSettings
{
    // Gap left to whatever a shape docks against, and to the stock edge.
    float padding = 0.0f;
    float edgeBuffer = 0.0f;
    // All shapes move as one block, by the smallest gap of any of them.
    bool moveAsGroup = false;
    // A selected shape inside another selected shape rides along with it.
    bool lockInner = false;
    // Curve flattening of the outlines.
    float tolerance = 0.05f;
    // The stock spans (0, 0) to (stockWidth, stockHeight).
    float stockWidth = 0.0f;
    float stockHeight = 0.0f;
};

using DockEdgeList = std::vector<std::unique_ptr<DockSegment>>;

// One edge of a run whose shapes travel in the direction; the edge search
// tree measures along that travel. Its ends are ordered across the travel.
std::unique_ptr<DockSegment> MakeDockEdge(const Point2& a, const Point2& b, int travel, bool wall = false);
// Deletes a tree built from edges released to it.
void DeleteDockTree(DockSegment* root);

// Whether segment i of the path faces the direction: any segment of an open
// path does; on a closed path the segment must cross the travel and have
// the path's inside just behind its midpoint.
bool SegmentFacesPosX(PathShape& path, int i);
bool SegmentFacesNegX(PathShape& path, int i);
bool SegmentFacesPosY(PathShape& path, int i);
bool SegmentFacesNegY(PathShape& path, int i);

// For every shape of the list, the other non-group shapes of the list whose
// outline lies inside its own; groups contain nothing and are never contained.
QHash<Shape*, QList<Shape*>> MapContainedShapes(const QList<Shape*>& shapes, float tolerance);

// The shapes of the current page that the selection may run into: every
// leaf shape outside the selection (groups entered, arrays by their copies).
// Copies made for arrays stay alive in temporaries.
QList<Shape*> CollectDockObstacles(
    const QList<Shape*>& selection, Shape* firstOfPage, std::vector<std::unique_ptr<Shape>>& temporaries);
// Whether the obstacle's box lies across the path of any selected box.
bool IsDockObstacleInPath(Shape* obstacle, const QList<Shape*>& selection, int direction);
// The edges of the shape's outline that face the direction (a group by its
// leaves, an array source by the whole array), made for shapes travelling
// in travel.
DockEdgeList CollectDockEdges(Shape* shape, int facing, int travel, float tolerance);

// Where a run reports: the task source for its two progress dialogs (none:
// no dialogs, never cancelled) and the message queue of the main window.
struct DockReporting
{
    ProgressSource* progress = nullptr;
    std::function<void(const QString& text)> post;
};

void DockShapes(const QList<Shape*>& selection, int direction, const DockSettings& settings,
    const DockReporting& reporting);
