#pragma once

#include "core/Point2.h"
#include "core/Rect2.h"

#include <QList>
#include <memory>

// An insert-only R-tree of float boxes with int ids. Splits halve a node by
// insertion order, so boxes inserted along a path stay clustered and queries
// stay cheap when entries arrive in path order.
class PathRTree
{
public:
    struct Entry
    {
        Rect2 box;
        int id = 0;
    };

    struct Node
    {
        bool leaf = true;
        QList<Entry> entries;
        QList<std::shared_ptr<Node>> children;
    };

    explicit PathRTree(int capacity = 8);

    void Insert(const Point2& a, const Point2& b, int id);
    // Appends the ids of every box touching or overlapping the rectangle, depth
    // first in entry order; the list is not cleared.
    void Query(const Rect2& rect, QList<int>& out) const;

    int capacity = 8;
    std::shared_ptr<Node> root;

private:
    void InsertRec(Node& node, const Rect2& box, int id);
    std::shared_ptr<Node> SplitNode(Node& node);
    static Rect2 Cover(const Node& node);
    static void QueryRec(const Node& node, const Rect2& rect, QList<int>& out);
};
