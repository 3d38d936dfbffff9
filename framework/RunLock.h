// One run at a time on the machine. A run holds an exclusive lock on one file in the log folder
// from its start to its end; the flash tool inherits it, so that a tool whose parent was killed
// keeps the next run out until the tool itself has ended.
#pragma once

#include <string>

enum class RunLockState { Held, Busy, Failed };

// Takes the lock without waiting; on Failed, reason says why. Asking again in the same process
// keeps the lock already held. Call only once the log folder has been found safe.
RunLockState AcquireRunLock(std::string& reason);

// The lock's descriptor, for a child that must hold the lock too; -1 while none is held.
int RunLockDescriptor();
