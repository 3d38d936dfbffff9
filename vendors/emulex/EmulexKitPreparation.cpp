// Unpacking the kit archive and making the kit script ready to run. A package that does not
// give exactly one usable kit is a failed discovery: reading it as an empty adapter list would
// report an adapter that is due for an upgrade as up to date.
#include <glob.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstddef>
#include <cstdlib>
#include <string>

#include "framework/ComponentLog.h"
#include "framework/PackageTool.h"
#include "vendors/emulex/EmulexComponent.h"
#include "vendors/emulex/EmulexKitLayout.h"

namespace EmulexComp {
namespace {

// How many names the shell's expansion of the pattern gives in the working directory; the
// commands that follow use the same pattern, so they name what was counted here.
std::size_t CountMatches(const char* pattern, std::string& single) {
  glob_t found{};
  std::size_t count = glob(pattern, 0, nullptr, &found) == 0 ? found.gl_pathc : 0;
  if (count == 1) single = found.gl_pathv[0];
  globfree(&found);
  return count;
}

// unzip must never wait for an answer: it reads nothing, and what it prints is not needed.
std::string UnpackCause() {
  const int status =
      std::system((std::string("unzip -o ") + kKitArchive + " </dev/null >/dev/null").c_str());
  if (status == -1) return "ERROR! : unzip could not be started for the Emulex kit archive.\n";
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return "";
  const int code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return "ERROR! : The Emulex kit archive could not be unpacked (unzip exit code " +
         std::to_string(code) + ").\n";
}

// Empty when the kit is ready, else the one line that says why not. Names from the package
// folder are never part of it: a crafted name could forge lines of the log.
std::string KitCause() {
  std::string archive;
  const std::size_t archives = CountMatches(kKitArchive, archive);
  if (archives == 0)
    return std::string("ERROR! : No Emulex kit archive ") + kKitArchive +
           " in the package folder.\n";
  if (archives > 1)
    return std::string("ERROR! : More than one Emulex kit archive ") + kKitArchive +
           " in the package folder.\n";
  // unzip would wait forever opening a FIFO, with the run lock held. A link to a zip is fine.
  struct stat st;
  if (stat(archive.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
    return "ERROR! : The Emulex kit archive is not a regular file.\n";
  std::string cause = UnpackCause();
  if (!cause.empty()) return cause;

  std::string script;
  const std::size_t scripts = CountMatches(kKitScript, script);
  if (scripts == 0)
    return std::string("ERROR! : No Emulex kit script ") + kKitScript + " after unpacking.\n";
  if (scripts > 1)
    return std::string("ERROR! : More than one Emulex kit script ") + kKitScript +
           " in the package folder.\n";
  if (!MakeToolExecutable(script))
    return "ERROR! : The Emulex kit script is not a regular file inside the package folder.\n";
  return "";
}

}  // namespace

int CComponent::PrepareKit() {
  log.Write("Preparing the Emulex Kit...");
  const std::string cause = KitCause();
  if (!cause.empty()) {
    log.Write("FAILED!\n").Write(cause);
    return 1;
  }
  log.Write("done\n");
  return 0;
}

}  // namespace EmulexComp
