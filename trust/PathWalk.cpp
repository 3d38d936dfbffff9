/*
 * Resolves a path name by name in place of the kernel, holding a descriptor of the folder reached
 * so far and looking up the next name in it. Names still to come wait in a queue, and a followed
 * link puts its target's names at the front. The result is the last folder and the final name in
 * it, unopened and left for the caller to judge, or the problem that stopped the walk.
 */
#include "trust/PathWalk.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <deque>
#include <utility>

namespace trust {
namespace {

// As many links as the kernel follows in one path.
constexpr int kMaxLinks = 40;

// Empty parts from doubled or trailing slashes are dropped. With "c" waiting, the target "a//b/"
// leaves "a", "b", "c".
void PushNames(std::deque<std::string>& names, const std::string& path) {
  std::deque<std::string> parts;
  std::string::size_type start = 0;
  while (start <= path.size()) {
    std::string::size_type end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    if (end > start) parts.push_back(path.substr(start, end - start));
    start = end + 1;
  }
  names.insert(names.begin(), parts.begin(), parts.end());
}

// O_PATH needs no read permission on the folder and still serves for fstat and for lookups in it.
FileDescriptor OpenStart(bool absolute) {
  return FileDescriptor(open(absolute ? "/" : ".", O_PATH | O_DIRECTORY | O_CLOEXEC));
}

std::string Joined(const std::string& shown, const std::string& name) {
  if (shown.empty()) return name;
  return shown.back() == '/' ? shown + name : shown + "/" + name;
}

std::string ReadLink(int folder, const std::string& name) {
  std::string target(4096, '\0');
  const ssize_t n = readlinkat(folder, name.c_str(), target.data(), target.size());
  // A completely filled buffer may hold a cut-off target, so it counts as a failure.
  if (n <= 0 || static_cast<std::size_t>(n) >= target.size()) return std::string();
  target.resize(static_cast<std::size_t>(n));
  return target;
}

}  // namespace

WalkedPath WalkPath(const std::string& path, const WalkRules& rules) {
  WalkedPath walked;
  const bool absolute = !path.empty() && path[0] == '/';
  walked.shown = absolute ? "/" : ".";
  walked.folder = OpenStart(absolute);
  // Moves walked out, so its result must be returned at once.
  auto fail = [&walked](const std::string& where, std::string reason) {
    walked.problem = {where, std::move(reason)};
    return std::move(walked);
  };
  auto judgeFolder = [&rules](int fd, std::string& reason) {
    struct stat st;
    if (fstat(fd, &st) != 0) {
      reason = CannotExamine(errno);
      return false;
    }
    if (rules.judgeFolders) reason = WritersProblem(st, rules.extraOwner);
    return reason.empty();
  };
  std::string reason;
  if (!walked.folder.valid()) return fail(absolute ? "/" : ".", CannotExamine(errno));
  if (!judgeFolder(walked.folder.get(), reason)) return fail(absolute ? "/" : ".", reason);

  std::deque<std::string> names;
  PushNames(names, path);
  int links = 0;
  // "." stands for the folder itself: the result for "/", for an empty path and for "a/.", where a
  // has been entered and judged.
  walked.name = ".";
  while (!names.empty()) {
    const std::string name = names.front();
    names.pop_front();
    const bool last = names.empty();
    if (name == ".") continue;
    const std::string shown = Joined(walked.shown, name);
    struct stat st;
    // ".." is looked up like other names, so after a link it means the parent of the folder really
    // reached.
    if (fstatat(walked.folder.get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
      if (last && errno == ENOENT) {
        walked.name = name;  // a name not yet taken
        return walked;
      }
      return fail(shown, CannotExamine(errno));
    }
    if (S_ISLNK(st.st_mode)) {
      const bool follow = rules.linksAllowed && MayFollowLink(st);
      // A last link that is not followed is no failure here; the caller sees it under its name and
      // decides.
      if (last && (!rules.followLast || !follow)) {
        walked.name = name;
        return walked;
      }
      if (!follow) return fail(shown, rules.linksAllowed ? kLinkOfAnotherUser : kSymbolicLink);
      const std::string target = ReadLink(walked.folder.get(), name);
      if (target.empty()) return fail(shown, CannotExamine(errno));
      // Counted over the whole path, so links that point at each other end at the 41st.
      if (++links > kMaxLinks) return fail(shown, CannotExamine(ELOOP));
      // A relative target goes on from the folder that holds the link, as walked.folder is
      // unchanged; an absolute one starts again at "/", which is judged anew.
      PushNames(names, target);
      if (target[0] == '/') {
        walked.folder = OpenStart(true);
        walked.shown = "/";
        if (!walked.folder.valid()) return fail("/", CannotExamine(errno));
        if (!judgeFolder(walked.folder.get(), reason)) return fail("/", reason);
      }
      if (names.empty()) walked.name = ".";  // the link named a folder by "/" or "."
      continue;
    }
    if (last) {
      walked.name = name;
      return walked;
    }
    if (!S_ISDIR(st.st_mode)) return fail(shown, kNotFolder);
    // O_NOFOLLOW makes this fail if a link has replaced the folder since fstatat.
    FileDescriptor next(
        openat(walked.folder.get(), name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!next.valid()) return fail(shown, CannotExamine(errno));
    // Judged through the new descriptor rather than by st, so the folder that passes is the one
    // entered.
    if (!judgeFolder(next.get(), reason)) return fail(shown, reason);
    walked.folder = std::move(next);
    walked.shown = shown;
    walked.name = ".";
  }
  return walked;
}

}  // namespace trust
