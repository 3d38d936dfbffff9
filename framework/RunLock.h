// One run at a time on the machine. A run holds an exclusive lock on two things in the log
// folder, from its start to its end: a folder (0700) and a file (0600), both root's, which no
// other user can open, and so none can lock. One found with another owner or a wider mode is
// replaced before it is used: whoever had it open may hold its lock. Removing or renaming
// either lets no second run in, as the other still keeps it out. The flash tool inherits both,
// so that a tool whose parent was killed keeps the next run out until the tool itself has
// ended.
#pragma once

#include <span>
#include <string>

namespace framework {

enum class RunLockState { Held, Busy, Failed };

// Takes the lock without waiting; on Failed, reason says why. Asking again in the same process
// keeps the lock already held. Call only once the log folder has been found safe.
RunLockState AcquireRunLock(std::string& reason);

// The lock's descriptors, for a child that must hold the lock too; empty while none is held.
std::span<const int> RunLockDescriptors();

// Lets the lock go for every holder at once (the open file descriptions are shared), so that
// a process the flash tool left running keeps no later run out. For a run that ends normally.
void ReleaseRunLock();

}  // namespace framework
