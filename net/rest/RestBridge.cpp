#include "net/rest/RestBridge.h"

#include "net/rest/RestGuiCall.h"
#include "net/rest/RestMachine.h"
#include "net/rest/RestMachineChecks.h"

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

namespace {

// What must act at once, whatever runs on the GUI thread.
bool IsUrgent(const RestSimpleCommand& command)
{
    return std::holds_alternative<RestSimple::JobStop>(command)
        || std::holds_alternative<RestSimple::JobPause>(command)
        || std::holds_alternative<RestSimple::JogStop>(command)
        || std::holds_alternative<RestSimple::AuxStop>(command);
}

bool IsStop(const RestSimpleCommand& command)
{
    return std::holds_alternative<RestSimple::JobStop>(command)
        || std::holds_alternative<RestSimple::JogStop>(command);
}

// Commands that would move the machine or switch an output after a stop.
bool StopCancels(const RestCommand& command)
{
    return !std::holds_alternative<RestCmd::JogSettings>(command)
        && !std::holds_alternative<RestCmd::AddSavedPosition>(command)
        && !std::holds_alternative<RestCmd::SpindleSpeed>(command)
        && !std::holds_alternative<RestCmd::SetUnits>(command)
        && !std::holds_alternative<RestCmd::ImportFile>(command)
        && !std::holds_alternative<RestCmd::OpenFile>(command);
}

} // namespace

void RestBridge::postSimpleCommand(const RestSimpleCommand& command)
{
    if (IsUrgent(command)) {
        if (IsStop(command)) stopsPosted.fetch_add(1);
        // The consumer may be waiting for a command that waits for the user
        // (a message box): the event queue is served even then.
        QMetaObject::invokeMethod(
            this, [this, command] { execute(command); }, Qt::QueuedConnection);
        return;
    }
    // The command before its token: a token never finds its ring empty.
    simpleRing.push({ command, stopsPosted.load() });
    wakeRing.push(1);
}

void RestBridge::postCommand(const RestCommand& command)
{
    commandRing.push({ command, stopsPosted.load() });
    wakeRing.push(1);
}

void RestBridge::runConsumer()
{
    const auto stopping = [this] { return !running.load(); };
    while (running) {
        wakeRing.pop();
        if (!running) break;
        Queued<RestSimpleCommand> simple;
        if (simpleRing.tryPop(simple)) {
            // A start or a spindle switched on after a stop was asked for would undo it.
            if (cancelledByStop(simple.stops)) continue;
            // Looked at again where it runs: a stop may come between the pop
            // and the GUI thread's turn.
            RunOnThreadOf(
                this,
                [this, command = simple.command, stops = simple.stops] {
                    if (!cancelledByStop(stops)) execute(command);
                },
                stopping);
            continue;
        }
        Queued<RestCommand> record;
        if (!commandRing.tryPop(record)) continue;
        if (cancelledByStop(record.stops) && StopCancels(record.command)) {
            qDebug().noquote() << "RestBridge: a command queued before a stop was dropped";
            continue;
        }
        RunOnThreadOf(
            this,
            [this, command = std::move(record.command), stops = record.stops] {
                if (cancelledByStop(stops) && StopCancels(command)) {
                    qDebug().noquote() << "RestBridge: a command queued before a stop was dropped";
                    return;
                }
                execute(command);
            },
            stopping);
    }
}

RestMachineSnapshot RestBridge::machineSnapshot() const
{
    QMutexLocker lock(&snapshotMutex);
    return polledSnapshot;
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
