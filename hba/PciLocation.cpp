/*
 * Finds an adapter's PCI location and subsystem identity by reading vendor attribute blocks until
 * one carries the adapter's node WWN. If the library serving the adapter is its vendor's own, one
 * block is read through that library. Otherwise all libraries are unloaded, the vendor's extension
 * library is searched adapter by adapter, and the libraries are loaded again. A match is stored in
 * the adapter, and the outcome is returned as a code with a text.
 */
#include "hba/PciLocation.h"

#include <dlfcn.h>

#include <cstdio>
#include <cstring>
#include <span>
#include <utility>

#include "hba/FcHbaAdapter.h"
#include "hba/HbaLoader.h"
#include "hba/LoadedModule.h"
#include "hba/VendorExtension.h"
#include "paths/SystemPaths.h"

namespace hba {
namespace {

// Found on the first route; process-wide as the libraries are.
ZRKFCGetAdapterAttributes2Func g_currentExtensionFunction = nullptr;

bool SameWwn(const ZRKFC_ADAPTERATTRIBUTES2& block, const FcHbaAdapter& adapter) {
  return std::memcmp(block.base.NodeWWN.wwn, adapter.NodeWwn(), 8) == 0;
}

void TakeLocation(const ZRKFC_ADAPTERATTRIBUTES2& block, FcHbaAdapter& adapter) {
  adapter.SetPciLocation(block.subsystemIdentity, block.pciBus, block.pciFunction, block.pciDomain);
}

std::string Format(const char* format, unsigned a, unsigned b = 0) {
  char text[128];
  std::snprintf(text, sizeof text, format, a, b);
  return text;
}

struct Vendor {
  const char* baseName;
  std::span<const char* const> libraries;
  const char* loadFailure;
};

// The search is case-sensitive, and a name that holds neither word gets the last entry, so there
// is no "unknown vendor" result.
Vendor VendorOf(const std::string& adapterName) {
  if (adapterName.find("qlogic") != std::string::npos)
    return {"libqlsdm", paths::kQLogicExtensionLibraries, "unable to load qlsdm"};
  if (adapterName.find("Emulex") != std::string::npos)
    return {"libemsdm", paths::kEmulexExtensionLibraries, "unable to load emsdm"};
  return {"bfahbaapi", paths::kBrocadeExtensionLibraries, "unable to load bfahbaapi"};
}

// The first missing symbol's name, or null when all were found.
const char* LookUpExtensionCalls(void* module, ExtensionCalls& calls) {
// Each entry of the list expands to one lookup that returns at the first missing symbol, so calls
// is complete only when the function returns null.
#define FCHBA_ZRKFC_ENTRY(Name, Result, Parameters)                                \
  calls.Name = reinterpret_cast<ZRKFC##Name##Func>(dlsym(module, "ZRKFC_" #Name)); \
  if (calls.Name == nullptr) return "ZRKFC_" #Name;
#include "hba/VendorExtensionEntryPoints.def"
  return nullptr;
}

// The first of the paths that opens.
LoadedModule OpenFirst(std::span<const char* const> paths) {
  for (const char* path : paths)
    if (LoadedModule module = OpenTrustedModule(path)) return module;
  return nullptr;
}

// The extension library's own load, undone by its free call before the module closes.
struct ExtensionLoaded {
  ZRKFCFreeLibraryFunc freeLibrary;
  ~ExtensionLoaded() { freeLibrary(); }
};

// An adapter opened through the extension library, closed on every path out.
struct ExtensionAdapterOpen {
  ZRKFCCloseAdapterFunc close;
  HBA_HANDLE handle;
  ~ExtensionAdapterOpen() { close(handle); }
};

// Both ways of locating share the codes: -1 no library, -2 a missing symbol, -3 attributes not
// read, -4 adapter not opened, -5 name not read, -6 no WWN match, -7 the extension's own load
// failed.
PciLocateDiagnostic Failure(int code, std::string text) {
  return {code, std::move(text)};
}

}  // namespace

const char* VendorBaseName(const std::string& adapterName) {
  return VendorOf(adapterName).baseName;
}

PciLocateDiagnostic LocateAdapterPci(FcHbaAdapter& adapter) {
  int owner = AdapterOwner(static_cast<HBA_UINT32>(adapter.Index()));
  if (owner < 0) return Failure(-1, "adapter has no library");
  std::string path = LibraryPath(owner);
  if (path.find(VendorBaseName(adapter.Name())) != std::string::npos)
    return LocateThroughServingLibrary(adapter, LibraryModule(owner));
  // Until the reload below, routed calls fail, so the search works only with the extension
  // library's own functions. Its result is held in a variable so that the reload also runs after a
  // failure.
  HBA_FreeLibrary();
  PciLocateDiagnostic result = SearchVendorExtension(adapter);
  // The rows and handles stay valid as long as /etc/hba.conf keeps its lines.
  HBA_LoadLibrary();
  return result;
}

PciLocateDiagnostic LocateThroughServingLibrary(FcHbaAdapter& adapter, void* module) {
  if (module == nullptr) return Failure(-1, "libHandle is NULL; cannot dlsym");
  g_currentExtensionFunction = reinterpret_cast<ZRKFCGetAdapterAttributes2Func>(
      dlsym(module, "ZRKFC_GetAdapterAttributes2"));
  if (g_currentExtensionFunction == nullptr)
    return Failure(-2, "unable to dlsym for ZRKFC_GetAdapterAttributes2");
  PciLocateDiagnostic result{0, "dlsym for ZRKFC_GetAdapterAttributes2 success!"};

  HBA_HANDLE handle = HBA_OpenAdapter(adapter.Name().c_str());
  if (handle == 0) return Failure(-4, "fail to open adapter");
  // The extension function comes straight from dlsym and not through Route, so it needs the
  // library's own handle: 0x00020005 becomes 5. HBA_CloseAdapter below is routed and takes the
  // full handle.
  HBA_HANDLE local = handle & 0xFFFF;
  ZRKFC_ADAPTERATTRIBUTES2 block{};
  HBA_STATUS status = g_currentExtensionFunction(local, &block);
  if (status != HBA_STATUS_OK) {
    result =
        Failure(-3, Format("fail to read adapter attribs: handle used is 0x%x: retStatus is 0x%x",
                           local, status));
  } else if (SameWwn(block, adapter)) {
    // With a different WWN this branch is skipped: the adapter is left as it was, and the result
    // keeps code 0 with the dlsym text.
    TakeLocation(block, adapter);
    result.text = Format("read adapter attribs Success! handle used is 0x%x", local);
  }
  HBA_CloseAdapter(handle);
  return result;
}

PciLocateDiagnostic SearchVendorExtension(FcHbaAdapter& adapter) {
  Vendor vendor = VendorOf(adapter.Name());
  const LoadedModule module = OpenFirst(vendor.libraries);
  if (!module) return Failure(-1, vendor.loadFailure);

  ExtensionCalls calls;
  if (const char* missing = LookUpExtensionCalls(module.get(), calls))
    return Failure(-2, std::string("unable to dlsym for ") + missing);
  if (calls.LoadLibrary() != HBA_STATUS_OK) return Failure(-7, "fail to load library");
  // Made only after the load succeeded, so a failed load is not freed. Destruction runs against
  // the order of declaration: the adapter is closed, the library freed, then the module closed,
  // which keeps the code mapped while these functions run.
  const ExtensionLoaded loaded{calls.FreeLibrary};

  HBA_UINT32 count = calls.GetNumberOfAdapters();
  // An absurd count ends where the adapter table would; no machine has more adapters.
  for (HBA_UINT32 i = 0; i < count && i < static_cast<HBA_UINT32>(kMaxAdapters); ++i) {
    char name[256] = {};
    // The first adapter that cannot be named, opened or read ends the whole search with its code;
    // later ones are not tried.
    if (calls.GetAdapterName(i, name) != HBA_STATUS_OK)
      return Failure(-5, "fail to get adapter number");
    name[sizeof name - 1] = '\0';
    HBA_HANDLE handle = calls.OpenAdapter(name);
    if (handle == 0) return Failure(-4, "fail to open adapter");
    const ExtensionAdapterOpen open{calls.CloseAdapter, handle};
    ZRKFC_ADAPTERATTRIBUTES2 block{};
    HBA_STATUS status = calls.GetAdapterAttributes2(handle, &block);
    if (status != HBA_STATUS_OK)
      return Failure(-3, Format("fail to read adapter attribs, adapterHandle 0x%x, retStatus 0x%x",
                                handle, status));
    if (SameWwn(block, adapter)) {
      TakeLocation(block, adapter);
      return {0, "pass"};
    }
  }
  return Failure(-6, "could not find WWNN match");
}

}  // namespace hba
