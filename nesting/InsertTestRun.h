#pragma once

// The insertion test of a nesting test run: after the run has stopped, the
// separator gets a few seconds to fit the parts still unplaced into the run's best
// layout, and the closest failed attempt is drawn for a look. The run's result is
// left as it was.

#include "nesting/FullNest.h"

#include <QString>

namespace FullNest {

class NfpCache;

// The failed insertion's layout, the failed item (highlighted) included, drawn as
// DrawLayoutPicture draws a layout.
bool DrawClosestFailure(const PreparedNest& problem, const Layout& layout, int item, const QString& path);

// Works on copies of the snapshot's layouts: the current best, or the last finished
// stage when the current one has nothing placed. True when an insertion failed and
// its closest attempt was drawn into the file at path (an existing file replaced).
bool RunInsertTest(const PreparedNest& problem, NfpCache& cache, const EngineSnapshot& snapshot, int seconds,
    const QString& path);

} // namespace FullNest
