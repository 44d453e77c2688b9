#pragma once

#include <functional>

class QObject;

// Runs work on the thread of context (the GUI thread for the bridge) and
// waits until it has run: what the server threads and the bridge's consumer
// use to reach the program. Unlike a blocking queued call the wait can be
// given up: while the work has not started, giveUp is asked every few
// milliseconds, and once it answers true the work is dropped and the call
// returns false. So a thread stopping the server or destroying the bridge
// never waits on a thread that itself waits for it. Work that has started is
// always waited for; it must not itself wait for the calling thread.
// Runs the work directly when called on context's thread.
bool RunOnThreadOf(QObject* context, std::function<void()> work, const std::function<bool()>& giveUp);
