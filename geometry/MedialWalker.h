#pragma once

#include "geometry/MedialAxis.h"

#include <QList>
#include <QSet>

class PathShape;

// Inscribed radius and point samples of a stretch of one step, in walking order.
struct MedialSampleBuffer
{
    QList<DPoint2> points;
    QList<double> radii;
    QList<double> parameters;
    void clear()
    {
        points.clear();
        radii.clear();
        parameters.clear();
    }
};

// Walks the steps of a finished medial axis into toolpath outlines: offset
// loops, excursions between two levels, V-carve walks, center paths and the
// axis itself. A walk changes nothing in the axis but the steps' visit stamps:
// a step is visited in the current walk when its `visits` reaches `stamp`.
class MedialWalker
{
public:
    // One walked outline. A closed one repeats its first point at the end;
    // `values` holds one radius per point where the walk records them.
    struct ISLAND
    {
        QList<DPoint2> points;
        QList<float> values;
        void Swap(ISLAND& other)
        {
            points.swap(other.points);
            values.swap(other.values);
        }
        // Chord thinning that always keeps the ends and the points where the path turns back.
        void Simplify(double tolerance);
        // The same for an offset loop, whose boundary lies on its right: no
        // part of it comes nearer the boundary than the points it replaces.
        // Runs that turn round the boundary give way to the corner where
        // their first and last edges meet, within the tolerance of them.
        void SimplifyKeepingClear(double tolerance);
        // The same, bounding the deviation of the values by the same tolerance.
        void SimplifyWithValues(double tolerance);
    };

    struct LevelCrossing
    {
        double t = 0.0;
        DPoint2 point;
        bool rising = false; // the radius is above the level just after t
    };

    void Attach(MedialAxis* axis);
    // Clears the stack and opens a new walk generation.
    void StartWalk();
    bool Visited(int h) const { return axis->steps.at(h).visits >= stamp; }
    void Mark(int h) { axis->steps[h].visits = stamp; }

    DPoint2 PointAt(int h, double t) const;
    bool LinearLevelPoint(int h, double level, DPoint2& out) const;
    bool MissesLevel(int h, double level) const;
    DPoint2 RightContact(int h, int end) const;
    // Every crossing of the level on step h, ascending in t; returns the count.
    int LevelCrossings(int h, double level, LevelCrossing found[4]) const;
    DPoint2 PullToRadius(int h, const DPoint2& p, double r, double limit) const;
    DPoint2 PulledPointAt(int h, double t, double limit) const;
    void AppendSpan(int h, double ta, double tb, double tolerance, ISLAND& island, bool withValues) const;
    void AppendCappedSpan(int h, double ta, double tb, double limit, double tolerance, ISLAND& island) const;

    // Offset loops at distance `level` from the boundary, simplified.
    void WalkOffsetLoops(double level, double tolerance, QList<ISLAND>& islands);
    // All loops of one level; e > 0 adds excursions up to the second level e.
    void WalkOffsetLevel(double level, double tolerance, QList<ISLAND>& islands, double e, double f);
    void TraceOffsetLoop(double level, double tolerance, QList<ISLAND>& islands, double e, double f);
    void SecondaryWalk(int s0, double tolerance, double a, double e, double f, ISLAND& island);

    // One closed walk per axis loop with the inscribed radius per point;
    // radii above a positive limit are pulled to it and set `capped`.
    void BuildVCarve(double limit, double tolerance, QList<ISLAND>& islands, bool& capped);
    void WalkVCarveLoop(double limit, double tolerance, ISLAND& island, bool& capped);

    void TraceCenterPath(
        double a, double tolerance, double b, double c, const QSet<int>& seeds, QList<ISLAND>& islands);

    // Largest clearance over the loops; its centre goes to `centre` when given.
    double MaxRadius(DPoint2* centre);
    double LoopMaxRadius(DPoint2* centre);
    void TraceLoops(double tolerance, QList<ISLAND>& islands);
    void TraceLoop(double tolerance, ISLAND& island);
    void TraceLoopsWithEdges(double tolerance, QList<ISLAND>& islands, QList<QList<int>>& edgeLists);
    void TraceLoopWithEdges(double tolerance, ISLAND& island, QList<int>& edges);

    int current = -1;
    MedialAxis* axis = nullptr;
    int anchor = -1;
    QList<int> stack;
    int stamp = 1;
    int scan = 0;
    QSet<int> walkedEdges;

private:
    void TraceLoopImpl(double tolerance, ISLAND& island, QList<int>* edges);
};

// Distance of p from the line through a and b, the line's length taken in
// single precision like the flattened outline it samples.
double medialChordDeviation(const DPoint2& p, const DPoint2& a, const DPoint2& b);

// Midpoint recursion over a parabolic span between A (at ta) and B (at tb)
// until the chord deviation is within the tolerance; A and B are not appended.
void sampleParabolicSpan(const MedialEdge& e, const BoundarySegment& segment, const DPoint2& a,
    const DPoint2& b, bool forward, double ta, double tb, MedialSampleBuffer& buffer, double tolerance);
// Samples of a straight span whose radius is not linear; at most 127 samples.
void samplePointPointSpan(const BoundarySegment& segment, const DPoint2& v0, const DPoint2& v1, double rA,
    double rB, double ta, double tb, double tolerance, MedialSampleBuffer& buffer, int depth);

// Last pass level strictly below the step's larger radius, plus the clearing;
// above the step when not even the first pass, at a, lies below it.
double centerPathLevel(const MedialWalker& walker, int h, double a, double b, double c);
// Closed paths along the axis where the offset passes leave material.
void traceCenterPaths(MedialWalker& walker, double a, double tolerance, double b, double c,
    QList<MedialWalker::ISLAND>& islands);

// Orders the islands nearest start first from `position` (y weighs 1.25 times
// x), starting each at its point nearest the tool, and moves `position` along.
void orderIslands(MedialWalker& walker, DPoint2& position, QList<MedialWalker::ISLAND>& islands);

// A path of lines through the island's points, closed when its ends meet.
PathShape* islandToPathShape(const MedialWalker::ISLAND& island);
// The loops of one level from `first` on, each thinned as SimplifyKeepingClear
// does, except along stretches where a thinned edge would cross a loop of
// the level: where the region the loops bound is narrower than the tolerance,
// every point stays.
void thinLoopsKeepingClear(QList<MedialWalker::ISLAND>& loops, qsizetype first, double tolerance);
