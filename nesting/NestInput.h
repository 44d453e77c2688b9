#pragma once

// The nesting input of a run from its requests: nest parts (each with the parts
// riding with it), containers less their cut-outs, and locked parts, under geometry
// ids numbered from 1 in creation order (the parts, then each container followed by
// its locked parts). GUI thread only: it reads project shapes.

#include "nesting/FullNest.h"

#include <vector>

class FullNestSession;
class QString;

namespace FullNest {

// Replaces the parts, containers, shapeById and riderShapesById of the session. A
// request that flattens to nothing, a locked shape that flattens to nothing and a
// container without outline are left out (their ids stay used). Fails with "There
// are no closed or open shapes to nest." when no part was made and with "The
// container must be a closed shape." when no container was; the session then holds
// what was built so far and must not be prepared.
bool BuildInput(const std::vector<PartRequest>& partRequests,
    const std::vector<ContainerRequest>& containerRequests, const EngineOptions& options,
    FullNestSession& session, QString* error);

} // namespace FullNest
