#include "hba/LoadedModule.h"

#include <fcntl.h>

#include <cerrno>
#include <cstring>
#include <iostream>
#include <set>
#include <vector>

#include "paths/SystemPaths.h"
#include "trust/ElfRunPath.h"
#include "trust/FileDescriptor.h"
#include "trust/FileTrust.h"
#include "trust/LibraryFolders.h"
#include "trust/PrintableText.h"

namespace hba {
namespace {

struct Judged {
  trust::Verdict verdict;
  bool loadable = true;  // false: no library for this program, which the loader refuses too
};

Judged Judge(const std::string& path) {
  Judged judged{trust::JudgeSystemFile(path)};
  if (!judged.verdict.trusted()) return judged;
  // Judged with every link on the way root's, so what is read here is what dlopen maps.
  const trust::FileDescriptor file(
      open(path.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
  if (!file.valid()) {
    judged.verdict = {path, trust::CannotExamine(errno)};
    return judged;
  }
  const trust::ElfRunPaths elf = trust::ReadElfRunPaths(file.get());
  if (elf.kind == trust::ElfRunPaths::kMalformed)
    judged.verdict = {path, trust::kMalformedElf};
  else if (elf.kind == trust::ElfRunPaths::kRead)
    judged.verdict = trust::JudgeRunPaths(path, elf.entries);
  else
    judged.loadable = false;
  return judged;
}

// The first trusted folder's library of that name, skipping those for another machine as the
// loader does; empty when none is there.
std::string FindInSystemFolders(const std::string& name, Judged& judged) {
  const std::vector<std::string> folders = trust::SystemLibraryFolders(
      paths::kLdSoConf, {std::begin(paths::kLibraryFolders), std::end(paths::kLibraryFolders)});
  std::string other;  // dlopen then says why it is none for this program
  for (const std::string& candidate : trust::FindLibrary(name, folders)) {
    Judged here = Judge(candidate);
    if (here.verdict.reason == trust::kMissing) continue;  // a dangling link
    if (here.loadable || !here.verdict.trusted()) {
      judged = here;
      return candidate;
    }
    if (other.empty()) other = candidate;
  }
  judged = other.empty() ? Judged{{name, trust::kMissing}} : Judged{{other, ""}, false};
  return other;
}

}  // namespace

void WarnUnusableLibrary(const std::string& path, const std::string& reason) {
  static std::set<std::string> told;
  if (told.insert(path).second)
    std::cerr << "WARNING! : The HBA library " << trust::Printable(path) << " cannot be used ("
              << trust::Printable(reason) << "), so it was not loaded." << std::endl;
}

LoadedModule OpenTrustedModule(const char* name, IfMissing missing) {
  Judged judged;
  std::string path = name;
  if (std::strchr(name, '/') == nullptr)
    path = FindInSystemFolders(name, judged);
  else
    judged = Judge(path);
  const trust::Verdict& verdict = judged.verdict;
  if (!verdict.trusted()) {
    if (verdict.reason != trust::kMissing || missing == IfMissing::kWarn)
      WarnUnusableLibrary(path.empty() ? name : path,
                          verdict.reason + (verdict.path == path ? "" : ": " + verdict.path));
    return nullptr;
  }
  // The exact path judged: dlopen searches no folder for a name with a "/".
  LoadedModule module(dlopen(path.c_str(), RTLD_LAZY));
  if (!module) {
    // dlerror names the file first; the line names it already.
    const char* error = dlerror();
    std::string why = error != nullptr ? error : "the loader refused it";
    if (why.rfind(path + ": ", 0) == 0) why.erase(0, path.size() + 2);
    WarnUnusableLibrary(path, why);
  }
  return module;
}

}  // namespace hba
