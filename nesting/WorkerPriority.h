#pragma once

// The scheduling priority of the threads that search and cluster for a nest.

namespace FullNest {

// How far a search thread's nice value is raised above the thread that started it.
inline constexpr int WorkerNiceIncrement = 10;

// Lowers the calling thread's scheduling priority by WorkerNiceIncrement (up to the
// lowest, 19). Every thread a nest starts calls it first: a run keeps all cores
// busy, and on a loaded machine the GUI thread, left at the process's priority,
// must still win a core at once, or the progress page, Stop and Apply wait behind
// the search. Only the calling thread changes; what it starts inherits the value.
// Does nothing where threads have no nice value of their own.
void LowerWorkerPriority();

} // namespace FullNest
