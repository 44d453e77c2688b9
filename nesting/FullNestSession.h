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
#include <vector>

class QObject;
class Shape;

class FullNestSession
{
public:
    FullNestSession() = default;
    FullNestSession(const FullNestSession&) = delete;
    FullNestSession& operator=(const FullNestSession&) = delete;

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
    std::atomic<bool> preparedFlag{false}; // the prepared problem is complete
    std::int64_t setupTime = 0; // milliseconds
};
