/*
 * Carries application events to one receiver object, either queued through Qt or run synchronously
 * in the caller. Both routes pass through the same counter before they look at the receiver, so
 * the count moves even when the event goes nowhere. The synchronous senders build their event on
 * the stack and share deliverLaserEvent, which times the handler only when both trace hooks are
 * set and the first returns true.
 */
#include "core/LaserEventDelivery.h"

#include "core/LaserEvent.h"
#include "core/LaserEventType.h"
#include "core/LaserEvent_Arg.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <atomic>

QObject* MainWindowReceiver = nullptr;

namespace {
// Function pointers rather than std::function: constant-initialised, so they
// are valid even for events sent during static initialisation.
LaserEventTraceEnabledFn traceEnabled = nullptr;
LaserEventTraceSinkFn traceSink = nullptr;

// Posting is allowed from any thread.
std::atomic<quint64> documentEvents { 0 };

void CountDocumentEvent(unsigned type)
{
    // Works by exclusion: a type not listed here counts as a possible document change, including
    // one newly added to the enum.
    switch (type) {
    case LE_REDRAW:
    case LE_TOOL_NOTIFY:
    case LE_UNDO_CHANGED:
    case LE_FOCUS_VIEW:
    case LE_MACHINE_MOVED:
    case LE_REDRAW2:
    case LE_TOOL_SETTINGS_CHANGED:
    case LE_TOOL_STATE_CHANGED:
        return;
    default:
        documentEvents.fetch_add(1, std::memory_order_relaxed);
    }
}
} // namespace

quint64 DocumentEventCount()
{
    return documentEvents.load(std::memory_order_relaxed);
}

void SetLaserEventTrace(LaserEventTraceEnabledFn enabled, LaserEventTraceSinkFn sink)
{
    traceEnabled = enabled;
    traceSink = sink;
}

QString LaserEventTraceLine(unsigned type, qint64 elapsedNs)
{
    // Adding 500 before the integer division does the rounding: 1499 ns gives 1, 1500 ns gives 2.
    const qint64 us = (elapsedNs + 500) / 1000;
    return QStringLiteral("EV: %1 took %2 uS").arg(type).arg(us);
}

void postLaserEvent(unsigned type)
{
    CountDocumentEvent(type);
    QObject* receiver = MainWindowReceiver;
    if (!receiver) return; // nothing was allocated yet, so nothing can leak
    // The Qt queue takes ownership and deletes the event after delivery, so it has to come from
    // the heap.
    QCoreApplication::postEvent(receiver, new LaserEvent(type), Qt::NormalEventPriority);
}

bool sendLaserEvent(unsigned type)
{
    LaserEvent event(type);
    return deliverLaserEvent(&event);
}

bool sendLaserEventArg(unsigned type, void* arg)
{
    LaserEvent_Arg event(type, arg);
    return deliverLaserEvent(&event);
}

bool deliverLaserEvent(LaserEvent* event)
{
    if (event) CountDocumentEvent(static_cast<unsigned>(event->type()));
    QObject* receiver = MainWindowReceiver;
    if (!receiver || !event) return false;
    const LaserEventTraceSinkFn sink = traceSink;
    if (!sink || !traceEnabled || !traceEnabled()) return QCoreApplication::sendEvent(receiver, event);

    const unsigned type = static_cast<unsigned>(event->type());
    QElapsedTimer timer;
    timer.start();
    const bool result = QCoreApplication::sendEvent(receiver, event);
    sink(LaserEventTraceLine(type, timer.nsecsElapsed()));
    return result;
}
