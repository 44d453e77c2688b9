#pragma once

#include <QString>
#include <QtGlobal>

class QObject;
class LaserEvent;

// The main window, the only receiver of application events. Null until the
// main window exists and again once the event loop has returned.
extern QObject* MainWindowReceiver;

// Posting is safe from any thread; without a receiver the event is dropped.
void postLaserEvent(unsigned type);

// Synchronous delivery, GUI thread only: the handler has run when these
// return, and its result is returned. False when there is no receiver.
bool sendLaserEvent(unsigned type);
bool sendLaserEventArg(unsigned type, void* arg);
bool deliverLaserEvent(LaserEvent* event);

// How many events that may report a change of the document have been sent
// or posted so far, with a receiver or without; the pure repaint and
// notification types do not count. Caches of document state keep the value
// they were built at to know whether they are still current.
quint64 DocumentEventCount();

// Timing trace of synchronous deliveries. Core cannot see the log switch or
// the log itself, so the application hands both in; with either missing there
// is no trace.
using LaserEventTraceEnabledFn = bool (*)();
using LaserEventTraceSinkFn = void (*)(const QString& line);
void SetLaserEventTrace(LaserEventTraceEnabledFn enabled, LaserEventTraceSinkFn sink);

// "EV: <type> took <us> uS", the microseconds rounded half up.
QString LaserEventTraceLine(unsigned type, qint64 elapsedNs);
