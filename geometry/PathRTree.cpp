/*
 * Files boxes with ids in a tree and collects the ids whose boxes meet a rectangle. An insert
 * descends to one leaf, widens the boxes on its way and splits overfull nodes as it returns; a
 * split root gets a new root above it, so all leaves stay equally deep. In an inner node
 * entries[i].box must cover children[i], since a query skips a whole subtree by that box alone.
 */
#include "geometry/PathRTree.h"

namespace {

float Area(const Rect2& r)
{
    return r.width * r.height;
}

} // namespace

PathRTree::PathRTree(int cap)
    : capacity(cap)
    , root(std::make_shared<Node>())
{
}

void PathRTree::Insert(const Point2& a, const Point2& b, int id)
{
    const Rect2 box = Rect2::FromPoints(a, b);
    InsertRec(*root, box, id);
    if (root->entries.size() <= capacity) return;
    std::shared_ptr<Node> sibling = SplitNode(*root);
    auto top = std::make_shared<Node>();
    top->leaf = false;
    top->entries.append(Entry { Cover(*root), 0 });
    top->entries.append(Entry { Cover(*sibling), 0 });
    top->children.append(root);
    top->children.append(sibling);
    root = top;
}

void PathRTree::InsertRec(Node& node, const Rect2& box, int id)
{
    if (node.leaf) {
        node.entries.append(Entry { box, id });
        return;
    }
    qsizetype best = 0;
    float bestGrowth = 0.0f;
    for (qsizetype i = 0; i < node.entries.size(); ++i) {
        Rect2 united = node.entries[i].box;
        united.Unite(box);
        // The least added area wins, and a tie keeps the earlier entry: growing a 2 by 2 box to 3
        // by 2 costs 2.
        const float growth = Area(united) - Area(node.entries[i].box);
        if (i == 0 || growth < bestGrowth) {
            best = i;
            bestGrowth = growth;
        }
    }
    Node& child = *node.children[best];
    InsertRec(child, box, id);
    node.entries[best].box.Unite(box);
    // The sibling's entry may leave this node one over capacity too, which the caller checks once
    // the recursion returns.
    if (child.entries.size() > capacity) {
        std::shared_ptr<Node> sibling = SplitNode(child);
        node.entries.append(Entry { Cover(*sibling), 0 });
        node.children.append(std::move(sibling));
    }
}

// Moves the later half out: of 9 entries 4 stay and 5 go. Children are cut at the same index,
// which keeps both lists parallel.
std::shared_ptr<PathRTree::Node> PathRTree::SplitNode(Node& node)
{
    auto sibling = std::make_shared<Node>();
    sibling->leaf = node.leaf;
    const qsizetype k = node.entries.size() / 2;
    sibling->entries = node.entries.mid(k);
    node.entries.resize(k);
    if (!node.leaf) {
        sibling->children = node.children.mid(k);
        node.children.resize(k);
    }
    return sibling;
}

Rect2 PathRTree::Cover(const Node& node)
{
    Rect2 r = node.entries.first().box;
    for (qsizetype i = 1; i < node.entries.size(); ++i)
        r.Unite(node.entries[i].box);
    return r;
}

void PathRTree::Query(const Rect2& rect, QList<int>& out) const
{
    QueryRec(*root, rect, out);
}

void PathRTree::QueryRec(const Node& node, const Rect2& rect, QList<int>& out)
{
    for (qsizetype i = 0; i < node.entries.size(); ++i) {
        if (!node.entries[i].box.Intersects(rect)) continue;
        if (node.leaf)
            out.append(node.entries[i].id);
        else
            QueryRec(*node.children[i], rect, out);
    }
}
