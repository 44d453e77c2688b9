/*
 * Exercises an intrusive doubly linked list, whose links live in the nodes themselves, through a
 * node type that carries an int and can log its own destruction. Tests build a list by inserting
 * after the tail or after null, then compare the values met on a checked walk in both directions.
 * An owning list deletes the nodes still in it when it is destroyed, while a removed node belongs
 * to the caller. The last group covers that ownership rule and the newest-first use of the list.
 */
#include "core/MinList.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Records whether it was still linked at destruction, the fault an owning list
// must never show.
struct TrackedNode : MinNode
{
    explicit TrackedNode(int v, std::vector<int>* log = nullptr)
        : value(v)
        , deaths(log)
    {
    }
    ~TrackedNode() override
    {
        // A negative entry marks a node destroyed while still linked, so logged values must be
        // nonzero for the sign to show. The log has to outlive the node.
        if (deaths) deaths->push_back(next || prev ? -value : value);
    }
    int value;
    std::vector<int>* deaths;
};

int ValueOf(const MinNode* n)
{
    // The cast is unchecked, so the lists passed to these helpers may hold nothing but TrackedNode
    // objects.
    return static_cast<const TrackedNode*>(n)->value;
}

// Walks the list both ways and checks every invariant the users rely on.
std::vector<int> CheckedValues(const MinList& list)
{
    std::vector<int> forward;
    const MinNode* last = nullptr;
    for (const MinNode* n = list.head; n; n = n->next) {
        // For the head, last is still null, which also checks that nothing precedes it.
        EXPECT_EQ(n->prev, last);
        forward.push_back(ValueOf(n));
        last = n;
    }
    // After an empty walk last is null, so an empty list must have a null tail.
    EXPECT_EQ(list.tail, last);
    EXPECT_EQ(static_cast<int>(forward.size()), list.count);
    EXPECT_EQ(list.head == nullptr, list.count == 0);
    EXPECT_EQ(list.tail == nullptr, list.count == 0);

    std::vector<int> backward;
    for (const MinNode* n = list.tail; n; n = n->prev)
        backward.insert(backward.begin(), ValueOf(n));
    // Inserting at the front undoes the reverse order of the tail walk, so a broken prev link
    // shows up as a difference here.
    EXPECT_EQ(forward, backward);
    return forward;
}

class MinListTest : public ::testing::Test
{
protected:
    // Appends values 1..n the way the translator registry does.
    void Fill(int n)
    {
        // list.tail is read afresh on each pass. It is null at first, which makes the first
        // insertion create the head.
        for (int i = 1; i <= n; ++i)
            list.InsertAfter(list.tail, new TrackedNode(i));
    }
    MinList list;
};

TEST_F(MinListTest, InsertAfterNullIntoEmptyListMakesHeadAndTail)
{
    auto* node = new TrackedNode(7);
    list.InsertAfter(nullptr, node);
    EXPECT_EQ(list.head, node);
    EXPECT_EQ(list.tail, node);
    EXPECT_EQ(list.count, 1);
    EXPECT_EQ(node->next, nullptr);
    EXPECT_EQ(node->prev, nullptr);
}

TEST_F(MinListTest, InsertAfterTailAppendsAndInsertAfterNullPrepends)
{
    Fill(3);
    EXPECT_EQ(CheckedValues(list), (std::vector<int> { 1, 2, 3 }));

    // A null position means the front, even when the list has elements.
    auto* front = new TrackedNode(0);
    list.InsertAfter(nullptr, front);
    EXPECT_EQ(list.head, front);
    EXPECT_EQ(CheckedValues(list), (std::vector<int> { 0, 1, 2, 3 }));
}

TEST_F(MinListTest, InsertInTheMiddleKeepsTail)
{
    Fill(3);
    MinNode* oldTail = list.tail;
    // Indexes start at 0, so this is the node with value 2 and the new node goes between 2 and 3.
    list.InsertAfter(list.GetAt(1), new TrackedNode(9));
    EXPECT_EQ(list.tail, oldTail);
    EXPECT_EQ(CheckedValues(list), (std::vector<int> { 1, 2, 9, 3 }));
}

TEST_F(MinListTest, InsertingNullChangesNothing)
{
    Fill(2);
    list.InsertAfter(list.head, nullptr);
    list.InsertAfter(nullptr, nullptr);
    EXPECT_EQ(CheckedValues(list), (std::vector<int> { 1, 2 }));
}

TEST_F(MinListTest, RemoveTheOnlyElementEmptiesTheList)
{
    auto* node = new TrackedNode(1);
    list.InsertAfter(nullptr, node);
    // Remove hands back the same pointer with its links cleared and gives up ownership, hence the
    // delete at the end.
    EXPECT_EQ(list.Remove(node), node);
    EXPECT_EQ(list.head, nullptr);
    EXPECT_EQ(list.tail, nullptr);
    EXPECT_EQ(list.count, 0);
    EXPECT_EQ(node->next, nullptr);
    EXPECT_EQ(node->prev, nullptr);
    delete node;
}

