/*
 * Keeps one table of vendor libraries and one of their adapters, and forwards API calls to the
 * library that owns a handle. Loading fills the library table from the configuration file,
 * counting builds the adapter rows, and opening by name searches those rows, so the three must
 * come in that order. The handle that opening returns carries the library index in its upper bits,
 * and each routed call splits it again to find the function to call. The tables are globals
 * without a lock.
 */
#include "hba/HbaLoader.h"

#include <dlfcn.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <type_traits>

#include "hba/FieldText.h"
#include "hba/HbaConfParser.h"
#include "hba/LoadedModule.h"
#include "paths/SystemPaths.h"

namespace hba {
namespace {

struct LibraryEntry {
  char name[kLibraryNameSize];
  char path[kLibraryPathSize];
  void* module;
  HBA_ENTRYPOINTS entryPoints;
  std::int32_t status;
};

// owner is an index into g_libraries, not a pointer, so a row survives an unload and reload that
// puts the same library at the same index.
struct AdapterRow {
  char name[kAdapterNameSize];
  int owner;
};

LibraryEntry g_libraries[kMaxLibraries];
AdapterRow g_adapters[kMaxAdapters];
HBA_UINT32 g_adapterCount = 0;
LoadOutcome g_lastLoad;

// Clearing the entry points together with the module leaves no pointer into unmapped code. For a
// library that failed to load, module is still null and only the pointers are cleared; the
// LoadedModule in Load closes the library itself.
void CloseModule(LibraryEntry& entry) {
  if (entry.module != nullptr) dlclose(entry.module);
  entry.module = nullptr;
  entry.entryPoints = {};
}

void Unload(LibraryEntry& entry) {
  // The library's own cleanup is code inside the module, so it has to run before dlclose.
  if (entry.entryPoints.FreeLibraryHandler != nullptr) entry.entryPoints.FreeLibraryHandler();
  CloseModule(entry);
  entry.status = kLibraryUnusable;
}

// Registers the opened library and runs its version and load steps; why it is unusable, or
// empty when it is loaded.
std::string Register(LibraryEntry& entry, void* module) {
  auto registerLibrary =
      reinterpret_cast<HBARegisterLibraryFunc>(dlsym(module, kRegisterLibrarySymbol));
  if (registerLibrary == nullptr) return "no HBA_RegisterLibrary";
  const HBA_ENTRYPOINTS& e = entry.entryPoints;
  if (registerLibrary(&entry.entryPoints) != HBA_STATUS_OK) {
    entry.status = kLibraryUnusable;
    return "its HBA_RegisterLibrary failed";
  }
  // Without these two calls the status keeps its earlier value, which is never "loaded" here.
  if (e.GetVersionHandler == nullptr) return "it offers no GetVersion";
  if (e.GetVersionHandler() == 0) {
    entry.status = kLibraryUnusable;
    return "its GetVersion returned 0";
  }
  if (e.LoadLibraryHandler == nullptr) return "it offers no LoadLibrary";
  const HBA_STATUS loaded = e.LoadLibraryHandler();
  entry.status = loaded == HBA_STATUS_OK ? kLibraryLoaded : kLibraryUnusable;
  return loaded == HBA_STATUS_OK ? std::string()
                                 : "its LoadLibrary returned " + std::to_string(loaded);
}

void Load(LibraryEntry& entry, const HbaConfLine& line) {
  // An entry still loaded from an earlier load is released rather than leaked.
  if (entry.status == kLibraryLoaded) Unload(entry);
  CopyToField(entry.name, line.name);
  CopyToField(entry.path, line.path);
  entry.entryPoints = {};
  // An empty path would open the program itself.
  LoadedModule module(line.path.empty() ? nullptr
                                        : OpenTrustedModule(entry.path, IfMissing::kWarn));
  if (module) {
    const std::string unusable = Register(entry, module.get());
    if (!unusable.empty()) WarnUnusableLibrary(entry.path, unusable);
    // Only a loaded library stays open; the table keeps it until it is unloaded.
    if (entry.status == kLibraryLoaded) entry.module = module.release();
  }
  if (entry.status != kLibraryLoaded) CloseModule(entry);
}

const LibraryEntry* Owner(HBA_HANDLE handle, HBA_STATUS& failure) {
  // Handle 0x00020005 selects entry 2, while 0x00200000 gives index 32, one past the table, and is
  // refused as invalid.
  HBA_UINT32 index = handle >> 16;
  if (index >= kMaxLibraries) {
    failure = HBA_STATUS_ERROR_INVALID_HANDLE;
    return nullptr;
  }
  if (g_libraries[index].status != kLibraryLoaded) {
    failure = HBA_STATUS_ERROR;
    return nullptr;
  }
  return &g_libraries[index];
}

HBA_HANDLE LocalHandle(HBA_HANDLE handle) {
  return handle & 0xFFFF;
}

// A call the library does not offer is an error, so no caller takes an unfilled block as filled.
template <class Result, class Function, class... Args>
Result Route(Function HBA_ENTRYPOINTS::*slot, HBA_HANDLE handle, Args... args) {
  HBA_STATUS failure = HBA_STATUS_OK;
  const LibraryEntry* library = Owner(handle, failure);
  Function function = library != nullptr ? library->entryPoints.*slot : nullptr;
  // A void call has no status to return, so it is skipped without a word when the library or the
  // function is absent.
  if constexpr (std::is_void_v<Result>) {
    if (function != nullptr) function(LocalHandle(handle), args...);
  } else {
    if (library == nullptr) return failure;
    if (function == nullptr) return HBA_STATUS_ERROR;
    return function(LocalHandle(handle), args...);
  }
}

}  // namespace

HBA_STATUS HBA_LoadLibrary() {
  g_lastLoad = {};
  std::FILE* file = std::fopen(paths::kHbaConf, "re");
  if (file == nullptr) {
    g_lastLoad.confError = errno;
    return HBA_STATUS_ERROR;
  }
  int next = 0;
  ReadHbaConf(file, [&](const HbaConfLine& line) {
    // Lines beyond the table are refused.
    if (next >= kMaxLibraries) return;
    Load(g_libraries[next], line);
    // The comparison adds 1 for a loaded library and 0 otherwise. next advances either way, so an
    // unusable library keeps its slot and the indexes follow the order of the accepted lines.
    g_lastLoad.loaded += g_libraries[next++].status == kLibraryLoaded;
  });
  g_lastLoad.listed = next;
  std::fclose(file);
  return HBA_STATUS_OK;
}

LoadOutcome LastLoadOutcome() {
  return g_lastLoad;
}

HBA_STATUS HBA_FreeLibrary() {
  for (auto& entry : g_libraries)
    if (entry.status == kLibraryLoaded) Unload(entry);
  return HBA_STATUS_OK;
}

HBA_UINT32 HBA_GetVersion() {
  return 1;
}

HBA_UINT32 HBA_GetNumberOfAdapters() {
  // The rows are rebuilt from zero, library by library: if entry 0 gives 2 adapters and entry 1
  // gives 3, rows 0 and 1 have owner 0 and rows 2 to 4 have owner 1.
  g_adapterCount = 0;
  for (int i = 0; i < kMaxLibraries && g_adapterCount < kMaxAdapters; ++i) {
    const LibraryEntry& entry = g_libraries[i];
    const HBA_ENTRYPOINTS& e = entry.entryPoints;
    if (entry.status != kLibraryLoaded || e.GetNumberOfAdaptersHandler == nullptr) continue;
    HBA_UINT32 count = e.GetNumberOfAdaptersHandler();
    if (e.GetAdapterNameHandler == nullptr) continue;
    // An absurd count stops where the table is full; a library cannot fill more than it.
    for (HBA_UINT32 j = 0; j < count && j < kMaxAdapters && g_adapterCount < kMaxAdapters; ++j) {
      char name[256] = {};
      e.GetAdapterNameHandler(j, name);
      // Keeps strlen inside the buffer even when the library filled all 256 bytes.
      name[sizeof name - 1] = '\0';
      if (std::strlen(name) >= kAdapterNameSize) continue;  // does not fit a row
      AdapterRow& row = g_adapters[g_adapterCount++];
      std::memcpy(row.name, name, kAdapterNameSize);
      row.owner = i;
    }
  }
  return g_adapterCount;
}

HBA_STATUS HBA_GetAdapterName(HBA_UINT32 index, char* name) {
  if (name == nullptr) return HBA_STATUS_ERROR_ARG;
  // The limit is the count of the last HBA_GetNumberOfAdapters. Unloading does not reset it, so
  // the names stay readable afterwards.
  if (index >= g_adapterCount) return HBA_STATUS_ERROR_ILLEGAL_INDEX;
  std::memcpy(name, g_adapters[index].name, kAdapterNameSize);
  return HBA_STATUS_OK;
}

HBA_HANDLE HBA_OpenAdapter(const char* name) {
  if (name == nullptr) return 0;
  for (HBA_UINT32 i = 0; i < g_adapterCount; ++i) {
    AdapterRow& row = g_adapters[i];
    // When two rows hold the same name the first one decides, even if its library cannot open the
    // adapter.
    if (std::strcmp(row.name, name) != 0) continue;
    const LibraryEntry& library = g_libraries[row.owner];
    if (library.status != kLibraryLoaded || library.entryPoints.OpenAdapterHandler == nullptr)
      return 0;
    char copy[kAdapterNameSize];
    std::memcpy(copy, row.name, sizeof copy);
    HBA_HANDLE handle = library.entryPoints.OpenAdapterHandler(copy);
    // A failed open stays "no handle" even for a library above index 0.
    if (handle == 0) return 0;
    // Owner 2 and a library handle of 5 give 0x00020005, which Owner and LocalHandle take apart
    // again.
    return (static_cast<HBA_HANDLE>(row.owner) << 16) | LocalHandle(handle);
  }
  return 0;
}

// Arguments arrives as a list in parentheses. Written right after this macro's name, it becomes
// the macro's own argument list, which strips the parentheses and lets Route receive the handle
// and the rest as separate arguments.
#define FCHBA_HBA_ARGUMENTS(...) __VA_ARGS__
#define FCHBA_HBA_ROUTED(Name, Call, Result, Parameters, Arguments)                       \
  Result HBA_##Call Parameters {                                                          \
    return Route<Result>(&HBA_ENTRYPOINTS::Name##Handler, FCHBA_HBA_ARGUMENTS Arguments); \
  }
#include "hba/HbaEntryPoints.def"
#undef FCHBA_HBA_ARGUMENTS

int AdapterOwner(HBA_UINT32 row) {
  return row < g_adapterCount ? g_adapters[row].owner : -1;
}

// Path and name outlive an unload, which leaves both in place. The pointer leads into the table,
// so the next load of that entry overwrites the text behind it.
const char* LibraryPath(int entry) {
  return entry >= 0 && entry < kMaxLibraries ? g_libraries[entry].path : "";
}

void* LibraryModule(int entry) {
  return entry >= 0 && entry < kMaxLibraries ? g_libraries[entry].module : nullptr;
}

std::int32_t LibraryStatus(int entry) {
  return entry >= 0 && entry < kMaxLibraries ? g_libraries[entry].status : kLibraryNeverLoaded;
}

const char* LibraryName(int entry) {
  return entry >= 0 && entry < kMaxLibraries ? g_libraries[entry].name : "";
}

}  // namespace hba
