// A module opened with dlopen, closed by its owner on every path out.
#pragma once

#include <dlfcn.h>

#include <memory>

namespace hba {

struct ModuleCloser {
  void operator()(void* module) const { dlclose(module); }
};

using LoadedModule = std::unique_ptr<void, ModuleCloser>;

}  // namespace hba
