#pragma once

#include "core/Rect2.h"
#include "geometry/MedialAxis.h"
#include "geometry/MedialProgressCB.h"
#include "geometry/MedialWalker.h"

#include <QList>

class PathShape;
class PathTree;
class ProgressReporter;
class Shape;

// One medial-axis computation for an outline and its islands, and the closed
// shapes its passes produce. Owns the axis, its walker and the containment
// tree over the shapes, never the shapes: whoever takes the tree takes them.
class MedialOffsetter
{
public:
    // Moves a progress reporter over [base, base + span] while the axis is built.
    class ProgressCB : public MedialProgressCB
    {
    public:
        bool Update(float fraction) override;

        ProgressReporter* reporter = nullptr; // null: nothing reported, nothing cancelled
        int base = 0;
        int span = 0;
        bool cancelled = false; // the reporter's answer at the last report
    };

    // A node of a shape tree read by CollectShapes.
    struct Node
    {
        Shape* shape = nullptr;
        QList<Node*> children;
    };

    MedialOffsetter() = default;
    ~MedialOffsetter();
    MedialOffsetter(const MedialOffsetter&) = delete;
    MedialOffsetter& operator=(const MedialOffsetter&) = delete;

    // The first shape is the outline, the others its islands. Returns the
    // number of path primitives of all the shapes, or 0 when cancelled.
    int Build(const QList<Shape*>& shapes);
    // Offset loops at level a; b is the distance from the previous pass and c
    // what one pass clears. False when nothing came out or a loop left the bounds.
    bool AddOffsetPass(double a, double b, double c);
    // Closed paths along the axis where material remains between the passes.
    bool AddCenterPaths(double a, double b, double c);
    // Deletes the tree and forgets the shapes; the axis stays for more passes.
    void Clear();
    // The containment tree over the shapes; a cancel through progress
    // leaves it part built.
    void BuildPathTree(ProgressReporter* progress = nullptr);
    // order 0: parents before children; 1: children first; anything else: nothing.
    void CollectShapes(QList<Shape*>& out, unsigned char order) const;

    PathTree* pathTree = nullptr;
    QList<PathShape*> shapes;
    double tolerance = 0.02;
    MedialAxis axis;
    MedialWalker walker;
    ProgressCB progress;
    Rect2 boundsLimit;
    QList<Node*> roots;

private:
    bool Accept(const QList<MedialWalker::ISLAND>& islands);
};
