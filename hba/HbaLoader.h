// The loader of the HBA API libraries that "/etc/hba.conf" names: one table of libraries, one
// table of all their adapters, and the Common HBA API calls with system-wide adapter handles
// (library index in bits 16 and up, the library's own handle in bits 0 to 15) routed to the
// library that owns the adapter. Process-wide state, used from one thread.
//
// Who loads and unloads, in one discovery (DiscoverHbaAdapters):
//   - FcHbaMRA::Init loads every library (HBA_LoadLibrary) and fills the adapter table
//     (HBA_GetNumberOfAdapters), once;
//   - the PCI location of an adapter whose library is not its vendor's unloads them all while
//     it searches the vendor extension libraries, and loads them again afterwards; the rows and
//     handles stay valid as long as "/etc/hba.conf" keeps its lines;
//   - every FcHbaAdapter unloads them all when it is destroyed, and DiscoverHbaAdapters once
//     more at its end, for a discovery that made no adapter object.
// HBA_FreeLibrary leaves a library unusable until the next HBA_LoadLibrary, which refills the
// table from its first entry; unloading what is not loaded does nothing.
// HBA_LoadLibrary opens only libraries that root may trust (OpenTrustedModule, LoadedModule.h),
// and standard error says why each library it could not use was left out.
//
// The calls carry the standard's names inside this namespace, so they never clash with the
// C symbols that the vendor libraries export.
#pragma once

#include <cstdint>

#include "hba/HbaApi.h"

namespace hba {

inline constexpr int kMaxLibraries = 32;
inline constexpr int kMaxAdapters = 256;
inline constexpr std::size_t kAdapterNameSize = 64;

// Status of a library entry.
inline constexpr std::int32_t kLibraryNeverLoaded = 0;
inline constexpr std::int32_t kLibraryLoaded = 1;
inline constexpr std::int32_t kLibraryUnusable = 2;  // failed or unloaded

HBA_STATUS HBA_LoadLibrary();  // 1 when /etc/hba.conf cannot be opened
HBA_STATUS HBA_FreeLibrary();

// What the last HBA_LoadLibrary came to, for telling why no adapter was found.
struct LoadOutcome {
  int confError = 0;  // errno of opening /etc/hba.conf, 0 when it was read
  int listed = 0;     // library lines taken into the table
  int loaded = 0;     // of those, libraries loaded
};
LoadOutcome LastLoadOutcome();
HBA_UINT32 HBA_GetVersion();
HBA_UINT32 HBA_GetNumberOfAdapters();  // rebuilds the adapter table
// name: at least kAdapterNameSize bytes.
HBA_STATUS HBA_GetAdapterName(HBA_UINT32 index, char* name);
HBA_HANDLE HBA_OpenAdapter(const char* name);  // 0 when none

// Routed calls, one for each routed entry point (HBA_SendScsiInquiry for ScsiInquiry, and so
// on): 3 for a handle beyond the library table, 1 when the owning library is not loaded or
// does not offer the call.
#define FCHBA_HBA_ROUTED(Name, Call, Result, Parameters, Arguments) Result HBA_##Call Parameters;
#include "hba/HbaEntryPoints.def"

// What the PCI location step needs of the tables: the library entry owning an adapter row
// (-1 for no valid row) and that entry's path and module handle.
int AdapterOwner(HBA_UINT32 row);
const char* LibraryPath(int entry);
void* LibraryModule(int entry);
std::int32_t LibraryStatus(int entry);
const char* LibraryName(int entry);

}  // namespace hba
