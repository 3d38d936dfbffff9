/*
 * Turns the kit's printed adapter list into records, then builds from a record the key that
 * discovery looks up among the reference devices.
 */
#include "vendors/emulex/EmulexKitQuery.h"

#include <memory>

#include "framework/TextConversion.h"
#include "regex/Matcher.h"
#include "regex/Pattern.h"

using framework::SplitLines;

namespace EmulexComp {

const char kKitQueryPattern[] =
    R"(HBA=(.+),.*PCI ID=(\w{1,4}),.*VID=(\w{1,4}),.*SSID=(\w{1,4}),.*SVID=(\w{1,4}),)"
    R"(.*Firmware=(.+),.*Boot Code=([\w\.]+).*)";

KitQuery DecodeKitQuery(const std::string& output) {
  KitQuery query;
  std::unique_ptr<Pattern> pattern = Pattern::compile(kKitQueryPattern, Pattern::DotAll);
  if (!pattern) return query;
  const std::vector<std::string> lines = SplitLines(output);
  for (std::size_t n = 0; n < lines.size(); ++n) {
    std::unique_ptr<Matcher> matcher = pattern->newMatcherOn(lines[n]);
    if (!matcher->matchWhole()) {
      // A plain mismatch and a spent budget both fail the match; only the mismatch may be skipped.
      if (!matcher->budgetExhausted()) continue;
      query.undecidedLine = n + 1;
      return query;
    }
    std::vector<std::string> groups = matcher->groupTexts(false);
    if (groups.size() < 7) continue;
    // Filled by position, so the pattern's groups and the fields of KitQueryLine must keep the
    // same order.
    query.lines.push_back(
        {groups[0], groups[1], groups[2], groups[3], groups[4], groups[5], groups[6]});
  }
  return query;
}

std::string FourCharacterId(const std::string& id) {
  // Longer identifiers must leave here, as the unsigned subtraction below would wrap around.
  if (id.size() >= 4) return id;
  return std::string(4 - id.size(), '0') + id;
}

std::string DeviceKey(const KitQueryLine& line) {
  // VID=10df, PCI ID=e200, SVID=10df and SSID=72 give "10df.e200.10df.0072".
  return FourCharacterId(line.vendorId) + "." + FourCharacterId(line.pciId) + "." +
         FourCharacterId(line.subsystemVendorId) + "." + FourCharacterId(line.subsystemId);
}

}  // namespace EmulexComp
