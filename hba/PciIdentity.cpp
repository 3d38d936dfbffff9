// The PCI vendor and device identifiers of an adapter, read from sysfs: the PCI function at
// the adapter's domain, bus and function (any device number) whose subsystem matches.
#include <dirent.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "hba/PciIdentity.h"
#include "paths/SystemPaths.h"

namespace hba {

namespace {

// sysfs attributes are a line; more is never needed.
constexpr std::streamsize kAttributeLimit = 4096;

std::optional<std::string> ReadAttribute(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::string text(kAttributeLimit, '\0');
  // A file shorter than the limit sets the stream's fail state, which is no error here; gcount
  // tells how many bytes arrived.
  in.read(text.data(), kAttributeLimit);
  text.resize(static_cast<std::size_t>(in.gcount()));
  return text;
}

// Accepts one hexadecimal number with optional leading blanks, "0x" prefix and trailing white
// space, and nothing else. With limit 0xFFFF, "0x10df" and a line end give 0x10df, while "0x12345"
// is refused. value may already be overwritten when the result is false.
bool ParseHex(const std::string& text, unsigned long limit, unsigned long& value) {
  std::size_t start = text.find_first_not_of(" \t");
  if (start == std::string::npos) return false;
  std::size_t digits = start;
  if (text.compare(start, 2, "0x") == 0 || text.compare(start, 2, "0X") == 0) digits += 2;
  // strtoul itself would take a sign or white space at this point, so a hexadecimal digit is
  // demanded first.
  if (digits >= text.size() || !std::isxdigit(static_cast<unsigned char>(text[digits])))
    return false;
  char* end = nullptr;
  value = std::strtoul(text.c_str() + digits, &end, 16);
  if (value > limit) return false;
  while (*end == ' ' || *end == '\t' || *end == '\n' || *end == '\r') ++end;
  // The pointer comparison refuses a text with a NUL in its middle, where strtoul and the loop
  // above stop too.
  return *end == '\0' && end == text.c_str() + text.size();
}

// "DDDD:BB:dd.f": domain, bus and function as numbers; the device number may be anything.
bool AddressMatches(const std::string& name, unsigned domain, unsigned bus, unsigned function) {
  // In "0000:3b:00.1" the colons are at 4 and 7 and the dot at 10, which gives domain 0, bus 0x3b
  // and function 1. Names laid out otherwise are refused before any number is parsed.
  std::size_t first = name.find(':');
  std::size_t second = name.find(':', first == std::string::npos ? first : first + 1);
  std::size_t dot = name.rfind('.');
  if (first != 4 || second != first + 3 || dot == std::string::npos || dot < second) return false;
  unsigned long d = 0, b = 0, f = 0;
  return ParseHex(name.substr(0, first), 0xFFFF, d) && d == domain &&
         ParseHex(name.substr(first + 1, 2), 0xFF, b) && b == bus &&
         ParseHex(name.substr(dot + 1), 0xFF, f) && f == function;
}

bool ContainsIgnoringCase(const std::string& text, const std::string& word) {
  auto lower = [](unsigned char c) { return static_cast<char>(std::tolower(c)); };
  std::string a(text.size(), '\0'), b(word.size(), '\0');
  std::transform(text.begin(), text.end(), a.begin(), lower);
  std::transform(word.begin(), word.end(), b.begin(), lower);
  return a.find(b) != std::string::npos;
}

std::vector<std::string> PciFunctionNames() {
  std::vector<std::string> names;
  DIR* dir = opendir(paths::kPciDevices);
  if (dir == nullptr) return names;
  while (dirent* entry = readdir(dir))
    if (entry->d_name[0] != '.') names.emplace_back(entry->d_name);
  closedir(dir);
  // readdir promises no order; sorting makes LookUpPciIdentity, which stops at its first match,
  // choose the same function on every run over the same devices.
  std::sort(names.begin(), names.end());
  return names;
}

std::string Hex4(unsigned value) {
  char text[16];
  std::snprintf(text, sizeof text, "%.4x", value);
  return text;
}

}  // namespace

std::string LookUpPciIdentity(std::uint8_t domain, std::uint8_t bus, std::uint8_t function,
                              std::uint16_t subsystemVendor, std::uint16_t subsystem) {
  // Padded to four digits, as sysfs writes them after "0x", so that a plain substring search finds
  // them.
  const std::string expected[] = {Hex4(subsystemVendor), Hex4(subsystem)};
  auto holdsExpected = [&](const std::string& text) {
    return ContainsIgnoringCase(text, expected[0]) || ContainsIgnoringCase(text, expected[1]);
  };
  for (const std::string& name : PciFunctionNames()) {
    if (!AddressMatches(name, domain, bus, function)) continue;
    std::string dir = std::string(paths::kPciDevices) + "/" + name;
    auto vendorFile = ReadAttribute(dir + "/subsystem_vendor");
    auto subsystemFile = ReadAttribute(dir + "/subsystem_device");
    auto pciVendor = ReadAttribute(dir + "/vendor");
    auto pciDevice = ReadAttribute(dir + "/device");
    // A function with an attribute that cannot be read is passed over and the search goes on.
    if (!vendorFile || !subsystemFile || !pciVendor || !pciDevice) continue;
    // Each file must contain either of the two values, not a particular one, so a vendor and
    // subsystem given in swapped order match as well.
    if (!holdsExpected(*vendorFile) || !holdsExpected(*subsystemFile)) continue;
    // The first matching function is the adapter's, readable or not.
    unsigned long vendor = 0, device = 0;
    if (!ParseHex(*pciVendor, 0xFFFFFFFF, vendor) || !ParseHex(*pciDevice, 0xFFFFFFFF, device))
      return "N/A";
    char text[24];
    // 0x1234 and 0x00ab give "123400ab". At most 8 digits each, the two numbers and the NUL need
    // 17 bytes.
    std::snprintf(text, sizeof text, "%.4lx%.4lx", vendor, device);
    return text;
  }
  return "N/A";
}

}  // namespace hba
