#include "net/ApiClient.h"

#include "net/ApiEngine.h"
#include "net/ApiError.h"
#include "net/PolicyScheduler.h"
#include "net/RequestState.h"

#include <QDebug>
#include <QPointer>

namespace WebAPI {

ApiClient::ApiClient(QObject* parent)
    : QObject(parent)
    , engine(new ApiEngine)
    , cancelGuard(std::make_shared<CancelGuard>())
{
    cancelGuard->client = this;
    qRegisterMetaType<WebAPI::RequestHandle>("WebAPI::RequestHandle");
    qRegisterMetaType<std::shared_ptr<WebAPI::RequestState>>("std::shared_ptr<WebAPI::RequestState>");
    qRegisterMetaType<WebAPI::RequestContext>("WebAPI::RequestContext");
    qRegisterMetaType<WebAPI::RawResponse>("WebAPI::RawResponse");
    thread.setObjectName(QStringLiteral("WebAPI engine"));

    connect(&thread, &QThread::finished, engine, &QObject::deleteLater);
    connect(this, &ApiClient::_callRequested, engine, &ApiEngine::onCallRequested, Qt::QueuedConnection);
    connect(
        this, &ApiClient::_connectRequested, engine, &ApiEngine::onConnectRequested, Qt::QueuedConnection);
    connect(this, &ApiClient::_disconnectRequested, engine, &ApiEngine::onDisconnectRequested,
        Qt::QueuedConnection);
    connect(this, &ApiClient::_cancelRequested, engine, &ApiEngine::onCancelRequested, Qt::QueuedConnection);

    connect(
        engine, &ApiEngine::connected, this,
        [this] {
            connectedFlag.store(true);
            emit connected();
        },
        Qt::QueuedConnection);
    connect(
        engine, &ApiEngine::disconnected, this,
        [this] {
            connectedFlag.store(false);
            emit disconnected();
        },
        Qt::QueuedConnection);
    connect(engine, &ApiEngine::connectionError, this, &ApiClient::connectionError, Qt::QueuedConnection);
    connect(engine, &ApiEngine::serverPush, this, &ApiClient::serverPush, Qt::QueuedConnection);
    connect(
        engine, &ApiEngine::requestFinished, this,
        [this](const std::shared_ptr<RequestState>& s) { emit requestFinished(RequestHandle(s)); },
        Qt::QueuedConnection);
}

ApiClient::~ApiClient()
{
    shutdown();
}

bool ApiClient::isShutDown() const
{
    return cancelGuard->closed.load();
}

bool ApiClient::loadDescriptor(const QString& path)
{
    if (!engine || engineThreadStarted) return false;
    ApiDescriptor descriptor;
    if (!descriptor.loadFile(path)) {
        qDebug().noquote() << "[WebAPI]" << descriptor.errorText;
        return false;
    }
    engine->config = descriptor;
    buildEndpointTimeouts();
    engine->scheduler()->applyDescriptor(
        descriptor.queues, descriptor.queueOrder, descriptor.policies, descriptor.endpoints);
    return true;
}

void ApiClient::buildEndpointTimeouts()
{
    endpointTimeouts.clear();
    const ApiDescriptor& d = engine->config;
    for (const EndpointConfig& ep : d.endpoints) {
        const PolicyConfig* p = d.policyOfEndpoint(ep.name);
        Timeouts t;
        t.request = p ? p->requestTimeoutMs : 10000;
        t.response = p ? p->responseTimeoutMs : 10000;
        t.stall = d.stallTimeoutOf(ep);
        endpointTimeouts.insert(ep.name, t);
    }
}

void ApiClient::setLogFlag(int flag)
{
    if (engine && !engineThreadStarted) engine->trafficLogFlag = flag != 0;
}

void ApiClient::setPlaceholderResolver(const PlaceholderResolver& resolver)
{
    if (engine && !engineThreadStarted) engine->placeholderResolver = resolver;
}

void ApiClient::setDefaultParams(const QVariantMap& params)
{
    std::lock_guard<std::mutex> lock(paramsMutex);
    defaultParams = params;
}

void ApiClient::connectToServer(const QVariantMap& connectionParams)
{
    if (!engine) return;
    if (!engineThreadStarted) {
        engine->moveToThread(&thread);
        thread.start(QThread::InheritPriority);
        engineThreadStarted = true;
    }
    emit _connectRequested(connectionParams);
}

void ApiClient::requestDisconnect()
{
    emit _disconnectRequested();
}

RequestHandle ApiClient::call(const QString& endpointName, const QVariantMap& params)
{
    return call(endpointName, params, QByteArray());
}

RequestHandle ApiClient::call(
    const QString& endpointName, const QVariantMap& params, const QByteArray& binaryPayload)
{
    auto state = std::make_shared<RequestState>();
    state->endpointName = endpointName;
    if (!engine || cancelGuard->closed.load()) {
        state->settled.store(true);
        state->finished.store(true);
        state->promise.set_exception(
            std::make_exception_ptr(ApiError(ApiError::Cancelled, QStringLiteral("Client is shut down"))));
        return RequestHandle(state);
    }
    QVariantMap merged;
    {
        std::lock_guard<std::mutex> lock(paramsMutex);
        merged = defaultParams;
    }
    for (auto it = params.constBegin(); it != params.constEnd(); ++it)
        merged.insert(it.key(), it.value());
    if (const auto t = endpointTimeouts.constFind(endpointName); t != endpointTimeouts.constEnd()) {
        state->requestTimeoutMs.store(t->request);
        state->responseTimeoutMs.store(t->response);
        state->stallTimeoutMs.store(t->stall);
    }
    std::weak_ptr<RequestState> weak = state;
    std::shared_ptr<CancelGuard> guard = cancelGuard;
    state->cancelFn = [guard, weak] {
        std::lock_guard<std::mutex> lock(guard->mutex);
        if (guard->closed.load() || !guard->client) return;
        const std::shared_ptr<RequestState> s = weak.lock();
        if (!s) return;
        const QString id = s->requestId();
        if (!id.isEmpty()) emit guard->client->_cancelRequested(id);
    };
    emit _callRequested(endpointName, merged, binaryPayload, state);
    return RequestHandle(state);
}

void ApiClient::shutdown()
{
    {
        std::lock_guard<std::mutex> lock(cancelGuard->mutex);
        if (cancelGuard->closed.load()) return;
        cancelGuard->closed.store(true);
        cancelGuard->client = nullptr;
    }
    if (engineThreadStarted) {
        const QPointer<QObject> engineAlive(engine);
        engine->disconnect(this);
        // Wait for the engine to fail its open requests: a quit thread
        // drops events still queued to it.
        if (thread.isRunning() && QThread::currentThread() != &thread)
            QMetaObject::invokeMethod(
                engine, &ApiEngine::onDisconnectRequested, Qt::BlockingQueuedConnection);
        else
            emit _disconnectRequested();
        thread.quit();
        // Never terminated: a thread cancelled inside Qt's code unwinds
        // through functions that may not throw, and the program ends. Its
        // work is bounded (every answer is), so it ends soon.
        if (!thread.wait(5000)) {
            qWarning() << "[WebAPI] the engine's thread is still busy after 5 s; waiting for it";
            thread.wait();
        }
        if (!engineAlive.isNull()) delete engine;
    } else {
        delete engine;
    }
    engine = nullptr;
    connectedFlag.store(false);
}

} // namespace WebAPI
