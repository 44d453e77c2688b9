/*
 * Drives the undo history with small journal-writing steps and checks its lists, its events and
 * the order in which steps are undone, redone and deleted. A step adds its delta to a shared sum
 * when made or redone and takes it off when undone, so the sum tells which changes are in force,
 * while the journal lines show the calls. The undo list and a group's children run newest first,
 * so expected names read backwards in time. Where only one operation matters, the journal or the
 * events are cleared just before it.
 */
#include "undo/UndoManager.h"
#include "core/AppContext.h"
#include "core/LaserEventType.h"
#include "undo/UndoGroup.h"
#include "undo/UndoNode.h"
#include "undo/tests/UndoTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// A step over a shared journal: undo and redo append to the journal, the
// destructor records the step's death, and the interaction answers are set
// by the test.
struct Journal
{
    std::vector<std::string> lines;
    int value = 0; // the "project": the sum of the applied steps' deltas
};

class TestStep : public UndoNode
{
public:
    TestStep(Journal& journal, std::string name, int delta = 1, qint32 type = 0)
        : journal(journal)
        , name(std::move(name))
        , delta(delta)
        , type(type)
    {
        journal.value += delta; // applied when made, like the real steps
    }
    ~TestStep() override { journal.lines.push_back("~" + name); }
    QString DisplayName() const override { return QString::fromStdString(name); }
    void Undo() override
    {
        journal.value -= delta;
        journal.lines.push_back("undo " + name);
    }
    void Redo() override
    {
        journal.value += delta;
        journal.lines.push_back("redo " + name);
    }
    qint32 TypeId() const override { return type; }
    bool KeepsToolState() const override { return keeps; }
    // Notes the question before answering, and says yes only when the test asked for it and both
    // steps have the same type.
    bool CancelsPrevious(UndoNode* previous) override
    {
        asked.push_back(previous->TypeId());
        return cancels && previous->TypeId() == type;
    }
    bool AbsorbPrevious(UndoNode* previous) override
    {
        asked.push_back(previous->TypeId());
        if (!absorbs || previous->TypeId() != type) return false;
        // Takes over the older change, so that one undo reverts both: deltas 2 and 3 become 5. The
        // cast holds as long as steps of this type are TestSteps.
        delta += static_cast<TestStep*>(previous)->delta;
        return true;
    }

    Journal& journal;
    std::string name;
    int delta;
    qint32 type;
    bool keeps = false;
    bool cancels = false;
    bool absorbs = false;
    // Types of the steps this one was tested against, noted by both questions whatever the answer.
    // An empty list therefore means it was never asked, not that it refused.
    std::vector<qint32> asked;
};

// Walks from the head, so the entry next in line for undo or redo comes first in the result.
std::vector<std::string> names(const MinList& list)
{
    std::vector<std::string> out;
    for (MinNode* n = list.head; n; n = n->next)
        out.push_back(static_cast<UndoNode*>(n)->DisplayName().toStdString());
    return out;
}

using Names = std::vector<std::string>;
using Events = std::vector<unsigned>;

class UndoManagerTest : public ::testing::Test
{
protected:
    // The step changes the sum at once, before it is pushed. The raw pointer is meant to be handed
    // to the history, which deletes the step when it drops it.
    TestStep* step(const std::string& name, int delta = 1, qint32 type = 0)
    {
        return new TestStep(journal, name, delta, type);
    }
    // Declared before the history and so destroyed after it: a step writes a line when it dies,
    // and the journal has to be there for that.
    Journal journal;
    EventRecorder events;
    UndoManager history;
};

} // namespace

TEST(UndoHistoryInstance, IsPublishedInTheApplicationContext)
{
    EXPECT_EQ(theApp.undoManager, &UndoManager::Instance());
}

