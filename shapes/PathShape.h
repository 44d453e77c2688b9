#pragma once

#include "shapes/Prim.h"
#include "shapes/Shape.h"
#include "shapes/SharedPathTable.h"
#include "shapes/Vert.h"

#include <QPainterPath>

// Corners of a path recognised as a rectangle, in world coordinates.
struct RectCorners
{
    Point2 A {}, B {}, C {}, D {};
    bool valid = false;
};

// The common path form of the whole system: primitives (lines and cubic
// Beziers) over a vertex list, both implicitly shared. Every other shape
// hands out its outline as one of these.
class PathShape : public Shape
{
public:
    enum TreeBits : uint8_t
    {
        TreeMarker = 0x01,
        TreeOddDepth = 0x08,
        TreeInside = 0x10
    };

    PathShape();
    ~PathShape() override;

    ShapeType GetType() const override { return ShapeType::Path; }
    PathShape* GetPath() override { return this; }
    bool IsClosed() override;
    Shape* Clone(ShapeCopyCallback* callback) const override;
    void UpdateBounds(int flags) override;
    void AddJobBounds(const Matrix2& extra, Rect2& bounds, bool& have, bool includeNotOutput,
        bool includeInactive) override;
    // The job-bounds routine without the operation check: end points, and
    // Bezier curves flattened only where a control point leaves the bounds
    // collected so far.
    void AddGeometryJobBounds(const Matrix2& extra, Rect2& bounds, bool& have);
    bool IntersectsRect(const Rect2& rect, bool includeHidden) override;
    bool HitTest(const Point2& p, float tolerance, Shape** hit, bool includeHidden) override;
    void CollectSnapPoints(const Point2& p, float tolerance, SnapList& list, int modeBits) override;
    bool HasClosedOutline() override { return IsClosed(); }
    bool CanWeld() override { return IsClosed(); }

    // Convenience for builders: append a vertex or a primitive.
    int AddVert(const Vert& v);
    int AddVert(const Point2& p);
    void AddPrim(int type, int p0, int p1);

    const QList<Prim>& prims() const { return Prims.list; }
    const QList<Vert>& verts() const { return Verts.list; }

    // Queries and measures.
    bool IsAllLines() const;
    bool FindBreak(int& next, int& prev) const;
    bool IsConnected();
    double GetLength(const Matrix2* m) const;
    float SignedArea(const Matrix2* m);
    bool GetBezierControls(int i, Point2 out[4]) const;
    QPainterPath ToPainterPath() const;
    bool InsideTowardPosY(int i);
    bool InsideTowardPosX(int i);
    bool InsideTowardNegX(int i);
    bool InsideTowardNegY(int i);

    // Queries on raw (untransformed) coordinates and reordering.
    bool ContainsPointRaw(const Point2& p);
    bool ContainsPathRaw(PathShape& other, bool verticesOnly);
    bool CrossesPathRaw(PathShape& other);
    bool ProjectionSignsAgree(PathShape& other, bool boundsCheck);
    RectCorners GetRectangleCorners();
    bool OrderByConnection();
    bool FindPrimitiveAtVertex(int vertex, int& index) const;
    double PrimitiveLength(int index, const Matrix2* m) const;
    bool MatchesPath(const PathShape& other, float tolerance) const;
    bool HasNoShallowTurns() const;
    int CountVertexUses(int vertex) const;

    // Structural edits.
    void Normalize(QList<int>* perPrim);
    bool Simplify(float tolerance, QList<int>* perPrim);
    // Leaves out the inner vertices of runs of lines wherever every vertex
    // left out lies within `deviation` of the line that replaces it, however
    // sharp or flat the corners; StartV and the ends of every run stay, and
    // other primitives are kept as they are. True when anything changed.
    bool ThinStraightRuns(float deviation);
    void ReverseDirection();
    void SplitSubPaths(QList<PathShape*>& out) const;
    void AppendPath(const PathShape& other);
    void BakeTransform(int mode);
    void InsertVertex(const Vert& v, int index);
    // Rotates the primitive list so that primitive first comes first; a
    // parallel list given in perPrim is rotated with it. A list shared with
    // other paths is left to them.
    void SetStartPrim(int first, QList<int>* perPrim = nullptr);
    // Takes a vertex out. The primitive arriving at it and the one leaving it
    // become one (a line when their types differ); a vertex at a chain's end
    // takes its single primitive with it. incoming and outgoing receive the
    // indices of those primitives (-1 for none), removed their old values,
    // incoming first. RestoreVertex is its exact reverse and then sets StartV.
    bool DeleteVertex(int vertex, int& incoming, int& outgoing, Vert& copy, QList<Prim>& removed);
    void RestoreVertex(
        int vertex, int incoming, int outgoing, const Vert& copy, const QList<Prim>& removed, int startV);

