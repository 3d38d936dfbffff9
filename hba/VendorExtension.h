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

#define FCHBA_ZRKFC_ENTRY(Name, Result, Parameters) using ZRKFC##Name##Func = Result(*) Parameters;
#include "hba/VendorExtensionEntryPoints.def"

// The calls of one extension library, each found by its symbol.
struct ExtensionCalls {
#define FCHBA_ZRKFC_ENTRY(Name, Result, Parameters) ZRKFC##Name##Func Name = nullptr;
#include "hba/VendorExtensionEntryPoints.def"
};

}  // namespace hba
