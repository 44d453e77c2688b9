/*
 * Drives a PolicyScheduler through submit, release and drain, and checks which request ids it
 * announces and in what order. The fixture loads one configuration before each test and appends
 * the id of each readyToSend signal to a list, which the assertions compare with the expected
 * order. No event loop runs, so the signal has to arrive while submit or release is still on the
 * stack. A dispatched request stays in flight until the test releases it or drains the scheduler.
 */
#include "net/PolicyScheduler.h"
#include "net/RequestState.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace WebAPI;

namespace {

// Two queues (cmd waits for stop) and three policies.
class SchedulerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QHash<QString, QueueConfig> queues;
        queues.insert("stop", QueueConfig { "stop", 4, {} });
        // The stop queue has room for 4 requests, cmd for 1, and cmd sends nothing while stop has
        // a request in flight.
        queues.insert("cmd", QueueConfig { "cmd", 1, { "stop" } });
        QHash<QString, PolicyConfig> policies;
        PolicyConfig poll;
        poll.name = "poll";
        poll.queue = "cmd";
        poll.mergeWith = MergeMode::Inflight;
        // The copy keeps the cmd queue, so both policies compete for its single slot and differ
        // only in what they merge with.
        PolicyConfig queued = poll;
        queued.name = "queued";
        queued.mergeWith = MergeMode::Queued;
        PolicyConfig urgent;
        urgent.name = "urgent";
        urgent.queue = "stop";
        // No limit is set here; the a1/a2 test relies on the default letting one request through
        // at a time.
        PolicyConfig one;
        one.name = "one";
        one.queue = "stop";
        policies.insert(poll.name, poll);
        policies.insert(queued.name, queued);
        policies.insert(urgent.name, urgent);
        policies.insert(one.name, one);
        QHash<QString, EndpointConfig> endpoints;
        const auto add = [&](const char* name, const char* policy) {
            EndpointConfig e;
            e.name = name;
            e.policy = policy;
            endpoints.insert(e.name, e);
        };
        add("state", "poll");
        add("list", "queued");
        add("halt", "urgent");
        add("a", "one");
        scheduler.applyDescriptor(queues, { "stop", "cmd" }, policies, endpoints);
        QObject::connect(&scheduler, &PolicyScheduler::readyToSend,
            [this](const RequestContext& c) { dispatched.append(c.requestId); });
    }

    // Returns true when the request was queued or sent on its own, false when it was merged. In
    // that case out receives the state it was merged into.
    bool submit(const char* endpoint, const char* id, std::shared_ptr<RequestState>* out = nullptr)
    {
        auto state = std::make_shared<RequestState>();
        RequestContext ctx;
        ctx.requestId = id;
        // The scheduler may point s at another request's state, so state keeps the submitted one
        // for the map.
        std::shared_ptr<RequestState> s = state;
        const bool queued = scheduler.submit(endpoint, ctx, s);
        if (out) *out = queued ? state : s;
        states.insert(id, state);
        return queued;
    }

    PolicyScheduler scheduler;
    QStringList dispatched;
    QHash<QString, std::shared_ptr<RequestState>> states;
};

} // namespace

TEST_F(SchedulerTest, StopOvertakesAndPausesTheCommandQueue)
{
    EXPECT_TRUE(submit("list", "c1"));
    EXPECT_TRUE(submit("state", "c2")); // waits behind c1
    EXPECT_EQ(dispatched, QStringList({ "c1" }));
    EXPECT_TRUE(submit("halt", "s1"));
    EXPECT_EQ(dispatched, QStringList({ "c1", "s1" }));
    scheduler.release("c1");
    EXPECT_EQ(dispatched.size(), 2); // cmd still waits for the stop in flight
    scheduler.release("s1");
    EXPECT_EQ(dispatched, QStringList({ "c1", "s1", "c2" }));
    scheduler.release("s1"); // a repeated release changes nothing
    scheduler.release("unknown");
}

TEST_F(SchedulerTest, PolicyLimitHoldsWithinAWiderQueue)
{
    submit("a", "a1");
    // The stop queue still has room for three more, so only the policy's own limit can hold a2
    // back.
    submit("a", "a2");
    EXPECT_EQ(dispatched, QStringList({ "a1" }));
    scheduler.release("a1");
    EXPECT_EQ(dispatched, QStringList({ "a1", "a2" }));
}

TEST_F(SchedulerTest, MergingFollowsTheMode)
{
    std::shared_ptr<RequestState> into;
    submit("state", "p1");
    // Inflight merges into the request in flight.
    EXPECT_FALSE(submit("state", "p2", &into));
    EXPECT_EQ(into, states.value("p1"));
    scheduler.release("p1");
    // Queued merges only with waiting requests.
    submit("list", "l1");
    // l1 is already in flight and so no merge target; l2 waits, and l3 then joins l2.
    EXPECT_TRUE(submit("list", "l2"));
    EXPECT_FALSE(submit("list", "l3", &into));
    EXPECT_EQ(into, states.value("l2"));
}

TEST_F(SchedulerTest, CancelledHeadIsDroppedAndDrainForgetsAll)
{
    submit("list", "c1");
    submit("list", "c2");
    submit("state", "c3");
    // Cancelling only sets the flag. The entry stays at the head until the release of c1 makes the
    // scheduler skip it and send c3.
    states.value("c2")->cancelled = true;
    scheduler.release("c1");
    EXPECT_EQ(dispatched, QStringList({ "c1", "c3" }));
    submit("list", "c4");
    const QStringList drained = scheduler.drain();
    // Drain returns both c3, which is in flight, and c4, which waits. Their order is left open.
    EXPECT_EQ(drained.size(), 2);
    EXPECT_TRUE(drained.contains("c3") && drained.contains("c4"));
    EXPECT_TRUE(submit("list", "c5"));
    // c3 was not released, so c5 can go out at once only because drain freed the slot.
    EXPECT_EQ(dispatched.last(), "c5");
}
