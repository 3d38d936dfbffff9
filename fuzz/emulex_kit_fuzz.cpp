// Feeds arbitrary text through the decoding of the Emulex kit's adapter list, as if the kit had
// printed it, and through the model rules that read the decoded version texts. Besides the
// sanitizers' findings it traps on broken invariants: more adapters than lines, identifiers or
// boot codes outside their character sets, a device key not of four dotted parts.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "framework/TextConversion.h"
#include "fuzz/FuzzCheck.h"
#include "vendors/emulex/EmulexKitQuery.h"
#include "vendors/emulex/EmulexModelRules.h"

using framework::SplitLines;

namespace {

bool IsWord(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

bool IsIdentifier(const std::string& id) {
  if (id.empty() || id.size() > 4) return false;
  for (char c : id)
    if (!IsWord(c)) return false;
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const EmulexComp::KitQuery query = EmulexComp::DecodeKitQuery(text);
  const auto& lines = query.lines;
  FUZZ_CHECK(lines.size() <= SplitLines(text).size());
  FUZZ_CHECK(query.undecidedLine <= SplitLines(text).size());

  for (const EmulexComp::KitQueryLine& line : lines) {
    FUZZ_CHECK(!line.model.empty() && !line.firmware.empty() && !line.bootCode.empty());
    FUZZ_CHECK(IsIdentifier(line.pciId) && IsIdentifier(line.vendorId));
    FUZZ_CHECK(IsIdentifier(line.subsystemId) && IsIdentifier(line.subsystemVendorId));
    for (char c : line.bootCode) FUZZ_CHECK(IsWord(c) || c == '.');

    const std::string key = EmulexComp::DeviceKey(line);
    FUZZ_CHECK(key.size() == 19);
    for (std::size_t at : {4u, 9u, 14u}) FUZZ_CHECK(key[at] == '.');

    const auto versions = EmulexComp::FirmwareVersionsFor(line.model, line.firmware, L"2.0");
    FUZZ_CHECK(!versions.available.empty());
    FUZZ_CHECK(versions.installed.size() <= line.firmware.size());
    FUZZ_CHECK(EmulexComp::InstalledBootCode(line.model, line.bootCode).size() <=
               line.bootCode.size());
    (void)EmulexComp::UsesSplitComparison(line.model);
  }
  return 0;
}