TEST_F(UndoManagerTest, PushUndoRedoWalkTheListsAndSendTheirEvents)
{
    history.Push(step("a"));
    history.Push(step("b"));
    // Each push sends its own pair, with the redraw first.
    EXPECT_EQ(events.types, (Events { LE_REDRAW, LE_UNDO_CHANGED, LE_REDRAW, LE_UNDO_CHANGED }));
    EXPECT_EQ(names(history.undoList), (Names { "b", "a" }));
    EXPECT_TRUE(journal.lines.empty()) << "push never applies a step";
    EXPECT_EQ(history.UndoText(), "b");
    EXPECT_EQ(history.RedoText(), "");

    events.types.clear();
    history.Undo();
    // Undo and redo announce LE_UNDO_APPLIED where a push announces LE_UNDO_CHANGED, so a listener
    // can tell a replayed change from a new one.
    EXPECT_EQ(events.types, (Events { LE_REDRAW, LE_UNDO_APPLIED }));
    EXPECT_EQ(names(history.undoList), (Names { "a" }));
    EXPECT_EQ(names(history.redoList), (Names { "b" }));
    EXPECT_EQ(history.RedoText(), "b");
    // Two steps of delta 1 made the sum 2, and undoing b leaves 1.
    EXPECT_EQ(journal.value, 1);

    events.types.clear();
    history.Redo();
    EXPECT_EQ(events.types, (Events { LE_REDRAW, LE_UNDO_APPLIED }));
    EXPECT_EQ(names(history.undoList), (Names { "b", "a" }));
    EXPECT_TRUE(history.redoList.head == nullptr);
    EXPECT_EQ(journal.value, 2);
    EXPECT_EQ(journal.lines, (Names { "undo b", "redo b" }));
}

TEST_F(UndoManagerTest, EmptyListsAndNullStepDoNothing)
{
    history.Push(nullptr);
    history.Undo();
    history.Redo();
    history.CombineLastTwo();
    // No group is open, so the name has nothing to apply to and must not cause an event.
    history.SetGroupName("x");
    EXPECT_TRUE(events.types.empty());
    EXPECT_FALSE(history.CanUndo());
    EXPECT_FALSE(history.CanRedo());
    history.Push(step("a"));
    // Combining needs two entries; a single one stays as it is and is not wrapped in a group.
    history.CombineLastTwo();
    EXPECT_EQ(names(history.undoList), (Names { "a" }));
}

TEST_F(UndoManagerTest, PushAfterTwoUndosDeletesBothRedoSteps)
{
    // A push discards the redo steps whether it lands in the undo list or in an open group, so
    // both routes run through the same checks.
    for (bool intoOpenGroup : { false, true }) {
        SCOPED_TRACE(intoOpenGroup);
        history.Clear();
        journal.lines.clear();
        history.Push(step("a"));
        history.Push(step("b"));
        history.Push(step("c"));
        history.Undo();
        history.Undo();
        journal.lines.clear();
        if (intoOpenGroup) history.BeginGroup();
        history.Push(step("d"));
        // c was undone first and b after it, so b is at the head of the redo list and is deleted
        // first.
        EXPECT_EQ(journal.lines, (Names { "~b", "~c" }));
        EXPECT_FALSE(history.CanRedo());
        if (intoOpenGroup) {
            EXPECT_EQ(names(history.undoList), (Names { "a" })) << "still in the open group";
            history.Undo(); // an open group's steps are out of reach
            EXPECT_EQ(journal.lines.back(), "undo a");
            // Puts a back before the group closes, so that both rounds end with the same undo
            // list.
            history.Redo();
            history.EndGroup();
        }
        EXPECT_EQ(names(history.undoList), (Names { "d", "a" }));
    }
}

