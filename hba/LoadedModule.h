// A module opened with dlopen, closed by its owner on every path out.
#pragma once

#include <dlfcn.h>

#include <memory>

namespace hba {

struct ModuleCloser {
  void operator()(void* module) const { dlclose(module); }
};

using LoadedModule = std::unique_ptr<void, ModuleCloser>;

// The library at path opened with lazy binding, or null. Its code runs as root the moment it
// is opened, so a library that a user other than root (or the running user) could have changed
// is not opened at all; standard error says why.
LoadedModule OpenTrustedModule(const char* path);

}  // namespace hba
