// Data file of the simulated libraries, "<library path>.conf", next to the library, so that
// every installed copy is described by its own file. It is read again at every registration
// and every ZRKFC_LoadLibrary, so a test may change it between loads.
//
// One setting per line, "key value" (the value runs to the line end; "\xNN" gives any byte;
// numbers in C notation, so 0x10 and -1 work). Blank lines and lines starting with "#" are
// ignored, leading blanks too. Settings before the first "adapter" describe the library:
//   register N        result of HBA_RegisterLibrary (default 0)
//   version N|none    GetVersion result, or "none": not offered (default 1)
//   load N|none       LoadLibrary result, or "none": not offered (default 0)
//   count N           adapter count reported instead of the number of adapters
//   omit NAME         entry point left null, by its table name without "Handler" (OpenAdapter)
//   passthru N        result of the pass-through entry points (default 0)
//   trace PATH        append one line per call to PATH
//   ext_load N        result of ZRKFC_LoadLibrary (default 0)
//   ext_count N       adapter count of ZRKFC_GetNumberOfAdapters
// "adapter NAME" starts an adapter (NAME is what GetAdapterName writes); then:
//   node_wwn WWN      eight hex bytes joined by ":"
//   manufacturer, serial, model, model_description, symbolic_name, hardware_version,
//   driver_version, option_rom_version, firmware_version, driver_name TEXT
//                     copied into the block's field; a text as long as the field is not
//                     NUL-terminated there
//   vendor_id N       the block's vendor-specific identifier
//   ports N           reported port count (default: the number of "port" lines)
//   fail open|attributes|name
//   subsystem N, bus N, function N, domain N     what ZRKFC_GetAdapterAttributes2 reports
//   ext_wwn WWN       node WWN of the extension block (default node_wwn)
//   ext_status N      result of ZRKFC_GetAdapterAttributes2 (default 0)
//   ext_fail open|name
// "port" starts a port of the current adapter; then:
//   port_wwn WWN, fabric_name WWN, fcid N, type N, state N, supported_speed N, speed N,
//   max_frame_size N, symbolic_name TEXT, os_device_name TEXT,
//   stats N,N,...     up to 15 counters in the block's order (-1: not supplied)
//   fail attributes|statistics
#include "tests/fakes/hba/FakeHbaData.h"

#include <dlfcn.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>

namespace fakehba {
namespace {

FakeLibrary g_library;
bool g_loaded = false;

std::string Unescape(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\\' && i + 3 < text.size() && text[i + 1] == 'x') {
      out += static_cast<char>(std::strtol(text.substr(i + 2, 2).c_str(), nullptr, 16));
      i += 3;
    } else {
      out += text[i];
    }
  }
  return out;
}

long long Number(const std::string& text) {
  return std::strtoll(text.c_str(), nullptr, 0);
}

hba::HBA_WWN Wwn(const std::string& text) {
  hba::HBA_WWN wwn{};
  unsigned b[8] = {};
  std::sscanf(text.c_str(), "%x:%x:%x:%x:%x:%x:%x:%x", &b[0], &b[1], &b[2], &b[3], &b[4], &b[5],
              &b[6], &b[7]);
  for (int i = 0; i < 8; ++i) wwn.wwn[i] = static_cast<hba::HBA_UINT8>(b[i]);
  return wwn;
}

template <std::size_t N>
void SetText(char (&field)[N], const std::string& text) {
  std::memset(field, 0, N);
  std::memcpy(field, text.data(), std::min(N, text.size()));
}

std::string DataPath() {
  Dl_info info{};
  if (dladdr(reinterpret_cast<void*>(&ReloadLibrary), &info) == 0 || info.dli_fname == nullptr)
    return "";
  return std::string(info.dli_fname) + ".conf";
}

bool AdapterSetting(FakeAdapter& a, const std::string& key, const std::string& value) {
  auto& at = a.attributes;
  if (key == "node_wwn")
    at.NodeWWN = Wwn(value);
  else if (key == "manufacturer")
    SetText(at.Manufacturer, value);
  else if (key == "serial")
    SetText(at.SerialNumber, value);
  else if (key == "model")
    SetText(at.Model, value);
  else if (key == "model_description")
    SetText(at.ModelDescription, value);
  else if (key == "symbolic_name")
    SetText(at.NodeSymbolicName, value);
  else if (key == "hardware_version")
    SetText(at.HardwareVersion, value);
  else if (key == "driver_version")
    SetText(at.DriverVersion, value);
  else if (key == "option_rom_version")
    SetText(at.OptionROMVersion, value);
  else if (key == "firmware_version")
    SetText(at.FirmwareVersion, value);
  else if (key == "driver_name")
    SetText(at.DriverName, value);
  else if (key == "vendor_id")
    at.VendorSpecificID = static_cast<hba::HBA_UINT32>(Number(value));
  else if (key == "ports") {
    a.portCountGiven = true;
    at.NumberOfPorts = static_cast<hba::HBA_UINT32>(Number(value));
  } else if (key == "fail") {
    a.failOpen |= value == "open";
    a.failAttributes |= value == "attributes";
    a.failName |= value == "name";
  } else if (key == "subsystem")
    a.subsystemIdentity = static_cast<hba::HBA_UINT32>(Number(value));
  else if (key == "bus")
    a.bus = static_cast<hba::HBA_UINT8>(Number(value));
  else if (key == "function")
    a.function = static_cast<hba::HBA_UINT8>(Number(value));
  else if (key == "domain")
    a.domain = static_cast<hba::HBA_UINT8>(Number(value));
  else if (key == "ext_wwn") {
    a.extWwnGiven = true;
    a.extWwn = Wwn(value);
  } else if (key == "ext_status")
    a.extStatus = static_cast<hba::HBA_STATUS>(Number(value));
  else if (key == "ext_fail") {
    a.extFailOpen |= value == "open";
    a.extFailName |= value == "name";
  } else
    return false;
  return true;
}