    // Whether the path is a circle about the centre of its bounds, in world
    // coordinates: every primitive a Bezier arc about that centre, or every
    // primitive a line whose start lies at one distance from it and which
    // spans at most 24 degrees seen from it. Mixed paths are not circles.
    bool IsCircle();
    // The same test under a given world transform and centre, for outlines
    // that are placed by the shape they belong to.
    bool IsCircle(const Matrix2& world, const Point2& centre) const;

    // Replaces runs of lines that lie on a common circle (radius 0.1 to 5000,
    // at most a right angle each) by Bezier arcs. True when an arc was made;
    // the lists are then rebuilt, unshared, and the path fully invalidated.
    bool FitArcs(float tolerance);

    // Stroke emission for generated outlines: a segment continues from the
    // last vertex when that is a plain vertex at its start.
    void AppendLine(const Point2& a, const Point2& b);
    void AppendCubic(const Point2& p0, const Point2& c1, const Point2& c2, const Point2& p1);
    void AppendArc(const Point2& start, const Point2& end, const Point2& centre, float radius,
        float startAngle, float endAngle, bool clockwise);
    // h is the signed sagitta: positive runs counter-clockwise.
    void AppendBulgeArc(const Point2& a, const Point2& b, float h);

    // Joining in world coordinates. Join continues this path into the other
    // at their nearest pair of open ends within endTolerance (either path
    // reversed as needed; this path's node wins) and closes the result when
    // its own ends then lie within closeTolerance. The new path has no group
    // and an identity transform; both inputs stay as they are. Null when the
    // paths have no such ends (a closed loop has none).
    PathShape* Join(PathShape* other, float endTolerance, float closeTolerance);
    PathShape* JoinAt(PathShape& other, bool atEnd, bool otherAtEnd, float closeTolerance);
    // Joins each primitive's end to the next primitive's start (the last to
    // the first) where they lie within the tolerance in world coordinates:
    // ends closer than 0.00025, or all of them with average (which meets at
    // the midpoint), merge into one vertex, other gaps get a line. A run that
    // closes on itself is never joined to another. True when it changed.
    bool CloseGaps(float tolerance, bool average);

    // Sub-path structure and containment (world coordinates).
    bool IsCompound() const;
    bool ContainsPoint(const Point2& p, bool* onOutline = nullptr);
    bool ContainsShape(PathShape& other);

    // Cuts this path with a closed cutter into the parts inside and outside it.
    // True only when both parts got primitives; the caller then owns both.
    // Otherwise the out-pointers hold null or this path itself.
    bool SplitByShape(PathShape& cutter, PathShape** inside, PathShape** outside);

    SharedPrimArray Prims;
    SharedVertArray Verts;
    int32_t StartV = -1;
    int32_t Direction = 0;
    uint8_t TreeFlags = 0;
    float ScratchValue = 0.0f;
    int32_t TreeIndex = -1;
    uint8_t ScratchFlag = 0;
    quint64 ScratchPtr = 0;

private:
    bool InsideToward(int i, bool acrossX, float dx, float dy);
};

// Turns nearly straight Beziers into lines and merges runs of nearly
// collinear lines. True when anything changed.
bool LineFit(PathShape& path, float tolerance);

// The run of Bezier arcs on one circle (radius and centre within 0.001) that
// holds the cubic primitive index, in world coordinates: its first primitive
// (wrapping round the primitive list), its length and the circle. False when
// the primitive is not a Bezier arc. A run never counts a primitive twice.
bool FindArcRun(const PathShape& path, int index, int& first, int& count, Point2& centre, float& radius);
bool FindArcRun(const PathShape& path, const Matrix2& world, int index, int& first, int& count,
    Point2& centre, float& radius);

// Shares both lists of the path with the project's tables (the project calls
// this only while its geometry-sharing switch is on).
void RegisterSharedPathData(PathShape* path, SharedPrimTable* prims, SharedVertTable* verts);
