// The loader of the HBA API libraries that "/etc/hba.conf" names: one table of libraries, one
// table of all their adapters, and the Common HBA API calls with system-wide adapter handles
// (library index in bits 16 and up, the library's own handle in bits 0 to 15) routed to the
// library that owns the adapter. Process-wide state, used from one thread.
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
HBA_UINT32 HBA_GetVersion();
HBA_UINT32 HBA_GetNumberOfAdapters();  // rebuilds the adapter table
// name: at least kAdapterNameSize bytes.
HBA_STATUS HBA_GetAdapterName(HBA_UINT32 index, char* name);
HBA_HANDLE HBA_OpenAdapter(const char* name);  // 0 when none
void HBA_CloseAdapter(HBA_HANDLE handle);

// Routed calls: 3 for a handle beyond the library table, 1 when the owning library is not
// loaded or does not offer the call.
HBA_STATUS HBA_GetAdapterAttributes(HBA_HANDLE handle, HBA_ADAPTERATTRIBUTES* attributes);
HBA_STATUS HBA_GetAdapterPortAttributes(HBA_HANDLE handle, HBA_UINT32 portIndex,
                                        HBA_PORTATTRIBUTES* attributes);
HBA_STATUS HBA_GetPortStatistics(HBA_HANDLE handle, HBA_UINT32 portIndex,
                                 HBA_PORTSTATISTICS* statistics);
HBA_STATUS HBA_GetDiscoveredPortAttributes(HBA_HANDLE handle, HBA_UINT32 portIndex,
                                           HBA_UINT32 discoveredPortIndex,
                                           HBA_PORTATTRIBUTES* attributes);
HBA_STATUS HBA_GetPortAttributesByWWN(HBA_HANDLE handle, HBA_WWN portWwn,
                                      HBA_PORTATTRIBUTES* attributes);
HBA_STATUS HBA_SendCTPassThru(HBA_HANDLE handle, void* request, HBA_UINT32 requestSize,
                              void* response, HBA_UINT32 responseSize);
void HBA_RefreshInformation(HBA_HANDLE handle);
void HBA_ResetStatistics(HBA_HANDLE handle, HBA_UINT32 portIndex);
HBA_STATUS HBA_GetFcpTargetMapping(HBA_HANDLE handle, HBA_FCPTARGETMAPPING* mapping);
HBA_STATUS HBA_GetFcpPersistentBinding(HBA_HANDLE handle, HBA_FCPBINDING* binding);
HBA_STATUS HBA_GetEventBuffer(HBA_HANDLE handle, HBA_EVENTINFO* events, HBA_UINT32* eventCount);
HBA_STATUS HBA_SetRNIDMgmtInfo(HBA_HANDLE handle, HBA_MGMTINFO* info);
HBA_STATUS HBA_GetRNIDMgmtInfo(HBA_HANDLE handle, HBA_MGMTINFO* info);
HBA_STATUS HBA_SendRNID(HBA_HANDLE handle, HBA_WWN wwn, HBA_WWNTYPE wwnType, void* response,
                        HBA_UINT32* responseSize);
HBA_STATUS HBA_SendScsiInquiry(HBA_HANDLE handle, HBA_WWN portWwn, HBA_UINT64 fcLun, HBA_UINT8 evpd,
                               HBA_UINT32 pageCode, void* response, HBA_UINT32 responseSize,
                               void* sense, HBA_UINT32 senseSize);
HBA_STATUS HBA_SendReportLUNs(HBA_HANDLE handle, HBA_WWN portWwn, void* response,
                              HBA_UINT32 responseSize, void* sense, HBA_UINT32 senseSize);
HBA_STATUS HBA_SendReadCapacity(HBA_HANDLE handle, HBA_WWN portWwn, HBA_UINT64 fcLun,
                                void* response, HBA_UINT32 responseSize, void* sense,
                                HBA_UINT32 senseSize);

// What the PCI location step needs of the tables: the library entry owning an adapter row
// (-1 for no valid row) and that entry's path and module handle.
int AdapterOwner(HBA_UINT32 row);
const char* LibraryPath(int entry);
void* LibraryModule(int entry);
std::int32_t LibraryStatus(int entry);
const char* LibraryName(int entry);

}  // namespace hba
