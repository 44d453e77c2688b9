#pragma once

#include <QtGlobal>

// Stamps of steps that a drag produces many times and that merge while they
// follow each other closely.
namespace UndoClock {

constexpr qint32 DayMs = 86400000;
constexpr qint32 MergeWindowMs = 300;

// Milliseconds since the start of the local day.
qint32 Stamp();

// The later stamp lies at most the merge window after the earlier one. The
// stamp restarts at midnight, so the difference is taken round the clock; a
// stamp from later in the day than the other is not "just before" it.
bool FollowsClosely(qint32 earlier, qint32 later);

} // namespace UndoClock
