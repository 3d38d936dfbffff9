#include "framework/ReportFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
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

// Standard output's open file, set aside for the report at this path; -1 while nothing is.
int g_reportOutput = -1;
std::string g_reportPath;

// The descriptor that path means when it leads to the program's own standard output or error
// (the same open file), else -1: written into, never renamed over, whatever it is (a terminal,
// a pipe, a socket, a file).
int OwnStandardOutput(const std::string& path) {
  if (g_reportOutput >= 0 && path == g_reportPath) return g_reportOutput;
  if (path == "-") return STDOUT_FILENO;
  struct stat named;
  if (stat(path.c_str(), &named) != 0) return -1;
  for (const int fd : {STDOUT_FILENO, STDERR_FILENO}) {
    struct stat open;
    if (fstat(fd, &open) == 0 && open.st_dev == named.st_dev && open.st_ino == named.st_ino)
      return fd;
  }
  return -1;
}

ReportVerdict Verdict(ReportProblem problem, std::string part = std::string(), int error = 0) {
  return ReportVerdict{problem, std::move(part), error};
}

ReportVerdict Written(bool written) {
  return written ? ReportVerdict{} : Verdict(ReportProblem::WriteFailed);
}

ReportVerdict WriteIntoOwnOutput(int fd, const std::function<bool(std::FILE*)>& write) {
  // What the console already holds comes first.
  std::cout.flush();
  std::cerr.flush();
  trust::FileDescriptor copy(fcntl(fd, F_DUPFD_CLOEXEC, 3));
  return Written(copy.valid() && WriteThrough(std::move(copy), write, false));
}

// A device or FIFO is opened without blocking, so that a FIFO nobody reads fails at once
// instead of hanging the run; once open, writes block as usual.
ReportVerdict WriteIntoStream(int folder, const std::string& name,
                              const std::function<bool(std::FILE*)>& write) {
  trust::FileDescriptor fd(
      openat(folder, name.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_NOFOLLOW | O_CLOEXEC));
  if (!fd.valid())
    return Verdict(errno == ENXIO ? ReportProblem::FifoWithoutReader : ReportProblem::WriteFailed);
  struct stat opened;
  const int flags = fcntl(fd.get(), F_GETFL);
  if (fstat(fd.get(), &opened) != 0 || !(S_ISCHR(opened.st_mode) || S_ISFIFO(opened.st_mode)) ||
      flags < 0 || fcntl(fd.get(), F_SETFL, flags & ~O_NONBLOCK) != 0)
    return Verdict(ReportProblem::WriteFailed);
  return Written(WriteThrough(std::move(fd), write, false));
}

// A new file beside the name, not taken by anyone before (O_EXCL), renamed over the name.
// shownFolder names the folder in the verdict.
ReportVerdict ReplaceFile(int folder, const std::string& shownFolder, const std::string& name,
                          const std::function<bool(std::FILE*)>& write) {
  std::random_device random;
  std::string temporary;
  trust::FileDescriptor fd;
  for (int attempt = 0; attempt < 100 && !fd.valid(); ++attempt) {
    temporary = ".fchba-report." + std::to_string(random());
    fd.reset(openat(folder, temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                    0600));
    if (!fd.valid() && errno != EEXIST)
      return Verdict(ReportProblem::FolderUnwritable, shownFolder, errno);
  }
  if (!fd.valid()) return Verdict(ReportProblem::FolderUnwritable, shownFolder, EEXIST);
  if (fchmod(fd.get(), ReportMode()) != 0) {
    fd.reset();
    unlinkat(folder, temporary.c_str(), 0);
    return Verdict(ReportProblem::WriteFailed);
  }
  // Synced before the rename, so that a crash leaves the old report or the new one, whole.
  if (!WriteThrough(std::move(fd), write, true) ||
      renameat(folder, temporary.c_str(), folder, name.c_str()) != 0) {
    unlinkat(folder, temporary.c_str(), 0);
    return Verdict(ReportProblem::WriteFailed);
  }
  return ReportVerdict{};
}

// The report's folder as the user wrote it.
std::string FolderOf(const std::string& path) {
  const std::string folder = std::filesystem::path(path).parent_path().string();
  return folder.empty() ? std::string(".") : folder;
}

// A walk that ended before the report's name: the link it would not follow, or the folder it
// could not pass.
ReportVerdict WalkFailed(const trust::Verdict& problem, const std::string& path) {
  if (problem.reason == trust::kLinkOfAnotherUser)
    return Verdict(ReportProblem::LinkOfAnotherUser, problem.path);
  if (problem.reason == trust::kNotFolder) return Verdict(ReportProblem::NotAFolder, problem.path);
  if (problem.reason == trust::kMissing)
    return Verdict(ReportProblem::FolderMissing, FolderOf(path));
  return Verdict(ReportProblem::FolderUnexamined, FolderOf(path), errno);
}

}  // namespace

