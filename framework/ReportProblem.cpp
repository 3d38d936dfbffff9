#include "framework/ReportProblem.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "trust/FileTrust.h"
#include "trust/PathWalk.h"

namespace framework {

namespace {

std::string Reason(int error) {
  return std::strerror(error);
}

}  // namespace

std::string ReportProblem(const std::string& path) {
  if (path.empty()) return "the path is empty";
  // Walked as the save walks it: what follows looks through the path and makes a file in its
  // folder, which must never happen through a link that the save refused to follow.
  const trust::WalkedPath walked = trust::WalkPath(path, trust::WalkRules{});
  if (walked.problem.reason == trust::kLinkOfAnotherUser)
    return walked.problem.path + " is " + trust::kLinkOfAnotherUser + ", which is not followed";
  struct stat entry;
  struct stat target;
  if (lstat(path.c_str(), &entry) == 0) {
    if (S_ISLNK(entry.st_mode) && stat(path.c_str(), &target) != 0)
      return "it is a link to nothing (" + Reason(errno) + ")";
    if (stat(path.c_str(), &target) == 0) {
      if (S_ISDIR(target.st_mode)) return "it is a folder";
      if (S_ISFIFO(target.st_mode)) return "it is a FIFO that no one reads";
      if (!S_ISREG(target.st_mode) && !S_ISCHR(target.st_mode))
        return "it is not a file, a device or a FIFO";
    }
  }
  std::string folder = std::filesystem::path(path).parent_path().string();
  if (folder.empty()) folder = ".";
  if (stat(folder.c_str(), &target) != 0) {
    if (errno == ENOENT) return "the folder " + folder + " does not exist";
    return "the folder " + folder + " cannot be examined (" + Reason(errno) + ")";
  }
  if (!S_ISDIR(target.st_mode)) return folder + " is not a folder";
  // The report is saved through a new file in its folder: try to make one the same way.
  std::string probe = folder + "/.fchba-report.XXXXXX";
  const int fd = mkstemp(probe.data());
  if (fd < 0) return "the folder " + folder + " cannot be written (" + Reason(errno) + ")";
  close(fd);
  unlink(probe.c_str());
  return "saving it failed (is the file system full?)";
}

}  // namespace framework
