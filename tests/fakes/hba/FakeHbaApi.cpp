// Simulated HBA API library: HBA_RegisterLibrary fills the entry-point table with calls that
// answer from the data file (see FakeHbaData.cpp). Handles are adapter index + 1.
#include <cstring>
#include <string>

#include "tests/fakes/hba/FakeHbaData.h"

using namespace hba;

namespace fakehba {
namespace {

// The version is reported as the data file gives it, 1 by default. With "version none" the slot
// stays null, so this is not reached through the table.
HBA_UINT32 GetVersion() {
  Trace({"GetVersion"});
  return Library().version;
}

HBA_STATUS LoadLibrary() {
  Trace({"LoadLibrary"});
  return Library().loadStatus;
}

// Leaves only a trace line: the settings stay in memory and later calls still answer until the
// next registration reads the file again.
HBA_STATUS FreeLibrary() {
  Trace({"FreeLibrary"});
  return HBA_STATUS_OK;
}

// A "count" line overrides the real number, so the two may disagree. With "count 3" and one
// "adapter" line this returns 3, while GetAdapterName accepts index 0 and answers 1 and 2 with the
// illegal index status.
HBA_UINT32 GetNumberOfAdapters() {
  auto& l = Library();
  return l.countGiven ? l.count : static_cast<HBA_UINT32>(l.adapters.size());
}

// The index is checked against the adapters actually described, not against the reported count. On
// either error the caller's buffer is left untouched.
HBA_STATUS GetAdapterName(HBA_UINT32 index, char* name) {
  auto& adapters = Library().adapters;
  if (index >= adapters.size()) return HBA_STATUS_ERROR_ILLEGAL_INDEX;
  if (adapters[index].failName) return HBA_STATUS_ERROR;
  CopyName(adapters[index].name, name);
  return HBA_STATUS_OK;
}

// The handle is the adapter's position plus one, so the first adapter gets 1 and 0 is left to mean
// failure. An unknown or null name and "fail open" all give 0, and the attempt is traced in each
// case. When two adapters share a name, AdapterNamed finds the first, so both opens return the
// same handle.
HBA_HANDLE OpenAdapter(char* name) {
  FakeAdapter* a = AdapterNamed(name);
  HBA_HANDLE handle = 0;
  if (a != nullptr && !a->failOpen)
    handle = static_cast<HBA_HANDLE>(a - Library().adapters.data()) + 1;
  Trace({"OpenAdapter", name ? name : "", std::to_string(handle)});
  return handle;
}

// No open state is kept, so a closed handle still resolves in AdapterOfHandle. A test sees a
// missing or doubled close only in the trace.
void CloseAdapter(HBA_HANDLE handle) {
  Trace({"CloseAdapter", std::to_string(handle)});
}

HBA_STATUS GetAdapterAttributes(HBA_HANDLE handle, HBA_ADAPTERATTRIBUTES* block) {
  FakeAdapter* a = AdapterOfHandle(handle);
  if (a == nullptr) return HBA_STATUS_ERROR_INVALID_HANDLE;
  if (a->failAttributes) return HBA_STATUS_ERROR;
  *block = a->attributes;
  return HBA_STATUS_OK;
}

// The index is checked against the "port" lines, not the NumberOfPorts in the adapter block. With
// "ports 4" and one "port" line, index 0 works and 1 to 3 return the illegal index status.
HBA_STATUS GetAdapterPortAttributes(HBA_HANDLE handle, HBA_UINT32 index,
                                    HBA_PORTATTRIBUTES* block) {
  FakeAdapter* a = AdapterOfHandle(handle);
  if (a == nullptr) return HBA_STATUS_ERROR_INVALID_HANDLE;
  if (index >= a->ports.size()) return HBA_STATUS_ERROR_ILLEGAL_INDEX;
  if (a->ports[index].failAttributes) return HBA_STATUS_ERROR;
  *block = a->ports[index].attributes;
  return HBA_STATUS_OK;
}

// Has its own failure switch, so a port can deliver attributes and still refuse statistics, or the
// reverse.
HBA_STATUS GetPortStatistics(HBA_HANDLE handle, HBA_UINT32 index, HBA_PORTSTATISTICS* block) {
  FakeAdapter* a = AdapterOfHandle(handle);
  if (a == nullptr) return HBA_STATUS_ERROR_INVALID_HANDLE;
  if (index >= a->ports.size()) return HBA_STATUS_ERROR_ILLEGAL_INDEX;
  if (a->ports[index].failStatistics) return HBA_STATUS_ERROR;
  *block = a->ports[index].statistics;
  return HBA_STATUS_OK;
}

// The pass-through calls only say that they were reached, with which handle.
HBA_STATUS PassThrough(const char* call, HBA_HANDLE handle) {
  Trace({call, std::to_string(handle)});
  return Library().passThroughStatus;
}

// Adds one number to the trace line. A narrow argument such as the HBA_UINT8 evpd is widened on
// the way in, so it is written as digits and not as a character.
HBA_STATUS PassThrough(const char* call, HBA_HANDLE handle, unsigned argument) {
  Trace({call, std::to_string(handle), std::to_string(argument)});
  return Library().passThroughStatus;
}

HBA_STATUS GetDiscoveredPortAttributes(HBA_HANDLE h, HBA_UINT32, HBA_UINT32, HBA_PORTATTRIBUTES*) {
  return PassThrough("GetDiscoveredPortAttributes", h);
}
HBA_STATUS GetPortAttributesByWWN(HBA_HANDLE h, HBA_WWN, HBA_PORTATTRIBUTES*) {
  return PassThrough("GetPortAttributesByWWN", h);
}
HBA_STATUS SendCTPassThru(HBA_HANDLE h, void*, HBA_UINT32, void*, HBA_UINT32) {
  return PassThrough("SendCTPassThru", h);
}
// The entry returns void, so the "passthru" status is dropped and only the trace shows the call.
void RefreshInformation(HBA_HANDLE h) {
  PassThrough("RefreshInformation", h);
}
void ResetStatistics(HBA_HANDLE h, HBA_UINT32 port) {
  PassThrough("ResetStatistics", h, port);
}
HBA_STATUS GetFcpTargetMapping(HBA_HANDLE h, HBA_FCPTARGETMAPPING*) {
  return PassThrough("GetFcpTargetMapping", h);
}
HBA_STATUS GetFcpPersistentBinding(HBA_HANDLE h, HBA_FCPBINDING*) {
  return PassThrough("GetFcpPersistentBinding", h);
}
HBA_STATUS GetEventBuffer(HBA_HANDLE h, HBA_EVENTINFO*, HBA_UINT32*) {
  return PassThrough("GetEventBuffer", h);
}
HBA_STATUS SetRNIDMgmtInfo(HBA_HANDLE h, HBA_MGMTINFO*) {
  return PassThrough("SetRNIDMgmtInfo", h);
}
HBA_STATUS GetRNIDMgmtInfo(HBA_HANDLE h, HBA_MGMTINFO*) {
  return PassThrough("GetRNIDMgmtInfo", h);
}
HBA_STATUS SendRNID(HBA_HANDLE h, HBA_WWN, HBA_WWNTYPE, void*, HBA_UINT32*) {
  return PassThrough("SendRNID", h);
}
HBA_STATUS ScsiInquiry(HBA_HANDLE h, HBA_WWN, HBA_UINT64, HBA_UINT8 evpd, HBA_UINT32, void*,
                       HBA_UINT32, void*, HBA_UINT32) {
  return PassThrough("ScsiInquiry", h, evpd);
}
HBA_STATUS ReportLUNs(HBA_HANDLE h, HBA_WWN, void*, HBA_UINT32, void*, HBA_UINT32) {
  return PassThrough("ReportLUNs", h);
}
HBA_STATUS ReadCapacity(HBA_HANDLE h, HBA_WWN, HBA_UINT64, void*, HBA_UINT32, void*, HBA_UINT32) {
  return PassThrough("ReadCapacity", h);
}

// F is deduced from both the slot and the function, so a fake whose signature differs from its
// table entry does not compile.
template <class F>
void Offer(F& slot, F function, const char* name) {
  slot = Library().omitted.count(name) ? nullptr : function;
}

}  // namespace
}  // namespace fakehba

extern "C" __attribute__((visibility("default"))) HBA_STATUS HBA_RegisterLibrary(
    HBA_ENTRYPOINTS* table) {
  using namespace fakehba;
  // Comes before the trace, so that the line goes to the trace file named by the data file as it
  // is now.
  ReloadLibrary();
  Trace({"RegisterLibrary"});
  // Slots that nothing below assigns stay null, whatever the caller's memory held.
  std::memset(table, 0, sizeof *table);
  auto& t = *table;
// Each list entry assigns its slot; #Name turns the entry's name into the text that "omit" lines
// are compared with, so "omit OpenAdapter" clears OpenAdapterHandler.
#define FCHBA_HBA_ENTRY(Name, Result, Parameters) Offer(t.Name##Handler, Name, #Name);
#include "hba/HbaEntryPoints.def"
  // These two are switched by their own keys of the data file, not by the omitted list.
  t.GetVersionHandler = Library().offersVersion ? GetVersion : nullptr;
  t.LoadLibraryHandler = Library().offersLoad ? LoadLibrary : nullptr;
  // The table is already filled at this point, even when "register" asks for an error status.
  return Library().registerStatus;
}