ReportVerdict SaveReportFile(const std::string& path,
                             const std::function<bool(std::FILE*)>& write) {
  if (path.empty()) return Verdict(ReportProblem::EmptyPath);
  const int own = OwnStandardOutput(path);
  if (own >= 0) return WriteIntoOwnOutput(own, write);

  // A link on the way that another user owns is not followed: the report is not saved.
  errno = 0;
  trust::WalkedPath named = trust::WalkPath(path, trust::WalkRules{});
  if (!named.problem.trusted()) return WalkFailed(named.problem, path);
  if (named.name == ".") return Verdict(ReportProblem::Folder);
  const std::string folder = FolderOf(path);
  struct stat entry;
  if (fstatat(named.folder.get(), named.name.c_str(), &entry, AT_SYMLINK_NOFOLLOW) != 0) {
    if (errno != ENOENT) return Verdict(ReportProblem::FolderUnexamined, folder, errno);
    return ReplaceFile(named.folder.get(), folder, named.name, write);
  }
  // Another user's link at the name is replaced by the report, never followed.
  if (S_ISLNK(entry.st_mode) && !trust::MayFollowLink(entry))
    return ReplaceFile(named.folder.get(), folder, named.name, write);
  if (S_ISREG(entry.st_mode)) return ReplaceFile(named.folder.get(), folder, named.name, write);

  trust::WalkRules follow;
  follow.followLast = true;
  errno = 0;
  trust::WalkedPath target = trust::WalkPath(path, follow);
  if (target.problem.reason == trust::kLinkOfAnotherUser)
    return Verdict(ReportProblem::LinkOfAnotherUser, target.problem.path);
  struct stat reached;
  if (!target.problem.trusted())
    return Verdict(ReportProblem::DanglingLink, std::string(), errno != 0 ? errno : ENOENT);
  if (target.name == ".") return Verdict(ReportProblem::Folder);
  if (fstatat(target.folder.get(), target.name.c_str(), &reached, AT_SYMLINK_NOFOLLOW) != 0)
    return Verdict(ReportProblem::DanglingLink, std::string(), errno);
  // A link to a file is replaced; a device or FIFO, also behind a link, is written into.
  if (S_ISREG(reached.st_mode)) return ReplaceFile(named.folder.get(), folder, named.name, write);
  if (S_ISCHR(reached.st_mode) || S_ISFIFO(reached.st_mode))
    return WriteIntoStream(target.folder.get(), target.name, write);
  if (S_ISDIR(reached.st_mode)) return Verdict(ReportProblem::Folder);
  return Verdict(ReportProblem::OtherKind);
}

std::string ReportProblemText(const ReportVerdict& verdict) {
  const std::string error = std::strerror(verdict.error);
  switch (verdict.problem) {
    case ReportProblem::None:
      return "it was saved";
    case ReportProblem::EmptyPath:
      return "the path is empty";
    case ReportProblem::LinkOfAnotherUser:
      return verdict.part + " is " + trust::kLinkOfAnotherUser + ", which is not followed";
    case ReportProblem::DanglingLink:
      return "it is a link to nothing (" + error + ")";
    case ReportProblem::Folder:
      return "it is a folder";
    case ReportProblem::FifoWithoutReader:
      return "it is a FIFO that no one reads";
    case ReportProblem::OtherKind:
      return "it is not a file, a device or a FIFO";
    case ReportProblem::FolderMissing:
      return "the folder " + verdict.part + " does not exist";
    case ReportProblem::FolderUnexamined:
      return "the folder " + verdict.part + " cannot be examined (" + error + ")";
    case ReportProblem::NotAFolder:
      return verdict.part + " is not a folder";
    case ReportProblem::FolderUnwritable:
      return "the folder " + verdict.part + " cannot be written (" + error + ")";
    case ReportProblem::WriteFailed:
      break;
  }
  return "saving it failed (is the file system full?)";
}

bool LeadsToStandardOutput(const std::string& path) {
  return !path.empty() && OwnStandardOutput(path) == STDOUT_FILENO;
}

bool SetAsideStandardOutput(const std::string& path) {
  std::cout.flush();
  std::fflush(stdout);
  const int kept = fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 3);
  if (kept < 0) return false;
  if (dup2(STDERR_FILENO, STDOUT_FILENO) < 0) {
    close(kept);
    return false;
  }
  g_reportOutput = kept;
  g_reportPath = path;
  return true;
}

}  // namespace framework
