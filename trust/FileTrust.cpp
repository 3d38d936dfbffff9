/*
 * Turns what stat reports about a file or folder into a verdict, in which an empty reason means
 * trusted. The judges test one rule after another and return at the first that fails.
 * JudgePackageFile and JudgeSystemFile first let WalkPath judge the folders on the way, then
 * examine the last name relative to the folder descriptor it returns, so that both steps concern
 * the same folder.
 */
#include "trust/FileTrust.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "trust/PathWalk.h"

namespace trust {
namespace {

Verdict Judged(std::string path, std::string reason = std::string()) {
  return Verdict{std::move(path), std::move(reason)};
}

// A link would fail as not regular too; testing it first gives the more exact reason. That works
// only with an st taken without following links.
std::string FinalFileProblem(const struct stat& st, uid_t extraOwner) {
  if (S_ISLNK(st.st_mode)) return kSymbolicLink;
  if (!S_ISREG(st.st_mode)) return kNotRegularFile;
  return WritersProblem(st, extraOwner);
}

// Empty when st is the running user's.
std::string NotOwnProblem(const struct stat& st) {
  if (st.st_uid == geteuid()) return std::string();
  return geteuid() == 0 ? kNotOwnedByRoot : kNotOwnedByRunningUser;
}

// getcwd fails when the path does not fit the buffer or the folder has been removed; the verdict
// then shows ".".
std::string WorkingDirectoryPath() {
  char buffer[4096];
  return getcwd(buffer, sizeof buffer) != nullptr ? std::string(buffer) : std::string(".");
}

}  // namespace

// JudgeLibraryFolder compares with kMissing to recognise an absent folder, so ENOENT must keep
// that exact text.
std::string CannotExamine(int error) {
  if (error == ENOENT) return kMissing;
  return std::string(kCannotExamine) + std::strerror(error);
}

// Ownership alone decides: Linux shows a link's mode as 0777, so the mode test of WritersProblem
// would refuse every link.
bool MayFollowLink(const struct stat& link) {
  return link.st_uid == 0 || link.st_uid == geteuid();
}

// The sticky bit earns no exception: 01777 & 022 is 022 and is refused, as is 0664 (020), while
// 0755 gives 0 and passes.
std::string WritersProblem(const struct stat& st, uid_t extraOwner) {
  if (st.st_uid != 0 && st.st_uid != geteuid() && st.st_uid != extraOwner)
    return kOwnedByAnotherUser;
  if ((st.st_mode & (S_IWGRP | S_IWOTH)) != 0) return kWritableByOthers;
  return std::string();
}

Verdict JudgeOwnFolder(const std::string& path) {
  struct stat st;
  if (lstat(path.c_str(), &st) != 0)
    return Judged(path, std::string(kCannotExamine) + std::strerror(errno));
  if (S_ISLNK(st.st_mode)) return Judged(path, kSymbolicLink);
  if (!S_ISDIR(st.st_mode)) return Judged(path, kNotFolder);
  if (std::string owner = NotOwnProblem(st); !owner.empty()) return Judged(path, owner);
  if ((st.st_mode & (S_IWGRP | S_IWOTH)) != 0) return Judged(path, kWritableByOthers);
  return Judged(path);
}

// Works on the descriptor, so the file judged and changed is the open one, whatever path names by
// now.
Verdict JudgeOwnFile(int fd, const std::string& path) {
  struct stat st;
  if (fstat(fd, &st) != 0) return Judged(path, CannotExamine(errno));
  if (!S_ISREG(st.st_mode)) return Judged(path, kNotRegularFile);
  // Another user could wipe or forge what it holds.
  if (std::string owner = NotOwnProblem(st); !owner.empty()) return Judged(path, owner);
  // The owner test has to come first, or root would change the mode of another user's file. The
  // mask 07777 drops the file type bits: 0100664 becomes 0664, then 0644. fchmod runs only when
  // there is a bit to take away.
  if ((st.st_mode & (S_IWGRP | S_IWOTH)) != 0 &&
      fchmod(fd, st.st_mode & 07777 & ~(S_IWGRP | S_IWOTH)) != 0)
    return Judged(path, kWritableByOthers);
  return Judged(path);
}

// The type is left to the caller. Even a read bit fails: 0640 & 077 is 040, while 0600 and 0700
// pass.
Verdict JudgePrivateEntry(const struct stat& st, const std::string& path) {
  if (std::string owner = NotOwnProblem(st); !owner.empty()) return Judged(path, owner);
  if ((st.st_mode & (S_IRWXG | S_IRWXO)) != 0) return Judged(path, kOpenToOthers);
  return Judged(path);
}

Verdict JudgeFolderByName(const std::string& path) {
  struct stat st;
  if (lstat(path.c_str(), &st) != 0) return Judged(path, CannotExamine(errno));
  if (S_ISLNK(st.st_mode)) return Judged(path, kSymbolicLink);
  if (!S_ISDIR(st.st_mode)) return Judged(path, kNotFolder);
  return Judged(path);
}

Verdict JudgePackageFolder() {
  // The working directory is always the folder itself, never a link to it.
  struct stat st;
  if (stat(".", &st) != 0) return Judged(WorkingDirectoryPath(), CannotExamine(errno));
  if (!S_ISDIR(st.st_mode)) return Judged(WorkingDirectoryPath(), kNotFolder);
  if ((st.st_mode & (S_IWGRP | S_IWOTH)) != 0)
    return Judged(WorkingDirectoryPath(), kWritableByOthers);
  return Judged(WorkingDirectoryPath());
}

Verdict JudgePackageFile(const std::string& relative, FileDescriptor* opened) {
  struct stat package;
  // An absolute path would start the walk at "/" instead of the package folder.
  if (relative.empty() || relative[0] == '/' || stat(".", &package) != 0)
    return Judged(relative, kNotRegularFile);
  // The package folder itself passes as its owner's; its mode is JudgePackageFolder's rule too.
  WalkRules rules;
  // A link in the middle fails inside the walk; one as the last name is handed back and refused by
  // FinalFileProblem.
  rules.linksAllowed = false;
  rules.judgeFolders = true;
  rules.extraOwner = package.st_uid;
  WalkedPath walked = WalkPath(relative, rules);
  if (!walked.problem.trusted()) return walked.problem;
  // Judged before it is opened, so that a device in its place is never opened; then opened
  // without following a link and without blocking, and the same file again.
  struct stat before;
  if (fstatat(walked.folder.get(), walked.name.c_str(), &before, AT_SYMLINK_NOFOLLOW) != 0)
    return Judged(relative, CannotExamine(errno));
  std::string reason = FinalFileProblem(before, package.st_uid);
  if (!reason.empty()) return Judged(relative, reason);
  FileDescriptor file(openat(walked.folder.get(), walked.name.c_str(),
                             O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  struct stat now;
  if (!file.valid() || fstat(file.get(), &now) != 0) return Judged(relative, CannotExamine(errno));
  // Device and inode together identify a file, so a different one put in its place between the two
  // calls is refused.
  if (now.st_dev != before.st_dev || now.st_ino != before.st_ino)
    return Judged(relative, kNotRegularFile);
  // The same inode may have changed owner or mode since the first look.
  reason = FinalFileProblem(now, package.st_uid);
  if (!reason.empty()) return Judged(relative, reason);
  // The move closes whatever opened held before. On a refusal opened is left untouched.
  if (opened != nullptr) *opened = std::move(file);
  return Judged(relative);
}

Verdict JudgeSystemFile(const std::string& path) {
  WalkRules rules;
  rules.followLast = true;
  rules.judgeFolders = true;
  WalkedPath walked = WalkPath(path, rules);
  if (!walked.problem.trusted()) return walked.problem;
  struct stat st;
  if (fstatat(walked.folder.get(), walked.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
    return Judged(path, CannotExamine(errno));
  // The walk has already replaced a last link it may follow by its target, so one still here was
  // not to be followed.
  if (S_ISLNK(st.st_mode)) return Judged(path, kLinkOfAnotherUser);
  const std::string reason = FinalFileProblem(st, kNoExtraOwner);
  return Judged(path, reason);
}

}  // namespace trust
