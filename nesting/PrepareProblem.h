#pragma once

// The nesting input of a session turned into the problem the engine reads: the
// usable free region of every container copy (its outline shrunk by the border,
// less its locked parts), one working outline per distinct part geometry (grown by
// half the spacing, small holes filled, narrow slots closed, simplified outward)
// with the orientations that fit some container, and one item per placeable copy.
// Single-threaded; reads the session and writes only the prepared record.

#include "nesting/FullNest.h"

class FullNestSession;
class QString;

namespace FullNest {

// Resets prepared, then fills it. False with a translated message in error (when
// given) on: no nest parts, no container, a scale of 0 or less, part ids out of
// order, invalid geometry owners, or no usable container area; prepared is then
// incomplete. A part no orientation of which fits any container goes to
// unplaceable without failing. The session's parts are not changed: unset
// geometry owners are filled in the copy.
bool PrepareProblem(
    const FullNestSession& session, const EngineOptions& options, PreparedNest& prepared, QString* error);

} // namespace FullNest
