#pragma once

#include <QHash>
#include <QList>
#include <QSet>
#include <cstdint>

class Shape;

// Which path must be cut before which: a path waits for every path inside it,
// so an outer cut never frees a part whose inside is still to be machined.
// The graph owns its nodes.
class PathDependencyGraph
{
public:
    struct Node
    {
        Shape* path = nullptr;
        // 0: a path to cut; 1: a pass-through that carries no path.
        int kind = 0;
        QSet<Node*> prerequisites;
        QSet<Node*> dependants;
    };

    PathDependencyGraph() = default;
    ~PathDependencyGraph();
    PathDependencyGraph(const PathDependencyGraph&) = delete;
    PathDependencyGraph& operator=(const PathDependencyGraph&) = delete;

    void Clear();
    Node* AddNode(Shape* path, int kind);
    void AddDependency(Shape* outer, int outerKind, Shape* inner, int innerKind);
    void CollectReady();
    Node* FindNode(Shape* path) const { return nodes.value(path, nullptr); }
    // Removes the path's node; every dependant left without prerequisites joins
    // the ready set and is appended to released. False when the path has no node.
    bool RemovePath(Shape* path, QList<Node*>* released);

    const QSet<Node*>& Ready() const { return ready; }
    int NodeCount() const { return int(nodes.size()); }

    // Nodes alive in the whole process, to catch leaks of the owned nodes.
    static int LiveNodeCount();

    quint64 stamp = 0;

private:
    static Node* NewNode(Shape* path, int kind);
    static void DeleteNode(Node* node);

    QSet<Node*> ready;
    QHash<Shape*, Node*> nodes;
    // A node replaced in the table by AddNode is still owned until Clear.
    QList<Node*> replaced;
};
