#include "framework/ReportFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <iostream>
#include <random>
#include <utility>

#include "trust/FileDescriptor.h"
#include "trust/FileTrust.h"
#include "trust/PathWalk.h"

namespace framework {

namespace {

// The caller's umask, and never less than one that keeps group and others from writing.
mode_t ReportMode() {
  const mode_t mask = umask(0);
  umask(mask);
  return 0666 & ~(mask | 022);
}

// Hands the descriptor to a stream, writes, and closes; the descriptor is gone afterwards.
bool WriteThrough(trust::FileDescriptor fd, const std::function<bool(std::FILE*)>& write,
                  bool sync) {
  std::FILE* file = fdopen(fd.get(), "wb");
  if (file == nullptr) return false;
  fd.release();  // the stream closes it
  bool written = write(file);
  written = std::fflush(file) == 0 && written;
  if (sync) written = fsync(fileno(file)) == 0 && written;
  return std::fclose(file) == 0 && written;
}

// The program's own standard output or error when path leads to the same open file, else -1:
// written into, never renamed over, whatever it is (a terminal, a pipe, a socket, a file).
int OwnStandardOutput(const std::string& path) {
  struct stat named;
  if (stat(path.c_str(), &named) != 0) return -1;
  for (const int fd : {STDOUT_FILENO, STDERR_FILENO}) {
    struct stat open;
    if (fstat(fd, &open) == 0 && open.st_dev == named.st_dev && open.st_ino == named.st_ino)
      return fd;
  }
  return -1;
}

bool WriteIntoOwnOutput(int fd, const std::function<bool(std::FILE*)>& write) {
  // What the console already holds comes first.
  std::cout.flush();
  std::cerr.flush();
  trust::FileDescriptor copy(fcntl(fd, F_DUPFD_CLOEXEC, 3));
  return copy.valid() && WriteThrough(std::move(copy), write, false);
}

// A device or FIFO is opened without blocking, so that a FIFO nobody reads fails at once
// instead of hanging the run; once open, writes block as usual.
bool WriteIntoStream(int folder, const std::string& name,
                     const std::function<bool(std::FILE*)>& write) {
  trust::FileDescriptor fd(
      openat(folder, name.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_NOFOLLOW | O_CLOEXEC));
  if (!fd.valid()) return false;
  struct stat opened;
  const int flags = fcntl(fd.get(), F_GETFL);
  if (fstat(fd.get(), &opened) != 0 || !(S_ISCHR(opened.st_mode) || S_ISFIFO(opened.st_mode)) ||
      flags < 0 || fcntl(fd.get(), F_SETFL, flags & ~O_NONBLOCK) != 0)
    return false;
  return WriteThrough(std::move(fd), write, false);
}

// A new file beside the name, not taken by anyone before (O_EXCL), renamed over the name.
bool ReplaceFile(int folder, const std::string& name,
                 const std::function<bool(std::FILE*)>& write) {
  std::random_device random;
  std::string temporary;
  trust::FileDescriptor fd;
  for (int attempt = 0; attempt < 100 && !fd.valid(); ++attempt) {
    temporary = ".fchba-report." + std::to_string(random());
    fd.reset(openat(folder, temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                    0600));
    if (!fd.valid() && errno != EEXIST) return false;
  }
  if (!fd.valid()) return false;
  if (fchmod(fd.get(), ReportMode()) != 0) {
    fd.reset();
    unlinkat(folder, temporary.c_str(), 0);
    return false;
  }
  // Synced before the rename, so that a crash leaves the old report or the new one, whole.
  if (!WriteThrough(std::move(fd), write, true) ||
      renameat(folder, temporary.c_str(), folder, name.c_str()) != 0) {
    unlinkat(folder, temporary.c_str(), 0);
    return false;
  }
  return true;
}

}  // namespace

bool SaveReportFile(const std::string& path, const std::function<bool(std::FILE*)>& write) {
  if (path.empty()) return false;
  const int own = OwnStandardOutput(path);
  if (own >= 0) return WriteIntoOwnOutput(own, write);

  // A link on the way that another user owns is not followed: the report is not saved.
  trust::WalkedPath named = trust::WalkPath(path, trust::WalkRules{});
  if (!named.problem.trusted() || named.name == ".") return false;
  struct stat entry;
  if (fstatat(named.folder.get(), named.name.c_str(), &entry, AT_SYMLINK_NOFOLLOW) != 0)
    return errno == ENOENT && ReplaceFile(named.folder.get(), named.name, write);
  // Another user's link at the name is replaced by the report, never followed.
  if (S_ISLNK(entry.st_mode) && !trust::MayFollowLink(entry))
    return ReplaceFile(named.folder.get(), named.name, write);
  if (S_ISREG(entry.st_mode)) return ReplaceFile(named.folder.get(), named.name, write);

  trust::WalkRules follow;
  follow.followLast = true;
  trust::WalkedPath target = trust::WalkPath(path, follow);
  struct stat reached;
  if (!target.problem.trusted() ||
      fstatat(target.folder.get(), target.name.c_str(), &reached, AT_SYMLINK_NOFOLLOW) != 0)
    return false;  // dangling, or a link of another user further on
  // A link to a file is replaced; a device or FIFO, also behind a link, is written into.
  if (S_ISREG(reached.st_mode)) return ReplaceFile(named.folder.get(), named.name, write);
  if (S_ISCHR(reached.st_mode) || S_ISFIFO(reached.st_mode))
    return WriteIntoStream(target.folder.get(), target.name, write);
  return false;
}

}  // namespace framework
