#pragma once

#include <QString>

#include <memory>

namespace LockFiles {
class Lock;
}

// One file, one window: a window holds a lock on the project file its
// project is saved to, so that another window (a second start that found the
// first busy or stopped, a start with "--forcenew") learns that the file is
// open and says so rather than open it a second time. The lock is named by
// the file's canonical path (its links followed, so every name of one file
// is one lock) and lives in the user's runtime folder; held like the
// instance lock, it goes with the window however it ends.
namespace OpenFileClaim {

// The lock of the file; empty without a runtime folder.
QString LockPath(const QString& file);
// The two paths name one file (also one that does not exist yet).
bool SameFile(const QString& first, const QString& second);
// Takes the file's lock for this window. Null when it is held elsewhere
// (heldElsewhere then true) or when no lock can be made at all (no runtime
// folder), which proves nothing of other windows.
std::unique_ptr<LockFiles::Lock> Take(const QString& file, bool* heldElsewhere);

} // namespace OpenFileClaim
