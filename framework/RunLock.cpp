#include "framework/RunLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "paths/SystemPaths.h"
#include "trust/DescriptorTree.h"
#include "trust/FileDescriptor.h"
#include "trust/FileTrust.h"

namespace framework {

namespace {

constexpr int kLockDescriptorMinimum = 100;
// Rounds of finding the lock replaced by another run between its opening and its locking.
constexpr int kLockRounds = 3;
int g_locks[2] = {-1, -1};  // the folder, then the file
std::size_t g_held = 0;

struct LockKind {
  const char* path;
  bool folder;
};
constexpr LockKind kLockFolder{paths::kRunLockFolder, true};
constexpr LockKind kLockFile{paths::kRunLockFile, false};

// The lock at its path, made when missing; never through a link and never blocking.
trust::FileDescriptor OpenLock(const LockKind& lock) {
  if (!lock.folder)
    return trust::FileDescriptor(
        open(lock.path, O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600));
  if (mkdir(lock.path, 0700) != 0 && errno != EEXIST) return trust::FileDescriptor();
  return trust::FileDescriptor(open(lock.path, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
}

bool Same(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// A fresh lock in place of the one seen at its path. The two are exchanged, so that one that
// another run put there meanwhile is never swept away unseen: that one is put back.
bool Replace(const LockKind& lock, const struct stat& seen, std::string& reason) {
  std::string fresh = std::string(paths::kLogDirectory) + "/.fchba-update.lock.XXXXXX";
  if (lock.folder) {
    if (mkdtemp(fresh.data()) == nullptr) {
      reason = std::strerror(errno);
      return false;
    }
  } else {
    const trust::FileDescriptor made(mkostemp(fresh.data(), O_CLOEXEC));  // 0600
    if (!made.valid()) {
      reason = std::strerror(errno);
      return false;
    }
  }
  if (renameat2(AT_FDCWD, fresh.c_str(), AT_FDCWD, lock.path, RENAME_EXCHANGE) != 0) {
    reason = std::strerror(errno);
    trust::RemoveTree(AT_FDCWD, fresh);
    return false;
  }
  struct stat old;
  if (lstat(fresh.c_str(), &old) == 0 && !Same(old, seen))
    renameat2(AT_FDCWD, fresh.c_str(), AT_FDCWD, lock.path, RENAME_EXCHANGE);
  trust::RemoveTree(AT_FDCWD, fresh);
  return true;
}

// Exclusive, without waiting, on the lock at its path as it is at that moment; held stays empty
// when none can be made. A lock that another user could have opened is replaced first, so that
// Busy means a run holds it.
RunLockState Lock(const LockKind& lock, trust::FileDescriptor& held, std::string& reason) {
  for (int round = 0; round < kLockRounds; ++round) {
    trust::FileDescriptor fd = OpenLock(lock);
    struct stat st;
    // Nothing can be made on a read-only file system, nor flashed without its log: there a run
    // goes on with whatever lock it could take.
    if (!fd.valid() && errno == EROFS) return RunLockState::Held;
    if (!fd.valid() || fstat(fd.get(), &st) != 0) {
      reason = std::strerror(errno);
      return RunLockState::Failed;
    }
    if (lock.folder ? !S_ISDIR(st.st_mode) : !S_ISREG(st.st_mode)) {
      reason = lock.folder ? trust::kNotFolder : trust::kNotRegularFile;
      return RunLockState::Failed;
    }
    if (!trust::JudgePrivateEntry(st, lock.path).trusted()) {
      fd.reset();
      if (!Replace(lock, st, reason)) return RunLockState::Failed;
      continue;
    }
    if (flock(fd.get(), LOCK_EX | LOCK_NB) != 0) {
      if (errno == EWOULDBLOCK) return RunLockState::Busy;
      reason = std::strerror(errno);
      return RunLockState::Failed;
    }
    // It counts only while it is the one at the path: another run may have replaced it.
    struct stat now;
    if (lstat(lock.path, &now) == 0 && Same(now, st)) {
      held = std::move(fd);
      return RunLockState::Held;
    }
  }
  reason = "replaced while it was being locked";
  return RunLockState::Failed;
}

// Far above the descriptors the commands' redirections name (0-3) and above the range a shell
// moves the ones it saves to (10 and up, close-on-exec): there the lock reaches the exec'd
// tool itself, not only its shell, and no redirection closes or replaces it.
int KeepHigh(trust::FileDescriptor fd) {
  if (fd.get() < kLockDescriptorMinimum) {
    const int high = fcntl(fd.get(), F_DUPFD_CLOEXEC, kLockDescriptorMinimum);
    if (high >= 0) fd.reset(high);
  }
  return fd.release();
}

}  // namespace

RunLockState AcquireRunLock(std::string& reason) {
  if (g_held > 0) return RunLockState::Held;
  trust::FileDescriptor folder, file;
  // The folder first: held, it keeps every other run away from the file while it is replaced.
  for (const auto& [lock, held] : {std::pair{kLockFolder, &folder}, std::pair{kLockFile, &file}}) {
    const RunLockState state = Lock(lock, *held, reason);
    if (state == RunLockState::Failed && lock.folder) reason = "its folder: " + reason;
    if (state != RunLockState::Held) return state;
  }
  // Held for the rest of the process, past every owner.
  for (trust::FileDescriptor* fd : {&folder, &file})
    if (fd->valid()) g_locks[g_held++] = KeepHigh(std::move(*fd));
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
