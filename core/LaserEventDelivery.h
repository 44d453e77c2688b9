#pragma once

#include <QString>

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

// Timing trace of synchronous deliveries. Core cannot see the log switch or
// the log itself, so the application hands both in; with either missing there
// is no trace.
using LaserEventTraceEnabledFn = bool (*)();
using LaserEventTraceSinkFn = void (*)(const QString& line);
void SetLaserEventTrace(LaserEventTraceEnabledFn enabled, LaserEventTraceSinkFn sink);

// "EV: <type> took <us> uS", the microseconds rounded half up.
QString LaserEventTraceLine(unsigned type, qint64 elapsedNs);
