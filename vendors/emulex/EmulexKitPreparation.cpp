// Unpacking the kit archive and making the kit script ready to run. A package that does not
// give exactly one usable kit is a failed discovery: reading it as an empty adapter list would
// report an adapter that is due for an upgrade as up to date.
#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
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
#include "trust/DescriptorTree.h"
#include "trust/FileTrust.h"
#include "vendors/emulex/EmulexComponent.h"
#include "vendors/emulex/EmulexKitLayout.h"

using framework::CommandOptions;
using framework::CommandStatus;
using framework::PackageFileCause;
using framework::PackageFolderCause;
using framework::RunShell;
using framework::UnpackedToolCause;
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

// Where each run unpacks the archive: a private folder that only root can write, so that no
// link planted in the package folder, and none that the archive itself holds, can take unzip's
// writes elsewhere.
constexpr char kUnpackFolder[] = "./.fchba-unpack.XXXXXX";
constexpr char kUnpackLeftovers[] = ".fchba-unpack.*";

// A run stopped while unzip ran leaves its private folder behind; the next one removes it.
void RemoveLeftovers() {
  std::vector<std::string> leftovers;
  DIR* dir = opendir(".");
  if (dir == nullptr) return;
  while (const dirent* entry = readdir(dir))
    if (fnmatch(kUnpackLeftovers, entry->d_name, 0) == 0) leftovers.emplace_back(entry->d_name);
  closedir(dir);
  for (const std::string& name : leftovers) {
    struct stat st;
    if (lstat(name.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == geteuid())
      trust::RemoveTree(AT_FDCWD, name);
  }
}

// The kit folder in the private folder is made ready and judged there, and only a kit that
// passes is moved into the package folder, in place of the one from an earlier run; a refused
// one never reaches it. Empty when the kit is ready, else the one line that says why not;
// folder is the kit folder's name.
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
  if (const trust::Verdict kit = trust::JudgeFolderByName(fresh); !kit.trusted())
    return UnusableFileLine(folder, kit.reason);
  // The archive's modes could open the kit to other users' writes once it is in the package.
  if (!trust::CloseTreeToOthers(AT_FDCWD, fresh))
    return UnusableFileLine(folder, trust::kWritableByOthers);
  struct stat st;
  if (lstat((fresh + kKitScriptInFolder).c_str(), &st) != 0 && errno == ENOENT)
    return std::string("ERROR! : No Emulex kit script ") + kKitScriptPattern +
           " after unpacking.\n";
  cause = UnpackedToolCause(unpacked, folder + kKitScriptInFolder);
  if (!cause.empty()) return cause;

  const std::string placed = "./" + folder;
  const trust::Verdict earlier = trust::JudgeFolderByName(placed);
  if (earlier.reason == trust::kMissing) {
    if (rename(fresh.c_str(), placed.c_str()) != 0)
      return UnusableFileLine(placed, trust::CannotExamine(errno));
    return "";
  }
  if (!earlier.trusted()) return UnusableFileLine(earlier);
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
  RemoveLeftovers();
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

  std::string unpacked = kUnpackFolder;
  if (mkdtemp(unpacked.data()) == nullptr)
    return std::string("ERROR! : The Emulex kit archive could not be unpacked (") +
           std::strerror(errno) + ").\n";
  std::string folder;
  cause = UnpackKit(unpacked, folder);
  trust::RemoveTree(AT_FDCWD, unpacked);
  if (!cause.empty()) return cause;
  script = "./" + folder + kKitScriptInFolder;
  return "";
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
