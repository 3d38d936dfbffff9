// A module opened with dlopen, closed by its owner on every path out.
#pragma once

#include <dlfcn.h>

#include <memory>
#include <string>

namespace hba {

struct ModuleCloser {
  void operator()(void* module) const { dlclose(module); }
};

using LoadedModule = std::unique_ptr<void, ModuleCloser>;

// Whether a missing library is worth a word: not among paths tried in turn.
enum class IfMissing { kQuiet, kWarn };

// The library at path opened with lazy binding, or null. Its code runs as root the moment it
// is opened, so a library that a user other than root (or the running user) could have changed,
// or that names such a folder for its dependencies (RPATH, RUNPATH), is not opened at all. A
// name without a folder is looked up only in the system's trusted library folders (those of
// /etc/ld.so.conf and the loader's own), never through LD_LIBRARY_PATH or the working folder,
// and the path found is judged and opened. Standard error says why a library was not opened.
LoadedModule OpenTrustedModule(const char* path, IfMissing missing = IfMissing::kQuiet);

// "WARNING! : The HBA library PATH cannot be used (REASON), so it was not loaded." on standard
// error, once per path: the libraries are loaded again for the PCI location step.
void WarnUnusableLibrary(const std::string& path, const std::string& reason);

}  // namespace hba
