// The run half of the session: how the engine's snapshots reach the caller.

#include "nesting/FullNestSession.h"

#include "nesting/ContourHelpers.h"
#include "nesting/FullNestEngine.h"
#include "nesting/InsertTestRun.h"
#include "nesting/PolygonKernels.h"

#include <QMetaObject>
#include <QObject>
#include <QPointer>

FullNestSession::SnapshotCallback FullNestSession::PostingCallback(
    QObject* receiver, SnapshotCallback callback)
{
    // The callback is held by value because the engine calls this long after the function has
    // returned. The snapshot arrives by reference and the queued call runs later, hence the copy.
    return [receiver = QPointer<QObject>(receiver), callback = std::move(callback)](
               const FullNest::EngineSnapshot& s) {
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
    // The shared pointer keeps the stage alive until its number is read, even if the engine moves
    // on meanwhile.
    const std::shared_ptr<const FullNest::FullNestEngine::Stage> stage = engine->currentStage();
    if (stage) engine->completeStage(stage->number);
}

void FullNestSession::InsertTest(int seconds)
{
    // Zero or negative seconds return before the stop, so a running engine is left alone.
    if (!engine || seconds <= 0) return;
    engine->Stop();
    const FullNest::EngineSnapshot s = engine->snapshot();
    FullNest::RunInsertTest(
        prepared, engine->cache(), s, seconds, QStringLiteral("FullNestInsertClosest.png"));
}

FullNest::Contours FullNestSession::LockedOutline(int preparedContainer) const
{
    // Two lookups: the prepared record names its input container and the locked parts it holds,
    // and those index the outlines that Setup stored. A bad container index gives an empty
    // outline, a bad locked index is skipped.
    if (preparedContainer < 0 || preparedContainer >= static_cast<int>(prepared.containers.size())) return {};
    const FullNest::PreparedContainer& record
        = prepared.containers[static_cast<std::size_t>(preparedContainer)];
    if (record.container < 0 || record.container >= static_cast<int>(lockedOutlines.size())) return {};
    const std::vector<FullNest::Contours>& outlines
        = lockedOutlines[static_cast<std::size_t>(record.container)];
    FullNest::Paths64 rings;
    for (const int locked : record.lockedParts) {
        if (locked < 0 || locked >= static_cast<int>(outlines.size())) continue;
        const FullNest::Paths64 more = FullNest::ContoursToPaths(outlines[static_cast<std::size_t>(locked)]);
        rings.insert(rings.end(), more.begin(), more.end());
    }
    // Under even-odd a hole ring stays empty whichever way it runs.
    return FullNest::UnionToContours(rings, FullNest::FillRule::EvenOdd);
}

bool FullNestSession::PrepareForTest(const FullNestJob& job, QString* error)
{
    // When Setup fails, PrepareNest is not called and the error keeps Setup's message. The empty
    // notification is allowed, as PrepareNest tests it before the call.
    return Setup(job, error) && PrepareNest(*this, error, {});
}
