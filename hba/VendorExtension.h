// The vendor extension calls (prefix ZRKFC_) and their extended adapter attribute block, which
// adds the PCI location the standard block lacks. Declared from the libraries' contract.
#pragma once

#include <cstddef>

#include "hba/HbaApi.h"

namespace hba {

struct ZRKFC_ADAPTERATTRIBUTES2 {
  HBA_ADAPTERATTRIBUTES base;
  HBA_UINT32 subsystemIdentity;  // low 16 bits subsystem vendor, high 16 bits subsystem
  HBA_UINT8 pciBus;
  HBA_UINT8 pciFunction;
  HBA_UINT8 pciDomain;
};
static_assert(offsetof(ZRKFC_ADAPTERATTRIBUTES2, base) == 0);
static_assert(offsetof(ZRKFC_ADAPTERATTRIBUTES2, base.NodeWWN) == 640);
static_assert(offsetof(ZRKFC_ADAPTERATTRIBUTES2, subsystemIdentity) == 2192);
static_assert(offsetof(ZRKFC_ADAPTERATTRIBUTES2, pciBus) == 2196);
static_assert(offsetof(ZRKFC_ADAPTERATTRIBUTES2, pciFunction) == 2197);
static_assert(offsetof(ZRKFC_ADAPTERATTRIBUTES2, pciDomain) == 2198);

using ZRKFCLoadLibraryFunc = HBA_STATUS (*)();
using ZRKFCGetNumberOfAdaptersFunc = HBA_UINT32 (*)();
using ZRKFCGetAdapterNameFunc = HBA_STATUS (*)(HBA_UINT32 adapterIndex, char* adapterName);
using ZRKFCOpenAdapterFunc = HBA_HANDLE (*)(char* adapterName);
using ZRKFCGetAdapterAttributes2Func = HBA_STATUS (*)(HBA_HANDLE handle,
                                                      ZRKFC_ADAPTERATTRIBUTES2* attributes);
using ZRKFCCloseAdapterFunc = void (*)(HBA_HANDLE handle);
using ZRKFCFreeLibraryFunc = void (*)();

// Looked up in this order; the first missing one is the one reported.
inline constexpr const char* kExtensionSymbols[] = {
    "ZRKFC_LoadLibrary", "ZRKFC_GetNumberOfAdapters",   "ZRKFC_GetAdapterName",
    "ZRKFC_OpenAdapter", "ZRKFC_GetAdapterAttributes2", "ZRKFC_CloseAdapter",
    "ZRKFC_FreeLibrary"};

}  // namespace hba
