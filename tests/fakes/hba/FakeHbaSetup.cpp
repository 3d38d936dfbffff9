/*
 * Sets up the files from which a test's simulated adapters are read: a copy of a built library,
 * its ".conf" data file, the HBA configuration and PCI functions in sysfs. DataFile turns Adapter
 * values into text that the library parses when it is registered or loaded, and InstallHbaLibrary
 * chains that with the copy and the configuration entry. WritePciFunction is a separate call, so a
 * test that needs sysfs to agree with the library passes the same Adapter to both. Functions that
 * write to fixed system paths, or copy a library, throw outside the sandbox before they touch
 * anything.
 */
#include "tests/fakes/hba/FakeHbaSetup.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "paths/SystemPaths.h"
#include "tests/support/TestSupport.h"

namespace fakehba {
namespace {

// Zero becomes "0x0000\n", never an empty text, so the Adapter form of WritePciFunction writes all
// four files even for default identifiers.
std::string Hex4(unsigned value) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%04x\n", value);
  return text;
}

}  // namespace

std::string BuiltLibrary(Kind kind) {
  switch (kind) {
    case Kind::HbaApi:
      return FAKE_HBAAPI_LIBRARY;
    case Kind::Extension:
      return FAKE_ZRKFC_LIBRARY;
    case Kind::Combined:
      return FAKE_HBAAPI_ZRKFC_LIBRARY;
    case Kind::ExtensionWithoutFree:
      return FAKE_ZRKFC_NOFREE_LIBRARY;
    case Kind::CombinedWithRunPath:
      return FAKE_RUNPATH_LIBRARY;
  }
  // Reached only for a value outside the enumerators; without a default case, a compiler that
  // checks switches can point out a Kind added later.
  return "";
}

std::string BuiltDependency() {
  return FAKE_DEPENDENCY_LIBRARY;
}

std::string BuiltMarker() {
  return FAKE_MARKER_LIBRARY;
}

// Order matters to the parser: library settings must precede the first "adapter" line, and an
// adapter's own settings must precede its first "port" line, because every line after that goes to
// the port.
std::string DataFile(const std::vector<Adapter>& adapters, const std::string& librarySettings) {
  std::string text = librarySettings;
  if (!text.empty() && text.back() != '\n') text += '\n';
  for (const auto& a : adapters) {
    text += "adapter " + a.name + "\n";
    text += "node_wwn " + a.nodeWwn + "\n";
    text += "model " + a.model + "\n";
    text += "firmware_version " + a.firmwareVersion + "\n";
    text += "option_rom_version " + a.optionRomVersion + "\n";
    text += "driver_version " + a.driverVersion + "\n";
    // The vendor takes the low 16 bits and the subsystem the high ones: 0x1077 and 0x0139 give
    // 0x01391077, written as 20516983. Widening to unsigned first keeps a subsystem of 0x8000 or
    // more from being shifted into the sign bit of an int.
    text += "subsystem " + std::to_string(a.subsystemVendor | (unsigned{a.subsystem} << 16)) + "\n";
    text += "bus " + std::to_string(a.bus) + "\n";
    text += "function " + std::to_string(a.function) + "\n";
    text += "domain " + std::to_string(a.domain) + "\n";
    // Placed after the defaults, so a repeated key such as "model" replaces the value written
    // above.
    text += a.extra;
    if (!a.extra.empty() && a.extra.back() != '\n') text += '\n';
    for (const auto& p : a.ports) {
      text += "port\nport_wwn " + p.wwn + "\n" + p.extra;
      if (!p.extra.empty() && p.extra.back() != '\n') text += '\n';
    }
  }
  return text;
}

void WriteDataFile(const std::string& libraryPath, const std::string& data) {
  testsupport::WriteFile(libraryPath + ".conf", data);
}

void InstallLibrary(Kind kind, const std::string& path, const std::string& data) {
  if (!testsupport::InSandbox()) throw std::runtime_error("fake HBA libraries need the sandbox");
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  // The library finds its data file by its own path plus ".conf", so each copy can describe
  // different adapters.
  std::filesystem::copy_file(BuiltLibrary(kind), path,
                             std::filesystem::copy_options::overwrite_existing);
  WriteDataFile(path, data);
}

void WriteHbaConf(const std::string& content) {
  if (!testsupport::InSandbox()) throw std::runtime_error("/etc/hba.conf needs the sandbox");
  testsupport::WriteFile(paths::kHbaConf, content);
}

void WriteHbaConf(const std::vector<std::pair<std::string, std::string>>& libraries) {
  std::string text;
  for (const auto& [name, path] : libraries) text += name + "\t" + path + "\n";
  WriteHbaConf(text);
}

// Entries accumulate in call order; a second call with the same name adds a second line.
void InstallHbaLibrary(Kind kind, const std::string& name, const std::string& path,
                       const std::vector<Adapter>& adapters, const std::string& settings) {
  InstallLibrary(kind, path, DataFile(adapters, settings));
  WriteHbaConf(testsupport::ReadFile(paths::kHbaConf) + name + "\t" + path + "\n");
}

// Domain 0, bus 0x0b, device 0 and function 1 give "0000:0b:00.1".
std::string PciAddress(const Adapter& a) {
  char text[32];
  std::snprintf(text, sizeof text, "%04x:%02x:%02x.%x", a.domain, a.bus, a.device, a.function);
  return text;
}

void WritePciFunction(const Adapter& a) {
  WritePciFunction(PciAddress(a), Hex4(a.pciVendor), Hex4(a.pciDevice), Hex4(a.subsystemVendor),
                   Hex4(a.subsystem));
}

void WritePciFunction(const std::string& address, const std::string& vendor,
                      const std::string& device, const std::string& subsystemVendor,
                      const std::string& subsystem) {
  if (!testsupport::InSandbox()) throw std::runtime_error("fake sysfs needs the sandbox");
  std::string dir = std::string(paths::kPciDevices) + "/" + address;
  testsupport::MakeDirs(dir);
  const std::pair<const char*, const std::string*> files[] = {
      {"vendor", &vendor},
      {"device", &device},
      {"subsystem_vendor", &subsystemVendor},
      {"subsystem_device", &subsystem}};
  // An empty text is skipped, not written as an empty file, and nothing is removed.
  for (const auto& [file, text] : files)
    if (!text->empty()) testsupport::WriteFile(dir + "/" + file, *text);
}

}  // namespace fakehba
