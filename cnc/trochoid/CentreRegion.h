#pragma once

#include "core/Point2.h"
#include "geometry/PathRTree.h"

#include <QList>

#include <vector>

class PathShape;
class ToolpathBudget;
struct Toolpath;

// The region the tool centre of a trochoidal operation may reach: bounded by
// its wall paths, the part offset by the tool radius. Loops are flattened
// coarsely and corner clearings bend round their own wall only, so their
// moves may stray past a wall beside them; Confine brings every such move
// back along the boundary.
class CentreRegion
{
public:
    // inside: the region lies inside the walls (pockets, inside profiles),
    // else outside them (outside profiles).
    CentreRegion(const QList<PathShape*>& walls, bool inside);

    bool IsEmpty() const { return rings.empty(); }
    bool Contains(const Point2& p) const;
    // Whether the straight move leaves the region.
    bool Leaves(const Point2& a, const Point2& b) const;

    // Moves of the toolpath below topZ that leave the region follow its
    // boundary from where they leave to where they come back; where that
    // boundary walk would be longer than maxWalk, or they come back across
    // another boundary, the tool lifts to liftZ over the gap and plunges
    // back at plungeFeed. On a cancel the toolpath is left as it was.
    void Confine(Toolpath& path, float topZ, float liftZ, float plungeFeed, double maxWalk,
        ToolpathBudget* budget = nullptr) const;

    // How far outside the walls the boundary lies: points on a wall, as the
    // layer traces them, lie inside it beyond float rounding, and it stays
    // within the tolerance of the tool's radius even where a wall keeps no
    // more than the radius itself (at the crossing of an outline that
    // crosses itself).
    static constexpr double Margin = 5e-5;

private:
    struct Hit
    {
        int ring = -1;
        int edge = -1;
        double t = 0.0; // along the edge
        double s = 0.0; // along the move
        double x = 0.0, y = 0.0;
    };
    struct Ring
    {
        std::vector<double> x, y;
        std::vector<double> cumulative; // length up to each vertex
        double length = 0.0;
    };

    void Crossings(double ax, double ay, double bx, double by, std::vector<Hit>& hits, QList<int>& ids) const;
    // Whether no boundary edge passes through the cells the box covers.
    bool ClearOfEdges(float x0, float y0, float x1, float y1) const;
    void MarkCells();
    Hit Nearest(double x, double y) const;
    // The boundary points strictly between two hits on one ring, the
    // shorter way round, and that way's length.
    double Walk(const Hit& from, const Hit& to, std::vector<Point2>* points) const;
    bool RawContains(double x, double y) const;

    std::vector<Ring> rings;
    std::vector<std::pair<int, int>> edges; // ring, edge
    PathRTree tree;
    bool inverted = false;
    double minX = 0.0, maxX = 0.0;
    // How many cells each cell lies from one a boundary edge passes through:
    // most moves of a toolpath lie well inside the region and are passed
    // over without a tree query.
    std::vector<char> cells;
    std::vector<int> cellStart, cellEdges;
    float cellX = 0.0f, cellY = 0.0f, cellSize = 1.0f, inverseCell = 1.0f;
    int columns = 0, cellRows = 0;
};
