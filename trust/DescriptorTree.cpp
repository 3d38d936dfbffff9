#include "trust/DescriptorTree.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "trust/FileDescriptor.h"

namespace trust {
namespace {

constexpr mode_t kOthersWrite = S_IWGRP | S_IWOTH;
// Rounds of a removal whose folder was refilled or swapped meanwhile; bounded, so that a writer
// who keeps at it cannot hold the run.
constexpr int kRemovalRounds = 3;

// The folder name in parent for reading its entries: never through a link, and only when it
// is on device.
FileDescriptor OpenFolder(int parent, const std::string& name, dev_t device) {
  FileDescriptor fd(openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  struct stat st;
  if (fd.valid() && (fstat(fd.get(), &st) != 0 || st.st_dev != device)) {
    fd.reset();
    errno = EXDEV;
  }
  return fd;
}

// The names in an open folder, read from its start.
std::vector<std::string> Entries(int folder) {
  std::vector<std::string> names;
  const int copy = fcntl(folder, F_DUPFD_CLOEXEC, 0);
  if (copy < 0) return names;
  DIR* dir = fdopendir(copy);
  if (dir == nullptr) {
    close(copy);
    return names;
  }
  rewinddir(dir);  // the copy shares the offset of earlier rounds
  while (const dirent* entry = readdir(dir))
    if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
      names.emplace_back(entry->d_name);
  closedir(dir);
  return names;
}

bool Remove(int parent, const std::string& name, dev_t device) {
  for (int round = 0; round < kRemovalRounds; ++round) {
    struct stat st;
    if (fstatat(parent, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return errno == ENOENT;
    if (!S_ISDIR(st.st_mode)) {
      if (unlinkat(parent, name.c_str(), 0) == 0 || errno == ENOENT) return true;
      if (errno == EISDIR) continue;  // a folder took its place
      return false;
    }
    const FileDescriptor folder = OpenFolder(parent, name, device);
    if (!folder.valid()) {
      if (errno == ELOOP || errno == ENOTDIR) continue;  // swapped for a link or a file
      return false;
    }
    fchmod(folder.get(), 0700);
    for (const std::string& entry : Entries(folder.get())) Remove(folder.get(), entry, device);
    if (unlinkat(parent, name.c_str(), AT_REMOVEDIR) == 0 || errno == ENOENT) return true;
    // Refilled, or the name now holds something else: another round looks again.
    if (errno != ENOTEMPTY && errno != EEXIST && errno != ENOTDIR) return false;
  }
  return false;
}

bool Close(int parent, const std::string& name, dev_t device) {
  struct stat st;
  if (fstatat(parent, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return false;
  if (S_ISLNK(st.st_mode)) return true;
  const mode_t closed = st.st_mode & 07777 & ~kOthersWrite;
  if (!S_ISDIR(st.st_mode))
    return (st.st_mode & kOthersWrite) == 0 || fchmodat(parent, name.c_str(), closed, 0) == 0;
  const FileDescriptor folder = OpenFolder(parent, name, device);
  if (!folder.valid()) return false;
  bool done = (st.st_mode & kOthersWrite) == 0 || fchmod(folder.get(), closed) == 0;
  for (const std::string& entry : Entries(folder.get()))
    done = Close(folder.get(), entry, device) && done;
  return done;
}

// The device of name in folder, where a walk from it stays.
bool DeviceOf(int folder, const std::string& name, dev_t& device) {
  struct stat st;
  if (fstatat(folder, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return false;
  device = st.st_dev;
  return true;
}

}  // namespace

bool RemoveTree(int folder, const std::string& name) {
  dev_t device = 0;
  if (!DeviceOf(folder, name, device)) return errno == ENOENT;
  return Remove(folder, name, device);
}

bool CloseTreeToOthers(int folder, const std::string& name) {
  dev_t device = 0;
  return DeviceOf(folder, name, device) && Close(folder, name, device);
}

}  // namespace trust
