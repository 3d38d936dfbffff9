#include "framework/ReportFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "framework/FileDescriptor.h"

namespace {

// The caller's umask, and never less than one that keeps group and others from writing.
mode_t ReportMode() {
  const mode_t mask = umask(0);
  umask(mask);
  return 0666 & ~(mask | 022);
}

std::string FolderOf(const std::string& path) {
  const std::string::size_type slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// Hands the descriptor to a stream, writes, and closes; the descriptor is gone afterwards.
bool WriteThrough(FileDescriptor fd, const std::function<bool(std::FILE*)>& write, bool sync) {
  std::FILE* file = fdopen(fd.get(), "wb");
  if (file == nullptr) return false;
  fd.release();  // the stream closes it
  bool written = write(file);
  written = std::fflush(file) == 0 && written;
  if (sync) written = fsync(fileno(file)) == 0 && written;
  return std::fclose(file) == 0 && written;
}

// A device or FIFO is opened without blocking, so that a FIFO nobody reads fails at once
// instead of hanging the run; once open, writes block as usual.
bool WriteIntoStream(const std::string& path, const std::function<bool(std::FILE*)>& write) {
  FileDescriptor fd(open(path.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (!fd.valid()) return false;
  struct stat opened;
  const int flags = fcntl(fd.get(), F_GETFL);
  if (fstat(fd.get(), &opened) != 0 || !(S_ISCHR(opened.st_mode) || S_ISFIFO(opened.st_mode)) ||
      flags < 0 || fcntl(fd.get(), F_SETFL, flags & ~O_NONBLOCK) != 0)
    return false;
  return WriteThrough(std::move(fd), write, false);
}

bool ReplaceFile(const std::string& path, const std::function<bool(std::FILE*)>& write) {
  std::string temporary = FolderOf(path) + "/.fchba-report.XXXXXX";
  FileDescriptor fd(mkostemp(temporary.data(), O_CLOEXEC));
  if (!fd.valid()) return false;
  if (fchmod(fd.get(), ReportMode()) != 0) {
    fd.reset();
    unlink(temporary.c_str());
    return false;
  }
  // Synced before the rename, so that a crash leaves the old report or the new one, whole.
  if (!WriteThrough(std::move(fd), write, true) || rename(temporary.c_str(), path.c_str()) != 0) {
    unlink(temporary.c_str());
    return false;
  }
  return true;
}

}  // namespace

bool SaveReportFile(const std::string& path, const std::function<bool(std::FILE*)>& write) {
  if (path.empty()) return false;
  struct stat entry;
  if (lstat(path.c_str(), &entry) != 0) return errno == ENOENT && ReplaceFile(path, write);
  struct stat target = entry;
  if (S_ISLNK(entry.st_mode) && stat(path.c_str(), &target) != 0) return false;  // dangling
  if (S_ISREG(target.st_mode)) return ReplaceFile(path, write);
  if (S_ISCHR(target.st_mode) || S_ISFIFO(target.st_mode)) return WriteIntoStream(path, write);
  return false;
}
