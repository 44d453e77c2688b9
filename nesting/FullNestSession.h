#pragma once

// One nesting run: its options, the nesting input built from a job's rows (nest
// parts, containers with their locked parts, and the project shapes behind every
// geometry id), the outlines the user interface draws, and the prepared problem
// handed to the engine.

#include "nesting/FullNest.h"

#include <QHash>
#include <QList>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class FullNestJob;
class QObject;
class QString;
class Shape;

namespace FullNest {
class FullNestEngine;
}

class FullNestSession
{
public:
    FullNestSession();
    FullNestSession(const FullNestSession&) = delete;
    FullNestSession& operator=(const FullNestSession&) = delete;
    // Stops a running engine and joins its workers before the problem they read goes.
    ~FullNestSession();

    // Marks every nest part that has the geometry of an earlier one, up to a turn
    // by a multiple of 90 degrees that its rotation step allows and a move, as a copy
    // of that part: owner, owner angle and owner offset say how the owner's
    // contours, turned and moved, give this part's (within the tolerance, in units,
    // and up to where each ring starts). Mirrored copies are not looked for; parts
    // must agree in vertex count, rotation step and mirror permission.
    void DeduplicateParts(std::int64_t tolerance);

    bool isPrepared() const { return preparedFlag.load(); }

    // ---- Self-check (FullNestSessionChecks.cpp) -------------------------------
    // The problems of a result, found without the engine's own geometry: pairs of
    // copies on one sheet of one container that share more than 0.0001 of the
    // smaller one's area, plus copies with more than 0.0001 of their area outside
    // their container's outline. Each copy is its nest part's outline turned (mirror
    // first) and moved as the placement says.
    int CheckPlacements(const std::vector<FullNest::ResultPlacement>& placements) const;

    // ---- Run (FullNestSessionRun.cpp) -----------------------------------------
    using SnapshotCallback = std::function<void(const FullNest::EngineSnapshot&)>;
    // A callback for the engine's threads: every call copies the snapshot and
    // queues the caller's callback with the copy on the receiver's thread. A call
    // still queued when the receiver goes is dropped with it.
    static SnapshotCallback PostingCallback(QObject* receiver, SnapshotCallback callback);

    // Takes the job's options, key settings and nesting input, and the outlines the
    // wizard draws; an engine of an earlier run is stopped and destroyed first. False
    // with the input builder's message in error (when given). GUI thread.
    bool Setup(const FullNestJob& job, QString* error, std::int64_t* elapsedMs = nullptr);
    // Builds a new engine over the prepared problem (the spare cache goes with it;
    // an earlier engine is stopped and destroyed) and starts it; every snapshot
    // reaches the callback on the receiver's thread. Does nothing unless the problem
    // is prepared. A worker that cannot be created stops the run: the started ones
    // are joined and the finished engine publishes one last snapshot.
    void Start(QObject* receiver, SnapshotCallback callback);
    // Stops the engine but keeps it, so that its result can still be applied.
    void Stop();
    // The engine runs and the running stage's best places something.
    bool HasPlacements() const;
    // Another container can be started now: the run is staged, something is left
    // to place and a further copy or container exists. False without an engine.
    bool CanAdvance() const;
    // Closes the running stage so that the search goes on with the next container
    // copy (or the run ends when there is none); nothing without a running stage.
    void AdvanceContainer();
    // ---- Applying a result (FullNestSessionApply.cpp) -------------------------
    // Stops the engine and moves the project's shapes onto the best placements as
    // one undo group "Full Nest": further copies are cloned; each further sheet goes
    // on a page of its own (output 0), beside the first (1) or in a grid (2) with its
    // container, cut-outs and locked shapes; part keys add their labels and a "Key"
    // page. False with the reason in error when there is nothing to apply; warning
    // (when given) says how many locked shapes the sheets cannot all hold.
    bool ApplyResult(QString* error, QString* warning, int output);

    // The problems of the current result (CheckPlacements), 0 without an engine;
    // with any, the layout is drawn into "FullNestOutside.png" in the working
    // directory for a look. The engine keeps running.
    int CheckResult() const;

    // The united outline of the locked shapes on a prepared container record, as
    // the wizard draws them.
    FullNest::Contours LockedOutline(int preparedContainer) const;
    // The test run's setup: Setup, then PrepareNest on this thread.
    bool PrepareForTest(const FullNestJob& job, QString* error);
    // The insertion test of a test run: stops the engine, gives the separator the
    // seconds to fit the parts still unplaced into the best layout, and draws the
    // closest failed insertion into "FullNestInsertClosest.png" in the working
    // directory. The run's result stays as it was. Nothing without an engine.
    void InsertTest(int seconds);
    FullNest::FullNestEngine* currentEngine() const { return engine.get(); }

    std::unique_ptr<FullNest::FullNestEngine> engine;
    // The cache preparation made for clustering, kept until the next engine takes it.
    std::unique_ptr<FullNest::NfpCache> spareCache;
    // Applied to each new engine before it starts; tests set the hardware thread count
    // or a thread starter that fails.
    std::function<void(FullNest::FullNestEngine&)> configureEngine;

    // ---- Nesting input ------------------------------------------------------
    std::vector<FullNest::NestPart> parts;
    std::vector<FullNest::Container> containers;
    // Geometry id -> the project shape of the part request, container or locked shape.
    QHash<quint64, Shape*> shapeById;
    // Geometry id -> the shapes riding with a nest part, or a container's cut-outs.
    QHash<quint64, QList<Shape*>> riderShapesById;

    // ---- Run settings -------------------------------------------------------
    FullNest::EngineOptions options;
    bool partKey = false;
    int keyLayer = 0; // 0..29
    double keyMaxHeight = 25.0; // millimetres
    // Further sheets laid out on the current page go to negative x (flipX) and their
    // rows towards positive y (flipY): the project's mirroring.
    bool flipX = false;
    bool flipY = false;

    // ---- Prepared problem ---------------------------------------------------
    FullNest::PreparedNest prepared;
    // Per nest part, the flattened outline of its shapes (its own and its riders'),
    // and per container the outline of each locked shape: what the wizard draws.
    std::vector<FullNest::Contours> partOutlines;
    std::vector<std::vector<FullNest::Contours>> lockedOutlines;
    std::atomic<bool> preparedFlag { false }; // the prepared problem is complete
    std::int64_t setupTime = 0; // milliseconds
    std::int64_t preparationTime = 0; // milliseconds, the setup time included
};

// De-duplication, the prepared problem and clustering (with a spare cache) for a set
// up session; the notification is called on this thread before clustering starts.
// Runs off the GUI thread. False with PrepareProblem's message in error (when given);
// the session then stays unprepared.
bool PrepareNest(FullNestSession& session, QString* error, const std::function<void()>& clusteringStarts,
    std::int64_t* elapsedMs = nullptr);
