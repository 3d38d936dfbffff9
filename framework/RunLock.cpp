#include "framework/RunLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "framework/SystemPaths.h"

namespace {

int g_lock = -1;

}  // namespace

RunLockState AcquireRunLock(std::string& reason) {
  if (g_lock >= 0) return RunLockState::Held;
  int fd = open(paths::kRunLockFile, O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
  if (fd < 0 && errno == EROFS) {
    // Nothing can be made on a read-only file system, but the folder itself can be locked.
    fd = open(paths::kLogDirectory, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  } else if (fd >= 0) {
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
      close(fd);
      reason = "not a regular file";
      return RunLockState::Failed;
    }
  }
  if (fd < 0) {
    reason = std::strerror(errno);
    return RunLockState::Failed;
  }
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const int error = errno;
    close(fd);
    if (error == EWOULDBLOCK) return RunLockState::Busy;
    reason = std::strerror(error);
    return RunLockState::Failed;
  }
  // Above the standard descriptors, which a child's set-up replaces, even when the program was
  // started with one of them closed.
  if (fd <= 2) {
    const int high = fcntl(fd, F_DUPFD_CLOEXEC, 3);
    if (high >= 0) {
      close(fd);
      fd = high;
    }
  }
  g_lock = fd;
  return RunLockState::Held;
}

int RunLockDescriptor() {
  return g_lock;
}
