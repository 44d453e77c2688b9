/*
 * Turns part and container requests into the contours, ids and shape lookups of a session.
 * BuildInput flattens the usable part requests into entries, finds the entry each rider finally
 * rides with, and makes one part per remaining entry with its riders' contours combined in.
 * Containers follow, less their cut-outs and with their locked parts. One id counter serves all of
 * them, and riderShapesById holds a container's cut-outs as well as a part's riders.
 */
#include "nesting/NestInput.h"

#include "nesting/FullNestSession.h"
#include "nesting/PolygonKernels.h"
#include "nesting/PreparationHelpers.h"
#include "nesting/ShapeOutlines.h"
#include "shapes/Shape.h"

#include <cmath>

namespace FullNest {

namespace {

// The request field indexes partRequests while ridesWith indexes the entries, and the two differ
// once a request is skipped: with request 0 dropped, request 1 is entry 0.
struct RequestEntry
{
    int request = 0;
    Contours contours;
    int ridesWith = -1; // index of another entry
};

bool NestsByMergedOutline(const Shape* shape, const EngineOptions& options)
{
    const ShapeType type = shape->GetType();
    return options.mergeOutlines && (type == ShapeType::Text || type == ShapeType::Group);
}

Contours FlattenAlone(Shape* shape, const EngineOptions& options)
{
    Contours contours = ShapesToContours({ shape }, options, ContourMode::Combined);
    if (!contours.empty() && NestsByMergedOutline(shape, options))
        contours = MergeOutlines(contours, options);
    return contours;
}

} // namespace

bool BuildInput(const std::vector<PartRequest>& partRequests,
    const std::vector<ContainerRequest>& containerRequests, const EngineOptions& options,
    FullNestSession& session, QString* error)
{
    session.parts.clear();
    session.containers.clear();
    session.shapeById.clear();
    session.riderShapesById.clear();

    std::vector<RequestEntry> entries;
    // Stays -1 for a skipped request, so a rider whose host was skipped becomes a part of its own.
    std::vector<int> entryOfRequest(partRequests.size(), -1);
    for (std::size_t i = 0; i < partRequests.size(); ++i) {
        const PartRequest& r = partRequests[i];
        if (!r.shape || r.count < 1) continue;
        Contours contours = FlattenAlone(r.shape, options);
        if (contours.empty()) continue;
        entryOfRequest[i] = static_cast<int>(entries.size());
        entries.push_back({ static_cast<int>(i), std::move(contours), -1 });
    }
    // Hosts are linked in a second pass because a rider may come before its host in the requests.
    for (RequestEntry& e : entries) {
        const int r = partRequests[static_cast<std::size_t>(e.request)].ridesWith;
        if (r >= 0 && r < static_cast<int>(partRequests.size()))
            e.ridesWith = entryOfRequest[static_cast<std::size_t>(r)];
    }
    // The entry a rider's chain ends at; -1 for a chain that loops (only requests
    // made by hand can), whose entries then nest on their own.
    const auto rootOf = [&entries](int j) {
        // A chain without a loop takes fewer hops than there are entries, so running out of steps
        // proves a loop.
        for (std::size_t steps = 0; steps <= entries.size(); ++steps) {
            const int next = entries[static_cast<std::size_t>(j)].ridesWith;
            if (next < 0) return j;
            j = next;
        }
        return -1;
    };
    std::vector<int> roots(entries.size());
    for (std::size_t j = 0; j < entries.size(); ++j)
        roots[j] = rootOf(static_cast<int>(j));

    GeometryId nextId = 1;
    for (std::size_t j = 0; j < entries.size(); ++j) {
        // Skips entries that their root takes in below: if 2 rides with 1 and 1 with 0, part 0
        // gets both. A looping entry has root -1, so it passes and gathers no riders.
        if (entries[j].ridesWith >= 0 && roots[j] >= 0) continue;
        const PartRequest& r = partRequests[static_cast<std::size_t>(entries[j].request)];
        NestPart part;
        part.id = static_cast<int>(session.parts.size());
        part.geometryId = nextId++;
        // Count, rotation step and mirroring come from the root's request; those of its riders are
        // not used.
        part.count = r.count;
        part.rotationStep = r.rotationStep;
        part.mirrorAllowed = r.mirrorAllowed;
        session.shapeById.insert(part.geometryId, r.shape);
        std::vector<Contours> lists { entries[j].contours };
        QList<Shape*> riders;
        for (std::size_t k = 0; k < entries.size(); ++k) {
            if (k == j || roots[k] != static_cast<int>(j)) continue;
            lists.push_back(entries[k].contours);
            riders.append(partRequests[static_cast<std::size_t>(entries[k].request)].shape);
        }
        if (!riders.isEmpty()) session.riderShapesById.insert(part.geometryId, riders);
        part.contours = CombineOutlines(lists);
        session.parts.push_back(std::move(part));
    }
    if (session.parts.empty()) return Fail(error, "There are no closed or open shapes to nest.");

    for (const ContainerRequest& request : containerRequests) {
        if (!request.shape) continue;
        Container container;
        container.geometryId = nextId;
        container.copies = request.copies;
        container.contours = ContainerOutline(request.shape, options);
        session.shapeById.insert(container.geometryId, request.shape);
        if (!request.cutOutShapes.empty()) {
            const QList<Shape*> cutOuts(request.cutOutShapes.begin(), request.cutOutShapes.end());
            container.contours = ClipContours(
                container.contours, 3, ShapesToContours(cutOuts, options, ContourMode::Combined));
            session.riderShapesById.insert(container.geometryId, cutOuts);
        }
        // Advanced before the locked parts, so a container with id 5 has locked parts from 6 on.
        ++nextId;
        for (const LockedRequest& locked : request.lockedShapes) {
            if (!locked.shape) continue;
            LockedPart part;
            part.geometryId = nextId++;
            session.shapeById.insert(part.geometryId, locked.shape);
            part.contours = FlattenAlone(locked.shape, options);
            // A locked count below 1 is raised to 1, whereas a part request with such a count is
            // dropped.
            part.count = std::max(1, locked.count);
            if (!part.contours.empty()) container.lockedParts.push_back(std::move(part));
        }
        if (!container.contours.empty()) session.containers.push_back(std::move(container));
    }
    if (session.containers.empty()) return Fail(error, "The container must be a closed shape.");
    return true;
}

} // namespace FullNest
