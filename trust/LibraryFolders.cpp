/*
 * Lists the folders libraries are looked up in, finds a library in them, and judges folders that
 * libraries are loaded from. ReadConf and Include call each other to gather the configured folders
 * in reading order into one shared list, which AddFolder keeps free of repeats. FindLibrary only
 * looks names up and judges nothing. JudgeRunPaths expands each entry of a library and passes it
 * to JudgeLibraryFolder, stopping at the first that fails.
 */
#include "trust/LibraryFolders.h"

#include <fcntl.h>
#include <glob.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <sstream>

#include "trust/PathWalk.h"

namespace trust {
namespace {

// Deeper include chains are a loop, not a configuration.
constexpr int kMaxIncludeDepth = 8;

// The early return for blank text guarantees that the second search finds something. For "
// /usr/lib\r" start is 2 and the last kept index 9, so 8 characters remain.
std::string Trimmed(const std::string& text) {
  const std::string::size_type start = text.find_first_not_of(" \t\r\n");
  if (start == std::string::npos) return std::string();
  return text.substr(start, text.find_last_not_of(" \t\r\n") - start + 1);
}

// A blank must follow the word, so "includes x" does not match. A bare "include" does not either,
// and AddFolder then drops it as not absolute.
bool StartsWithWord(const std::string& line, const char* word) {
  const std::string::size_type n = std::char_traits<char>::length(word);
  return line.compare(0, n, word) == 0 && line.size() > n && (line[n] == ' ' || line[n] == '\t');
}

// "/usr/lib/=libc6" becomes "/usr/lib/" and then "/usr/lib"; the size test keeps "/" from being
// emptied. A folder met again keeps its first place in the order.
void AddFolder(std::string folder, std::vector<std::string>& folders) {
  // An old "folder=type" form keeps its folder.
  folder = folder.substr(0, folder.find('='));
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  if (folder.empty() || folder[0] != '/') return;
  if (std::find(folders.begin(), folders.end(), folder) == folders.end()) folders.push_back(folder);
}

void ReadConf(const std::string& path, int depth, std::vector<std::string>& folders);

void Include(const std::string& pattern, const std::string& from, int depth,
             std::vector<std::string>& folders) {
  std::string full = pattern;
  if (full[0] != '/') {
    const std::string::size_type slash = from.rfind('/');
    full = (slash == std::string::npos ? std::string(".") : from.substr(0, slash)) + "/" + pattern;
  }
  glob_t found{};
  // Without flags glob sorts its matches, so the folder order does not depend on the directory's
  // own. A pattern without a match adds nothing.
  if (glob(full.c_str(), 0, nullptr, &found) == 0)
    for (std::size_t i = 0; i < found.gl_pathc; ++i)
      ReadConf(found.gl_pathv[i], depth + 1, folders);
  globfree(&found);
}

void ReadConf(const std::string& path, int depth, std::vector<std::string>& folders) {
  // The first file has depth 0, so a file that includes itself is read at depths 0 to 8 and then
  // no more. A file that cannot be opened yields no lines.
  if (depth > kMaxIncludeDepth) return;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) {
    line = Trimmed(line.substr(0, line.find('#')));
    if (StartsWithWord(line, "include")) {
      std::istringstream patterns(line.substr(7));
      // One include line may hold several patterns; their folders enter the list here, ahead of
      // those on later lines.
      for (std::string pattern; patterns >> pattern;) Include(pattern, path, depth, folders);
    } else if (!line.empty() && !StartsWithWord(line, "hwcap")) {
      AddFolder(line, folders);
    }
  }
}

std::string Joined(const std::string& folder, const std::string& name) {
  return folder == "/" ? "/" + name : folder + "/" + name;
}

// "/opt/a/libx.so" gives "/opt/a", "/libx.so" gives "/", and a bare "libx.so" gives ".".
std::string Dirname(const std::string& path) {
  const std::string::size_type slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// $ORIGIN and ${ORIGIN} replaced, as the loader does for a library it was not asked to keep
// secure.
std::string WithOrigin(std::string folder, const std::string& origin) {
  // With origin "/opt/a", "$ORIGIN/../lib" becomes "/opt/a/../lib". Each search resumes behind the
  // inserted text, so an origin that itself contains the token cannot keep the loop going.
  for (const char* token : {"${ORIGIN}", "$ORIGIN"}) {
    const std::string t = token;
    for (std::string::size_type at = folder.find(t); at != std::string::npos;
         at = folder.find(t, at + origin.size()))
      folder.replace(at, t.size(), origin);
  }
  return folder;
}

}  // namespace

std::vector<std::string> SystemLibraryFolders(const std::string& conf,
                                              const std::vector<std::string>& defaults) {
  std::vector<std::string> folders;
  ReadConf(conf, 0, folders);
  for (const std::string& folder : defaults) AddFolder(folder, folders);
  return folders;
}

std::vector<std::string> FindLibrary(const std::string& name,
                                     const std::vector<std::string>& folders) {
  std::vector<std::string> found;
  // A name with a slash could lead out of the folder it is joined to.
  if (name.empty() || name.find('/') != std::string::npos || name == "." || name == "..")
    return found;
  struct stat st;
  // lstat also counts a link whose target is gone, so such an entry is listed rather than passed
  // over.
  for (const std::string& folder : folders)
    if (lstat(Joined(folder, name).c_str(), &st) == 0) found.push_back(Joined(folder, name));
  return found;
}

Verdict JudgeLibraryFolder(const std::string& folder) {
  if (folder.empty() || folder[0] != '/') return {folder, kRelativeFolder};
  WalkRules rules;
  rules.followLast = true;
  rules.judgeFolders = true;
  WalkedPath walked = WalkPath(folder, rules);
  // Missing on the way: the folder that would hold it passed, so only root could make it.
  if (walked.problem.reason == kMissing) return {folder, ""};
  if (!walked.problem.trusted()) return walked.problem;
  if (walked.name == ".") return {folder, ""};  // the folder was judged when it was entered
  struct stat st;
  // A missing last name is no problem to the walk, so it shows up here; the folder that would hold
  // it has passed.
  if (fstatat(walked.folder.get(), walked.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
    return {folder, errno == ENOENT ? std::string() : CannotExamine(errno)};
  // Built from where the walk ended, so after a followed link the verdict names the target.
  const std::string at = Joined(walked.shown, walked.name);
  if (S_ISLNK(st.st_mode)) return {at, kLinkOfAnotherUser};
  return {at, WritersProblem(st, kNoExtraOwner)};
}

Verdict JudgeRunPaths(const std::string& libraryPath, const std::vector<RunPathEntry>& entries) {
  for (const RunPathEntry& entry : entries) {
    const std::string named = std::string(entry.tag) + " entry \"" + entry.folder + "\": ";
    const std::string folder = WithOrigin(entry.folder, Dirname(libraryPath));
    // Any "$" left after the replacement is refused, since the folder it leads to cannot be told
    // here.
    if (folder.find('$') != std::string::npos) return {libraryPath, named + kLoaderVariable};
    // JudgeLibraryFolder would refuse this too, but with the folder as the path; here the entry
    // itself is at fault, so the library is named. A library path without a folder gives origin
    // "." and ends here as well.
    if (folder.empty() || folder[0] != '/') return {libraryPath, named + kRelativeFolder};
    const Verdict verdict = JudgeLibraryFolder(folder);
    if (!verdict.trusted()) return {verdict.path, named + verdict.reason};
  }
  return {libraryPath, ""};
}

}  // namespace trust
