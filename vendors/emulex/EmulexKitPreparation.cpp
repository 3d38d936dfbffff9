// Unpacking the kit archive and making the kit script ready to run. A package that does not
// give exactly one usable kit is a failed discovery: reading it as an empty adapter list would
// report an adapter that is due for an upgrade as up to date.
#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <ftw.h>
#include <glob.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "framework/CommandRunner.h"
#include "framework/ComponentLog.h"
#include "framework/PackageTool.h"
#include "vendors/emulex/EmulexComponent.h"
#include "vendors/emulex/EmulexKitLayout.h"

using framework::CommandOptions;
using framework::CommandStatus;
using framework::PackageFileCause;
using framework::PackageFolderCause;
using framework::RunShell;
using framework::ToolCause;
using framework::UnusableFileLine;

namespace EmulexComp {
namespace {

// How many names the shell's expansion of the pattern gives in the working directory; the
// unzip command uses the same pattern, so it names what was counted here.
std::size_t CountMatches(const char* pattern, std::string& single) {
  glob_t found{};
  std::size_t count = glob(pattern, 0, nullptr, &found) == 0 ? found.gl_pathc : 0;
  if (count == 1) single = found.gl_pathv[0];
  globfree(&found);
  return count;
}

// The kit folder's name goes into shell commands and log lines as it is.
bool PlainName(const std::string& name) {
  for (const char c : name)
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '_' || c == '-' ||
          c == '+'))
      return false;
  return true;
}

// unzip must never wait for an answer: it reads nothing, and what it prints is not needed.
std::string UnpackCause(const std::string& into) {
  CommandOptions options;
  options.ignoreInterruptsMeanwhile = true;
  const CommandStatus status = RunShell(
      std::string("unzip -o ") + kKitArchive + " -d " + into + " </dev/null >/dev/null", options);
  if (!status.started) return "ERROR! : unzip could not be started for the Emulex kit archive.\n";
  if (status.ExitCode() == 0) return "";
  return "ERROR! : The Emulex kit archive could not be unpacked (unzip exit code " +
         std::to_string(status.ExitCode()) + ").\n";
}

int RemoveEntry(const char* path, const struct stat*, int, struct FTW*) {
  std::remove(path);
  return 0;
}

// Never follows a link and stays on its file system; what cannot be removed stays.
void RemoveTree(const std::string& path) {
  nftw(path.c_str(), RemoveEntry, 16, FTW_DEPTH | FTW_PHYS | FTW_MOUNT);
}

// The entries of the unpacked archive that look like a kit folder.
std::vector<std::string> KitFolders(const std::string& unpacked) {
  std::vector<std::string> names;
  DIR* dir = opendir(unpacked.c_str());
  if (dir == nullptr) return names;
  while (const dirent* entry = readdir(dir))
    if (fnmatch(kKitFolderPattern, entry->d_name, FNM_PERIOD) == 0) names.push_back(entry->d_name);
  closedir(dir);
  return names;
}

// A private folder that only root can write gets the archive, so that no link planted in the
// package folder, and none that the archive itself holds, can take unzip's writes elsewhere.
// Only the kit folder is then moved into the package folder, in place of the one from an
// earlier run. Empty when the kit is ready, else the one line that says why not; folder is the
// kit folder's name.
std::string UnpackKit(const std::string& unpacked, std::string& folder) {
  std::string cause = UnpackCause(unpacked);
  if (!cause.empty()) return cause;
  const std::vector<std::string> folders = KitFolders(unpacked);
  if (folders.empty())
    return std::string("ERROR! : No Emulex kit script ") + kKitScriptPattern +
           " after unpacking.\n";
  if (folders.size() > 1)
    return std::string("ERROR! : More than one Emulex kit script ") + kKitScriptPattern +
           " in the package folder.\n";
  folder = folders.front();
  if (!PlainName(folder)) return UnusableFileLine(folder, trust::kNotPlainName);
  const std::string fresh = unpacked + "/" + folder;
  struct stat st;
  if (lstat(fresh.c_str(), &st) != 0) return UnusableFileLine(folder, trust::CannotExamine(errno));
  if (S_ISLNK(st.st_mode)) return UnusableFileLine(folder, trust::kSymbolicLink);
  if (!S_ISDIR(st.st_mode)) return UnusableFileLine(folder, trust::kNotFolder);
  if (lstat((fresh + kKitScriptInFolder).c_str(), &st) != 0 && errno == ENOENT)
    return std::string("ERROR! : No Emulex kit script ") + kKitScriptPattern +
           " after unpacking.\n";

  const std::string placed = "./" + folder;
  if (lstat(placed.c_str(), &st) != 0) {
    if (errno != ENOENT) return UnusableFileLine(placed, trust::CannotExamine(errno));
    if (rename(fresh.c_str(), placed.c_str()) != 0)
      return UnusableFileLine(placed, trust::CannotExamine(errno));
    return "";
  }
  if (S_ISLNK(st.st_mode)) return UnusableFileLine(placed, trust::kSymbolicLink);
  if (!S_ISDIR(st.st_mode)) return UnusableFileLine(placed, trust::kNotFolder);
  // The earlier kit goes into the private folder, and is removed with it.
  if (renameat2(AT_FDCWD, fresh.c_str(), AT_FDCWD, placed.c_str(), RENAME_EXCHANGE) != 0)
    return UnusableFileLine(placed, trust::CannotExamine(errno));
  return "";
}

// Empty when the kit is ready, else the one line that says why not. Names from the package
// folder are shown only as UnusableFileLine shows them: a crafted name could forge log lines.
std::string KitCause(std::string& script) {
  std::string cause = PackageFolderCause();
  if (!cause.empty()) return cause;
  std::string archive;
  const std::size_t archives = CountMatches(kKitArchive, archive);
  if (archives == 0)
    return std::string("ERROR! : No Emulex kit archive ") + kKitArchive +
           " in the package folder.\n";
  if (archives > 1)
    return std::string("ERROR! : More than one Emulex kit archive ") + kKitArchive +
           " in the package folder.\n";
  // A FIFO would have unzip wait forever, with the run lock held.
  cause = PackageFileCause(archive);
  if (!cause.empty()) return cause;

  char unpacked[] = "./.fchba-unpack.XXXXXX";
  if (mkdtemp(unpacked) == nullptr)
    return std::string("ERROR! : The Emulex kit archive could not be unpacked (") +
           std::strerror(errno) + ").\n";
  std::string folder;
  cause = UnpackKit(unpacked, folder);
  RemoveTree(unpacked);
  if (!cause.empty()) return cause;
  script = "./" + folder + kKitScriptInFolder;
  return ToolCause(script);
}

}  // namespace

int CComponent::PrepareKit() {
  log.Write("Preparing the Emulex Kit...");
  kitScript_.clear();
  std::string script;
  const std::string cause = KitCause(script);
  if (!cause.empty()) {
    log.Write("FAILED!\n").Write(cause);
    return 1;
  }
  kitScript_ = script;
  log.Write("done\n");
  return 0;
}

}  // namespace EmulexComp
