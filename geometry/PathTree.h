#pragma once

#include <QHash>
#include <QList>
#include <cstdint>

class MinNode;
class PathShape;
class ProgressReporter;
class Shape;

// A forest of shapes by containment: each closed outline is the parent of the
// outlines lying directly inside it. Optionally writes depth parity flags into
// the paths so later code can tell holes from outlines.
class PathTree
{
public:
    struct Node
    {
        enum Flags : uint8_t
        {
            Closed = 0x01,
            QuickTestable = 0x02
        };
        Shape* shape = nullptr;
        PathShape* path = nullptr;
        Node* parent = nullptr;
        float area = 0.0f;
        int32_t index = 0;
        int32_t depth = 0;
        uint8_t flags = 0;
        QList<Node*> children;
    };

    PathTree() = default;
    ~PathTree();
    PathTree(const PathTree&) = delete;
    PathTree& operator=(const PathTree&) = delete;

    void Build(const QList<Shape*>& shapes, bool excludeMarked, ProgressReporter* progress, int progressMin,
        int progressMax);
    bool RemoveNode(Node* node);
    bool RemoveShape(Shape* shape);
    void Reset();

    bool nodesOnly = false;
    bool verbose = false;
    bool writePathFlags = false;
    bool includeOpen = false;
    bool quickTest = false;
    QList<Node*> nodes;
    QHash<Shape*, Node*> byShape;

private:
    void AssignDepths(Node* root);
};

// The line-only containment test: the inner bounds inside the outer ones, up to
// four inner vertices inside by crossing count, and unless quick, no crossing edges.
bool ContainsLinePath(PathShape& outer, PathShape& inner, bool quick);

// A chain of shapes flattened, each group followed at once by its members.
void CollectShapesDeep(const MinNode* first, QList<Shape*>& out);
