#include "framework/RunLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "framework/FileDescriptor.h"
#include "paths/SystemPaths.h"

namespace {

int g_lock = -1;
constexpr int kLockDescriptorMinimum = 100;

}  // namespace

RunLockState AcquireRunLock(std::string& reason) {
  if (g_lock >= 0) return RunLockState::Held;
  FileDescriptor fd(
      open(paths::kRunLockFile, O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600));
  if (!fd.valid() && errno == EROFS) {
    // Nothing can be made on a read-only file system, but the folder itself can be locked.
    fd.reset(open(paths::kLogDirectory, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  } else if (fd.valid()) {
    struct stat st;
    if (fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) {
      reason = "not a regular file";
      return RunLockState::Failed;
    }
  }
  if (!fd.valid()) {
    reason = std::strerror(errno);
    return RunLockState::Failed;
  }
  if (flock(fd.get(), LOCK_EX | LOCK_NB) != 0) {
    const int error = errno;
    if (error == EWOULDBLOCK) return RunLockState::Busy;
    reason = std::strerror(error);
    return RunLockState::Failed;
  }
  // Far above the descriptors the commands' redirections name (0-3) and above the range a shell
  // moves the ones it saves to (10 and up, close-on-exec): there the lock reaches the exec'd
  // tool itself, not only its shell, and no redirection closes or replaces it.
  if (fd.get() < kLockDescriptorMinimum) {
    const int high = fcntl(fd.get(), F_DUPFD_CLOEXEC, kLockDescriptorMinimum);
    if (high >= 0) fd.reset(high);
  }
  // Held for the rest of the process, past every owner.
  g_lock = fd.release();
  return RunLockState::Held;
}

int RunLockDescriptor() {
  return g_lock;
}