TEST_F(UndoManagerTest, CancellingStepLeavesNeitherStepAndRevertsBoth)
{
    history.Push(step("base"));
    TestStep* first = step("first", 5, 9);
    history.Push(first);
    TestStep* second = step("second", 7, 9);
    second->cancels = true;
    journal.lines.clear();
    events.types.clear();
    history.Push(second);
    // The sum was 1 + 5 + 7 = 13; undoing second gives 6, and undoing first gives 1, the delta of
    // base alone.
    EXPECT_EQ(journal.value, 1) << "state from before both";
    // The newer step is undone before the older one, because it was made on top of it. Deletion
    // starts only after both are undone.
    EXPECT_EQ(journal.lines, (Names { "undo second", "undo first", "~first", "~second" }));
    EXPECT_EQ(names(history.undoList), (Names { "base" }));
    // The two undos inside the push send no events of their own: the listener sees the same pair
    // as for an ordinary push.
    EXPECT_EQ(events.types, (Events { LE_REDRAW, LE_UNDO_CHANGED }));
}

TEST_F(UndoManagerTest, AbsorbingStepReplacesItsPredecessor)
{
    history.Push(step("m1", 2, 9));
    TestStep* m2 = step("m2", 3, 9);
    m2->absorbs = true;
    history.Push(m2);
    EXPECT_EQ(names(history.undoList), (Names { "m2" }));
    // m2 has taken over the 2 of m1, so its delta is 5 and the sum goes from 5 to 0 in one undo.
    history.Undo();
    EXPECT_EQ(journal.value, 0) << "the survivor carries both changes";
}

TEST_F(UndoManagerTest, TypeZeroIsNeverAskedNorOffered)
{
    struct Case
    {
        qint32 previousType;
        qint32 newType;
        bool asked;
    };
    // A zero on either side prevents the question. Types 1 and 9 differ and the step is asked all
    // the same, so comparing the types is left to the step's own answer.
    const Case cases[]
        = { { 0, 9, false }, { 9, 0, false }, { 0, 0, false }, { 9, 9, true }, { 1, 9, true } };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.previousType << " then " << c.newType);
        history.Clear();
        history.Push(step("p", 1, c.previousType));
        TestStep* s = step("n", 1, c.newType);
        s->absorbs = true; // survives either answer, so it can be inspected
        history.Push(s);
        // Only whether it was asked is compared, since a step that gets both questions notes the
        // type twice.
        EXPECT_EQ(!s->asked.empty(), c.asked);
    }
}

TEST_F(UndoManagerTest, EmptyGroupLeavesNoTraceAndSendsNothing)
{
    history.Push(step("a"));
    history.Undo();
    events.types.clear();
    // Opening a group does not discard the redo steps; that waits for a push. A group that closes
    // empty can therefore leave them in place.
    history.BeginGroup();
    history.SetGroupName("nothing");
    history.EndGroup();
    EXPECT_TRUE(events.types.empty());
    EXPECT_TRUE(history.undoList.head == nullptr);
    EXPECT_EQ(names(history.redoList), (Names { "a" })) << "redo list kept";
    EXPECT_TRUE(history.openGroups.head == nullptr);
}

TEST_F(UndoManagerTest, GroupOfOneChildPushesTheChildWhichMayAbsorb)
{
    history.Push(step("m1", 2, 9));
    history.BeginGroup();
    // This name is lost on purpose of the check: a lone child is pushed under its own name.
    history.SetGroupName("Move group");
    TestStep* m2 = step("m2", 3, 9);
    m2->absorbs = true;
    history.Push(m2);
    EXPECT_TRUE(m2->asked.empty()) << "the group was empty, nothing to test against";
    // Closing pushes the child into the undo list, and there it meets m1 for the first time and
    // absorbs it.
    history.EndGroup();
    EXPECT_EQ(names(history.undoList), (Names { "m2" }));
    EXPECT_EQ(history.undoList.head, m2);
    EXPECT_EQ(m2->TypeId(), 9) << "plain step, not a group";
}

