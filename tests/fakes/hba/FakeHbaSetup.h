// Puts simulated HBA API and vendor extension libraries, /etc/hba.conf and sysfs PCI functions
// in place. For sandboxed tests only: it writes the system's fixed paths.
//
//   fakehba::Adapter a;                     // name "qlogic-0", one port, see the defaults
//   a.subsystemVendor = 0x1077; a.subsystem = 0x0139; a.bus = 0x0b; a.function = 1;
//   a.pciVendor = 0x1077; a.pciDevice = 0x2532;
//   fakehba::InstallHbaLibrary(fakehba::Kind::Combined, "ql", "/usr/lib64/libqlsdm-x86_64.so",
//   {a}); fakehba::WritePciFunction(a);
//   // DiscoverHbaAdapters now yields one record with pci_id "10772532", subsystem_id
//   // "10770139". The combined library is also the vendor extension library, so a path that
//   // holds the adapter's vendor base name (libqlsdm, libemsdm, bfahbaapi) gives the PCI
//   // location from the library itself.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace fakehba {

enum class Kind {
  HbaApi,                // HBA_RegisterLibrary only
  Extension,             // the ZRKFC_ calls only
  Combined,              // both
  ExtensionWithoutFree,  // the ZRKFC_ calls without ZRKFC_FreeLibrary
  // Combined, needing kDependencyName at load time, with the RUNPATH kRunPathFolder
  CombinedWithRunPath
};

inline constexpr char kRunPathFolder[] = FAKE_RUNPATH_FOLDER;
inline constexpr char kDependencyName[] = "libfchba_fake_dependency.so";
// The built dependency, which a test installs in a system folder.
std::string BuiltDependency();
// A library that any process appends "UID COMMAND" to kMarkerFile from as it loads it; it also
// serves as kDependencyName.
inline constexpr char kMarkerFile[] = FAKE_MARKER_FILE;
std::string BuiltMarker();

// The built shared object of a kind.
std::string BuiltLibrary(Kind kind);

struct Port {
  Port() = default;
  explicit Port(std::string wwn, std::string extra = "")
      : wwn(std::move(wwn)), extra(std::move(extra)) {}
  std::string wwn = "21:00:00:e0:8b:00:00:01";
  std::string extra;  // further "key value" lines of the port (FakeHbaData.cpp)
};

struct Adapter {
  std::string name = "qlogic-0";
  std::string nodeWwn = "20:00:00:e0:8b:00:00:01";
  std::string model = "QLE2562";
  std::string firmwareVersion = "5.06.05";
  std::string optionRomVersion = "2.16";
  std::string driverVersion = "8.03.07.03-k";
  std::vector<Port> ports{Port{}};
  // Reported by the extension call, and written to sysfs by WritePciFunction.
  std::uint16_t subsystemVendor = 0;
  std::uint16_t subsystem = 0;
  std::uint8_t domain = 0, bus = 0, function = 0;
  // Only for sysfs: the device number and the PCI identifiers.
  std::uint8_t device = 0;
  std::uint16_t pciVendor = 0, pciDevice = 0;
  std::string extra;  // further "key value" lines of the adapter (FakeHbaData.cpp)
};

// The data file text for these adapters; librarySettings go before the first adapter.
std::string DataFile(const std::vector<Adapter>& adapters, const std::string& librarySettings = "");

// Copies the built library to path and writes its data file (path + ".conf").
void InstallLibrary(Kind kind, const std::string& path, const std::string& data);
void WriteDataFile(const std::string& libraryPath, const std::string& data);

// Replaces /etc/hba.conf with the text as it stands.
void WriteHbaConf(const std::string& content);
// Replaces /etc/hba.conf with one "name<TAB>path" line per library.
void WriteHbaConf(const std::vector<std::pair<std::string, std::string>>& libraries);

// Installs the library, writes its data file and appends "name<TAB>path" to /etc/hba.conf.
void InstallHbaLibrary(Kind kind, const std::string& name, const std::string& path,
                       const std::vector<Adapter>& adapters, const std::string& settings = "");

// /sys/bus/pci/devices/DDDD:BB:dd.f with "vendor", "device", "subsystem_vendor" and
// "subsystem_device" as sysfs writes them ("0x1077\n").
std::string PciAddress(const Adapter& adapter);
void WritePciFunction(const Adapter& adapter);
// The same with texts of the test's choice; an empty text leaves that file out.
void WritePciFunction(const std::string& address, const std::string& vendor,
                      const std::string& device, const std::string& subsystemVendor,
                      const std::string& subsystem);

}  // namespace fakehba
