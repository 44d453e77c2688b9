#pragma once

#include "core/Rect2.h"
#include "shapes/Vert.h"

#include <QtGlobal>

#include <cstdint>
#include <deque>
#include <unordered_map>
#include <utility>
#include <vector>

class PathShape;

// A path that open paths are joined onto one after another, each join the
// one PathShape::Join would make with the path joined so far, at the cost of
// what the join adds rather than of the whole path: Join copies, turns and
// normalises its whole result every time, which for a chain of n lines
// costs the square of n.
//
// The chain keeps the sequence of its nodes, turned round by a flag, and a
// table of its nodes by value, which does what the normalising after each
// join does: equal nodes are one. The bounds the next join's reach is taken
// from are grown as the path would take them again, primitive by primitive
// in its order; once the path has been turned they are taken again, in the
// new order, only when a join's reach depends on them. Finish writes the
// chain into the path it began with, which then holds what the joins made
// one after another would hold, node for node.
//
// It begins with a path a join made (no group, no transform) of one open
// chain, with no tabs and no start node, every coordinate finite. A join it
// cannot make as Join makes it (a piece of several chains or with tabs, a
// node that the join would make equal to another) it refuses, unchanged:
// the caller then finishes the chain and joins with PathShape::Join.
class PathJoinChain
{
public:
    // Whether a chain can begin with the path.
    static bool CanTake(PathShape& path);
    // The path stays the caller's; the chain writes into it when finished.
    explicit PathJoinChain(PathShape& path);

    enum class Outcome : uint8_t
    {
        Joined,
        // Join would have made nothing: no ends within the tolerance.
        NotJoined,
        // Join is to make this one.
        Refused,
    };
    // As path.Join(&other, endTolerance, closeTolerance) with the joins so
    // far made; other is left as it is.
    Outcome Join(PathShape& other, float endTolerance, float closeTolerance);

    // Closed by the last join: no join follows, only Finish.
    bool IsClosed() const { return closed; }
    // Nodes of the path in its order (0 .. Nodes() - 1), as the path would
    // hold them, and the type of the primitive that ends at node k (k >= 1).
    int Nodes() const { return int(sequence.size()); }
    Vert Node(int k) const;
    int32_t TypeInto(int k) const;

    // Writes the chain into the path; the chain is not used again.
    void Finish();
    // The steps done since the last call (nodes walked, copied or looked
    // up), for a caller that counts its work.
    qint64 TakeWork();

private:
    int Stored(int k) const { return flipped ? int(sequence.size()) - 1 - k : k; }
    // A node's value as the path holds it, and back.
    Vert Logical(const Vert& stored) const;
    void Append(int node, int32_t type);
    int NodeFor(const Vert& logical);
    void Include(const Vert& logical);
    void TakeBounds();
    bool ReachCertain(float reachBy, const Rect2& other) const;

    PathShape& path;
    // Each node's value, stored the way round the first orientation holds it.
    std::vector<Vert> values;
    std::vector<int> uses;
    std::unordered_map<Vert, int, VertKeyHash> byValue;
    // Node of each place, and type of the primitive from place i to i + 1,
    // in the stored order; flipped reads both backwards.
    std::deque<int> sequence;
    std::deque<int32_t> types;
    bool flipped = false;
    bool closed = false;
    bool joined = false;
    float lastCloseTolerance = 0.0f;
    // The bounds the path would take, while they are known.
    Rect2 bounds;
    bool boundsKnown = true;
    // The span of the nodes, and the largest coordinate of a node or control
    // point: a join's reach is sure without the bounds when the other path
    // lies well inside the span.
    float minX = 0, maxX = 0, minY = 0, maxY = 0, magnitude = 0;
    bool haveSpan = false;
    qint64 work = 0;
};
