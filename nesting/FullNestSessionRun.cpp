// The run half of the session: how the engine's snapshots reach the caller.

#include "nesting/FullNestSession.h"

#include "nesting/FullNestEngine.h"
#include "nesting/InsertTestRun.h"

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

bool FullNestSession::CanAdvance() const
{
    return engine && engine->canAdvance();
}

void FullNestSession::AdvanceContainer()
{
    if (!engine) return;
    const std::shared_ptr<const FullNest::FullNestEngine::Stage> stage = engine->currentStage();
    if (stage) engine->completeStage(stage->number);
}

void FullNestSession::InsertTest(int seconds)
{
    if (!engine || seconds <= 0) return;
    engine->Stop();
    const FullNest::EngineSnapshot s = engine->snapshot();
    FullNest::RunInsertTest(prepared, engine->cache(), s, seconds, QStringLiteral("FullNestInsertClosest.png"));
}
