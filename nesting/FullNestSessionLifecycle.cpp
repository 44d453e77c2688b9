// The session's run lifecycle: setup from a job, preparation, start and stop of the
// engine, and teardown in an order that never frees what a worker still reads.

#include "nesting/FullNestSession.h"

#include "nesting/FullNestEngine.h"
#include "nesting/FullNestJob.h"
#include "nesting/NfpCache.h"
#include "nesting/PrepareProblem.h"
#include "nesting/ShapeOutlines.h"

#include <QElapsedTimer>
#include <QString>

#include <cmath>
#include <system_error>

FullNestSession::FullNestSession() = default;

FullNestSession::~FullNestSession()
{
    if (engine) engine->Stop();
    engine.reset();
    spareCache.reset();
    // The outlines, the prepared problem and the input go with the members after this.
}

bool FullNestSession::Setup(const FullNestJob& job, QString* error, std::int64_t* elapsedMs)
{
    engine.reset();
    preparedFlag.store(false);
    QElapsedTimer timer;
    timer.start();

    options = job.MakeEngineOptions();
    partKey = job.options.partKey && !job.simpleMode;
    keyLayer = job.options.keyLayer;
    keyMaxHeight = job.options.keyMaxHeight;
    flipX = job.flipX;
    flipY = job.flipY;
    if (!job.BuildSessionInput(*this, error)) {
        if (elapsedMs) *elapsedMs = timer.elapsed();
        return false;
    }

    partOutlines.clear();
    partOutlines.reserve(parts.size());
    for (const FullNest::NestPart& part : parts) {
        QList<Shape*> shapes { shapeById.value(part.geometryId, nullptr) };
        shapes += riderShapesById.value(part.geometryId);
        partOutlines.push_back(FullNest::ShapesToContours(shapes, options, FullNest::ContourMode::Combined));
    }
    lockedOutlines.clear();
    lockedOutlines.reserve(containers.size());
    for (const FullNest::Container& container : containers) {
        std::vector<FullNest::Contours> outlines;
        for (const FullNest::LockedPart& locked : container.lockedParts)
            outlines.push_back(FullNest::ShapesToContours(
                { shapeById.value(locked.geometryId, nullptr) }, options, FullNest::ContourMode::Combined));
        lockedOutlines.push_back(std::move(outlines));
    }
    setupTime = timer.elapsed();
    if (elapsedMs) *elapsedMs = setupTime;
    return true;
}

bool PrepareNest(FullNestSession& session, QString* error, const std::function<void()>& clusteringStarts,
    std::int64_t* elapsedMs)
{
    QElapsedTimer total;
    total.start();
    const auto tolerance = static_cast<std::int64_t>(session.options.tolerance * session.options.scale);
    session.DeduplicateParts(tolerance);
    if (!FullNest::PrepareProblem(session, session.options, session.prepared, error)) {
        if (elapsedMs) *elapsedMs = total.elapsed();
        return false;
    }
    session.spareCache.reset();
    if (session.options.clustering) {
        if (clusteringStarts) clusteringStarts();
        session.spareCache = std::make_unique<FullNest::NfpCache>(session.prepared);
        session.prepared.clusterParts(*session.spareCache);
    }
    session.preparationTime = session.setupTime + total.elapsed();
    if (elapsedMs) *elapsedMs = total.elapsed();
    session.preparedFlag.exchange(true);
    return true;
}

void FullNestSession::Start(QObject* receiver, SnapshotCallback callback)
{
    if (!preparedFlag.load()) return;
    // The old engine stops and goes before the new one takes the cache.
    engine.reset();
    engine = std::make_unique<FullNest::FullNestEngine>(prepared, std::move(spareCache));
    if (configureEngine) configureEngine(*engine);
    SnapshotCallback first, second;
    if (callback) {
        first = PostingCallback(receiver, callback);
        second = PostingCallback(receiver, std::move(callback));
    }
    try {
        engine->startEngineThreads(std::move(first), std::move(second));
    } catch (const std::system_error&) {
        // Never let a run go on with some of its islands: the ones started are joined
        // and the receiver learns that the run ended.
        engine->Stop();
        engine->publishSnapshot();
    }
}

void FullNestSession::Stop()
{
    if (engine) engine->Stop();
}

bool FullNestSession::HasPlacements() const
{
    return engine && engine->isRunning() && engine->hasPlacements();
}