void PortSetting(FakePort& p, const std::string& key, const std::string& value) {
  auto& at = p.attributes;
  auto u32 = [&] { return static_cast<hba::HBA_UINT32>(Number(value)); };
  if (key == "port_wwn")
    at.PortWWN = Wwn(value);
  else if (key == "fabric_name")
    at.FabricName = Wwn(value);
  else if (key == "fcid")
    at.PortFcId = u32();
  else if (key == "type")
    at.PortType = u32();
  else if (key == "state")
    at.PortState = u32();
  else if (key == "supported_speed")
    at.PortSupportedSpeed = u32();
  else if (key == "speed")
    at.PortSpeed = u32();
  else if (key == "max_frame_size")
    at.PortMaxFrameSize = u32();
  else if (key == "symbolic_name")
    SetText(at.PortSymbolicName, value);
  else if (key == "os_device_name")
    SetText(at.OSDeviceName, value);
  else if (key == "fail") {
    p.failAttributes |= value == "attributes";
    p.failStatistics |= value == "statistics";
  } else if (key == "stats") {
    auto* counters = reinterpret_cast<hba::HBA_INT64*>(&p.statistics);
    const char* s = value.c_str();
    for (int i = 0; i < hba::kPortStatisticsCount && *s; ++i) {
      char* end = nullptr;
      counters[i] = std::strtoll(s, &end, 0);
      s = *end == ',' ? end + 1 : end;
    }
  }
}

void LibrarySetting(FakeLibrary& l, const std::string& key, const std::string& value) {
  if (key == "register")
    l.registerStatus = static_cast<hba::HBA_STATUS>(Number(value));
  else if (key == "version") {
    l.offersVersion = value != "none";
    l.version = static_cast<hba::HBA_UINT32>(Number(value));
  } else if (key == "load") {
    l.offersLoad = value != "none";
    l.loadStatus = static_cast<hba::HBA_STATUS>(Number(value));
  } else if (key == "count") {
    l.countGiven = true;
    l.count = static_cast<hba::HBA_UINT32>(Number(value));
  } else if (key == "omit")
    l.omitted.insert(value);
  else if (key == "passthru")
    l.passThroughStatus = static_cast<hba::HBA_STATUS>(Number(value));
  else if (key == "trace")
    l.tracePath = value;
  else if (key == "ext_load")
    l.extLoadStatus = static_cast<hba::HBA_STATUS>(Number(value));
  else if (key == "ext_count") {
    l.extCountGiven = true;
    l.extCount = static_cast<hba::HBA_UINT32>(Number(value));
  }
}

}  // namespace

void ReloadLibrary() {
  g_library = FakeLibrary{};
  g_loaded = true;
  std::ifstream in(DataPath());
  std::string line;
  FakeAdapter* adapter = nullptr;
  FakePort* port = nullptr;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::size_t start = line.find_first_not_of(" \t");
    if (start == std::string::npos || line[start] == '#') continue;
    std::size_t blank = line.find(' ', start);
    std::string key = line.substr(start, blank == std::string::npos ? blank : blank - start);
    std::string value = blank == std::string::npos ? "" : Unescape(line.substr(blank + 1));
    if (key == "adapter") {
      g_library.adapters.emplace_back();
      adapter = &g_library.adapters.back();
      adapter->name = value;
      port = nullptr;
    } else if (key == "port" && adapter != nullptr) {
      adapter->ports.emplace_back();
      port = &adapter->ports.back();
    } else if (port != nullptr) {
      PortSetting(*port, key, value);
    } else if (adapter != nullptr) {
      AdapterSetting(*adapter, key, value);
    } else {
      LibrarySetting(g_library, key, value);
    }
  }
  for (auto& a : g_library.adapters) {
    if (!a.portCountGiven)
      a.attributes.NumberOfPorts = static_cast<hba::HBA_UINT32>(a.ports.size());
    for (auto& p : a.ports) p.attributes.NodeWWN = a.attributes.NodeWWN;
  }
}

FakeLibrary& Library() {
  if (!g_loaded) ReloadLibrary();
  return g_library;
}

void Trace(std::initializer_list<std::string> words) {
  const std::string& path = Library().tracePath;
  if (path.empty()) return;
  std::ofstream out(path, std::ios::app);
  const char* separator = "";
  for (const auto& word : words) {
    out << separator << word;
    separator = " ";
  }
  out << '\n';
}

FakeAdapter* AdapterOfHandle(hba::HBA_HANDLE handle) {
  auto& adapters = Library().adapters;
  if (handle == 0 || handle > adapters.size()) return nullptr;
  return &adapters[handle - 1];
}

FakeAdapter* AdapterNamed(const char* name) {
  if (name == nullptr) return nullptr;
  for (auto& a : Library().adapters)
    if (a.name == name) return &a;
  return nullptr;
}

void CopyName(const std::string& name, char* buffer) {
  std::memcpy(buffer, name.c_str(), std::min<std::size_t>(name.size() + 1, 256));
}

}  // namespace fakehba
