#include "core/LaserEventDelivery.h"

#include "core/LaserEvent.h"
#include "core/LaserEvent_Arg.h"

#include <QCoreApplication>
#include <QElapsedTimer>

QObject* MainWindowReceiver = nullptr;

namespace {
// Function pointers rather than std::function: constant-initialised, so they
// are valid even for events sent during static initialisation.
LaserEventTraceEnabledFn traceEnabled = nullptr;
LaserEventTraceSinkFn traceSink = nullptr;
} // namespace

void SetLaserEventTrace(LaserEventTraceEnabledFn enabled, LaserEventTraceSinkFn sink)
{
    traceEnabled = enabled;
    traceSink = sink;
}

QString LaserEventTraceLine(unsigned type, qint64 elapsedNs)
{
    const qint64 us = (elapsedNs + 500) / 1000;
    return QStringLiteral("EV: %1 took %2 uS").arg(type).arg(us);
}

void postLaserEvent(unsigned type)
{
    QObject* receiver = MainWindowReceiver;
    if (!receiver) return; // nothing was allocated yet, so nothing can leak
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