TEST_F(MinListTest, RemoveNullReturnsNull)
{
    Fill(1);
    EXPECT_EQ(list.Remove(nullptr), nullptr);
    EXPECT_EQ(list.count, 1);
}

TEST_F(MinListTest, RemoveAtEveryPositionRelinksTheRest)
{
    struct Case
    {
        int index;
        std::vector<int> rest;
    };
    // Index 0 moves the head, 3 moves the tail, and 1 and 2 join two inner neighbours.
    const Case cases[] = { { 0, { 2, 3, 4 } }, { 1, { 1, 3, 4 } }, { 2, { 1, 2, 4 } }, { 3, { 1, 2, 3 } } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        MinList l;
        for (int i = 1; i <= 4; ++i)
            l.InsertAfter(l.tail, new TrackedNode(i));
        MinNode* node = l.Remove(l.GetAt(c.index));
        // Fatal, because ValueOf below would dereference a null result.
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(ValueOf(node), c.index + 1);
        EXPECT_EQ(node->next, nullptr);
        EXPECT_EQ(node->prev, nullptr);
        EXPECT_EQ(CheckedValues(l), c.rest);
        delete node;
    }
}

TEST_F(MinListTest, GetAtOutsideTheRangeGivesNull)
{
    Fill(3);
    struct Case
    {
        int index;
        int value; // 0: null expected
    };
    // With three elements 0 to 2 are valid, so -1 and 3 probe just outside both ends. Zero can
    // stand for null because Fill starts at 1.
    const Case cases[] = { { -1, 0 }, { 0, 1 }, { 2, 3 }, { 3, 0 }, { 1000, 0 }, { -1000, 0 } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        MinNode* n = list.GetAt(c.index);
        if (c.value == 0) {
            EXPECT_EQ(n, nullptr);
        } else {
            ASSERT_NE(n, nullptr);
            EXPECT_EQ(ValueOf(n), c.value);
        }
    }
    MinList empty;
    EXPECT_EQ(empty.GetAt(0), nullptr);
}

TEST_F(MinListTest, ContainsOnlyItsOwnElements)
{
    Fill(3);
    // Lives on the stack and must stay out of the list, which would delete it.
    TrackedNode stranger(5);
    EXPECT_TRUE(list.Contains(list.head));
    EXPECT_TRUE(list.Contains(list.tail));
    EXPECT_FALSE(list.Contains(&stranger));
    EXPECT_FALSE(list.Contains(nullptr));
    MinNode* removed = list.Remove(list.GetAt(1));
    // Membership ends with removal although the node is still alive.
    EXPECT_FALSE(list.Contains(removed));
    delete removed;
}

TEST(MinListOwnership, OwningListDeletesEveryNodeUnlinked)
{
    std::vector<int> deaths;
    {
        // The inner scope runs the list's destructor before the log is read.
        MinList list;
        for (int i = 1; i <= 3; ++i)
            list.InsertAfter(list.tail, new TrackedNode(i, &deaths));
        EXPECT_TRUE(list.ownsNodes);
    }
    // Positive values: each node was unlinked before its destructor ran.
    EXPECT_EQ(deaths, (std::vector<int> { 1, 2, 3 }));
}

TEST(MinListOwnership, NonOwningListLeavesNodesAliveAndLinked)
{
    std::vector<int> deaths;
    // Declared after deaths and so destroyed before it, which matters because their destructors
    // write to the log.
    TrackedNode a(1, &deaths), b(2, &deaths);
    {
        MinList list;
        // Must be cleared before the list is destroyed, or it would delete stack objects.
        list.ownsNodes = false;
        list.InsertAfter(nullptr, &a);
        list.InsertAfter(&a, &b);
    }
    EXPECT_TRUE(deaths.empty());
    EXPECT_EQ(a.next, &b);
    EXPECT_EQ(b.prev, &a);
    // Unlink before the stack nodes go so their destructors see no links.
    a.next = nullptr;
    b.prev = nullptr;
}

TEST(MinListOwnership, UndoStylePushAndPopKeepsOrder)
{
    // Newest first: the undo history pushes after null and pops the head.
    MinList history;
    for (int i = 1; i <= 3; ++i)
        history.InsertAfter(nullptr, new TrackedNode(i));
    EXPECT_EQ(CheckedValues(history), (std::vector<int> { 3, 2, 1 }));
    MinNode* top = history.Remove(history.head);
    EXPECT_EQ(ValueOf(top), 3);
    delete top;
    EXPECT_EQ(CheckedValues(history), (std::vector<int> { 2, 1 }));
}

} // namespace
