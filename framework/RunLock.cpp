#include "framework/RunLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "paths/SystemPaths.h"
#include "trust/FileDescriptor.h"

namespace framework {

namespace {

constexpr int kLockDescriptorMinimum = 100;
int g_locks[2] = {-1, -1};  // the folder, then the file
std::size_t g_held = 0;

// Exclusive, without waiting. When it fails, busy says whether another run holds it, and reason
// says why otherwise.
bool Lock(int fd, bool& busy, std::string& reason) {
  if (flock(fd, LOCK_EX | LOCK_NB) == 0) return true;
  const int error = errno;
  busy = error == EWOULDBLOCK;
  if (!busy) reason = std::strerror(error);
  return false;
}

// Far above the descriptors the commands' redirections name (0-3) and above the range a shell
// moves the ones it saves to (10 and up, close-on-exec): there the lock reaches the exec'd
// tool itself, not only its shell, and no redirection closes or replaces it.
int KeepHigh(FileDescriptor fd) {
  if (fd.get() < kLockDescriptorMinimum) {
    const int high = fcntl(fd.get(), F_DUPFD_CLOEXEC, kLockDescriptorMinimum);
    if (high >= 0) fd.reset(high);
  }
  return fd.release();
}

}  // namespace

RunLockState AcquireRunLock(std::string& reason) {
  if (g_held > 0) return RunLockState::Held;
  bool busy = false;
  FileDescriptor folder(
      open(paths::kLogDirectory, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (!folder.valid()) {
    reason = std::string("its folder: ") + std::strerror(errno);
    return RunLockState::Failed;
  }
  if (!Lock(folder.get(), busy, reason)) {
    if (!busy) reason = "its folder: " + reason;
    return busy ? RunLockState::Busy : RunLockState::Failed;
  }
  FileDescriptor file(
      open(paths::kRunLockFile, O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600));
  if (file.valid()) {
    struct stat st;
    if (fstat(file.get(), &st) != 0 || !S_ISREG(st.st_mode)) {
      reason = "not a regular file";
      return RunLockState::Failed;
    }
    if (!Lock(file.get(), busy, reason)) return busy ? RunLockState::Busy : RunLockState::Failed;
  } else if (errno != EROFS) {
    // Nothing can be made on a read-only file system; there the folder's lock is the only one.
    reason = std::strerror(errno);
    return RunLockState::Failed;
  }
  // Held for the rest of the process, past every owner.
  g_locks[g_held++] = KeepHigh(std::move(folder));
  if (file.valid()) g_locks[g_held++] = KeepHigh(std::move(file));
  return RunLockState::Held;
}

std::span<const int> RunLockDescriptors() {
  return {g_locks, g_held};
}

void ReleaseRunLock() {
  for (std::size_t i = 0; i < g_held; ++i) {
    flock(g_locks[i], LOCK_UN);
    close(g_locks[i]);
    g_locks[i] = -1;
  }
  g_held = 0;
}

}  // namespace framework
