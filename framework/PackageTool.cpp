#include "framework/PackageTool.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

#include "framework/ComponentLog.h"
#include "framework/FileDescriptor.h"

namespace {

// The names between the slashes, without "." and empty ones.
std::vector<std::string> PathParts(const std::string& path) {
  std::vector<std::string> parts;
  std::string::size_type start = 0;
  while (start <= path.size()) {
    std::string::size_type end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    std::string part = path.substr(start, end - start);
    if (!part.empty() && part != ".") parts.push_back(part);
    start = end + 1;
  }
  return parts;
}

// A folder or file that anyone else can write to lets them swap the tool between this check
// and the run. Its owner must be the user running the program or the owner of the package
// folder: whoever owns the package already decides what it runs.
bool OnlyTrustedWrites(const struct stat& st, uid_t packageOwner) {
  return (st.st_uid == geteuid() || st.st_uid == packageOwner) &&
         (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

}  // namespace

bool MakeToolExecutable(const std::string& path) {
  if (path.empty() || path[0] == '/') return false;
  const std::vector<std::string> parts = PathParts(path);
  if (parts.empty()) return false;
  for (const std::string& part : parts)
    if (part == "..") return false;

  FileDescriptor folder(open(".", O_PATH | O_DIRECTORY | O_CLOEXEC));
  struct stat package;
  if (folder.get() < 0 || fstat(folder.get(), &package) != 0) return false;
  for (std::size_t i = 0; i + 1 < parts.size() && folder.get() >= 0; ++i) {
    folder.reset(
        openat(folder.get(), parts[i].c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    struct stat walked;
    if (folder.get() >= 0 &&
        (fstat(folder.get(), &walked) != 0 || !OnlyTrustedWrites(walked, package.st_uid)))
      return false;
  }
  if (folder.get() < 0) return false;

  // Checked before opening, so that a device in its place is never opened; then opened without
  // following a link and without blocking, and checked again on what was opened.
  const char* name = parts.back().c_str();
  struct stat before;
  if (fstatat(folder.get(), name, &before, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(before.st_mode) ||
      !OnlyTrustedWrites(before, package.st_uid))
    return false;
  FileDescriptor tool(
      openat(folder.get(), name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  struct stat opened;
  if (tool.get() < 0 || fstat(tool.get(), &opened) != 0 || !S_ISREG(opened.st_mode) ||
      opened.st_dev != before.st_dev || opened.st_ino != before.st_ino)
    return false;
  return fchmod(tool.get(), 0755) == 0;
}

bool MakeToolReady(ComponentLog& log, const std::string& path) {
  if (MakeToolExecutable(path)) return true;
  log.Write("ERROR! : " + path + " is not a regular file in the package folder; it was not run.\n");
  return false;
}
