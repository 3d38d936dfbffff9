#include "hba/LoadedModule.h"

#include <cstring>
#include <iostream>
#include <set>
#include <string>

#include "trust/FileTrust.h"
#include "trust/PrintableText.h"

namespace hba {

LoadedModule OpenTrustedModule(const char* path) {
  // A bare name is found by the loader's own search of the system's library folders.
  if (std::strchr(path, '/') != nullptr) {
    const trust::Verdict verdict = trust::JudgeSystemFile(path);
    // A missing library is an unusable entry as before, without a word.
    if (verdict.reason == trust::kMissing) return nullptr;
    if (!verdict.trusted()) {
      // The libraries are loaded again for the PCI location step: one line per library.
      static std::set<std::string> told;
      if (told.insert(path).second)
        std::cerr << "WARNING! : The HBA library " << trust::Printable(path) << " cannot be used ("
                  << verdict.reason
                  << (verdict.path == path ? "" : ": " + trust::Printable(verdict.path))
                  << "), so it was not loaded." << std::endl;
      return nullptr;
    }
  }
  return LoadedModule(dlopen(path, RTLD_LAZY));
}

}  // namespace hba
