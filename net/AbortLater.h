#pragma once

#include <QObject>

#include <utility>

namespace WebAPI {

// Lets go of a request or connection that may still run: `held` is cleared
// first, its signals no longer reach `owner` (so its abort's own signals
// reach nobody), it stops at once and is deleted at the next events.
// `held` is a plain pointer or a QPointer.
template<class Held> void AbortLater(Held& held, const QObject* owner)
{
    const auto running = std::exchange(held, nullptr);
    if (!running) return;
    running->disconnect(owner);
    running->abort();
    running->deleteLater();
}

} // namespace WebAPI
