/*
 * Keeps one current node per path, linked both ways to the paths it waits for and those waiting
 * for it. AddNode and AddDependency build the links without marking anything ready, so
 * CollectReady must run after them. From then on RemovePath keeps the ready set up to date as
 * paths are taken out.
 */
#include "cnc/builder/PathDependencyGraph.h"

#include <atomic>

namespace {
std::atomic<int> liveNodes { 0 };
}

PathDependencyGraph::~PathDependencyGraph()
{
    Clear();
}

int PathDependencyGraph::LiveNodeCount()
{
    return liveNodes.load();
}

PathDependencyGraph::Node* PathDependencyGraph::NewNode(Shape* path, int kind)
{
    Node* n = new Node;
    n->path = path;
    n->kind = kind;
    ++liveNodes;
    return n;
}

void PathDependencyGraph::DeleteNode(Node* node)
{
    delete node;
    --liveNodes;
}

void PathDependencyGraph::Clear()
{
    const QList<Node*> all = nodes.values();
    for (Node* n : all)
        DeleteNode(n);
    // Replaced nodes are no longer in the table, so the loop above does not reach them.
    for (Node* n : replaced)
        DeleteNode(n);
    replaced.clear();
    nodes.clear();
    ready.clear();
}

PathDependencyGraph::Node* PathDependencyGraph::AddNode(Shape* path, int kind)
{
    Node* n = NewNode(path, kind);
    auto it = nodes.find(path);
    if (it != nodes.end()) {
        // The old node may still be linked from others; unlink it so no set
        // points at a node that is no longer reachable through the table.
        Node* old = it.value();
        for (Node* p : old->prerequisites)
            p->dependants.remove(old);
        for (Node* d : old->dependants)
            d->prerequisites.remove(old);
        old->prerequisites.clear();
        old->dependants.clear();
        ready.remove(old);
        replaced.append(old);
        it.value() = n;
    } else {
        nodes.insert(path, n);
    }
    return n;
}

void PathDependencyGraph::AddDependency(Shape* outer, int outerKind, Shape* inner, int innerKind)
{
    Node* o = FindNode(outer);
    if (!o) o = AddNode(outer, outerKind);
    Node* i = FindNode(inner);
    if (!i) i = AddNode(inner, innerKind);
    // Both directions must be kept in step, since removal follows them to unlink the node from its
    // neighbours. The sets make adding the same pair twice a no-op.
    i->dependants.insert(o);
    o->prerequisites.insert(i);
}

void PathDependencyGraph::CollectReady()
{
    ready.clear();
    for (Node* n : std::as_const(nodes))
        if (n->prerequisites.isEmpty()) ready.insert(n);
}

bool PathDependencyGraph::RemovePath(Shape* path, QList<Node*>* released)
{
    auto it = nodes.find(path);
    if (it == nodes.end()) return false;
    Node* node = it.value();
    nodes.erase(it);
    ready.remove(node);
    for (Node* p : std::as_const(node->prerequisites))
        p->dependants.remove(node);
    for (Node* d : std::as_const(node->dependants)) {
        d->prerequisites.remove(node);
        // If A waits for B and C, removing B only shortens its list; removing C empties it and
        // releases A.
        if (d->prerequisites.isEmpty()) {
            ready.insert(d);
            if (released) released->append(d);
        }
    }
    DeleteNode(node);
    return true;
}
