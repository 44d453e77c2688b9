#include "net/rest/RestBridge.h"

#include "net/rest/RestGuiCall.h"
#include "net/rest/RestMachine.h"

#include <QDebug>
#include <QThread>
#include <QTimerEvent>

RestBridge::RestBridge(QObject* parent)
    : QObject(parent)
{
    consumer = QThread::create([this] { runConsumer(); });
    consumer->setObjectName(QStringLiteral("RestBridgeConsumer"));
    consumer->start(QThread::InheritPriority);
}

RestBridge::~RestBridge()
{
    retainCount = 0;
    if (pollTimerId != 0) {
        killTimer(pollTimerId);
        pollTimerId = 0;
    }
    if (consumer) {
        running = false;
        // A full ring wakes the consumer by itself.
        wakeRing.tryPush(0);
        // The consumer gives up a command that has not started on this thread
        // yet, so this wait cannot be a wait for ourselves.
        consumer->wait();
        delete consumer;
        consumer = nullptr;
    }
}

void RestBridge::setMachine(std::unique_ptr<RestMachine> machine)
{
    restMachine = std::move(machine);
}

void RestBridge::postSimpleCommand(const RestSimpleCommand& command)
{
    // The command before its token: a token never finds its ring empty.
    simpleRing.push(command);
    wakeRing.push(1);
}

void RestBridge::postCommand(const RestCommand& command)
{
    commandRing.push(command);
    wakeRing.push(1);
}

void RestBridge::runConsumer()
{
    const auto stopping = [this] { return !running.load(); };
    while (running) {
        wakeRing.pop();
        if (!running) break;
        RestSimpleCommand simple;
        if (simpleRing.tryPop(simple)) {
            RunOnThreadOf(
                this, [this, simple] { execute(simple); }, stopping);
            continue;
        }
        RestCommand command;
        if (commandRing.tryPop(command))
            RunOnThreadOf(
                this, [this, command = std::move(command)] { execute(command); }, stopping);
    }
}

void RestBridge::retainPolling()
{
    const bool first = retainCount == 0;
    ++retainCount;
    if (first && pollTimerId == 0) {
        pollTimerId = startTimer(PollIntervalMs, Qt::CoarseTimer);
        pollState();
    }
}

void RestBridge::releasePolling()
{
    if (retainCount == 0) {
        qDebug().noquote() << "RestBridge::releasePolling: retain count already 0 — extra release ignored";
        return;
    }
    --retainCount;
    if (retainCount == 0 && pollTimerId != 0) {
        killTimer(pollTimerId);
        pollTimerId = 0;
        clearCachedState();
    }
}

void RestBridge::clearCachedState()
{
    cachedSettings = QJsonObject();
    cachedOverrides = QJsonObject();
    cachedAux = QJsonObject();
    cachedConnection = QJsonObject();
    cachedSavedPositions = QJsonArray();
    savedPositionsSent = false;
}

void RestBridge::timerEvent(QTimerEvent* event)
{
    if (event->timerId() == pollTimerId) pollState();
}

void RestBridge::reportImportResult(bool success, const QString& error)
{
    emit fileImportCompleted(success, error);
}
