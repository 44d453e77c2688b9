// The run half of the session: how the engine's snapshots reach the caller.

#include "nesting/FullNestSession.h"

#include <QMetaObject>
#include <QObject>
#include <QPointer>

FullNestSession::SnapshotCallback FullNestSession::PostingCallback(QObject* receiver, SnapshotCallback callback)
{
    return [receiver = QPointer<QObject>(receiver), callback = std::move(callback)](const FullNest::EngineSnapshot& s) {
        if (!receiver) return;
        QMetaObject::invokeMethod(
            receiver.data(), [callback, copy = s] { callback(copy); }, Qt::QueuedConnection);
    };
}