TEST_F(UndoManagerTest, UnnamedGroupTakesTheNameOfItsLastStep)
{
    history.BeginGroup();
    history.Push(step("one"));
    history.Push(step("two"));
    history.Push(step("three"));
    history.EndGroup();
    ASSERT_EQ(history.undoList.count, 1);
    // The name is that of the newest child, the one added last.
    EXPECT_EQ(history.UndoText(), "three");
    journal.lines.clear();
    history.Undo();
    // Children are undone from newest to oldest and redone from oldest to newest, so each one
    // finds the state it was made in.
    EXPECT_EQ(journal.lines, (Names { "undo three", "undo two", "undo one" }));
    journal.lines.clear();
    history.Redo();
    EXPECT_EQ(journal.lines, (Names { "redo one", "redo two", "redo three" }));
}

TEST_F(UndoManagerTest, NestedGroupsCloseIntoTheirEnclosingGroup)
{
    history.Push(step("before"));
    history.BeginGroup();
    history.SetGroupName("outer");
    history.Push(step("o1"));
    history.BeginGroup();
    history.SetGroupName("inner");
    history.Push(step("i1"));
    history.Push(step("i2"));
    history.EndGroup();
    // The inner group went into the outer one when it closed, so the history itself has gained
    // nothing yet.
    EXPECT_EQ(names(history.undoList), (Names { "before" }));
    history.Push(step("o2"));
    history.EndGroup();
    ASSERT_EQ(names(history.undoList), (Names { "outer", "before" }));
    auto* outer = static_cast<UndoGroup*>(history.undoList.head);
    // The inner group stays one child in its place between o1 and o2; its steps are not spread
    // into the outer group.
    EXPECT_EQ(names(outer->children), (Names { "o2", "inner", "o1" }));
    journal.lines.clear();
    history.Undo();
    EXPECT_EQ(journal.lines, (Names { "undo o2", "undo i2", "undo i1", "undo o1" }));
    // The four grouped steps are taken off the sum of 5, and the 1 of the step before them stays.
    EXPECT_EQ(journal.value, 1);
}

TEST_F(UndoManagerTest, AppendToLastWrapsAPlainStepInAGroup)
{
    history.Push(step("base"));
    history.Push(step("move"));
    events.types.clear();
    history.Undo();
    history.Redo();
    events.types.clear();
    // Pushing and undoing x leaves one redo step, which shows that the append below, unlike a
    // push, does not discard it.
    history.Push(step("x"));
    history.Undo();
    events.types.clear();
    history.AppendToLast(step("extra"));
    EXPECT_TRUE(events.types.empty());
    EXPECT_EQ(names(history.redoList), (Names { "x" })) << "redo list kept";
    // The new group keeps the name of the step it wraps, although extra is now the newest child. A
    // group closed without a name would have taken the last one.
    ASSERT_EQ(names(history.undoList), (Names { "move", "base" }));
    auto* group = static_cast<UndoGroup*>(history.undoList.head);
    ASSERT_EQ(group->TypeId(), UndoTypeId::Group);
    EXPECT_EQ(names(group->children), (Names { "extra", "move" }));

    // The top entry is already a group, so the step goes straight into it and no second level is
    // made.
    history.AppendToLast(step("more"));
    EXPECT_EQ(names(group->children), (Names { "more", "extra", "move" })) << "existing group receives";
    journal.lines.clear();
    history.Undo();
    EXPECT_EQ(journal.lines.front(), "undo more");
}

TEST_F(UndoManagerTest, AppendToLastPushesWhenGroupOpenOrHistoryEmpty)
{
    // With nothing to append to, the step is pushed like any other and sends the events of a push.
    history.AppendToLast(step("first"));
    EXPECT_EQ(names(history.undoList), (Names { "first" }));
    EXPECT_EQ(events.types, (Events { LE_REDRAW, LE_UNDO_CHANGED }));
    history.BeginGroup();
    // An open group takes precedence over the last entry: g1 goes into the group, and first is not
    // wrapped.
    history.AppendToLast(step("g1"));
    EXPECT_EQ(names(static_cast<UndoGroup*>(history.openGroups.head)->children), (Names { "g1" }));
    history.EndGroup();
    EXPECT_EQ(names(history.undoList), (Names { "g1", "first" }));
}

