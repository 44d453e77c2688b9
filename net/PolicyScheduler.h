#pragma once

#include "net/DescriptorRecords.h"
#include "net/RequestContext.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QStringList>

#include <memory>

class QTimer;

namespace WebAPI {

struct RequestState;

// Decides when each request goes out: queues serialise, policies limit
// concurrency and rate, equal requests may share one answer. Sends nothing
// itself; readyToSend releases one request at a time.
class PolicyScheduler : public QObject
{
    Q_OBJECT
public:
    explicit PolicyScheduler(QObject* parent = nullptr);

    void applyDescriptor(const QHash<QString, QueueConfig>& queues, const QStringList& queueOrder,
        const QHash<QString, PolicyConfig>& policies, const QHash<QString, EndpointConfig>& endpoints);
    // False when merged: state then refers to the request it was merged into.
    bool submit(
        const QString& endpointName, const RequestContext& context, std::shared_ptr<RequestState>& state);
    void release(const QString& requestId);
    QStringList drain();

signals:
    void readyToSend(const WebAPI::RequestContext& context);

private:
    struct QueueEntry
    {
        RequestContext context;
        std::shared_ptr<RequestState> state;
        QString endpointName;
        QString policyName;
    };
    struct QueueState
    {
        QString name;
        int maxConcurrency = 1;
        QStringList waitsFor;
        QList<QueueEntry> pending;
        int inFlight = 0;
    };
    struct PolicyState
    {
        PolicyConfig config;
        int inFlight = 0;
        qint64 lastDispatchMs = 0;
        QTimer* rateTimer = nullptr;
    };
    struct InFlightEntry
    {
        QString queueName;
        QString policyName;
        QString endpointName;
        std::shared_ptr<RequestState> state;
    };

    void processQueues();
    bool dispatchOne();
    std::shared_ptr<RequestState> mergeCandidate(
        const PolicyState& policy, const QueueState& queue, const QString& endpointName) const;

    QStringList queueOrder;
    QHash<QString, QueueState> queues;
    QHash<QString, PolicyState> policies;
    QHash<QString, QString> endpointPolicy;
    QHash<QString, InFlightEntry> inFlightEntries;
};

} // namespace WebAPI
