/*
 * Holds requests back until their queue and policy let them go. A submitted request is either
 * merged into one already known for the same endpoint or appended to its queue; a dispatch pass
 * then takes a queue head that may leave, counts it as in flight and emits readyToSend. Those
 * counts fall again in release, so a dispatched request that is never released keeps its place in
 * the queue and the policy until drain resets the tables. applyDescriptor has to fill the tables
 * before the first submit. With a direct connection, readyToSend runs inside the call that freed
 * the request, submit included.
 */
#include "net/PolicyScheduler.h"

#include "net/RequestState.h"

#include <QDateTime>
#include <QTimer>

namespace WebAPI {

namespace {

// A request that was cancelled or has finished will bring no answer to share, so nothing may be
// merged into it.
bool isCandidate(const std::shared_ptr<RequestState>& s)
{
    return s && !s->cancelled.load() && !s->finished.load();
}

} // namespace

PolicyScheduler::PolicyScheduler(QObject* parent)
    : QObject(parent)
{
}

void PolicyScheduler::applyDescriptor(const QHash<QString, QueueConfig>& queueConfigs,
    const QStringList& order, const QHash<QString, PolicyConfig>& policyConfigs,
    const QHash<QString, EndpointConfig>& endpoints)
{
    queueOrder = order;
    // Inserting replaces a queue of the same name along with its pending entries and its count, so
    // their ids can only be had from a drain made before this.
    for (const QueueConfig& q : queueConfigs) {
        QueueState state;
        state.name = q.name;
        state.maxConcurrency = q.maxConcurrency;
        state.waitsFor = q.waitsFor;
        queues.insert(q.name, state);
    }
    for (const PolicyConfig& p : policyConfigs) {
        // The timer is a child of the scheduler, not of the table entry. Without the delete, the
        // timer of a replaced policy would live on and still call processQueues.
        if (PolicyState* old = policies.contains(p.name) ? &policies[p.name] : nullptr) delete old->rateTimer;
        PolicyState state;
        state.config = p;
        if (p.minIntervalMs >= 1) {
            state.rateTimer = new QTimer(this);
            state.rateTimer->setSingleShot(true);
            connect(state.rateTimer, &QTimer::timeout, this, &PolicyScheduler::processQueues);
        }
        policies.insert(p.name, state);
    }
    for (const EndpointConfig& e : endpoints)
        endpointPolicy.insert(e.name, e.policy);
}

std::shared_ptr<RequestState> PolicyScheduler::mergeCandidate(
    const PolicyState& policy, const QueueState& queue, const QString& endpointName) const
{
    const MergeMode mode = policy.config.mergeWith;
    if (mode == MergeMode::None) return nullptr;
    // Sequential looks at the newest pending entry only, which keeps the order of unlike requests:
    // after A, B a second A is queued, while after B, A it joins the waiting A.
    if (mode == MergeMode::Sequential) {
        if (queue.pending.isEmpty()) return nullptr;
        const QueueEntry& last = queue.pending.constLast();
        return last.endpointName == endpointName && isCandidate(last.state) ? last.state : nullptr;
    }
    // The other modes search the whole queue from the newest entry back, by endpoint name.
    for (qsizetype i = queue.pending.size() - 1; i >= 0; --i) {
        const QueueEntry& e = queue.pending.at(i);
        if (e.endpointName == endpointName && isCandidate(e.state)) return e.state;
    }
    // Inflight also accepts a request that has already left, whichever queue it left from.
    if (mode == MergeMode::Inflight) {
        for (const InFlightEntry& e : inFlightEntries) {
            if (e.endpointName == endpointName && isCandidate(e.state)) return e.state;
        }
    }
    return nullptr;
}

bool PolicyScheduler::submit(
    const QString& endpointName, const RequestContext& context, std::shared_ptr<RequestState>& state)
{
    const QString policyName = endpointPolicy.value(endpointName);
    const auto policy = policies.constFind(policyName);
    if (policy == policies.constEnd() || !queues.contains(policy->config.queue)) {
        // Not reachable after a valid load; send it at once rather than
        // leave it waiting for ever.
        emit readyToSend(context);
        return true;
    }
    QueueState& queue = queues[policy->config.queue];
    // On a merge the caller's state is replaced by the target's, and nothing is queued or sent for
    // this call.
    if (std::shared_ptr<RequestState> target = mergeCandidate(*policy, queue, endpointName)) {
        state = target;
        return false;
    }
    queue.pending.append(QueueEntry { context, state, endpointName, policyName });
    processQueues();
    return true;
}

void PolicyScheduler::processQueues()
{
    // One event can free several requests, for example when a queue that others wait for runs
    // empty, so passes repeat until one finds nothing to do.
    while (dispatchOne()) { }
}

// One pass over the queues in service order; true when a request left (or a
// cancelled head was dropped), so the caller starts again from the top.
bool PolicyScheduler::dispatchOne()
{
    for (const QString& name : std::as_const(queueOrder)) {
        const auto qit = queues.find(name);
        if (qit == queues.end()) continue;
        QueueState& q = *qit;
        if (q.pending.isEmpty()) continue;
        bool paused = false;
        // Only requests in flight in the other queue pause this one; its pending entries do not. A
        // name without a queue yields a default state with a count of 0 and so never pauses.
        for (const QString& w : std::as_const(q.waitsFor))
            paused = paused || queues.value(w).inFlight > 0;
        if (paused) continue;
        // A limit of 0 or less means no limit, here and for the policy below.
        if (q.maxConcurrency > 0 && q.inFlight >= q.maxConcurrency) continue;
        // Dropped before the policy checks, so a cancelled head neither counts as a dispatch nor
        // uses up the interval. One further back stays until it reaches the head.
        if (q.pending.first().state && q.pending.first().state->cancelled.load()) {
            q.pending.removeFirst();
            return true;
        }
        const auto pit = policies.find(q.pending.first().policyName);
        if (pit == policies.end()) continue;
        PolicyState& p = *pit;
        if (p.config.maxConcurrency > 0 && p.inFlight >= p.config.maxConcurrency) continue;
        const qint64 now = QDateTime::currentMSecsSinceEpoch();
        // A wall clock set back makes the time since the last dispatch
        // negative; the interval then counts as passed instead of holding
        // the queue for as long as the clock went back.
        const qint64 since = now - p.lastDispatchMs;
        if (p.config.minIntervalMs > 0 && since >= 0 && since < p.config.minIntervalMs) {
            // The timer runs for the rest of the interval: with 1000 ms and a dispatch 300 ms ago
            // it starts at 700. An active timer is left alone, so repeated passes do not push the
            // wake-up back.
            if (p.rateTimer && !p.rateTimer->isActive())
                p.rateTimer->start(int(p.config.minIntervalMs - since));
            continue;
        }
        const QueueEntry head = q.pending.takeFirst();
        q.inFlight += 1;
        p.inFlight += 1;
        p.lastDispatchMs = now;
        inFlightEntries.insert(
            head.context.requestId, InFlightEntry { q.name, p.config.name, head.endpointName, head.state });
        // Tables are final before the signal: its slot may re-enter.
        emit readyToSend(head.context);
        return true;
    }
    return false;
}

void PolicyScheduler::release(const QString& requestId)
{
    const auto it = inFlightEntries.find(requestId);
    // An id that is not in flight (released before, drained, or sent past the queues by submit)
    // changes no count.
    if (it == inFlightEntries.end()) return;
    // Copied, because erase destroys the entry whose names are needed below.
    const InFlightEntry entry = *it;
    inFlightEntries.erase(it);
    if (const auto q = queues.find(entry.queueName); q != queues.end() && q->inFlight > 0) q->inFlight -= 1;
    if (const auto p = policies.find(entry.policyName); p != policies.end() && p->inFlight > 0)
        p->inFlight -= 1;
    processQueues();
}

QStringList PolicyScheduler::drain()
{
    // Gives the ids of pending and in-flight requests, cancelled ones included, and emits nothing;
    // the caller settles them. lastDispatchMs stays, so the rate limit still holds for the next
    // request.
    QStringList ids;
    for (QueueState& q : queues) {
        for (const QueueEntry& e : std::as_const(q.pending))
            ids.append(e.context.requestId);
        q.pending.clear();
        q.inFlight = 0;
    }
    for (auto it = inFlightEntries.cbegin(); it != inFlightEntries.cend(); ++it)
        ids.append(it.key());
    inFlightEntries.clear();
    for (PolicyState& p : policies) {
        p.inFlight = 0;
        if (p.rateTimer) p.rateTimer->stop();
    }
    return ids;
}

} // namespace WebAPI
