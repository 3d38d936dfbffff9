// Simulated vendor extension library: the ZRKFC_ calls, answering from the same data file as
// the simulated HBA API library (see FakeHbaData.cpp), so one build can be both.
#include <cstring>
#include <string>

#include "tests/fakes/hba/FakeHbaData.h"

using namespace hba;
using namespace fakehba;

// C linkage keeps the plain ZRKFC_ names that a lookup by symbol name needs, and default
// visibility exports them even in a build that hides symbols.
#define FAKE_EXPORT extern "C" __attribute__((visibility("default")))

// Each definition below must match its entry in the list.
#define FCHBA_ZRKFC_ENTRY(Name, Result, Parameters) FAKE_EXPORT Result ZRKFC_##Name Parameters;
#include "hba/VendorExtensionEntryPoints.def"

// Reads the data file again, which in a combined build also replaces the state behind the HBA_
// table calls.
FAKE_EXPORT HBA_STATUS ZRKFC_LoadLibrary() {
  ReloadLibrary();
  Trace({"ZRKFC_LoadLibrary"});
  return Library().extLoadStatus;
}

// Independent of the "count" key, so the two interfaces of one library can report different
// numbers.
FAKE_EXPORT HBA_UINT32 ZRKFC_GetNumberOfAdapters() {
  auto& l = Library();
  return l.extCountGiven ? l.extCount : static_cast<HBA_UINT32>(l.adapters.size());
}

FAKE_EXPORT HBA_STATUS ZRKFC_GetAdapterName(HBA_UINT32 index, char* name) {
  auto& adapters = Library().adapters;
  if (index >= adapters.size()) return HBA_STATUS_ERROR_ILLEGAL_INDEX;
  if (adapters[index].extFailName) return HBA_STATUS_ERROR;
  CopyName(adapters[index].name, name);
  return HBA_STATUS_OK;
}

// Handles are numbered as in the HBA table, position plus one, but "ext_fail open" refuses only
// this call and "fail open" does not affect it.
FAKE_EXPORT HBA_HANDLE ZRKFC_OpenAdapter(char* name) {
  FakeAdapter* a = AdapterNamed(name);
  HBA_HANDLE handle = 0;
  if (a != nullptr && !a->extFailOpen)
    handle = static_cast<HBA_HANDLE>(a - Library().adapters.data()) + 1;
  Trace({"ZRKFC_OpenAdapter", name ? name : "", std::to_string(handle)});
  return handle;
}

// Traced before any check, so calls with a bad handle show up too.
FAKE_EXPORT HBA_STATUS ZRKFC_GetAdapterAttributes2(HBA_HANDLE handle,
                                                   ZRKFC_ADAPTERATTRIBUTES2* block) {
  Trace({"ZRKFC_GetAdapterAttributes2", std::to_string(handle)});
  FakeAdapter* a = AdapterOfHandle(handle);
  if (a == nullptr) return HBA_STATUS_ERROR_INVALID_HANDLE;
  // A configured status returns before the block is touched.
  if (a->extStatus != 0) return a->extStatus;
  std::memset(block, 0, sizeof *block);
  block->base = a->attributes;
  // Must follow the copy of the base block, which would otherwise overwrite the separate WWN with
  // the adapter's own.
  if (a->extWwnGiven) block->base.NodeWWN = a->extWwn;
  block->subsystemIdentity = a->subsystemIdentity;
  block->pciBus = a->bus;
  block->pciFunction = a->function;
  block->pciDomain = a->domain;
  return HBA_STATUS_OK;
}

FAKE_EXPORT void ZRKFC_CloseAdapter(HBA_HANDLE handle) {
  Trace({"ZRKFC_CloseAdapter", std::to_string(handle)});
}

#ifndef FAKE_ZRKFC_WITHOUT_FREE
// Only traced; the adapters stay readable until the next load.
FAKE_EXPORT void ZRKFC_FreeLibrary() {
  Trace({"ZRKFC_FreeLibrary"});
}
#endif