TEST_F(UndoManagerTest, CombineLastTwoShapes)
{
    struct Case
    {
        const char* label;
        bool olderIsGroup;
        bool newerIsGroup;
        Names top;
        Names children;
    };
    // b is pushed first and is the older of the two, a is the newer. A group lends its name to the
    // result, whichever side it is on; with two plain steps the older name stays. Children of a
    // group are taken over one by one, so the result has a single level.
    const Case cases[] = {
        { "plain plain", false, false, { "b" }, { "a", "b" } },
        { "group plain", true, false, { "gb" }, { "a", "b2", "b1" } },
        { "plain group", false, true, { "ga" }, { "a2", "a1", "b" } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        history.Clear();
        history.Push(step("base"));
        auto pushGroup = [&](const char* name, const char* first, const char* second) {
            history.BeginGroup();
            history.SetGroupName(name);
            history.Push(step(first));
            history.Push(step(second));
            history.EndGroup();
        };
        if (c.olderIsGroup)
            pushGroup("gb", "b1", "b2");
        else
            history.Push(step("b"));
        if (c.newerIsGroup)
            pushGroup("ga", "a1", "a2");
        else
            history.Push(step("a"));
        // Moves the newest entry out and back in, which must leave the pair in the same order for
        // combining.
        history.Undo();
        history.Redo();
        history.Push(step("r"));
        history.Undo(); // something to discard
        history.CombineLastTwo();
        EXPECT_FALSE(history.CanRedo()) << "the combined step is pushed";
        // The two entries have become one, with base below it; r is gone with the redo list.
        ASSERT_EQ(history.undoList.count, 2);
        auto* top = static_cast<UndoGroup*>(history.undoList.head);
        EXPECT_EQ(names(history.undoList).front(), c.top.front());
        EXPECT_EQ(names(top->children), c.children);
    }
}

TEST_F(UndoManagerTest, KeepsToolStateFollowsTheStepJustMoved)
{
    auto keeping = [&](const char* name, bool keeps) {
        TestStep* s = step(name);
        s->keeps = keeps;
        return s;
    };
    history.BeginGroup();
    history.Push(keeping("v1", true));
    history.Push(keeping("v2", true));
    history.EndGroup();
    // The group answers for its children: both keep the tool state, so the group does too, in
    // either direction.
    history.Undo();
    EXPECT_TRUE(history.lastKeepsToolState);
    history.Redo();
    EXPECT_TRUE(history.lastKeepsToolState);

    history.BeginGroup();
    history.Push(keeping("v3", true));
    history.Push(keeping("other", false));
    history.EndGroup();
    // One child that does not keep the state is enough to make the whole group answer no.
    history.Undo();
    EXPECT_FALSE(history.lastKeepsToolState);
    EXPECT_TRUE(UndoGroup().KeepsToolState()) << "an empty group keeps the state";
}

TEST_F(UndoManagerTest, DiscardNewestOfTypeDeletesWithoutReverting)
{
    history.Push(step("warp", 1, 12));
    history.Push(step("deform", 1, 13));
    history.Undo();
    journal.lines.clear();
    EXPECT_TRUE(history.DiscardNewestOfType(13)) << "undo head is 12, the redo head matches";
    EXPECT_EQ(journal.lines, (Names { "~deform" }));
    EXPECT_TRUE(history.DiscardNewestOfType(12));
    EXPECT_EQ(journal.lines, (Names { "~deform", "~warp" }));
    EXPECT_FALSE(history.DiscardNewestOfType(12));
    // The two steps made 2 and the undo of deform left 1. The change made by warp stays in force
    // although its step is deleted.
    EXPECT_EQ(journal.value, 1) << "nothing reverted by the discards";
}

TEST_F(UndoManagerTest, ClearKeepsAnOpenGroup)
{
    history.Push(step("a"));
    history.Push(step("b"));
    history.Undo();
    history.BeginGroup();
    // Pushing into the group already deletes b from the redo list, which leaves only a in the
    // lists for Clear to delete.
    history.Push(step("g"));
    journal.lines.clear();
    events.types.clear();
    history.Clear();
    EXPECT_EQ(journal.lines, (Names { "~a" }));
    EXPECT_TRUE(events.types.empty());
    ASSERT_TRUE(history.openGroups.head != nullptr);
    history.EndGroup();
    EXPECT_EQ(names(history.undoList), (Names { "g" }));
}

// What shows the history (the Undo and Redo entries) hears of every change
// of the lists, also of those that send no event, and of nothing else.
TEST_F(UndoManagerTest, TheObserverHearsEveryChangeOfTheLists)
{
    int calls = 0;
    // Only the address counts: it is the key under which the observer is set and later removed.
    const int owner = 0;
    history.SetObserver(&owner, [&calls] { ++calls; });
    const struct
    {
        const char* name;
        std::function<void(UndoManager&)> prepare;
        std::function<void(UndoManager&)> change;
        // Calls heard during the change alone; what the preparation causes is not counted.
        int expected;
    } cases[] = {
        { "push", nullptr, [this](UndoManager& h) { h.Push(step("a")); }, 1 },
        { "undo", [this](UndoManager& h) { h.Push(step("a")); }, [](UndoManager& h) { h.Undo(); }, 1 },
        { "redo",
            [this](UndoManager& h) {
                h.Push(step("a"));
                h.Undo();
            },
            [](UndoManager& h) { h.Redo(); }, 1 },
        { "clear", [this](UndoManager& h) { h.Push(step("a")); }, [](UndoManager& h) { h.Clear(); }, 1 },
        { "clear redo",
            [this](UndoManager& h) {
                h.Push(step("a"));
                h.Undo();
            },
            [](UndoManager& h) { h.ClearRedo(); }, 1 },
        { "append to last", [this](UndoManager& h) { h.Push(step("a")); },
            [this](UndoManager& h) { h.AppendToLast(step("b")); }, 1 },
        { "discard", [this](UndoManager& h) { h.Push(step("a", 1, 12)); },
            [](UndoManager& h) { h.DiscardNewestOfType(12); }, 1 },
        { "group", nullptr,
            [this](UndoManager& h) {
                h.BeginGroup();
                h.Push(step("a"));
                h.Push(step("b"));
                h.EndGroup();
            },
            3 }, // each step into the open group, then the group itself
        // Nothing to change: nothing heard.
        { "clear when empty", nullptr, [](UndoManager& h) { h.Clear(); }, 0 },
        { "clear redo when empty", [this](UndoManager& h) { h.Push(step("a")); },
            [](UndoManager& h) { h.ClearRedo(); }, 0 },
        { "discard of another type", [this](UndoManager& h) { h.Push(step("a", 1, 12)); },
            [](UndoManager& h) { h.DiscardNewestOfType(13); }, 0 },
        { "undo when empty", nullptr, [](UndoManager& h) { h.Undo(); }, 0 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        history.Clear();
        if (c.prepare) c.prepare(history);
        // The clearing and the preparation may be heard as well, so the count starts again right
        // before the change.
        calls = 0;
        c.change(history);
        EXPECT_EQ(calls, c.expected);
    }

    // Only the owner takes the observer away.
    const int stranger = 0;
    // Both keys hold the value 0, so the observer survives this only if the keys are compared by
    // address.
    history.RemoveObserver(&stranger);
    calls = 0;
    history.Push(step("x"));
    EXPECT_EQ(calls, 1);
    history.RemoveObserver(&owner);
    history.Push(step("y"));
    EXPECT_EQ(calls, 1);
}
